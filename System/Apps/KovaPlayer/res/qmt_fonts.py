"""Bitmap font sheets "Font\\WWxHH.pcx", rendered from DejaVu Sans.

A sheet holds the 288 glyphs of codes 32-319 (index = code - 32) in 18 rows of 16, each glyph
3 x cell width sheet pixels wide (red, green and blue sub-pixel per screen pixel) and cell height
rows high. Ink is palette index 0 (black), background index 1 (white). Glyphs start at the left
edge of their cell: the player takes a glyph's width from its rightmost ink and adds the gap
between characters itself.

Accent marks are drawn at the bottom of their cells: the player puts an accent's cell so that its
last row falls on the first ink row of the letter below it. Letters that carry an accent above
have a shortened capital (letter + 64) that leaves room for it; the cedilla is drawn just above
the baseline, since the player draws it two rows lower.
"""
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_FILE = FONT_DIR + "DejaVuSans.ttf"
# glyphs too wide for their cell (W, m, @ in the small sizes) come from the condensed face
NARROW_FONT_FILE = FONT_DIR + "DejaVuSansCondensed.ttf"
GLYPHS = 288
SHEET_COLUMNS = 16
SHEET_ROWS = 18
# Font pixel sizes below this are rendered black-and-white (hinted) and then tripled; larger
# ones in grey, widened to sub-pixels and thresholded.
MONO_BELOW = 11

# Per cell size: font pixel size, baseline row, cap height of the shortened capitals, rows left
# free between an accent and its letter, and the accent x offsets of the player's size table
# (accent kinds 1-11), which say where each accent's centre column lies.
SIZES = [
    # cell w, h, px, baseline, short cap, accent gap, x offsets of kinds 1..11
    dict(cw=6, ch=8, px=8, base=5, short=5, gap=1, xoff=[1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1]),
    dict(cw=7, ch=10, px=10, base=7, short=6, gap=1, xoff=[1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1]),
    dict(cw=9, ch=12, px=11, base=9, short=7, gap=1, xoff=[1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 2]),
    dict(cw=12, ch=16, px=15, base=12, short=10, gap=1, xoff=[2, 0, 1, 2, 1, 1, 3, 1, 0, 1, 2]),
    dict(cw=16, ch=21, px=19, base=16, short=13, gap=1, xoff=[3, 1, 2, 2, 3, 2, 4, 2, 0, 2, 3]),
]

# accent kind -> (sheet code, spacing form of the mark drawn there)
ACCENTS = {
    1: (157, "\u02c7"),   # caron (also breve)
    2: (155, "\u00b4"),   # acute
    3: (189, "\u00a8"),   # diaeresis
    4: (158, "\u02c6"),   # circumflex
    5: (159, "\u02da"),   # ring (also the degree sign)
    6: (187, "\u02dd"),   # double acute
    7: (156, "\u0060"),   # grave
    8: (188, "\u02dc"),   # tilde
    # 9: dot above is the full stop, code 46
    10: (190, "\u00b8"),  # cedilla (also ogonek), drawn two rows lower by the player
    11: (141, "\u00af"),  # macron
}

# Fixed slots of the sheet's upper half (codes 128-191) that are not shortened letters.
SPECIAL = {
    128: "\u21b2", 130: "\u00c6", 134: "\u00d8", 136: "\u00de", 138: "\u00d0", 139: "\u0141",
    144: "\u00a1", 145: "\u00bf", 162: "\u00e6", 166: "\u00f8", 168: "\u00fe", 169: "\u0131",
    170: "\u00f0", 171: "\u0142", 191: "\u2026",
}
# Cyrillic in Windows-1251 order, with a few slots of Latin-looking letters reused.
CYRILLIC_REUSED = {192: "\u2022", 208: "\u00a3", 209: "\u00a5", 210: "\u00a7", 213: "\u20ac"}


def glyph_table():
    """For each glyph index: ("char", c), ("short", c), ("accent", kind) or ("blank",)."""
    accent_codes = {code: kind for kind, (code, _) in ACCENTS.items()}
    table = []
    for code in range(32, 32 + GLYPHS):
        if code in accent_codes:
            table.append(("accent", accent_codes[code]))
        elif code in SPECIAL:
            table.append(("char", SPECIAL[code]))
        elif 32 <= code <= 126:
            table.append(("char", chr(code)) if code != 32 else ("blank",))
        elif 129 <= code <= 154 or 161 <= code <= 186:
            table.append(("short", chr(code - 64)))
        elif 192 <= code <= 255:
            table.append(("char", CYRILLIC_REUSED.get(code, chr(0x410 + code - 192))))
        elif 256 <= code <= 319:
            u = 0x390 + code - 256
            table.append(("blank",) if u == 0x3A2 else ("char", chr(u)))
        else:  # 127 and 160 have no use
            table.append(("blank",))
    return table


_font_cache = {}


def _font(px, narrow=False):
    key = (px, narrow)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(NARROW_FONT_FILE if narrow else FONT_FILE, px)
    return _font_cache[key]


def _empty(size):
    return [[False] * (3 * size["cw"]) for _ in range(size["ch"])]


def _bottom(c, px, narrow, mono):
    """Last ink row of a character relative to its baseline (-1 = on the baseline)."""
    mask, (_, oy) = _font(px, narrow).getmask2(c, mode="1" if mono else "L", anchor="ls")
    box = mask.getbbox()
    return oy + box[3] - 1 if box else -1


