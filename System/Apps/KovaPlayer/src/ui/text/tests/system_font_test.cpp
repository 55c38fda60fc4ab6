// The system font through the emulated platform's font engine: heights, metrics rows, widths,
// the reference points of the four turns (against the engine drawing at the expected point) and
// the half turn as the upright text turned about the surface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cehost.h"
#include "screen_display.h"
#include "system_font.h"

namespace {

// Runs at namespace-scope initialisation, so the emulated device is prepared before any test runs.
const std::string &g_root = cehost::UseFreshDevice("ui_system_font");

std::vector<uint32_t> BackBuffer(C_display *d)
{
    const S_pixel_format &f = d->GetPixelFormat();
    const uint8_t *p = static_cast<const uint8_t *>(d->GetBackBuffer());
    std::vector<uint32_t> out(size_t(d->GetWidth()) * d->GetHeight());
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t v = 0;
        std::memcpy(&v, p + i * f.bytes_per_pixel, f.bytes_per_pixel);
        out[i] = v;
    }
    return out;
}

void Clear(S_screen_display &s) { s.canvas.FillRect(S_rect{0, 0, s.canvas.GetWidth(), s.canvas.GetHeight()}, 0xffffffffu); }

TEST(SystemFont, Heights)
{
    const struct {
        int32_t a, text, larger;
    } cases[] = {{0, 13, 15}, {10, 30, 35}, {2, 16, 19}};
    for (const auto &c : cases) {
        EXPECT_EQ(C_system_font::TextHeight(c.a), c.text);
        EXPECT_EQ(C_system_font::LargerHeight(c.a), c.larger);
    }
}

