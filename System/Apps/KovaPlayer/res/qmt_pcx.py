"""8-bit run-length PCX with a 256-colour palette, as the player's PCX readers take it.

Header: 0x0A, version 5, encoding 1, 8 bits per pixel, window 0..w-1 x 0..h-1, one plane,
bytes per line = width (the readers take the width from it, so the width must be even, as PCX
wants). Each scan line is run-length coded on its own; runs hold at most 63 bytes and a value of
192 or more is always written as a run. The palette follows the data after the marker byte 12.
"""
import struct


def encode(width, height, pixels, palette):
    """pixels: bytes of width x height palette indexes, rows top to bottom;
    palette: list of up to 256 (r, g, b)."""
    if width % 2 or not 0 < width <= 0xFFFF or not 0 < height <= 0x10000:
        raise ValueError("unsupported PCX size %dx%d" % (width, height))
    if len(pixels) != width * height:
        raise ValueError("pixel count")
    header = struct.pack("<BBBBHHHHHH48sBBHHHH54s",
                         0x0A, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72,
                         b"\0" * 48, 0, 1, width, 1, 0, 0, b"\0" * 54)
    assert len(header) == 128
    out = bytearray(header)
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        x = 0
        while x < width:
            v = row[x]
            n = 1
            while x + n < width and n < 63 and row[x + n] == v:
                n += 1
            if n > 1 or v >= 0xC0:
                out += bytes((0xC0 | n, v))
            else:
                out.append(v)
            x += n
    out.append(12)
    pal = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    for r, g, b in pal:
        out += bytes((r, g, b))
    return bytes(out)


def decode(data):
    """Reads a file the way the player's whole-file PCX decoder does (one plane only here):
    returns (width, height, pixel indexes, palette of 256 (r, g, b)). Raises ValueError."""
    if len(data) < 128 + 769 or struct.unpack_from("<I", data, 0)[0] != 0x0801050A:
        raise ValueError("not an 8-bit run-length PCX file")
    height = struct.unpack_from("<H", data, 10)[0] + 1
    planes = data[65]
    width = struct.unpack_from("<H", data, 66)[0]
    if planes != 1:
        raise ValueError("%d planes" % planes)
    if data[-769] != 12:
        raise ValueError("no palette marker at length - 769")
    pos, end = 128, len(data) - 769
    pixels = bytearray()
    for _ in range(height):
        row = bytearray()
        while len(row) < width:
            if pos >= end:
                raise ValueError("run-length data ends early")
            c = data[pos]
            pos += 1
            if c >= 0xC0:
                if pos >= end:
                    raise ValueError("run without value")
                row += bytes((data[pos],)) * (c - 0xC0)
                pos += 1
            else:
                row.append(c)
        # runs are cut at the end of the row, as the reader does
        pixels += row[:width]
    pal = [tuple(data[end + 1 + 3 * i:end + 4 + 3 * i]) for i in range(256)]
    return width, height, bytes(pixels), pal
