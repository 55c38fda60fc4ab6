"""What the player makes of a font sheet: glyph widths, empty rows and sub-pixel coverage as its
loader computes them, and text drawn with them (plain and bold, upright), for the contact sheet
and the checks. Only the parts needed to show and check the sheets are here."""
from qmt_glyphmap import SIZE_TABLE, ACCENT_GLYPH, map_char

GLYPHS = 288
# weights of one ink sub-pixel on the channels of (pixel n, n + 1, n + 2), by sub-pixel colour
_SPREAD = {
    0: ((0, 28, 57), (85, 57, 28), (0, 0, 0)),      # red
    1: ((0, 0, 28), (57, 85, 57), (28, 0, 0)),      # green
    2: ((0, 0, 0), (28, 57, 85), (57, 28, 0)),      # blue
}


class LoadedFont:
    """One size as the player holds it after loading its sheet (styles plain and bold)."""

    def __init__(self, row, width, height, pixels):
        (self.cw, self.ch, self.space, self.average, self.line, self.extra, self.bold_extra,
         self.smear, self.bold_cell, self.xoff) = SIZE_TABLE[row]
        if width != 48 * self.cw or height != 18 * self.ch:
            raise ValueError("sheet is %dx%d, expected %dx%d"
                             % (width, height, 48 * self.cw, 18 * self.ch))
        self.sheet_w = width
        self.pixels = pixels
        self.width = []      # width byte (bit 7 = narrow last column)
        self.empty = []      # per glyph: list of empty-row flags
        for i in range(GLYPHS):
            f = 0
            empty = []
            for r in range(self.ch):
                right = self._rightmost(i, r)
                empty.append(right < 0)
                f = max(f, right + 1)
            w = (f + 2) // 3
            if w and f + 2 == 3 * w:
                w |= 0x80
            self.width.append(w)
            self.empty.append(empty)
        self._cov = {}

    def ink(self, i, r, p):
        if not 0 <= p < 3 * self.cw:
            return False
        x = (i % 16) * 3 * self.cw + p
        y = (i // 16) * self.ch + r
        return self.pixels[y * self.sheet_w + x] == 0

    def _rightmost(self, i, r):
        for p in range(3 * self.cw - 1, -1, -1):
            if self.ink(i, r, p):
                return p
        return -1

    def coverage(self, i, bold):
        """Rows of (r, g, b) coverage 0-255 of glyph i, None for empty rows."""
        key = (i, bold)
        if key in self._cov:
            return self._cov[key]
        q = (self.width[i] & 0x7F) + (self.bold_cell if bold else 0)
        rows = []
        for r in range(self.ch):
            if self.empty[i][r]:
                rows.append(None)
                continue
            acc = [[0, 0, 0] for _ in range(q + 2)]
            for n in range(q):
                for s in range(3):
                    p = 3 * n + s
                    hit = self.ink(i, r, p)
                    if not hit and bold:
                        hit = any(self.ink(i, r, p - k) for k in range(1, self.smear + 1))
                    if hit:
                        for d in range(3):
                            for c in range(3):
                                acc[n + d][c] += _SPREAD[s][d][c]
            # stored as 5:6:5 coverage, read back the way the drawing code widens it
            rows.append([((a[0] >> 3) << 3, (a[1] >> 2) << 2, (a[2] >> 3) << 3) for a in acc])
        self._cov[key] = rows
        return rows

    def advance(self, code, bold=False):
        w = self.space if code == 32 else (self.width[code - 32] & 0x7F) - \
            (1 if self.width[code - 32] & 0x80 else 0)
        return w + self.extra + 1 + (self.bold_extra if bold else 0)


class Canvas:
    """An RGB picture that text is drawn into with the player's per-channel blending."""

    def __init__(self, w, h, colour=(255, 255, 255)):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def glyph(self, font, i, x, y, colour, bold):
        for r, row in enumerate(font.coverage(i, bold)):
            if row is None:
                continue
            for cx, cov in enumerate(row):
                X, Y = x + cx, y + r
                if 0 <= X < self.w and 0 <= Y < self.h and any(cov):
                    d = self.px[Y * self.w + X]
                    for c in range(3):
                        d[c] = min(255, ((255 - cov[c]) * d[c] >> 8) + (colour[c] * cov[c] >> 8))

    def char(self, font, u, x, y, colour, bold=False):
        """Draws one UTF-16 unit at (x, y) as the player does; returns the advance."""
        g, accent = map_char(u)
        if not 32 <= g <= 319:
            g = 46
        if g != 32:
            drawn = g + 64 if accent not in (0, 10) and chr(g).isalpha() and g < 128 else g
            self.glyph(font, drawn - 32, x - 1, y + 1, colour, bold)
            if accent:
                w = font.width[g - 32] & 0x7F
                ax = x - 1 + w // 2 - font.xoff[accent - 1]
                if accent == 10:
                    ay = y + 1 + 2
                else:
                    e = 0
                    while e < font.ch and font.empty[drawn - 32][e]:
                        e += 1
                    ay = y + 1 + 1 - (font.ch - e)
                self.glyph(font, ACCENT_GLYPH[accent] - 32, ax, ay, colour, bold)
        return font.advance(g, bold)

    def text(self, font, s, x, y, colour=(0, 0, 0), bold=False):
        for ch in s:
            x += self.char(font, ord(ch), x, y, colour, bold)
        return x

    def image(self):
        from PIL import Image
        img = Image.new("RGB", (self.w, self.h))
        img.putdata([tuple(p) for p in self.px])
        return img


def text_width(font, s, bold=False):
    w = sum(font.advance(map_char(ord(c))[0] if 32 <= map_char(ord(c))[0] <= 319 else 46, bold)
            for c in s)
    return max(0, w - 1) if s else 0
