#!/usr/bin/env python3
"""Reference for the colour converter, written from its description: channel shifts, colours to
pixels, row conversion of palette and RGB pictures, error-diffusion dithering.

Usage: pixel_formulas.py CASES OUT
CASES holds records of ten little-endian int32 (bits, palette flag, kind, flags, width, height,
source stride, destination stride, source length, destination length) followed by the source
bytes, 1024 palette bytes and the destination's initial bytes. Kind -1 asks for colour
conversion: the source is a list of uint32 ARGB colours, the answer a list of uint32 pixels.
OUT gets per record: int32 result, int32 length, the destination bytes.
"""
import struct
import sys

# bits -> bytes per pixel, red, green, blue masks
FORMATS = {
    8: (1, 0, 0, 0),
    12: (2, 0xF00, 0xF0, 0xF),
    15: (2, 0x7C00, 0x3E0, 0x1F),
    16: (2, 0xF800, 0x7E0, 0x1F),
    24: (3, 0xFF0000, 0xFF00, 0xFF),
    32: (4, 0xFF0000, 0xFF00, 0xFF),
}


def highest_bit(v):
    return v.bit_length() - 1          # -1 for 0


def channel_shift(mask):
    return (highest_bit(mask) - 7) % 32


def rotl(v, s):
    v &= 0xFFFFFFFF
    s %= 32
    return ((v << s) | (v >> (32 - s))) & 0xFFFFFFFF if s else v


def rotr(v, s):
    return rotl(v, (32 - s % 32) % 32)


class Format:
    def __init__(self, bits, palette):
        self.bytes, r, g, b = FORMATS[bits]
        self.masks = [r, g, b, 0]      # red, green, blue, alpha
        self.palette = palette
        self.shifts = [channel_shift(m) for m in self.masks]
        # 2-byte formats: table entry i = mask & (i rotated left by the shift)
        self.tables = [[rotl(i, s) & m for i in range(256)] for s, m in zip(self.shifts, self.masks)]

    def colour(self, argb):
        r, g, b = (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
        if self.bytes == 1 and self.palette:
            return 0
        if self.bytes in (1, 2):
            return (rotl(r, self.shifts[0]) & self.masks[0]) | (rotl(g, self.shifts[1]) & self.masks[1]) \
                | (rotl(b, self.shifts[2]) & self.masks[2])
        if self.bytes in (3, 4):
            return ((r << self.shifts[0]) + (g << self.shifts[1]) + (b << self.shifts[2])) & 0xFFFFFFFF
        return 0


def put(dst, offset, value, size):
    dst[offset:offset + size] = (value & ((1 << (8 * size)) - 1)).to_bytes(size, 'little')


def half(v):
    """Signed division by 2, rounding towards zero."""
    return v // 2 if v >= 0 else -((-v) // 2)


def convert(fmt, src, width, height, sstride, dst, dstride, kind, palette, flags):
    bpp = fmt.bytes
    if dstride == 0:
        dstride = width * bpp
    start = 0
    if flags & 8:                      # bottom-up source
        start = (height - 1) * sstride
        sstride = -sstride

    def src_row(y):
        return start + y * sstride

    if kind == 1:
        if bpp == 1:
            if fmt.palette:
                return 0
            for y in range(height):
                for x in range(width):
                    i = src[src_row(y) + x] * 4
                    R, G, B = palette[i], palette[i + 1], palette[i + 2]
                    dst[y * dstride + x] = (77 * R + 153 * G + 26 * B) >> 8
            return 1
        if bpp == 2:
            step = dstride & ~1
            for y in range(height):
                for x in range(width):
                    i = src[src_row(y) + x] * 4
                    v = fmt.tables[0][palette[i]] | fmt.tables[1][palette[i + 1]] | fmt.tables[2][palette[i + 2]]
                    put(dst, y * step + 2 * x, v, 2)
            return 1
        if bpp in (3, 4):
            for y in range(height):
                for x in range(width):
                    i = src[src_row(y) + x] * 4
                    v = (palette[i] << fmt.shifts[0]) | (palette[i + 1] << fmt.shifts[1]) | (palette[i + 2] << fmt.shifts[2])
                    if bpp == 4:
                        v += 0xFF000000
                    put(dst, y * dstride + x * bpp, v, bpp)
            return 1
        return 0
    if kind not in (3, 4):
        return 0
    if bpp != 2:
        return 1
    if flags & 2:
        dither(fmt, src, start, sstride, dst, dstride, width, height, kind)
        return 1
    alpha = fmt.tables[3][255]
    for y in range(height):
        for x in range(width):
            p = src_row(y) + x * kind
            B, G, R = src[p], src[p + 1], src[p + 2]
            put(dst, y * dstride + 2 * x, fmt.tables[0][R] | fmt.tables[1][G] | fmt.tables[2][B] | alpha, 2)
    return 1


def dither(fmt, src, start, sstride, dst, dstride, width, height, sbytes):
    # kept bits per channel, in source order blue, green, red
    order = (2, 1, 0)
    kept = [rotr(fmt.masks[c], fmt.shifts[c]) & 0xFF for c in order]
    above = [[0, 0, 0] for _ in range(width)]
    for y in range(height):
        left = [0, 0, 0]
        for x in range(width):
            p = start + y * sstride + x * sbytes
            pixel = 0
            for k in range(3):
                v = src[p + k] + half(left[k] + above[x][k])
                v = min(v, 255)
                q = v & kept[k]
                above[x][k] = left[k] = v - q
                pixel |= fmt.tables[order[k]][q]
            put(dst, y * dstride + 2 * x, pixel, 2)


def main():
    data = open(sys.argv[1], 'rb').read()
    out = bytearray()
    pos = 0
    while pos < len(data):
        bits, pal_flag, kind, flags, width, height, sstride, dstride, slen, dlen = struct.unpack_from('<10i', data, pos)
        pos += 40
        src = data[pos:pos + slen]
        pos += slen
        palette = data[pos:pos + 1024]
        pos += 1024
        dst = bytearray(data[pos:pos + dlen])
        pos += dlen
        fmt = Format(bits, pal_flag)
        if kind == -1:
            colours = struct.unpack('<%dI' % (slen // 4), src)
            dst = bytearray(struct.pack('<%dI' % len(colours), *[fmt.colour(c) for c in colours]))
            result = 1
        else:
            result = convert(fmt, src, width, height, sstride, dst, dstride, kind, palette, flags)
        out += struct.pack('<ii', result, len(dst)) + dst
    open(sys.argv[2], 'wb').write(out)


if __name__ == '__main__':
    main()