TEST(SystemFont, MetricsRowsAndWidths)
{
    S_screen_display s(240, 320, 16);
    ASSERT_NE(s.display, nullptr);
    s.canvas.SetupSystemFonts(2, true);
    ASSERT_TRUE(s.canvas.InSystemFontMode());
    // The engine's own view of the same font.
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf = {};
    lf.lfHeight = C_system_font::TextHeight(2);
    lf.lfWeight = FW_NORMAL;
    std::memcpy(lf.lfFaceName, SYSTEM_FONT_FACE, 9 * sizeof(char16_t));
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW t = {};
    ASSERT_TRUE(GetTextMetricsW(dc, &t));
    const S_font_metrics &row = s.canvas.GetMetrics(0);
    // The metrics row comes from the engine's metrics: cell height is height minus internal
    // leading, cell width is average width × 12 / 8, and line height is cell height × 10 / 8. A
    // cell height of 16, for example, gives a line height of 20.
    EXPECT_EQ(row.cell_height, t.tmHeight - t.tmInternalLeading);
    EXPECT_EQ(row.cell_width, t.tmAveCharWidth * 12 / 8);
    EXPECT_EQ(row.line_height, (t.tmHeight - t.tmInternalLeading) * 10 / 8);
    EXPECT_EQ(row.average_width, t.tmAveCharWidth);
    EXPECT_GE(row.bold_extra_advance, 0);
    for (char16_t c : {u'A', u'm', u' ', u'\u0416', u'\u00e9'}) {
        INT w = 0;
        ASSERT_TRUE(GetCharWidth32W(dc, c, c, &w));
        // An advance is the engine's width less one pixel. MeasureText adds the pixel back only
        // between characters, so "AB" measures a + b − 1.
        EXPECT_EQ(s.canvas.GetSystemFont().GetCharWidth(c, false, false, 0), w - 1) << unsigned(c);
        EXPECT_EQ(s.canvas.CharAdvance(c, 0, 0), w - 1) << unsigned(c);
    }
    EXPECT_EQ(row.space_width, s.canvas.CharAdvance(' ', 0, 0));
    INT a = 0, b = 0;
    GetCharWidth32W(dc, 'A', 'A', &a);
    GetCharWidth32W(dc, 'B', 'B', &b);
    EXPECT_EQ(s.canvas.MeasureText(u"AB", true, CHARSET_UNKNOWN, 0, 0, 0, nullptr), a + b - 1);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Each turn draws at its reference point: (x, y + L), (y + L, H - x), (W - x, H - y - L),
// (W - y - L, x), L being the baseline offset.
TEST(SystemFont, ReferencePointsOfTheFourTurns)
{
    S_screen_display s(240, 320, 16);
    ASSERT_NE(s.display, nullptr);
    s.canvas.SetupSystemFonts(0, false);
    const int32_t x = 10, y = 20, w = 240, h = 320;
    // The baseline offset L of size 0. It must exceed 3 so that the four reference points differ
    // clearly.
    const int32_t l = s.canvas.GetSystemFont().baseline[0];
    ASSERT_GT(l, 3);
    const int32_t points[4][2] = {{x, y + l}, {y + l, h - x}, {w - x, h - y - l}, {w - y - l, x}};
    for (int turn = 0; turn < 4; ++turn) {
        Clear(s);
        // The turn travels in the top two bits of the flags.
        s.canvas.DrawSystemChar(x, y, 'K', 0, turn << 30, 0xff000000u);
        std::vector<uint32_t> drawn = BackBuffer(s.display);
        Clear(s);
        LOGFONTW lf = {};
        lf.lfHeight = C_system_font::TextHeight(0);
        // Escapement is given in tenths of a degree, so 900 is a quarter turn.
        lf.lfEscapement = lf.lfOrientation = turn * 900;
        lf.lfWeight = FW_NORMAL;
        // Without anti-aliasing both drawings are exact pixel sets and can be compared whole.
        lf.lfQuality = NONANTIALIASED_QUALITY;
        std::memcpy(lf.lfFaceName, SYSTEM_FONT_FACE, 9 * sizeof(char16_t));
        HFONT font = CreateFontIndirectW(&lf);
        HDC dc = s.display->GetMemoryDC();
        HGDIOBJ old = SelectObject(dc, font);
        // With baseline alignment, the point passed to ExtTextOutW is the reference point itself.
        SetTextAlign(dc, TA_BASELINE);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT all = {0, 0, w, h};
        ExtTextOutW(dc, points[turn][0], points[turn][1], ETO_CLIPPED, &all, u"K", 1, nullptr);
        SelectObject(dc, old);
        DeleteObject(font);
        std::vector<uint32_t> expected = BackBuffer(s.display);
        int lit = 0;
        for (uint32_t v : expected)
            lit += v != 0xffff;
        // Guards against both pictures being blank, which would also compare equal.
        EXPECT_GT(lit, 10) << turn;
        EXPECT_TRUE(drawn == expected) << "turn " << turn;
        s.canvas.GetSystemFont().AttachDC();   // the context's alignment and colour as it keeps them
    }
}

// Half a turn is the upright text turned about the surface's centre, as with the bitmap fonts.
TEST(SystemFont, HalfTurnIsTheUprightTextTurned)
{
    // A 32-bit surface, so masking with 0xffffff compares the colour bytes alone.
    S_screen_display s(240, 320, 32);
    ASSERT_NE(s.display, nullptr);
    s.canvas.SetupSystemFonts(4, false);
    const int32_t w = 240, h = 320;
    std::vector<uint32_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
        Clear(s);
        const char16_t *text = u"Kg";
        for (int32_t k = 0, x = 40; text[k]; ++k) {
            // i = 0 draws upright and i = 1 draws half a turn, each with a plain row and an
            // inverse, underlined row.
            s.canvas.DrawSystemChar(x, 50, text[k], 0, (2 * i) << 30, 0xff000000u);
            s.canvas.DrawSystemChar(x, 90, text[k], 0, (2 * i) << 30 | TEXT_INVERSE | TEXT_UNDERLINE, 0xff000000u);
            // The advance excludes the one-pixel gap, so the gap is added here.
            x += s.canvas.CharAdvance(text[k], 0, 0) + 1;
        }
        pictures[i] = BackBuffer(s.display);
    }
    int lit = 0, matched = 0;
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            if ((pictures[0][py * w + px] & 0xffffff) == 0xffffff)
                continue;
            ++lit;
            // A pixel at (px, py) upright belongs at (w − 1 − px, h − 1 − py) after the half turn.
            // A 97% match leaves room for a few differing pixels.
            matched += (pictures[1][(h - 1 - py) * w + (w - 1 - px)] & 0xffffff) != 0xffffff;
        }
    EXPECT_GT(lit, 40);
    EXPECT_GE(matched * 100, lit * 97);
}

// Reset deletes every font it made, the one still selected into the context too.
TEST(SystemFont, ResetDeletesEveryFont)
{
    S_screen_display s(240, 320, 16);
    ASSERT_NE(s.display, nullptr);
    s.canvas.SetupSystemFonts(1, true);
    // Size 1, italic and turn 3 make the font object create fonts beyond the plain one.
    s.canvas.DrawSystemChar(10, 10, 'a', 1, TEXT_ITALIC | 3 << 30, 0xff000000u);
    std::vector<HFONT> made;
    for (HFONT f : s.canvas.GetSystemFont().fonts)
        if (f)
            made.push_back(f);
    ASSERT_GE(made.size(), 5u);
    s.canvas.GetSystemFont().Reset();
    HDC probe = CreateCompatibleDC(nullptr);
    for (HFONT f : made)
        EXPECT_EQ(SelectObject(probe, f), nullptr) << "a font outlived Reset";
    DeleteDC(probe);
    EXPECT_FALSE(s.canvas.InSystemFontMode());
}

}  // namespace

// No application object: the tests drive the canvas and the font directly.
C_application *CreateApplication() { return nullptr; }
