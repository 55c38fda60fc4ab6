#!/usr/bin/env python3
"""Pictures for the reader and image tests, with the pixels Pillow decodes from them.

Usage: picture_fixtures.py FOLDER
Writes FOLDER/<name>.png or .pcx (their names are printed), and for each FOLDER/<name>.want: int32 width, int32 height,
int32 has-alpha, then the pixels as B, G, R, A (alpha 255 without alpha; colour 0 where a
non-interlaced picture's alpha is 0, as the reader hands them out).
PNG files are written here by a small encoder (Pillow cannot write interlaced, 2-bit or 16-bit
RGB files); Pillow decodes every file for the expected pixels. PCX files are Pillow's own.
"""
import os
import struct
import sys
import zlib

from PIL import Image

W, H = 21, 13   # odd sizes: partial bytes of packed grey rows, odd Adam7 passes

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = acc << depth | s
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


def png(pixels, width, height, colour_type, depth, interlace=False, palette=None, trns=None):
    """pixels: rows of lists of per-pixel sample tuples."""
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            samples = [s for x in xs for s in pixels[y][x]]
            raw += b'\0' + pack_row(samples, depth)
    out = b'\x89PNG\r\n\x1a\n'
    out += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 1 if interlace else 0))
    if palette:
        out += chunk(b'PLTE', bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += chunk(b'tRNS', trns)
    out += chunk(b'IDAT', zlib.compress(bytes(raw)))
    return out + chunk(b'IEND', b'')


def grid(fn):
    return [[fn(x, y) for x in range(W)] for y in range(H)]


def variants():
    rgb = lambda x, y: (x * 12 % 256, y * 19 % 256, (x * y * 7) % 256)  # noqa: E731
    alpha = lambda x, y: 0 if (x + y) % 5 == 0 else 255 if (x + y) % 5 == 1 else (x * 31 + y * 17) % 256  # noqa
    pal = [((i * 37) % 256, (i * 91) % 256, (i * 53) % 256) for i in range(16)]
    yield 'rgb8', png(grid(rgb), W, H, 2, 8)
    yield 'rgba8', png(grid(lambda x, y: rgb(x, y) + (alpha(x, y),)), W, H, 6, 8)
    yield 'rgba8_interlaced', png(grid(lambda x, y: rgb(x, y) + (alpha(x, y),)), W, H, 6, 8, True)
    yield 'rgb8_interlaced', png(grid(rgb), W, H, 2, 8, True)
    yield 'palette4', png(grid(lambda x, y: ((x + 3 * y) % 16,)), W, H, 3, 4, palette=pal)
    yield 'palette8_trns', png(grid(lambda x, y: ((x * y) % 16,)), W, H, 3, 8, palette=pal,
                               trns=bytes([0, 128, 255, 40]))
    for depth in (1, 2, 4, 8):
        top = (1 << depth) - 1
        yield 'grey%d' % depth, png(grid(lambda x, y: ((x + y) % (top + 1),)), W, H, 0, depth)
    yield 'grey4_interlaced', png(grid(lambda x, y: ((x * 3 + y) % 16,)), W, H, 0, 4, True)
    yield 'grey16', png(grid(lambda x, y: ((x * 3001 + y * 211) % 65536,)), W, H, 0, 16)
    yield 'rgb16', png(grid(lambda x, y: (x * 3001 % 65536, y * 4099 % 65536, (x * y * 999) % 65536)), W, H, 2, 16)
    yield 'rgba16', png(grid(lambda x, y: (x * 3001 % 65536, y * 4099 % 65536, 7, alpha(x, y) * 257)), W, H, 6, 16)
    yield 'grey_alpha8', png(grid(lambda x, y: ((x * 11) % 256, alpha(x, y))), W, H, 4, 8)


def expected(path, interlaced):
    im = Image.open(path)
    im.load()
    w, h = im.size
    if im.mode in ('I;16', 'I;16B', 'I'):
        values = list(im.getdata())
        rgba = [(v >> 8, v >> 8, v >> 8, 255) for v in values]
        has_alpha = False
    else:
        has_alpha = im.mode in ('RGBA', 'LA', 'PA') or 'transparency' in im.info
        rgba = list(im.convert('RGBA').getdata())
    out = bytearray(struct.pack('<3i', w, h, 1 if has_alpha else 0))
    for r, g, b, a in rgba:
        if not has_alpha:
            a = 255
        if has_alpha and a == 0 and not interlaced:
            r = g = b = 0
        out += bytes((b, g, r, a))
    return bytes(out)


def pcx_variants(folder):
    pw, ph = 22, 9   # even width: the readers take the width from the bytes per line
    p = Image.new('P', (pw, ph))
    p.putpalette([c for i in range(256) for c in ((i * 7) % 256, (255 - i) % 256, (i * 13) % 256)])
    p.putdata([(x * 23 + y * 5) % 256 for y in range(ph) for x in range(pw)])
    p.save(os.path.join(folder, 'palette.pcx'))
    rgb = Image.new('RGB', (pw, ph))
    rgb.putdata([(x * 11 % 256, y * 29 % 256, 200 if (x + y) % 2 else 3) for y in range(ph) for x in range(pw)])
    rgb.save(os.path.join(folder, 'rgb.pcx'))
    return ['palette', 'rgb']


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    names = []
    for name, data in variants():
        path = os.path.join(folder, name + '.png')
        open(path, 'wb').write(data)
        open(os.path.join(folder, name + '.want'), 'wb').write(expected(path, 'interlaced' in name))
        names.append(name + '.png')
    for name in pcx_variants(folder):
        path = os.path.join(folder, name + '.pcx')
        open(os.path.join(folder, name + '.want'), 'wb').write(expected(path, False))
        names.append(name + '.pcx')
    # For scaled loads (not in the list): a gradient across and down, a flat picture, a tall one.
    g = Image.new('RGBA', (300, 120))
    g.putdata([(x * 255 // 299, y * 255 // 119, 255 - x * 255 // 299, 64 + y) for y in range(120) for x in range(300)])
    g.save(os.path.join(folder, 'gradient.png'))
    Image.new('RGB', (123, 77), (200, 100, 50)).save(os.path.join(folder, 'flat.png'))
    Image.new('RGB', (7, 2000), (10, 20, 30)).save(os.path.join(folder, 'tall.png'))
    print(' '.join(names))


if __name__ == '__main__':
    main()
