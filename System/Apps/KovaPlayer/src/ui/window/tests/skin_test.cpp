// Skin drawing: dither pairs, gradients (the checkerboard of truncated and rounded pixels over
// a non-square rectangle), panels, the screen background with its fade and corners, at 12, 16
// and 32 bits against the Python transcription in skin_formulas.py; the display's masks at 32
// bits; the curve evaluator.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "canvas_oracle.h"
#include "rect_ops.h"
#include "skin.h"

namespace {

struct C_skin_fixture {
    C_skin_fixture(int32_t w, int32_t h, uint32_t bits) : display(w, h, bits)
    {
        canvas.AttachDisplay(&display);
        S_font_metrics large = {};
        large.line_height = 13;
        canvas.SetMetrics(1, large);
        uint32_t state = bits * 3 + 1;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                display.SetPixel(x, y, NoisePixel(state, bits));
        start = display.AllPixels();
    }
    C_memory_display display;
    C_ui_canvas canvas;
    std::vector<uint32_t> start;
};

TEST(Skin, DitherPairsOfTheListedColours)
{
    EXPECT_EQ(PackDitherPair(0x80, 0x80, 0x80, 16), 0x84108410u);
    EXPECT_EQ(PackDitherPair(0x84, 0x86, 0x84, 16), 0x8C518430u);
    EXPECT_EQ(PackDitherPair(255, 255, 255, 12), 0x0FFF0FFFu);
    EXPECT_EQ(PackDitherPair(0x12, 0x34, 0x56, 32), 0x123456u);
    EXPECT_EQ(PackDitherPair(0x0C, 0x0C, 0x0C, 15), (0x10u << 7 | 0x10 << 2 | 0x10 >> 3) << 16 | (8u << 7 | 8 << 2 | 1));
}

TEST(Skin, CubicCurve)
{
    C_fixed out;
    EvalCubicBezier(C_fixed(0), C_fixed(0), C_fixed(1), C_fixed(1), C_fixed::FromRaw(0x8000), out);
    EXPECT_EQ(out.Raw(), 0x8000);
    EvalCubicBezier(C_fixed(0), C_fixed(0), C_fixed(1), C_fixed(1), C_fixed(0), out);
    EXPECT_EQ(out.Raw(), 0);
    EvalCubicBezier(C_fixed(0), C_fixed(0), C_fixed(1), C_fixed(1), C_fixed(1), out);
    EXPECT_EQ(out.Raw(), 0x10000);
    // Against the transcription over a range of t and control values.
    std::string program = "import skin_formulas as sf\nprint(' '.join(str(sf.bezier(a, b, c, d, t)) for a, b, c, d, t in [";
    std::vector<int32_t> got;
    for (int32_t t = 0; t <= 0x10000; t += 0x1111)
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t a = -0x20000 * k, b = 0x8000 + k * 0x3000, c = 0x50000 - k, d = 0x12345 * k;
            C_fixed v;
            EvalCubicBezier(C_fixed::FromRaw(a), C_fixed::FromRaw(b), C_fixed::FromRaw(c), C_fixed::FromRaw(d),
                            C_fixed::FromRaw(t), v);
            got.push_back(v.Raw());
            program += "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                       std::to_string(d) + "," + std::to_string(t) + "),";
        }
    program += "]))\n";
    std::istringstream want(run_python::RunPython("import sys\nsys.path.insert(0, '" KOVA_SOURCE_DIR
                                                  "/System/Apps/KovaPlayer/src/ui/tests')\n" + program));
    for (int32_t v : got) {
        int32_t w = 0;
        want >> w;
        EXPECT_EQ(v, w);
    }
}

// One skin operation at each depth against the transcription.
struct S_skin_case {
    const char *name;
    int32_t width, height;
    const char *python;                       // statements on s (sf: skin_formulas)
    void (*draw)(C_ui_canvas &canvas);
};