def _ink(c, px, base, rows, max_sub, min_sub=None, narrow=False):
    """Ink mask (rows x sub-pixels) of one character: hinted grey rendering with the baseline on
    row `base`, ink moved to column 0, widened to three sub-pixels per pixel (narrowed to
    max_sub sub-pixels when wider, widened to min_sub when given), then thresholded."""
    font = _font(px, narrow)
    pad = 2 * px
    img = Image.new("L", (4 * px + 2 * pad, rows + 2 * pad), 0)
    draw = ImageDraw.Draw(img)
    mono = px < MONO_BELOW
    if mono:
        # small sizes: fully hinted black-and-white glyphs keep every stem
        draw.fontmode = "1"
    # The condensed face's small black-and-white glyphs do not all sit on its baseline: such a
    # glyph is moved so that its bottom is where the regular face puts the same character's.
    shift = _bottom(c, px, False, mono) - _bottom(c, px, True, mono) if narrow else 0
    draw.text((pad, base + 1 + pad + shift), c, font=font, fill=255, anchor="ls")
    box = img.getbbox()
    if not box:
        return None
    img = img.crop((box[0], pad, box[2], pad + rows))
    sub = max(1, min(min_sub or 3 * img.width, max_sub))
    if mono:
        img = img.resize((sub, rows), Image.NEAREST)
    else:
        img = img.resize((sub, rows), Image.BILINEAR if sub >= 3 * img.width else Image.BOX)
    data = img.load()
    # faint marks (small accents) keep some ink at a lower threshold
    for t in (128, 96, 64, 32, 1):
        mask = [[data[x, y] >= t for x in range(sub)] + [False] * (max_sub - sub)
                for y in range(rows)]
        if any(any(r) for r in mask):
            return mask
    return None


def _render_char(c, size, px=None, min_sub=None):
    """A character on the size's baseline, its font made smaller until it stays in the cell."""
    px = px or size["px"]
    while px > 5:
        _, top, _, bottom = _font(px).getbbox(c, anchor="ls")
        if top + size["base"] + 1 >= 0 and bottom + size["base"] + 1 <= size["ch"]:
            break
        px -= 1
    cw = size["cw"]
    box = _font(px).getbbox(c, anchor="ls")
    narrow = box[2] - box[0] > cw and not min_sub
    return _ink(c, px, size["base"], size["ch"], 3 * cw, min_sub, narrow)


def _short_px(size):
    """Largest font size whose capitals are at most the shortened height."""
    px = size["px"]
    while px > 5 and -_font(px).getbbox("H", anchor="ls")[1] > size["short"]:
        px -= 1
    return px


def _mask_width(mask):
    return max((x + 1 for row in mask for x, v in enumerate(row) if v), default=0)


def _ink_rows(mask):
    return [y for y, row in enumerate(mask) if any(row)]


def _render_accent(kind, size):
    """An accent mark at the bottom of its cell, centred on the centre of its x-offset column."""
    cw, ch = size["cw"], size["ch"]
    mark = ACCENTS[kind][1]
    px = size["px"]
    top = _font(px).getbbox(mark, anchor="ls")[1]
    mask = _ink(mark, px, -top - 1, ch, 3 * cw)
    rows = _ink_rows(mask)
    if kind == 10:
        # hangs below the baseline once the player draws it two rows lower
        shift = (size["base"] - 1) - rows[0]
    else:
        shift = (ch - 2 - size["gap"]) - rows[-1]
    w = _mask_width(mask)
    left = max(0, min(3 * cw - w, round(3 * size["xoff"][kind - 1] + 1.5 - w / 2)))
    out = _empty(size)
    for y in rows:
        if 0 <= y + shift < ch:
            for x in range(w):
                out[y + shift][x + left] = mask[y][x]
    return out


def render_glyph(entry, size):
    """Ink mask of one sheet entry: cell height rows x 3 x cell width sub-pixels."""
    kind = entry[0]
    if kind == "blank":
        return _empty(size)
    if kind == "accent":
        return _render_accent(entry[1], size)
    c = entry[1]
    mask = None
    if kind == "short":
        normal = _render_char(c, size)
        nw = _mask_width(normal) if normal else None
        if c.islower():
            # lower-case letters leave room above already; i and j lose their dots
            dotless = {"i": "\u0131", "j": "\u0237"}.get(c)
            mask = _render_char(dotless, size, min_sub=nw) if dotless else normal
        else:
            # same width as the full capital: the player measures and centres with that one
            mask = _render_char(c, size, px=_short_px(size), min_sub=nw)
    else:
        mask = _render_char(c, size)
    return mask or _empty(size)


def render_sheet(size):
    """Returns (width, height, pixel indexes) of the sheet of one cell size."""
    cw, ch = size["cw"], size["ch"]
    width, height = SHEET_COLUMNS * 3 * cw, SHEET_ROWS * ch
    pix = bytearray([1]) * (width * height)
    for i, entry in enumerate(glyph_table()):
        mask = render_glyph(entry, size)
        gx, gy = (i % SHEET_COLUMNS) * 3 * cw, (i // SHEET_COLUMNS) * ch
        for y in range(ch):
            for x in range(3 * cw):
                if mask[y][x]:
                    pix[(gy + y) * width + gx + x] = 0
    return width, height, bytes(pix)


def member_name(size):
    return "Font\\%02dx%02d.pcx" % (size["cw"], size["ch"])


PALETTE = [(0, 0, 0), (255, 255, 255)]
