#!/usr/bin/env python3
"""Reference for the drawing surface, written from its description: the blended fill through the
display, the dirty rectangle, lines, frames, separators, shadows, scroll and level bars, triangles,
check boxes and marks, panels, the per-pixel blends of alpha blits and mask fills, inversion and
dotted frames, at 12, 16 and 32 bits.

Used as a module: Surface(width, height, bits, pixels) runs a list of operations (run()).
Pixels are a list of ints (native pixel values, row by row).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', '..', '..', '..', '..', 'Platform', 'tests'))
import display_fill_formulas  # noqa: E402

CLEARED = (0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF)
SCHEME = {1: 0xFF000000, 4: 0xFF000000, 7: 0xFF404040, 8: 0xFF808080, 9: 0xFFC0C0C0,
          10: 0xFFFFFFFF, 11: 0xFF808080, 12: 0xFFFFFFFF}
# red, green, blue: (lowest bit, width)
CHANNELS = {12: ((8, 4), (4, 4), (0, 4)), 15: ((10, 5), (5, 5), (0, 5)),
            16: ((11, 5), (5, 6), (0, 5)), 32: ((16, 8), (8, 8), (0, 8))}


def empty(r):
    return r[2] <= 0 or r[3] <= 0


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top)


def union(a, b):
    left, top = min(a[0], b[0]), min(a[1], b[1])
    right, bottom = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return (left, top, right - left, bottom - top)


def tdiv(a, b):
    """Integer division rounding toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def grow(r, n):
    return (r[0] - n, r[1] - n, r[2] + 2 * n, r[3] + 2 * n)


def channel(c, shift):
    return (c >> shift) & 0xFF


def scale_colour(c, f):
    out = c & 0xFF000000
    for s in (0, 8, 16):
        out |= min(255, (channel(c, s) * f + 0x8000) >> 16) << s
    return out


def blend_colours(a, b, w):
    out = 0xFF000000
    for s in (0, 8, 16):
        total = channel(b, s) * (0x10000 - w) + channel(a, s) * w
        out |= (255 if total > 0xFFFFFF else total >> 16) << s
    return out


def to_pixel(bits, argb):
    out = 0
    for (low, width), s in zip(CHANNELS[bits], (16, 8, 0)):
        out |= (channel(argb, s) >> (8 - width)) << low
    return out


def widen(bits, p, i):
    low, width = CHANNELS[bits][i]
    return ((p >> low) & ((1 << width) - 1)) << (8 - width)


def blend_over(bits, src8, d, a):
    """(s x a + d x (256 - a)) >> 8 per channel; 32 bits keep the destination's top byte."""
    out = d & 0xFF000000 if bits == 32 else 0
    for i, (low, width) in enumerate(CHANNELS[bits]):
        v = (src8[i] * a + widen(bits, d, i) * (256 - a)) >> 8
        out |= (v >> (8 - width)) << low
    return out