const S_skin_case SKIN_CASES[] = {
    {"gradient, wide", 64, 48, "sf.fill_gradient(s, (3, 5, 50, 17), 0xFFA0D8F0, 0xFF6890A8)",
     [](C_ui_canvas &c) { FillGradient(c, MakeRect(3, 5, 50, 17), 0xFFA0D8F0u, 0xFF6890A8u); }},
    {"gradient, tall and cut", 64, 48, "sf.fill_gradient(s, (-7, 2, 23, 60), 0xFF102030, 0xFFF0E0D0)",
     [](C_ui_canvas &c) { FillGradient(c, MakeRect(-7, 2, 23, 60), 0xFF102030u, 0xFFF0E0D0u); }},
    {"gradient, one column", 64, 48, "sf.fill_gradient(s, (30, 1, 1, 9), 0xFFFF0000, 0xFF0000FF)",
     [](C_ui_canvas &c) { FillGradient(c, MakeRect(30, 1, 1, 9), 0xFFFF0000u, 0xFF0000FFu); }},
    {"panels", 64, 48,
     "sf.skin_panel(s, (6, 6, 30, 20), True, True, 13)\nsf.skin_panel(s, (44, 30, 12, 9), False, False, 13)",
     [](C_ui_canvas &c) {
         DrawSkinPanel(c, MakeRect(6, 6, 30, 20), true, true);
         DrawSkinPanel(c, MakeRect(44, 30, 12, 9), false, false);
     }},
    {"background", 64, 48, "sf.background(s)", [](C_ui_canvas &c) { DrawScreenBackground(c, nullptr); }},
    {"background, odd width", 63, 40, "sf.background(s)", [](C_ui_canvas &c) { DrawScreenBackground(c, nullptr); }},
    {"corners of a box", 64, 48,
     "for k in range(4): sf.corner_pixels(s, (10, 8, 20, 12), k & 1, k & 2)\nsf.corner_pixels(s, (-1, -1, 5, 5), 1, 1)",
     [](C_ui_canvas &c) {
         for (int k = 0; k < 4; ++k)
             FillScreenCorner(c, MakeRect(10, 8, 20, 12), (k & 1) != 0, (k & 2) != 0);
         FillScreenCorner(c, MakeRect(-1, -1, 5, 5), true, true);
     }},
};

TEST(SkinFormulas, EveryOperationAt12_16And32Bits)
{
    for (uint32_t bits : {12u, 16u, 32u})
        for (const S_skin_case &c : SKIN_CASES) {
            C_skin_fixture f(c.width, c.height, bits);
            c.draw(f.canvas);
            const S_python_surface want =
                RunPythonSurface(c.width, c.height, bits, f.start, std::string("import skin_formulas as sf\n") + c.python);
            const std::string what = std::string(c.name) + " at " + std::to_string(bits) + " bits";
            ExpectSamePixels(f.display.AllPixels(), want.pixels, c.width, what);
            EXPECT_EQ(RectText(f.canvas.GetDirty()), want.dirty) << what;
        }
}

// Each pixel of a 16-bit gradient is the truncated or the rounded form of its colour, and the
// two alternate like a checkerboard: every pixel differs in kind from its right and lower
// neighbours, also over rectangles that are not square. (One colour at both ends makes the kind
// of each pixel visible: 0x8430 truncated, 0x8c51 rounded.)
TEST(Skin, GradientIsACheckerboardOfTruncatedAndRoundedPixels)
{
    for (const S_rect &r : {MakeRect(0, 0, 40, 13), MakeRect(2, 1, 9, 30), MakeRect(0, 0, 31, 31), MakeRect(5, 3, 3, 33)}) {
        C_skin_fixture f(48, 36, 16);
        FillGradient(f.canvas, r, 0xFF848684u, 0xFF848684u);
        for (int32_t y = r.y; y < r.Bottom(); ++y)
            for (int32_t x = r.x; x < r.Right(); ++x) {
                const uint32_t p = f.display.Pixel(x, y);
                ASSERT_TRUE(p == 0x8430u || p == 0x8C51u) << RectText(r) << " " << x << "," << y;
                if (x + 1 < r.Right()) {
                    ASSERT_NE(p, f.display.Pixel(x + 1, y)) << RectText(r) << " " << x << "," << y;
                }
                if (y + 1 < r.Bottom()) {
                    ASSERT_NE(p, f.display.Pixel(x, y + 1)) << RectText(r) << " " << x << "," << y;
                }
            }
    }
}

