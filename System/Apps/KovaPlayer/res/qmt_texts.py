"""Language files of the resource archive.

Sources are lang/<name>.tsv (UTF-8, "<number><TAB><text>" per line, '#' comments).
The archive holds "lang\\<name>.txt": UTF-16 little-endian with the byte-order mark FF FE and
exactly TEXT_COUNT lines, each ended by CR LF, line i being text i.
"""
import os

TEXT_COUNT = 118


class TextError(Exception):
    pass


def read_source(path):
    """Returns the TEXT_COUNT texts of one source file, in number order."""
    texts = {}
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            num, sep, text = line.partition("\t")
            if not sep or not num.isdigit():
                raise TextError("%s:%d: expected <number><TAB><text>" % (path, n))
            i = int(num)
            if i >= TEXT_COUNT or i in texts:
                raise TextError("%s:%d: text %d out of range or repeated" % (path, n, i))
            if "\r" in text:
                raise TextError("%s:%d: CR inside a text" % (path, n))
            if any(ord(c) > 0xFFFF for c in text):
                raise TextError("%s:%d: character outside the 16-bit range" % (path, n))
            texts[i] = text
    missing = [i for i in range(TEXT_COUNT) if i not in texts]
    if missing:
        raise TextError("%s: texts missing: %s" % (path, missing))
    return [texts[i] for i in range(TEXT_COUNT)]


def encode(texts):
    """The bytes of a language file as the player reads it."""
    assert len(texts) == TEXT_COUNT
    return b"\xff\xfe" + "".join(t + "\r\n" for t in texts).encode("utf-16-le")


def decode(data):
    """Inverse of encode, with the checks the player's loader makes (fatal there, raised here)."""
    if len(data) < 2 or data[:2] != b"\xff\xfe":
        raise TextError("no byte-order mark")
    body = data[2:]
    if len(body) % 2:
        raise TextError("odd byte count")
    units = body.decode("utf-16-le")
    if not units.endswith("\n"):
        raise TextError("last line has no line end")
    lines = units[:-1].split("\n")
    if len(lines) != TEXT_COUNT:
        raise TextError("%d lines instead of %d" % (len(lines), TEXT_COUNT))
    return [l[:-1] if l.endswith("\r") else l for l in lines]


def languages(src_dir):
    """(member name, source path) of every language source, English first."""
    names = sorted(f[:-4] for f in os.listdir(src_dir) if f.endswith(".tsv"))
    names.sort(key=lambda n: n != "english")
    return [("lang\\%s.txt" % n, os.path.join(src_dir, n + ".tsv")) for n in names]
