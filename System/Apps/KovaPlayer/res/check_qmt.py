#!/usr/bin/env python3
"""Checks a built resource archive:  check_qmt.py path/to/QMT.dta

- it is a ZIP archive whose members have stored or deflated data with good CRCs;
- every language file is UTF-16 with the byte-order mark and exactly 118 lines, and each of its
  characters has a glyph;
- every font sheet decodes (by the rules of the player's PCX decoder, and by Pillow) to
  48 x cell width by 18 x cell height pixels of black ink on white, and its glyphs measure
  within their cells;
- every picture loads as an 8-bit RGB or RGBA PNG of the expected layout.
"""
import io
import os
import struct
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, HERE)

import qmt_fonts  # noqa: E402
import qmt_glyphmap  # noqa: E402
import qmt_pcx  # noqa: E402
import qmt_preview  # noqa: E402
import qmt_texts  # noqa: E402

ARCHIVE = None


def member(z, name):
    """Data of a member looked up as the player does: '\\' or '/', letter case ignored."""
    want = name.replace("/", "\\").lower()
    for info in z.infolist():
        if info.filename.replace("/", "\\").lower() == want:
            return z.read(info)
    raise KeyError(name)


class ArchiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(ARCHIVE)

    def test_members_are_sound(self):
        self.assertIsNone(self.zip.testzip())
        for info in self.zip.infolist():
            self.assertIn(info.compress_type, (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED),
                          info.filename)
            self.assertFalse(info.flag_bits & 1, "encrypted: " + info.filename)
        names = [i.filename.replace("/", "\\").lower() for i in self.zip.infolist()]
        self.assertEqual(len(names), len(set(names)), "two members with one name")

    def languages(self):
        out = []
        for info in self.zip.infolist():
            name = info.filename.replace("/", "\\")
            if name[:5].lower() == "lang\\" and name.endswith(".txt") and len(name) >= 9:
                out.append((name, self.zip.read(info)))
        return out

    def test_language_files_have_118_lines(self):
        langs = self.languages()
        self.assertIn("lang\\english.txt", [n.lower() for n, _ in langs])
        self.assertGreaterEqual(len(langs), 2, "no second language to switch to")
        for name, data in langs:
            with self.subTest(name):
                self.assertEqual(data[:2], b"\xff\xfe")
                units = data[2:].decode("utf-16-le")
                # the player's scan: LF ends a line, a CR right before it belongs to the end
                self.assertEqual(units.count("\n"), qmt_texts.TEXT_COUNT)
                self.assertTrue(units.endswith("\r\n"))
                texts = qmt_texts.decode(data)
                self.assertEqual(len(texts), 118)
                self.assertNotIn("\r", "".join(texts))
                # a language name fits the setting (31 characters)
                self.assertLessEqual(len(name) - 9, 31)

    def test_texts_agree_on_what_is_used(self):
        langs = {n: qmt_texts.decode(d) for n, d in self.languages()}
        english = langs.pop("lang\\english.txt")
        for name, texts in langs.items():
            for i, (a, b) in enumerate(zip(english, texts)):
                self.assertEqual(bool(a), bool(b), "%s text %d" % (name, i))
                # texts followed directly by a name keep their trailing blank
                self.assertEqual(a.endswith(" "), b.endswith(" "), "%s text %d" % (name, i))

    def test_every_character_has_a_glyph(self):
        for name, data in self.languages():
            for i, text in enumerate(qmt_texts.decode(data)):
                for c in text:
                    g, _ = qmt_glyphmap.map_char(ord(c))
                    self.assertTrue(g != 63 or c == "?",
                                    "%s text %d: %r has no glyph" % (name, i, c))

    def test_font_sheets_decode_to_the_layout(self):
        from PIL import Image
        for row, size in enumerate(qmt_fonts.SIZES):
            name = qmt_fonts.member_name(size)
            with self.subTest(name):
                data = member(self.zip, name)
                cw, ch = size["cw"], size["ch"]
                # header fields the player's readers take
                self.assertEqual(struct.unpack_from("<I", data, 0)[0], 0x0801050A)
                self.assertEqual(data[65], 1)
                self.assertEqual(data[-769], 12)
                w, h, pix, pal = qmt_pcx.decode(data)
                self.assertEqual((w, h), (48 * cw, 18 * ch))
                self.assertEqual(pal[0], (0, 0, 0))
                used = set(pix)
                self.assertLessEqual(used, {0, 1})
                self.assertTrue(all(pal[i] != (0, 0, 0) for i in used - {0}))
                # an independent reader sees the same picture
                img = Image.open(io.BytesIO(data))
                self.assertEqual(img.format, "PCX")
                self.assertEqual(img.size, (w, h))
                self.assertEqual(bytes(img.convert("L").point(lambda v: 0 if v < 128 else 1)
                                       .tobytes()), pix)
                font = qmt_preview.LoadedFont(row, w, h, pix)
                self.check_glyphs(font, cw)

    def check_glyphs(self, font, cw):
        for code in list(range(33, 127)) + list(range(192, 256)):
            if code == 127:
                continue
            self.assertGreater(font.width[code - 32] & 0x7F, 0, "glyph %d is empty" % code)
        for code in qmt_glyphmap.ACCENT_GLYPH.values():
            self.assertGreater(font.width[code - 32] & 0x7F, 0, "accent %d is empty" % code)
        for i in range(288):
            self.assertLessEqual(font.width[i] & 0x7F, cw, "glyph %d wider than its cell" % (i + 32))
        # shortened capitals leave room above: their first ink row is below the full capital's
        for c in "ACEINOSUZ":
            full = font.empty[ord(c) - 32].index(False)
            short = font.empty[ord(c) + 64 - 32].index(False)
            self.assertGreater(short, full, "shortened %s" % c)

    def test_pictures_load(self):
        from PIL import Image
        layouts = {
            "Buttons.png": lambda w, h: w % h == 0 and w // h >= 8,
            "info_icons.png": lambda w, h: w == 3 * h,
            "logo_mini.png": lambda w, h: w > h,
            "slider.png": lambda w, h: w == h,
            "thumbnail.png": lambda w, h: 3 * w == 4 * h,
        }
        for name, fits in layouts.items():
            with self.subTest(name):
                data = member(self.zip, name)
                self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
                width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB",
                                                                             data[16:29])
                self.assertEqual(depth, 8)
                self.assertIn(colour, (2, 6))       # RGB or RGBA, no palette or grey
                self.assertEqual(interlace, 0)
                img = Image.open(io.BytesIO(data))
                img.load()
                self.assertEqual(img.size, (width, height))
                self.assertTrue(fits(width, height), "%dx%d" % (width, height))
                if colour == 6:
                    alpha = img.getchannel("A")
                    self.assertGreater(alpha.getextrema()[1], 0, "fully transparent")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ARCHIVE = sys.argv.pop(1)
    unittest.main(verbosity=2)
