"""The pictures of the resource archive, drawn at four times their size and reduced, so edges
are smooth. All are 8-bit RGBA PNG (no palette, no 16-bit channels, not interlaced): the only
kinds the player's PNG reader turns into its rows unchanged.

- "Buttons.png": the menu and tool-bar icon strip, square icons side by side (icon i at
  x = i x height). The player scales it to the soft-key height.
- "info_icons.png": the message-box icons, squares 0 information, 1 error, 2 question.
- "logo_mini.png": the logo drawn centred at the top of every screen over the dark background.
- "slider.png": the square knob of the seek slider and the volume bar.
- "thumbnail.png": the 4:3 placeholder shown in the file list for videos without a thumbnail.
"""
import io
import math

from PIL import Image, ImageDraw, ImageFont

BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
REGULAR_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
S = 4  # drawing scale

# skin colours of the player
BACKGROUND = (0x33, 0x33, 0x33)
PANEL_LIGHT = (0xa0, 0xd8, 0xf0)
PANEL_DARK = (0x68, 0x90, 0xa8)
INK = (0x14, 0x24, 0x34, 255)

# Icons of the strip, in strip order; no screen of the player assigns icon numbers yet, so the
# order follows its menus: the browser's, the player window's, then the common items.
BUTTON_ICONS = ["play", "pause", "delete", "refresh", "sort", "file_list", "full_screen",
                "settings", "about", "exit"]
BUTTON_SIZE = 32
INFO_SIZE = 64


def _canvas(w, h):
    return Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))


