#!/usr/bin/env python3
"""Makes the ZIP archives of the archive reader's tests, with Python's zipfile as the oracle.

    zip_fixtures.py OUT_DIR

Writes into OUT_DIR the archives below and index.txt, one line per member that the reader must
list, "<archive>\t<name>\t<method>\t<size>\t<data file>", the data file holding the member's
bytes as zipfile reads them; and "<archive>\t-" for an archive the reader must refuse.

- members.zip: stored and deflated members of sizes around the 8192-byte window and the
  1024-byte input buffer, names with '/' and '\\' and mixed case, a bzip2 and an LZMA member
  (not listed: only methods 0 and 8 are), and an archive comment;
- streamed.zip: written to a pipe, so the local headers carry no sizes (data descriptors);
- comment_8191.zip opens; comment_8192.zip (end record beyond the search) is refused;
- long_names.zip: names of 255, 256, 300 and 4000 bytes;
- cd_size_small.zip, cd_size_huge.zip: the end record's directory size says 1 or 0xFFFFFFFF;
- offset_ffffffff.zip: one member's local header offset is 0xFFFFFFFF (not listed), the others
  still are;
- multi_disk.zip, count_mismatch.zip, no_end_record.bin, short.bin, empty.bin: refused;
- bad_local_signature.zip, method_99.zip, lying_sizes.zip: see hostile_cases().
"""
import io
import os
import random
import struct
import sys
import zipfile

DATE = (2020, 5, 17, 12, 30, 0)
SIZES = [0, 1, 100, 1023, 1024, 1025, 8191, 8192, 8193, 9215, 9216, 16383, 16384, 16385, 24577,
         50000, 131072, 200001]


def content(size, seed, compressible):
    rnd = random.Random(seed)
    if not compressible:
        return bytes(rnd.getrandbits(8) for _ in range(size))
    words = [b"frame", b"video", b"kova", b"\x00\x01\x02", b"player ", b"\n", b"QMT",
             bytes(range(256))]
    out = bytearray()
    while len(out) < size:
        out += rnd.choice(words)
    return bytes(out[:size])


class Unseekable(io.RawIOBase):
    """A write-only stream zipfile cannot seek in, so it writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


class Fixtures:
    def __init__(self, out):
        self.out = out
        self.index = []
        self.count = 0
        os.makedirs(os.path.join(out, "data"), exist_ok=True)

    def write(self, name, data):
        with open(os.path.join(self.out, name), "wb") as f:
            f.write(data)

    def expect(self, archive, data):
        """Records every member the reader must list (methods 0 and 8) with zipfile's reading."""
        z = zipfile.ZipFile(io.BytesIO(data))
        for info in z.infolist():
            if info.compress_type not in (0, 8):
                continue
            path = "data/%d.bin" % self.count
            self.count += 1
            self.write(path, z.read(info))
            self.index.append("%s\t%s\t%d\t%d\t%s"
                              % (archive, info.filename, info.compress_type, info.file_size, path))

    def refuse(self, archive):
        self.index.append("%s\t-" % archive)

    def finish(self):
        with open(os.path.join(self.out, "index.txt"), "w") as f:
            f.write("\n".join(self.index) + "\n")


def build(members, comment=b"", stream=False):
    target = Unseekable() if stream else io.BytesIO()
    with zipfile.ZipFile(target, "w") as z:
        for name, data, method, level in members:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = method
            z.writestr(info, data, compresslevel=level)
        z.comment = comment
    return bytes(target.data) if stream else target.getvalue()


def members_zip():
    m = []
    for i, size in enumerate(SIZES):
        m.append(("stored/S%06d.bin" % size, content(size, i, False), zipfile.ZIP_STORED, None))
        m.append(("Deflated/d%06d.Bin" % size, content(size, 100 + i, True),
                  zipfile.ZIP_DEFLATED, 9))
        m.append(("deflated/random/R%06d.BIN" % size, content(size, 200 + i, False),
                  zipfile.ZIP_DEFLATED, 1))
    m.append(("lang\\Mixed Case.TXT", "Grüße\r\n".encode("utf-16-le") * 50, zipfile.ZIP_DEFLATED, 6))
    m.append(("Font/06x08.PCX", content(9000, 7, True), zipfile.ZIP_DEFLATED, 9))
    m.append(("bzip2.bin", content(5000, 8, True), zipfile.ZIP_BZIP2, None))
    m.append(("lzma.bin", content(5000, 9, True), zipfile.ZIP_LZMA, None))
    m.append(("slider.png", content(3000, 10, False), zipfile.ZIP_STORED, None))
    return build(m, comment=b"test archive")


def small_members():
    return [("a/one.txt", content(5000, 1, True), zipfile.ZIP_DEFLATED, 9),
            ("B/Two.bin", content(9000, 2, False), zipfile.ZIP_STORED, None),
            ("three.bin", content(20000, 3, True), zipfile.ZIP_DEFLATED, 6)]


