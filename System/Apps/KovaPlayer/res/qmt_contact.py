"""Contact sheet of the resource archive: every font sheet as stored, sample texts drawn the way
the player draws them (its loader's widths and sub-pixel coverage, plain and bold), and every
picture on the background it is shown over."""
import os

from PIL import Image, ImageDraw, ImageFont

import qmt_fonts
import qmt_pictures
import qmt_preview
import qmt_texts

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH = 800
LABEL_FONT = ImageFont.truetype(qmt_pictures.BOLD_FONT, 15)
NOTE_FONT = ImageFont.truetype(qmt_pictures.REGULAR_FONT, 12)


def _checker(w, h, n=6):
    img = Image.new("RGBA", (w, h), (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    for y in range(0, h, n):
        for x in range(0, w, n):
            if (x // n + y // n) % 2:
                d.rectangle((x, y, x + n - 1, y + n - 1), fill=(210, 210, 210, 255))
    return img


def _samples():
    en = qmt_texts.read_source(os.path.join(HERE, "lang", "english.tsv"))
    de = qmt_texts.read_source(os.path.join(HERE, "lang", "deutsch.tsv"))
    return [en[77] + " (3/10)   0:05:07   12.3MB", en[94], de[53][:60], de[26] + " 120%  " + de[83],
            "\u00c1\u00c9\u00cd\u00d3\u00da \u00e1\u00e9\u00ed\u00f3\u00fa \u010c\u0160\u017d "
            "\u010d\u0161\u017e \u00c5\u00e5 \u00d1\u00f1 \u0150\u0151 \u00c7\u00e7 \u0141\u0142 "
            "\u017b\u017c \u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 "
            "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"]


def _text_block(font, samples, bg):
    c = qmt_preview.Canvas(WIDTH // 2 - 10, font.line * len(samples) * 2 + 4, bg)
    y = 2
    for s in samples:
        c.text(font, s, 4, y, (0, 0, 0))
        y += font.line
        c.text(font, s, 4, y, (0, 0, 0), bold=True)
        y += font.line
    return c.image()


def _sections():
    samples = _samples()
    for row, size in enumerate(qmt_fonts.SIZES):
        w, h, pix = qmt_fonts.render_sheet(size)
        sheet = Image.frombytes("P", (w, h), pix)
        sheet.putpalette([0, 0, 0, 255, 255, 255])
        zoom = max(1, WIDTH // w)
        sheet = sheet.convert("RGB").resize((w * zoom, h * zoom), Image.NEAREST)
        font = qmt_preview.LoadedFont(row, w, h, pix)
        block = _text_block(font, samples, qmt_pictures.PANEL_LIGHT)
        images = [sheet, block]
        if row < 3:
            images.append(block.resize((block.width * 2, block.height * 2), Image.NEAREST))
        yield ("%s: %d x %d cells, sheet %d x %d, shown x%d; below: texts as the player draws "
               "them%s" % (qmt_fonts.member_name(size), size["cw"], size["ch"], w, h, zoom,
                           ", and enlarged x2" if row < 3 else ""), images)
    pics = []
    for name, img, _ in qmt_pictures.render_all():
        pics.append((name, img))
    tiles = []
    for name, img in pics:
        bg = Image.new("RGBA", (img.width + 16, img.height + 16), qmt_pictures.BACKGROUND + (255,))
        if name in ("Buttons.png", "info_icons.png", "thumbnail.png"):
            bg = Image.new("RGBA", bg.size, qmt_pictures.PANEL_LIGHT + (255,))
        chk = _checker(img.width + 16, img.height + 16)
        chk.alpha_composite(img, (8, 8))
        bg.alpha_composite(img, (8, 8))
        tiles.append((name, chk, bg))
    for name, chk, bg in tiles:
        yield ("%s: %d x %d, on transparency and on its screen colour"
               % (name, chk.width - 16, chk.height - 16), [chk.convert("RGB"), bg.convert("RGB")])


def write(path):
    parts = []
    for title, images in _sections():
        parts.append(("title", title))
        row = []
        for img in images:
            if row and sum(i.width + 8 for i in row) + img.width > WIDTH:
                parts.append(("row", row))
                row = []
            row.append(img)
        parts.append(("row", row))
    height = 40
    for kind, v in parts:
        height += 24 if kind == "title" else max(i.height for i in v) + 10
    sheet = Image.new("RGB", (WIDTH + 20, height), (245, 245, 245))
    d = ImageDraw.Draw(sheet)
    d.text((10, 10), "QMT.dta: fonts and pictures of the player", font=LABEL_FONT, fill=(0, 0, 0))
    y = 40
    for kind, v in parts:
        if kind == "title":
            d.text((10, y + 4), v, font=NOTE_FONT, fill=(40, 40, 40))
            y += 24
        else:
            x = 10
            for img in v:
                sheet.paste(img, (x, y))
                x += img.width + 8
            y += max(i.height for i in v) + 10
    sheet.save(path, optimize=True)
