#!/usr/bin/env python3
"""Reference for the skin drawing, written from its description: dither pairs, the diagonal
gradient with its two dither rows, bevelled panels, the screen background with its fade rows
(the fade by its formula, rows of odd width written whole), rounded corners and the cubic curve.
Works on canvas_formulas.Surface; 32-bit pixels are 0x00RRGGBB.
"""
import canvas_formulas as cf

LIGHT, DARK, BLACK, BACKGROUND = 0xFFA0D8F0, 0xFF6890A8, 0xFF000000, 0xFF333333


def rounded(c, m):
    return min(255, c + (c & m))


def pack(r, g, b, bits):
    if bits == 12:
        return (r & 0xF0) << 4 | (g & 0xF0) | b >> 4
    if bits == 15:
        return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3
    return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3


def pack_dither_pair(r, g, b, bits):
    if bits not in (12, 15, 16):
        return r << 16 | g << 8 | b
    m = 0x0F if bits == 12 else 0x07
    mg = 0x03 if bits == 16 else m
    return pack(r, g, b, bits) | pack(rounded(r, m), rounded(g, mg), rounded(b, m), bits) << 16


def fill_gradient(s, rect, frm, to):
    x, y, w, h = cf.intersect(rect, (0, 0, s.w, s.h))
    if w <= 0 or h <= 0:
        return
    n = 2 * w
    per_entry = (256 << 16) // n
    values, steps = [], []
    for shift in (16, 8, 0):
        a, b = (frm >> shift) & 0xFF, (to >> shift) & 0xFF
        values.append(a << 16)
        steps.append(((b - a) * per_entry) >> 8)
    row_a, row_b = [], []
    for e in range(n):
        r, g, b = (v >> 16 for v in values)
        if s.bits == 32:
            row_a.append(r << 16 | g << 8 | b)
        else:
            pair = pack_dither_pair(r, g, b, s.bits)
            lo, hi = pair & 0xFFFF, pair >> 16
            row_a.append(hi if e & 1 else lo)
            row_b.append(lo if e & 1 else hi)
        values = [v + d for v, d in zip(values, steps)]
    per_row = (w << 16) // h
    offset, previous, use_a = 0x8000, -1, True
    for k in range(h):
        start = offset >> 16
        if k > 0 and (start & 1) == (previous & 1):
            use_a = not use_a
        previous = start
        src = row_a if s.bits == 32 or use_a else row_b
        for i in range(w):
            s.px[(y + k) * s.w + x + i] = src[start + i]
        offset += per_row


def skin_panel(s, rect, title, thick, line_height):
    t = ((s.w + s.h) * 410) >> 16
    if not thick:
        t = 1 if t < 2 else t // 2
    x, y, w, h = rect
    s.fill((x - t - 1, y - t - 1, w + 2 * t + 2, t), BLACK)
    s.fill((x - 1, y - 1, w + 2, 1), DARK)
    s.fill((x - t - 1, y + h + 1, w + 2 * t + 2, t), BLACK)
    s.fill((x, y + h, w + 1, 1), LIGHT)
    s.fill((x - t - 1, y - 1, t, h + 2), BLACK)
    s.fill((x - 1, y, 1, h + 1), DARK)
    s.fill((x + w + 1, y - 1, t, h + 2), BLACK)
    s.fill((x + w, y, 1, h), LIGHT)
    e = line_height - 1 if title else 0
    fill_gradient(s, (x, y + e, w, h - e), LIGHT, DARK)
    if title:
        fill_gradient(s, (x, y, w, e), LIGHT, DARK)
        s.line(x, y + e, x + w, y + e, BLACK)


def fade_value(b, i):
    return 51 * (b - 1 - i) // b


def background(s):
    w, h = s.w, s.h
    f = h * 13 // 16
    b = h - f
    s.fill((0, 0, w, f), BACKGROUND)
    for i in range(b):
        v = fade_value(b, i)
        pair = pack_dither_pair(v, v, v, s.bits)
        for x in range(w):
            if s.bits == 32:
                p = v << 16 | v << 8 | v
            else:
                lo, hi = pair & 0xFFFF, pair >> 16
                if (b - i) % 2 == 0:
                    lo, hi = hi, lo
                p = hi if x & 1 else lo
            s.px[(f + i) * w + x] = p
    for corner in range(4):
        corner_pixels(s, (0, 0, w, h), corner & 1, corner & 2)
    s.line(0, 0, w, 0, BLACK)
    s.line(0, h - 1, w, h - 1, BLACK)
    s.line(0, 1, 0, h - 1, BLACK)
    s.line(w - 1, 1, w - 1, h - 1, BLACK)


def corner_pixels(s, rect, left, top):
    x0, y0, w, h = rect
    dx, dy = (1 if left else -1), (1 if top else -1)
    x, y = (x0 + 1 if left else x0 + w - 2), (y0 + 1 if top else y0 + h - 2)
    for k in (4, 1):
        points = [(x + i * dx, y) for i in range(k)] + [(x, y + (i + 1) * dy) for i in range(k - 1)]
        for px, py in points:
            if 0 <= px < s.w and 0 <= py < s.h:
                s.px[py * s.w + px] = 0
        x, y = x + dx, y + dy


def fx_mul(a, b):
    v = (a * b) >> 16
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def bezier(p0, p1, p2, p3, t):
    s = 0x10000 - t
    s2 = fx_mul(s, s)
    s3 = fx_mul(s, s2)
    w1 = fx_mul(fx_mul(3 << 16, t), s2)
    t2 = fx_mul(t, t)
    w2 = fx_mul(fx_mul(3 << 16, s), t2)
    t3 = fx_mul(t, t2)
    return fx_mul(p0, s3) + fx_mul(p1, w1) + fx_mul(p2, w2) + fx_mul(p3, t3)