def _reduce(img):
    return img.resize((img.width // S, img.height // S), Image.LANCZOS)


def _png(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def _tri(d, box, colour):
    x0, y0, x1, y1 = box
    d.polygon([(x0, y0), (x1, (y0 + y1) / 2), (x0, y1)], fill=colour)


def _icon(name, n):
    """One icon of the strip, drawn in a square of n x n (already scaled) pixels."""
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    u = n / 32.0  # one unit of the 32-unit grid
    w = max(1, round(3 * u))  # line width

    def r(*v):
        return [c * u for c in v]

    if name == "play":
        _tri(d, r(9, 6, 26, 26), INK)
    elif name == "pause":
        d.rectangle(r(8, 7, 14, 25), fill=INK)
        d.rectangle(r(18, 7, 24, 25), fill=INK)
    elif name == "delete":
        d.rectangle(r(9, 11, 23, 27), outline=INK, width=w)
        d.line(r(6, 9, 26, 9), fill=INK, width=w)
        d.rectangle(r(13, 5, 19, 8), fill=INK)
        for x in (13, 16, 19):
            d.line(r(x, 14, x, 24), fill=INK, width=max(1, w // 2 + 1))
    elif name == "refresh":
        d.arc(r(6, 6, 26, 26), 30, 300, fill=INK, width=w)
        d.polygon(r(26, 4, 27, 15, 17, 11), fill=INK)
    elif name == "sort":
        for i, length in enumerate((18, 13, 8)):
            y = 8 + 7 * i
            d.rectangle(r(5, y, 5 + length, y + 3), fill=INK)
        d.line(r(25, 6, 25, 24), fill=INK, width=w)
        d.polygon(r(20, 21, 30, 21, 25, 28), fill=INK)
    elif name == "file_list":
        for i in range(4):
            y = 6 + 6 * i
            d.rectangle(r(5, y, 9, y + 3), fill=INK)
            d.rectangle(r(12, y, 27, y + 3), fill=INK)
    elif name == "full_screen":
        d.rectangle(r(5, 8, 27, 24), outline=INK, width=w)
        # corner marks pointing outwards
        for (x, y, dx, dy) in ((9, 12, 1, 1), (23, 12, -1, 1), (9, 20, 1, -1), (23, 20, -1, -1)):
            d.line(r(x, y, x + 4 * dx, y), fill=INK, width=w)
            d.line(r(x, y, x, y + 3 * dy), fill=INK, width=w)
    elif name == "settings":
        cx = cy = 16 * u
        teeth = []
        for k in range(16):
            a = math.pi * 2 * k / 16
            rad = (12 if k % 2 == 0 else 9) * u
            teeth.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
        d.polygon(teeth, fill=INK)
        d.ellipse(r(12, 12, 20, 20), fill=(0, 0, 0, 0))
    elif name == "about":
        d.ellipse(r(4, 4, 28, 28), outline=INK, width=w)
        d.ellipse(r(14.5, 8, 17.5, 11), fill=INK)
        d.rectangle(r(14.5, 13, 17.5, 23), fill=INK)
    elif name == "exit":
        d.rectangle(r(6, 5, 18, 27), outline=INK, width=w)
        d.line(r(13, 16, 27, 16), fill=INK, width=w)
        d.polygon(r(22, 11, 29, 16, 22, 21), fill=INK)
    else:
        raise KeyError(name)
    return img


def buttons():
    n = BUTTON_SIZE * S
    strip = Image.new("RGBA", (n * len(BUTTON_ICONS), n), (0, 0, 0, 0))
    for i, name in enumerate(BUTTON_ICONS):
        strip.alpha_composite(_icon(name, n), (i * n, 0))
    return _reduce(strip)


def info_icons():
    n = INFO_SIZE * S
    font = ImageFont.truetype(BOLD_FONT, int(n * 0.62))
    strip = Image.new("RGBA", (3 * n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(strip)
    styles = [((0x2e, 0x9e, 0x3e), "i"), ((0xd8, 0x30, 0x30), "!"), ((0x30, 0x60, 0xd0), "?")]
    for i, (colour, mark) in enumerate(styles):
        x = i * n
        m = n * 0.06
        d.ellipse((x + m, m + n * 0.03, x + n - m, n - m + n * 0.03), fill=(0, 0, 0, 90))
        d.ellipse((x + m, m, x + n - m, n - m), fill=colour + (255,),
                  outline=(255, 255, 255, 255), width=int(n * 0.05))
        d.text((x + n / 2, n / 2), mark, font=font, fill=(255, 255, 255, 255), anchor="mm")
    return _reduce(strip)


def logo():
    h = 40
    n = h * S
    bold = ImageFont.truetype(BOLD_FONT, int(n * 0.62))
    regular = ImageFont.truetype(REGULAR_FONT, int(n * 0.62))
    w1 = bold.getlength("Kova")
    w2 = regular.getlength(" Player")
    emblem = n
    width = int(emblem + n * 0.25 + w1 + w2 + n * 0.1)
    width += (-width) % S
    img = Image.new("RGBA", (width, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((n * 0.05, n * 0.05, emblem - n * 0.05, n * 0.95), radius=n * 0.2,
                        fill=PANEL_DARK + (255,), outline=PANEL_LIGHT + (255,), width=int(n * 0.06))
    _tri(d, (n * 0.36, n * 0.26, n * 0.74, n * 0.74), (255, 255, 255, 255))
    x = emblem + n * 0.25
    d.text((x, n * 0.52), "Kova", font=bold, fill=PANEL_LIGHT + (255,), anchor="lm")
    d.text((x + w1, n * 0.52), " Player", font=regular, fill=(0xf0, 0xf0, 0xf0, 255), anchor="lm")
    return _reduce(img)


def slider():
    n = 32 * S
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((n * 0.06, n * 0.06, n * 0.94, n * 0.94), fill=(0x10, 0x20, 0x30, 255))
    # a light dome: concentric rings from the rim colour to white, centre up and left
    steps = 24
    for k in range(steps):
        t = k / (steps - 1)
        rad = n * 0.38 * (1 - t * 0.85)
        cx = n * 0.5 - n * 0.08 * t
        cy = n * 0.5 - n * 0.08 * t
        c = tuple(int(a + (255 - a) * t) for a in PANEL_DARK)
        d.ellipse((cx - rad, cy - rad, cx + rad, cy + rad), fill=c + (255,))
    return _reduce(img)


def thumbnail():
    w, h = 64, 48
    img = _canvas(w, h)
    d = ImageDraw.Draw(img)
    W, H = w * S, h * S
    d.rounded_rectangle((0, 0, W - 1, H - 1), radius=4 * S, fill=(0x30, 0x34, 0x3a, 255))
    for x in range(4, w - 4, 8):
        for y in (2, h - 6):
            d.rounded_rectangle((x * S, y * S, (x + 4) * S, (y + 4) * S), radius=S,
                                fill=(0xc8, 0xcc, 0xd0, 255))
    top, bottom = 9 * S, (h - 9) * S
    for y in range(top, bottom):
        t = (y - top) / (bottom - top)
        c = tuple(int(a + (b - a) * t) for a, b in zip(PANEL_DARK, (0x20, 0x30, 0x48)))
        d.line((3 * S, y, W - 3 * S, y), fill=c + (255,))
    _tri(d, (W * 0.40, H * 0.32, W * 0.64, H * 0.68), (255, 255, 255, 235))
    return _reduce(img)


PICTURES = [
    ("Buttons.png", buttons),
    ("info_icons.png", info_icons),
    ("logo_mini.png", logo),
    ("slider.png", slider),
    ("thumbnail.png", thumbnail),
]


def render_all():
    """[(member name, PIL image, PNG bytes)] of every picture."""
    out = []
    for name, make in PICTURES:
        img = make()
        out.append((name, img, _png(img)))
    return out