TEST(Skin, BackgroundOfA240x320Screen)
{
    C_skin_fixture f(240, 320, 16);
    DrawScreenBackground(f.canvas, nullptr);
    // Rows 0-259 in 0x333333 (inside the border and corners), 260-319 fading from 50 to 0.
    EXPECT_EQ(f.display.Pixel(120, 259), 0x3186u);
    const uint32_t first = f.display.Pixel(100, 260) | f.display.Pixel(101, 260) << 16;
    EXPECT_TRUE(first == PackDitherPair(50, 50, 50, 16) || first == (PackDitherPair(50, 50, 50, 16) >> 16 | PackDitherPair(50, 50, 50, 16) << 16));
    EXPECT_EQ(f.display.Pixel(100, 318), 0u);
    EXPECT_EQ(f.display.Pixel(0, 150), 0u);     // border
    EXPECT_EQ(f.display.Pixel(4, 1), 0u);       // corner run
    EXPECT_EQ(f.display.Pixel(5, 1), 0x3186u);
    EXPECT_EQ(RectText(f.canvas.GetDirty()), "0 0 240 320");
}

// The fade by its formula, 51 x (B - 1 - i) / B: grey 50 just under the band at 32 bits.
TEST(Skin, FadeRowsFollowTheFormula)
{
    C_skin_fixture f(240, 320, 32);
    DrawScreenBackground(f.canvas, nullptr);
    EXPECT_EQ(f.display.Pixel(120, 259), 0x333333u);
    EXPECT_EQ(f.display.Pixel(120, 260), 0x323232u);
    EXPECT_EQ(f.display.Pixel(120, 261), uint32_t(51 * 58 / 60) * 0x010101u);
    EXPECT_EQ(f.display.Pixel(120, 318), 0u);
}

// Rows of two pixels a word keep an odd last pixel, and nothing past the row is written.
TEST(Skin, PixelRowsOfOddLengthAreWrittenWhole)
{
    for (int32_t count : {1, 2, 5, 8}) {
        std::vector<uint16_t> row(10, 0xEEEE);
        FillPixelRow(reinterpret_cast<uint8_t *>(row.data()), 0x22221111u, count, 16);
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(row[i], i >= count ? 0xEEEE : (i & 1) ? 0x2222 : 0x1111) << count << " " << i;
    }
    std::vector<uint32_t> wide(4, 7);
    FillPixelRow(reinterpret_cast<uint8_t *>(wide.data()), 0x123456u, 3, 32);
    EXPECT_EQ(wide, (std::vector<uint32_t>{0x123456u, 0x123456u, 0x123456u, 7}));
}

// At 32 bits the skin's pixels follow the display's masks: with red and blue exchanged the
// gradient's and the fade's pixels are the converter's, not 0x00RRGGBB.
TEST(Skin, ThirtyTwoBitPixelsUseTheDisplayMasks)
{
    C_memory_display display(32, 32, 32);
    S_pixel_format bgr = display.GetPixelFormat();
    std::swap(bgr.red_mask, bgr.blue_mask);
    display.SetFormat(bgr);
    C_ui_canvas canvas;
    canvas.AttachDisplay(&display);
    FillGradient(canvas, MakeRect(0, 0, 32, 4), 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(display.Pixel(5, 2), 0x0000FFu);
    FillGradient(canvas, MakeRect(0, 0, 32, 32), 0xFF102030u, 0xFF102030u);
    EXPECT_EQ(display.Pixel(31, 31), 0x302010u);
}

}  // namespace