def end_record_offset(data):
    return data.rindex(b"PK\x05\x06")


def patch(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def central_headers(data):
    """Offsets of the central directory headers."""
    e = end_record_offset(data)
    count = struct.unpack_from("<H", data, e + 10)[0]
    pos = struct.unpack_from("<I", data, e + 16)[0]
    out = []
    for _ in range(count):
        out.append(pos)
        n, x, c = struct.unpack_from("<HHH", data, pos + 28)
        pos += 46 + n + x + c
    return out


def hostile_cases(fx):
    base = build(small_members())
    e = end_record_offset(base)
    heads = central_headers(base)

    data = patch(base, e + 12, "<I", 1)
    fx.write("cd_size_small.zip", data)
    fx.expect("cd_size_small.zip", base)

    data = patch(base, e + 12, "<I", 0xFFFFFFFF)
    fx.write("cd_size_huge.zip", data)
    fx.expect("cd_size_huge.zip", base)

    # the second member's local header offset says 0xFFFFFFFF: it is left out, the rest stay
    data = patch(base, heads[1] + 42, "<I", 0xFFFFFFFF)
    fx.write("offset_ffffffff.zip", data)
    z = zipfile.ZipFile(io.BytesIO(base))
    for i, info in enumerate(z.infolist()):
        if i != 1:
            path = "data/%d.bin" % fx.count
            fx.count += 1
            fx.write(path, z.read(info))
            fx.index.append("offset_ffffffff.zip\t%s\t%d\t%d\t%s"
                            % (info.filename, info.compress_type, info.file_size, path))

    fx.write("multi_disk.zip", patch(base, e + 4, "<H", 1))
    fx.refuse("multi_disk.zip")
    fx.write("count_mismatch.zip", patch(base, e + 8, "<H", 2))
    fx.refuse("count_mismatch.zip")

    # The first member's local signature is wrong: listed, but it does not open.
    data = patch(base, 0, "<I", 0x04034b51)
    fx.write("bad_local_signature.zip", data)
    fx.index.append("bad_local_signature.zip\ta/one.txt\t8\t5000\t!")
    z = zipfile.ZipFile(io.BytesIO(base))
    for info in z.infolist()[1:]:
        path = "data/%d.bin" % fx.count
        fx.count += 1
        fx.write(path, z.read(info))
        fx.index.append("bad_local_signature.zip\t%s\t%d\t%d\t%s"
                        % (info.filename, info.compress_type, info.file_size, path))

    # A method the reader does not know, in the directory: the member is not listed.
    data = patch(base, heads[0] + 10, "<H", 99)
    fx.write("method_99.zip", data)
    z = zipfile.ZipFile(io.BytesIO(base))
    for info in z.infolist()[1:]:
        path = "data/%d.bin" % fx.count
        fx.count += 1
        fx.write(path, z.read(info))
        fx.index.append("method_99.zip\t%s\t%d\t%d\t%s"
                        % (info.filename, info.compress_type, info.file_size, path))

    # Sizes in the directory that are larger than the data: reading stops early, safely.
    data = base
    for h in heads:
        data = patch(data, h + 20, "<I", 0x7FFFFFF0)   # compressed size
        data = patch(data, h + 24, "<I", 0x7FFFFFF0)   # uncompressed size
    fx.write("lying_sizes.zip", data)

    fx.write("no_end_record.bin", content(30000, 11, False).replace(b"PK\x05\x06", b"PK\x05\x07"))
    fx.refuse("no_end_record.bin")
    fx.write("short.bin", base[-21:])
    fx.refuse("short.bin")
    fx.write("empty.bin", b"")
    fx.refuse("empty.bin")
    fx.write("hostile_seed.zip", base)


def main():
    out = sys.argv[1]
    fx = Fixtures(out)
    data = members_zip()
    fx.write("members.zip", data)
    fx.expect("members.zip", data)

    data = build(small_members(), stream=True)
    assert zipfile.ZipFile(io.BytesIO(data)).infolist()[0].flag_bits & 8
    fx.write("streamed.zip", data)
    fx.expect("streamed.zip", data)

    for n, opens in ((8191, True), (8192, False)):
        data = build(small_members()[:1], comment=bytes(random.Random(n).choice(b"abc ")
                                                         for _ in range(n)))
        name = "comment_%d.zip" % n
        fx.write(name, data)
        if opens:
            fx.expect(name, data)
        else:
            fx.refuse(name)

    longs = [(("n" * (k - 4)) + ".bin", content(100 + k, k, True), zipfile.ZIP_DEFLATED, 6)
             for k in (255, 256, 300, 4000)]
    data = build(longs)
    fx.write("long_names.zip", data)
    fx.expect("long_names.zip", data)

    hostile_cases(fx)
    fx.finish()


if __name__ == "__main__":
    main()