class Surface:
    def __init__(self, width, height, bits, pixels):
        self.w, self.h, self.bits = width, height, bits
        self.px = list(pixels)
        self.clip = (0, 0, width, height)
        self.dirty = CLEARED
        self.presents = []
        self.cell_height = 0          # the larger font's cell height (DrawPanel)

    # --- through the display
    def display_fill(self, r, argb):
        level = ((argb >> 24) + 32) >> 6
        if not level:
            return
        c = to_pixel(self.bits, argb)
        area = intersect(intersect(r, self.clip), (0, 0, self.w, self.h))
        for y in range(area[1], area[1] + area[3]):
            for x in range(area[0], area[0] + area[2]):
                i = y * self.w + x
                self.px[i] = display_fill_formulas.blend(self.bits, level, self.px[i], c) & 0xFFFFFFFF

    def invalidate(self, r):
        self.dirty = r if empty(self.dirty) else union(self.dirty, r)

    def flush(self):
        if self.dirty[2] >= 1 and self.dirty[3] >= 1:
            self.presents.append(self.dirty)
            self.dirty = CLEARED

    def fill(self, r, argb):
        self.display_fill(r, argb)
        self.invalidate(r)

    def line(self, x0, y0, x1, y1, c):
        if x0 == x1:
            self.fill((x0, min(y0, y1), 1, abs(y1 - y0)), c)
        else:
            self.fill((min(x0, x1), y0, abs(x1 - x0), 1), c)

    def frame(self, r, tl, br):
        x, y, w, h = r
        self.line(x - 1, y - 1, x + w + 1, y - 1, tl)
        self.line(x - 1, y, x - 1, y + h, tl)
        self.line(x - 1, y + h, x + w + 1, y + h, br)
        self.line(x + w, y, x + w, y + h, br)

    def separator(self, x, w, y):
        self.fill((x, y, w, 1), 0x40000000)
        self.fill((x, y + 1, 1, 1), 0x40000000)
        self.fill((x + 1, y + 1, w - 1, 1), 0x80FFFFFF)
        self.fill((x + w - 1, y, 1, 1), 0x80FFFFFF)

    def shadow(self, r):
        x, y, w, h = r
        for k in range(3):
            c = (0xC0 - 0x40 * k) << 24
            self.fill((x + 2 + k, y + h + 1 + k, w, 1), c)
            self.fill((x + w + 1 + k, y + 1 + k, 1, h), c)

    def scroll(self, shown, area, total, page, position, pressed):
        if not shown:
            return
        c = SCHEME.get(4, 0xFF000000)
        self.fill(area, c)
        self.frame(area, scale_colour(c, 0xC000), scale_colour(c, 0x14000))
        track = grow(area, -1)
        vertical = area[2] < area[3]
        length = track[3] if vertical else track[2]
        thumb = length if total == 0 else min(length, tdiv(length * page, total))
        offset = 0
        if total != page:
            span = total - page
            offset = tdiv((length - thumb) * min(position, span), span)
        start = (track[1] if vertical else track[0]) + offset
        end = start + thumb
        x, y, w, h = area
        if pressed in (1, 2):
            if vertical:
                r = (x, y, w, start - y) if pressed == 1 else (x, end, w, y + h - end)
            else:
                r = (x, y, start - x, h) if pressed == 1 else (end, y, x + w - end, h)
            self.fill(r, 0x40000000)
        knob = (track[0], start, track[2], thumb) if vertical else (start, track[1], thumb, track[3])
        t = scale_colour(c, 0x7000)
        self.fill(knob, t)
        self.frame(knob, scale_colour(c, 0x18000), scale_colour(t, 0x8000))

    def level(self, area, maximum, value, fill, sunken, background):
        back = background or SCHEME[8]
        self.fill(area, back)
        inner = area
        if sunken:
            self.frame(area, scale_colour(back, 0xC000), scale_colour(back, 0x14000))
            inner = grow(area, -1)
        n = 0
        if maximum:
            while maximum > 0x7FFFFF:
                maximum >>= 1
                value >>= 1
            n = min(inner[2], value * inner[2] // maximum)
        filled = (inner[0], inner[1], n, inner[3])
        if fill:
            self.fill(filled, fill)
            return
        if n and sunken:
            self.frame(filled, 0xF0E0E0E0, scale_colour(0xFF204060, 0x8000))
        wide = area[2]
        half, q = wide // 2, wide // 4

        def ramp(v):
            return 255 if q <= 0 else min(255, v * 256 // q)
        for i in range(n):
            if i < q:
                rgb = (255, ramp(i), 0)
            elif i < half:
                rgb = (ramp(half - i), 255, 0)
            elif i < half + q:
                rgb = (0, 255, ramp(i - half))
            else:
                rgb = (0, ramp(half - (i - half)), 255)
            self.fill((inner[0] + i, inner[1], 1, inner[3]),
                      0xFF000000 | rgb[0] << 16 | rgb[1] << 8 | rgb[2])

    def triangle(self, x, y, size, c, right):
        size |= 1
        tip_colour = ((c >> 1) & 0x7F000000) | (c & 0xFFFFFF)
        for i in range(size):
            h = 1 + 2 * min(i, size - 1 - i)
            xs = range(x, x + h) if right else range(x + size - h, x + size)
            tip = xs[-1] if right else xs[0]
            for px in xs:
                self.fill((px, y + i, 1, 1), tip_colour if px == tip else c)

    def checkbox(self, x, y, size):
        self.frame((x + 1, y + 1, size, size), SCHEME[7], SCHEME[7])
        self.frame((x, y, size, size), SCHEME[9], SCHEME[9])

    def checkmark(self, x, y, size):
        red = 0xFFFF0000
        n, t = 3 * size // 4, (size + 2) // 3
        t2, half, y0 = t // 2, (n + 1) // 2, y + n // 3
        for i in range(n):
            length = (n - t2 - i) + t if i > n - t2 else t
            self.line(x + i, y0 - i, x + i + length, y0 - i, red)
            if i < half:
                if i > half - t2:
                    k = i - (half - t2)
                    self.line(x - i + k, y0 - i, x - i + k + t - k, y0 - i, red)
                else:
                    self.line(x - i, y0 - i, x - i + t, y0 - i, red)
        for k in range(1, n // 4):
            self.line(x + k, y0 + k, x - k + t, y0 + k, red)

    def panel(self, r, body, title):
        self.frame(r, blend_colours(0xFFFFFFFF, body, 0x6000), blend_colours(0xFF000000, body, 0x6000))
        inside = r
        if title:
            t = self.cell_height + 4
            self.fill((r[0], r[1], r[2], t), title)
            inside = (r[0], r[1] + t, r[2], r[3] - t)
        self.fill(inside, body)

    # --- straight into the back buffer
    def area_in_clip(self, r):
        return intersect(intersect(r, self.clip), (0, 0, self.w, self.h))

    def fill16(self, r, pixel):
        pixel &= 0xFFFFFFFF if self.bits == 32 else 0xFFFF
        a = self.area_in_clip(r)
        for y in range(a[1], a[1] + a[3]):
            for x in range(a[0], a[0] + a[2]):
                self.px[y * self.w + x] = pixel

    def invert(self, r):
        a = self.area_in_clip(r)
        full = 0xFFFFFFFF if self.bits == 32 else 0xFFFF
        for y in range(a[1], a[1] + a[3]):
            for x in range(a[0], a[0] + a[2]):
                self.px[y * self.w + x] ^= full

    def focus(self, r, ca, cb):
        x0, y0, w, h = r
        pa, pb = to_pixel(self.bits, ca), to_pixel(self.bits, cb)
        points = [(x, y) for y in (y0 - 1, y0 + h) for x in range(x0 - 1, x0 + w + 1)]
        points += [(x, y) for x in (x0 - 1, x0 + w) for y in range(y0, y0 + h)]
        a = self.area_in_clip(grow(r, 1))
        for x, y in points:
            if a[0] <= x < a[0] + a[2] and a[1] <= y < a[1] + a[3]:
                self.px[y * self.w + x] = pa if (x ^ y) & 1 else pb

    def blit(self, image, x, y, src, mask_colour=None):
        """image: dict width, height, pixels (native), alpha (list or None)."""
        iw, ih = image['width'], image['height']
        s = src if src else (0, 0, iw, ih)
        ox, oy = (s[0], s[1]) if src else (0, 0)
        s = intersect(s, (0, 0, iw, ih))
        placed = (s[0] - ox + x, s[1] - oy + y, s[2], s[3])
        a = intersect(self.area_in_clip(self.clip), placed)
        if empty(s) or empty(a):
            return
        for yy in range(a[1], a[1] + a[3]):
            for xx in range(a[0], a[0] + a[2]):
                sx, sy = xx - x + ox, yy - y + oy
                sp = image['pixels'][sy * iw + sx]
                i = yy * self.w + xx
                if mask_colour is not None:
                    weight = widen(self.bits, sp, 0)
                    src8 = (channel(mask_colour, 16), channel(mask_colour, 8), channel(mask_colour, 0))
                    self.px[i] = blend_over(self.bits, src8, self.px[i], weight)
                    continue
                if self.bits == 32:
                    weight = sp >> 24
                elif image['alpha'] is not None:
                    weight = image['alpha'][sy * iw + sx]
                else:
                    self.px[i] = sp
                    continue
                src8 = tuple(widen(self.bits, sp, k) for k in range(3))
                self.px[i] = blend_over(self.bits, src8, self.px[i], weight)

    def run(self, ops, images):
        for op in ops:
            name, args = op[0], op[1:]
            if name == 'clip':
                self.clip = tuple(args)
            elif name == 'fill':
                self.fill(tuple(args[:4]), args[4])
            elif name == 'line':
                self.line(*args)
            elif name == 'frame':
                self.frame(tuple(args[:4]), args[4], args[5])
            elif name == 'separator':
                self.separator(*args)
            elif name == 'shadow':
                self.shadow(tuple(args))
            elif name == 'highlight':
                self.fill(grow(tuple(args[:4]), 1), SCHEME.get(args[4], 0xFF000000))
            elif name == 'dim':
                self.fill((0, 0, self.w, self.h), 0xC0404040)
            elif name == 'scroll':
                self.scroll(args[0], tuple(args[1:5]), *args[5:])
            elif name == 'level':
                self.level(tuple(args[:4]), *args[4:])
            elif name == 'triangle':
                self.triangle(*args)
            elif name == 'checkbox':
                self.checkbox(*args)
            elif name == 'checkmark':
                self.checkmark(*args)
            elif name == 'panel':
                self.cell_height = args[6]
                self.panel(tuple(args[:4]), args[4], args[5])
            elif name == 'fill16':
                self.fill16(tuple(args[:4]), args[4])
            elif name == 'invert':
                self.invert(tuple(args))
            elif name == 'focus':
                self.focus(tuple(args[:4]), args[4], args[5])
            elif name == 'blit':
                self.blit(images[args[0]], args[1], args[2], tuple(args[3:7]) if len(args) > 3 else None)
            elif name == 'mask':
                self.blit(images[args[0]], args[2], args[3], tuple(args[4:8]) if len(args) > 4 else None,
                          mask_colour=args[1])
            elif name == 'flush':
                self.flush()
            else:
                raise ValueError(name)
