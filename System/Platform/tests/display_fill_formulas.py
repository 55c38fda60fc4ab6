#!/usr/bin/env python3
"""Reference for the display's blended fill, written from its description.

Usage: display_fill_formulas.py CASES OUT
CASES: records of three little-endian uint32 (bits, level, colour) and a uint32 count, then that
many uint32 pixels. OUT: the pixels after the fill, record after record.
Levels: 1 = 25 %, 2 = 50 %, 3 = 75 %, 4 = opaque. 8 and 24 bits draw nothing; 15 bits fill opaque.
"""
import struct
import sys

# 50 %: each channel (c + p + 1) >> 1, with the channels of 4:4:4 and 5:6:5
CHANNELS = {12: (0xF00, 0xF0, 0xF), 16: (0xF800, 0x7E0, 0x1F)}


def half_per_channel(bits, p, c):
    out = 0
    for mask in CHANNELS[bits]:
        shift = (mask & -mask).bit_length() - 1
        cc, pp = (c & mask) >> shift, (p & mask) >> shift
        out |= ((cc + pp + 1) >> 1) << shift
    return out


def blend(bits, level, p, c):
    if bits in (8, 24):
        return p
    if bits == 15 or level == 4:
        return c
    if bits == 12:
        if level == 1:
            return ((p & 0xCCC) >> 2) + ((p & 0xEEE) >> 1) + ((c >> 2) & 0x333)
        if level == 2:
            return half_per_channel(12, p, c)
        return ((c >> 1) & 0x777) + ((c >> 2) & 0x333) + ((p & 0xCCC) >> 2)
    if bits == 16:
        if level == 1:
            return ((p & 0xF7DF) >> 1) + ((p & 0xE79F) >> 2) + ((c >> 2) & 0x39E7)
        if level == 2:
            return half_per_channel(16, p, c)
        return ((c >> 1) & 0x7BEF) + ((c >> 2) & 0x39E7) + ((p & 0xE79F) >> 2)
    if level == 1:
        return ((p >> 1) & 0x7F7F7F) + ((p >> 2) & 0x3F3F3F) + ((c >> 2) & 0x3F3F3F)
    if level == 2:
        return ((c >> 1) & 0x7F7F7F) + ((p >> 1) & 0x7F7F7F)
    return ((c >> 1) & 0x7F7F7F) + ((c >> 2) & 0x3F3F3F) + ((p >> 2) & 0x3F3F3F)


def main():
    data = open(sys.argv[1], 'rb').read()
    out = bytearray()
    pos = 0
    while pos < len(data):
        bits, level, colour, count = struct.unpack_from('<4I', data, pos)
        pos += 16
        pixels = struct.unpack_from('<%dI' % count, data, pos)
        pos += 4 * count
        out += struct.pack('<%dI' % count, *[blend(bits, level, p, colour) & 0xFFFFFFFF for p in pixels])
    open(sys.argv[2], 'wb').write(out)


if __name__ == '__main__':
    main()
