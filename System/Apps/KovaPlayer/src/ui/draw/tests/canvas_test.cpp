// The drawing surface: dirty rectangle and Flush, rectangle and colour operations, the pixel-level
// operations, and every drawing operation at 12, 16 and 32 bits against the Python transcription
// in canvas_formulas.py.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas_oracle.h"
#include "colour_ops.h"
#include "rect_ops.h"

namespace {

// Compares all four fields, so two empty rectangles at different positions count as different.
bool SameRect(const S_rect &a, const S_rect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The canvas attaches in the constructor body, once both members exist; display is declared first,
// so the canvas is destroyed before it.
struct C_canvas_fixture {
    C_canvas_fixture(int32_t w, int32_t h, uint32_t bits) : display(w, h, bits) { canvas.AttachDisplay(&display); }
    C_memory_display display;
    C_test_canvas canvas;
};

TEST(Canvas, DirtyRectangleGrowsUntilFlushPresentsItOnce)
{
    C_canvas_fixture f(64, 48, 16);
    EXPECT_TRUE(f.canvas.GetDirty().IsEmpty());
    f.canvas.FillRect(MakeRect(10, 20, 5, 5), 0xFFFFFFFF);
    EXPECT_TRUE(SameRect(f.canvas.GetDirty(), MakeRect(10, 20, 5, 5)));
    f.canvas.FillRect(MakeRect(0, 0, 1, 1), 0xFFFFFFFF);
    // Union of (10,20,5,5) and (0,0,1,1): right edge max(15,1) = 15, bottom edge max(25,1) = 25.
    EXPECT_TRUE(SameRect(f.canvas.GetDirty(), MakeRect(0, 0, 15, 25)));
    f.canvas.Flush();
    // Flush hands the whole dirty rectangle to the display as one present and then empties it.
    ASSERT_EQ(f.display.presents.size(), 1u);
    EXPECT_TRUE(SameRect(f.display.presents[0], MakeRect(0, 0, 15, 25)));
    EXPECT_TRUE(f.canvas.GetDirty().IsEmpty());
    // A second Flush with nothing dirty presents nothing, so the count stays at one.
    f.canvas.Flush();
    EXPECT_EQ(f.display.presents.size(), 1u);
}

TEST(Canvas, ClearedDirtyRectangleTakesAnyRectangleWithoutOverflow)
{
    // Rectangles at the far ends of the range, and one left of and above the origin: each becomes
    // the dirty rectangle exactly (the sanitizer build checks that no sum overflows).
    const S_rect cases[] = {{-30, -40, 10, 10}, {INT32_MAX - 5, 7, 5, 1}, {INT32_MIN, INT32_MIN, 3, 3}, {1, 2, 3, 4}};
    // A new canvas per case, so each Invalidate starts from an empty dirty rectangle.
    for (const S_rect &r : cases) {
        C_test_canvas canvas;
        canvas.Invalidate(r);
        EXPECT_TRUE(SameRect(canvas.GetDirty(), r)) << RectText(r) << " gave " << RectText(canvas.GetDirty());
    }
    C_test_canvas canvas;
    canvas.InvalidateAll();
    canvas.ClearDirty();
    // The cleared state is checked exactly: x + width = 0x7FFFFFFF + (INT32_MIN + 1) = 0, a right
    // edge left of the left edge.
    EXPECT_EQ(canvas.GetDirty().x, 0x7FFFFFFF);
    EXPECT_EQ(canvas.GetDirty().width, INT32_MIN + 1);
}

TEST(Canvas, AttachResetsTheClipAndFlushWithoutDisplayIsSafe)
{
    C_canvas_fixture f(40, 30, 32);
    // SetClip reaches the display's own clip as well as the canvas's.
    f.canvas.SetClip(MakeRect(5, 5, 10, 10));
    EXPECT_TRUE(SameRect(f.display.GetDisplayClip(), MakeRect(5, 5, 10, 10)));
    // Attaching again puts the clip back to the whole 40 x 30 surface.
    f.canvas.AttachDisplay(&f.display);
    EXPECT_TRUE(SameRect(f.canvas.GetClip(), MakeRect(0, 0, 40, 30)));
    EXPECT_EQ(f.canvas.GetWidth(), 40);
    EXPECT_EQ(f.canvas.GetPixelFormat().bits_per_pixel, 32u);
    EXPECT_EQ(f.canvas.GetColour(2), 0xFF000000u);
    EXPECT_EQ(f.canvas.GetColour(9), 0xFFC0C0C0u);
    // Only the low 16 bits of the character survive: 0x12345678 gives 0x5678.
    EXPECT_EQ(f.canvas.TranslateChar(0x12345678), 0x5678u);
}

TEST(CanvasRect, IntersectAndUnion)
{
    S_rect out;
    // Disjoint: left is max(0,20) = 20 and right min(10,25) = 10, so the width is -10.
    IntersectRect(out, MakeRect(0, 0, 10, 10), MakeRect(20, 20, 5, 5));
    EXPECT_LT(out.width, 1);
    EXPECT_LT(out.height, 1);
    // Overlap: left 5, top max(0,-5) = 0, right min(10,15) = 10, bottom min(10,5) = 5.
    IntersectRect(out, MakeRect(0, 0, 10, 10), MakeRect(5, -5, 10, 10));
    EXPECT_TRUE(SameRect(out, MakeRect(5, 0, 5, 5)));
    UnionRect(out, MakeRect(0, 0, 1, 1), MakeRect(10, 20, 5, 5));
    EXPECT_TRUE(SameRect(out, MakeRect(0, 0, 15, 25)));
    const S_rect r = MakeRect(10, 20, 30, 41);
    // Growing by 2 moves each edge out by 2, so each size gains 4.
    EXPECT_TRUE(SameRect(GrowRect(r, 2), MakeRect(8, 18, 34, 45)));
    EXPECT_TRUE(SameRect(ShrinkRect(r, 1), MakeRect(11, 21, 28, 39)));
    EXPECT_EQ(CentreX(r), 25);
    // Integer division truncates toward zero: -3 / 2 is -1, not -2.
    EXPECT_EQ(CentreY(MakeRect(0, 0, 0, -3)), -1);
}

TEST(CanvasColour, ScaleBlendAndPackedPixels)
{
    // The factor is 16.16 fixed point, 0xC000 being three quarters: 0xFF becomes 0xBF, 0x80
    // becomes 0x60, 0x40 becomes 0x30, alpha kept.
    EXPECT_EQ(ScaleColour(0x80FF8040u, 0xC000), 0x80BF6030u);
    // Above one, 0x14000 is 1.25: 0xF0 would be 300 and is capped at 0xFF, 0x80 becomes 0xA0, 0x10
    // becomes 0x14.
    EXPECT_EQ(ScaleColour(0xFFF08010u, 0x14000), 0xFFFFA014u);
    EXPECT_EQ(ScaleAlpha(0x80123456u, 0x18000), 0xC0123456u);
    // 0xF0 doubled is 0x1E0, capped at 0xFF; the colour bytes stay.
    EXPECT_EQ(ScaleAlpha(0xF0123456u, 0x20000), 0xFF123456u);
    // The weight goes to the first colour: 0xFF x 0x6000 >> 16 = 0x5F per channel, with the alpha
    // byte coming out 0xFF.
    EXPECT_EQ(BlendColours(0xFFFFFFFFu, 0x00000000u, 0x6000), 0xFF5F5F5Fu);
    EXPECT_EQ(BlendColours(0xFFFFFFFFu, 0x00FFFFFFu, 0x10000), 0xFFFFFFFFu);
    uint8_t p[3] = {0, 100, 200};
    const uint8_t q[3] = {200, 100, 0};
    // A weight of 64 in 256 moves each byte a quarter of the way toward q: 0 to 50, 200 to 150.
    LerpRgb(p, q, 64);
    EXPECT_EQ(p[0], 50);
    EXPECT_EQ(p[2], 150);
    uint8_t bgr[3];
    // bgr holds blue first: 0xF81F has five red and five blue bits set and no green, each widened
    // by a shift of 3 to 0xF8, not 0xFF.
    Rgb565ToRgb888(0xF81F, bgr);
    EXPECT_EQ(bgr[2], 0xF8);
    EXPECT_EQ(bgr[1], 0);
    EXPECT_EQ(bgr[0], 0xF8);
    // The way back drops the low three bits again, giving 0xF81F.
    EXPECT_EQ(Rgb888ToRgb565(bgr), 0xF81Fu);
    // Each nibble is shifted up by 4: red F to 0xF0, green 5 to 0x50, blue A to 0xA0.
    Rgb444ToRgb888(0x0F5A, bgr);
    EXPECT_EQ(bgr[2], 0xF0);
    EXPECT_EQ(bgr[1], 0x50);
    EXPECT_EQ(bgr[0], 0xA0);
    EXPECT_EQ(Rgb888ToRgb444(bgr), 0xF5Au);
}

TEST(Canvas, LinesOfTheListedCases)
{
    C_canvas_fixture f(16, 16, 16);
    // A line of zero length writes no pixel and leaves nothing dirty, so the Flush below presents
    // nothing.
    f.canvas.DrawLine(5, 5, 5, 5, 0xFFFFFFFF);
    for (uint32_t p : f.display.AllPixels())
        ASSERT_EQ(p, 0u);
    f.canvas.Flush();
    EXPECT_TRUE(f.display.presents.empty());
    // The sloped request is expected as a run along its start row only, x 0 to 3, white at 16 bits
    // being 0xFFFF.
    f.canvas.DrawLine(0, 3, 4, 9, 0xFFFFFFFF);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(f.display.Pixel(x, y), (y == 3 && x < 4) ? 0xFFFFu : 0u) << x << "," << y;
}

TEST(Canvas, LevelBarHalvesLargeMaximaAndCapsAtTheInnerWidth)
{
    // filled counts red pixels on one row of a bar 100 wide: maximum 0 fills none, a value above
    // the maximum fills all. In the fifth case 42949673 x 100 = 4294967300 is 4 above 2^32, so a
    // 32-bit product would wrap to 4; the test wants 100.
    struct S_case {
        uint32_t maximum, value;
        int32_t filled;
    } cases[] = {{0x1000000, 0x800000, 50}, {1000, 2000, 100}, {0, 50, 0}, {100, 25, 25},
                 // value x width passes 32 bits: still full
                 {100, 42949673, 100}, {0x7FFFFF, 0xFFFFFFFFu, 100}};
    for (const S_case &c : cases) {
        // A new surface per case, so each count sees only that bar.
        C_canvas_fixture f(110, 8, 32);
        S_level_bar bar = {MakeRect(2, 2, 100, 4), c.maximum, c.value};
        f.canvas.DrawLevelBar(bar, 0xFFFF0000u, false, 0xFF0000FFu);
        int32_t red = 0;
        // Row 3 lies inside the bar's rows 2 to 5; the bar colour 0xFFFF0000 reads back as
        // 0xFF0000.
        for (int32_t x = 0; x < 110; ++x)
            red += f.display.Pixel(x, 3) == 0xFF0000u;
        EXPECT_EQ(red, c.filled) << c.maximum << " " << c.value;
    }
}

TEST(Canvas, TriangleOfSizeFourHasFiveRows)
{
    C_canvas_fixture f(16, 16, 32);
    // Size 4 at (2,2): five rows hold a lit pixel, the size plus one.
    f.canvas.DrawTriangle(2, 2, 4, 0xFFFFFFFFu, true);
    int32_t rows = 0;
    for (int32_t y = 0; y < 16; ++y) {
        bool any = false;
        for (int32_t x = 0; x < 16; ++x)
            any |= f.display.Pixel(x, y) != 0;
        rows += any;
    }
    EXPECT_EQ(rows, 5);
    // The middle row's tip is at half strength: the display blends alpha 0x7f as a half.
    EXPECT_EQ(f.display.Pixel(6, 4), 0x7F7F7Fu);
    // The pixel left of the tip, on the same row, is at full strength.
    EXPECT_EQ(f.display.Pixel(5, 4), 0xFFFFFFu);
}

TEST(CanvasPixels, BlitAlphaAtFullAndZeroWeight)
{
    C_canvas_fixture f(8, 8, 32);
    // Both destination pixels start as 0x11203040: top byte 0x11, then 0x20, 0x30, 0x40.
    f.display.SetPixel(1, 1, 0x11203040u);
    f.display.SetPixel(2, 1, 0x11203040u);
    C_test_image image(2, 1, 4, false);
    image.Set(0, 0, 0xFFC08040u, 0);
    // Alpha 0 in the top byte: this pixel must leave (2,1) as it was.
    image.Set(1, 0, 0x00C08040u, 0);
    f.canvas.BlitAlpha(image, 1, 1, nullptr);
    // (255 s + d) >> 8 per channel, the destination's top byte kept.
    EXPECT_EQ(f.display.Pixel(2, 1), 0x11203040u);
    // Alpha 255 is not a plain copy: red (255 x 0xC0 + 0x20) >> 8 = 0xBF, green 0x7F, blue 0x40.
    const uint32_t r = (255 * 0xC0 + 0x20) >> 8, g = (255 * 0x80 + 0x30) >> 8, b = (255 * 0x40 + 0x40) >> 8;
    EXPECT_EQ(f.display.Pixel(1, 1), 0x11000000u | r << 16 | g << 8 | b);
    // BlitAlpha writes pixels without adding to the dirty rectangle.
    EXPECT_TRUE(f.canvas.GetDirty().IsEmpty());
}

// The mask fill and the unblended writes keep to the clip and to the surface's pixel size.
TEST(CanvasPixels, MaskFillKeepsToTheClip)
{
    C_canvas_fixture f(8, 8, 16);
    C_test_image mask(8, 8, 2, false);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            mask.Set(x, y, 0xF800, 0);
    // The clip spans x 2 and 3, y 3 and 4: four pixels may change although the mask covers all 64.
    f.canvas.SetClip(MakeRect(2, 3, 2, 2));
    f.canvas.FillThroughMask(mask, 0xFFFFFFFFu, 0, 0, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 5;
            EXPECT_EQ(f.display.Pixel(x, y) != 0, inside) << x << "," << y;
        }
}

TEST(CanvasPixels, UnblendedWritesUseTheSurfacePixelSize)
{
    for (uint32_t bits : {16u, 32u}) {
        C_canvas_fixture f(6, 6, bits);
        // The colour is written unconverted: at 32 bits all of 0x12345678, at 16 bits its low half
        // 0x5678.
        f.canvas.FillRect16(MakeRect(1, 1, 2, 2), 0x12345678u);
        // The focus rectangle is drawn one pixel outside the given one, a ring around (4,4) cut
        // off by the 6 x 6 surface.
        f.canvas.DrawFocusRect(MakeRect(4, 4, 1, 1), 0xFFFFFFFFu, 0xFFFFFFFFu);
        const uint32_t white = bits == 32 ? 0xFFFFFFu : 0xFFFFu;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                uint32_t want = 0;
                if (x >= 1 && x < 3 && y >= 1 && y < 3)
                    want = bits == 32 ? 0x12345678u : 0x5678u;
                else if (x >= 3 && y >= 3 && !(x == 4 && y == 4))
                    want = white;
                EXPECT_EQ(f.display.Pixel(x, y), want) << bits << ": " << x << "," << y;
            }
        // Neither write adds to the dirty rectangle.
        EXPECT_TRUE(f.canvas.GetDirty().IsEmpty());
    }
}

// ----- every operation against the transcription

struct S_op {
    std::string name;
    std::vector<int64_t> args;
};

// Turns one scripted operation into the canvas call of that name; args are read by position, i
// narrowing to int32_t, u to uint32_t, and rect(k) taking four values from k.
void Apply(C_ui_canvas &canvas, const S_op &op, const std::vector<C_test_image *> &images)
{
    const std::vector<int64_t> &a = op.args;
    auto i = [&](size_t k) { return int32_t(a[k]); };
    auto u = [&](size_t k) { return uint32_t(a[k]); };
    auto rect = [&](size_t k) { return MakeRect(i(k), i(k + 1), i(k + 2), i(k + 3)); };
    const std::string &n = op.name;
    if (n == "clip") {
        canvas.SetClip(rect(0));
    } else if (n == "fill") {
        canvas.FillRect(rect(0), u(4));
    } else if (n == "line") {
        canvas.DrawLine(i(0), i(1), i(2), i(3), u(4));
    } else if (n == "frame") {
        canvas.DrawFrame(rect(0), u(4), u(5));
    } else if (n == "separator") {
        canvas.DrawSeparator(i(0), i(1), i(2));
    } else if (n == "shadow") {
        canvas.DrawShadow(rect(0));
    } else if (n == "highlight") {
        canvas.FillHighlight(rect(0), u(4));
    } else if (n == "dim") {
        canvas.DimScreen();
    } else if (n == "scroll") {
        // Args: one byte value, the rectangle at 1 to 4, then four integers in order.
        S_scroll_bar bar = {uint8_t(a[0]), rect(1), i(5), i(6), i(7), i(8)};
        canvas.DrawScrollBar(bar);
    } else if (n == "level") {
        S_level_bar bar = {rect(0), u(4), u(5)};
        canvas.DrawLevelBar(bar, u(6), a[7] != 0, u(8));
    } else if (n == "triangle") {
        canvas.DrawTriangle(i(0), i(1), i(2), u(3), a[4] != 0);
    } else if (n == "checkbox") {
        canvas.DrawCheckBox(i(0), i(1), i(2));
    } else if (n == "checkmark") {
        canvas.DrawCheckMark(i(0), i(1), i(2));
    } else if (n == "panel") {
        // Only cell_height is set, from arg 6, and the metrics go in before the panel is drawn.
        S_font_metrics m = {};
        m.cell_height = i(6);
        canvas.SetMetrics(1, m);
        canvas.DrawPanel(rect(0), u(4), u(5));
    } else if (n == "fill16") {
        canvas.FillRect16(rect(0), u(4));
    } else if (n == "invert") {
        canvas.InvertRect(rect(0));
    } else if (n == "focus") {
        canvas.DrawFocusRect(rect(0), u(4), u(5));
    } else if (n == "blit") {
        // A blit with more than three args carries a source rectangle at 3 to 6; with three it
        // passes no source.
        S_rect src = a.size() > 3 ? rect(3) : S_rect{};
        canvas.BlitAlpha(*images[a[0]], i(1), i(2), a.size() > 3 ? &src : nullptr);
    } else if (n == "mask") {
        // For masks the source rectangle, if any, starts at arg 4, after index, colour, x and y.
        S_rect src = a.size() > 4 ? rect(4) : S_rect{};
        canvas.FillThroughMask(*images[a[0]], u(1), i(2), i(3), a.size() > 4 ? &src : nullptr);
    } else if (n == "flush") {
        canvas.Flush();
    } else {
        // FAIL returns from Apply only; the caller's loop goes on with the next operation.
        FAIL() << n;
    }
}

// Writes the operations as a Python list literal: fill with 3,4,20,9,0xFF3080C0 becomes
// ['fill',3,4,20,9,4281368768], and flush ['flush']; the trailing commas are legal there.
std::string OpsToPython(const std::vector<S_op> &ops)
{
    std::string out = "[";
    for (const S_op &op : ops) {
        out += "['" + op.name + "'";
        for (int64_t v : op.args)
            out += "," + std::to_string(v);
        out += "],";
    }
    return out + "]";
}

// Each scene starts on noise and runs its operations; the pixels, the dirty rectangle and the
// presented rectangles must equal the transcription's.
struct S_scene {
    const char *name;
    std::vector<S_op> ops;
};

std::vector<S_scene> Scenes()
{
    // Args follow Apply's layout. The cases include negative origins, a clip larger than the
    // surface, zero-length lines and a 100 x 100 source rectangle on the 6 x 4 image.
    return {
        {"fills and lines", {{"fill", {3, 4, 20, 9, 0xFF3080C0}}, {"fill", {-5, 10, 12, 30, 0x40FF0000}},
                             {"fill", {30, 2, 40, 40, 0x80204060}}, {"fill", {10, 20, 8, 8, 0xC0FFFFFF}},
                             {"fill", {0, 0, 5, 5, 0x1FFFFFFF}}, {"line", {2, 40, 60, 40, 0xFF00FF00}},
                             {"line", {50, 46, 50, 1, 0xC00000FF}}, {"line", {7, 7, 7, 7, 0xFFFFFFFF}},
                             {"flush", {}}, {"line", {60, 30, 44, 12, 0xFFFFFF00}}}},
        {"frames, separators, shadows", {{"frame", {5, 5, 20, 12, 0xFFFFFFFF, 0xFF000000}},
                                         {"frame", {30, 8, 1, 1, 0x80FF0000, 0x4000FF00}},
                                         {"separator", {4, 40, 24}}, {"shadow", {10, 28, 30, 10}},
                                         {"highlight", {40, 2, 10, 5, 9}}, {"dim", {}}}},
        {"clipped", {{"clip", {8, 6, 30, 20}}, {"fill", {0, 0, 64, 48, 0xFFFF8000}},
                     {"frame", {10, 10, 40, 40, 0xFF00FFFF, 0xFFFF00FF}}, {"triangle", {5, 3, 9, 0xFF00FF00, 1}},
                     {"clip", {-10, -10, 500, 500}}, {"fill", {60, 40, 10, 10, 0x80FFFFFF}}}},
        {"scroll bars", {{"scroll", {1, 2, 2, 8, 40, 100, 20, 30, 0}}, {"scroll", {1, 14, 2, 8, 40, 100, 20, 95, 1}},
                         {"scroll", {1, 26, 2, 8, 40, 0, 0, 0, 2}}, {"scroll", {1, 2, 44, 60, 4, 7, 3, 2, 2}},
                         {"scroll", {1, 36, 2, 8, 30, 10, 30, 5, 1}}, {"scroll", {0, 36, 34, 8, 10, 10, 3, 1, 0}}}},
        {"level bars", {{"level", {2, 2, 60, 6, 100, 37, 0xFFFF0000, 1, 0}},
                        {"level", {2, 10, 60, 6, 100, 100, 0, 1, 0xFF102030}},
                        {"level", {2, 18, 60, 6, 0x2000000, 0x1800000, 0, 0, 0}},
                        {"level", {2, 26, 3, 6, 10, 10, 0, 1, 0}}, {"level", {2, 34, 60, 6, 0, 5, 0, 1, 0}},
                        {"level", {10, 42, 41, 5, 1000, 2000, 0, 1, 0}}}},
        {"triangles and checks", {{"triangle", {2, 2, 7, 0xFFFFFFFF, 1}}, {"triangle", {12, 2, 8, 0x80FF0000, 0}},
                                  {"triangle", {24, 2, 1, 0xFF00FF00, 1}}, {"checkbox", {30, 4, 10}},
                                  {"checkmark", {34, 30, 12}}, {"checkmark", {12, 30, 16}},
                                  {"checkmark", {50, 30, 5}}, {"checkbox", {50, 40, 3}}}},
        {"panels", {{"panel", {4, 4, 30, 20, 0xFF4060A0, 0xFF2040C0, 10}}, {"panel", {40, 6, 20, 30, 0xFFE0E0E0, 0, 10}},
                    {"panel", {6, 32, 20, 10, 0xFF808080, 0xFFFF0000, 2}}}},
        {"direct writes", {{"fill16", {2, 2, 10, 5, 0x1234}}, {"invert", {8, 4, 20, 20}},
                           {"clip", {0, 0, 40, 30}}, {"invert", {30, 20, 30, 30}},
                           {"focus", {5, 12, 10, 6, 0xFFFF0000, 0xFF00FF00}}, {"focus", {35, 25, 10, 10, 0xFFFFFFFF, 0}},
                           {"fill16", {-3, -3, 5, 5, 0xFFFFFFFF}}}},
        {"blits and masks", {{"blit", {0, 3, 4}}, {"blit", {0, -2, 40, 1, 1, 4, 3}}, {"blit", {1, 30, 10}},
                             {"clip", {20, 8, 30, 30}}, {"blit", {0, 18, 20}}, {"mask", {2, 0xFFFF8040, 22, 2}},
                             {"mask", {2, 0x80402010, 50, 30, 2, 1, 5, 4}}, {"blit", {1, 45, 33, 2, 2, 100, 100}}}},
    };
}

// Images of the scene "blits and masks": a picture with alpha, one without, and a mask.
std::vector<std::unique_ptr<C_test_image>> SceneImages(uint32_t bits)
{
    // 12 and 16 bits share two bytes a pixel; 32 bits take four.
    const uint32_t bytes = bits == 32 ? 4 : 2;
    std::vector<std::unique_ptr<C_test_image>> images;
    images.emplace_back(new C_test_image(7, 5, bytes, bytes == 2));
    images.emplace_back(new C_test_image(6, 4, bytes, false));
    images.emplace_back(new C_test_image(9, 7, bytes, false));
    uint32_t state = bits;
    for (std::unique_ptr<C_test_image> &held : images) {
        C_test_image &image = *held;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x) {
                uint32_t p = NoisePixel(state, bits);
                // alpha at 0, 255 and in between
                const uint8_t alpha = uint8_t((x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 255 : (x * 37 + y * 11) & 0xFF);
                // At 32 bits the two pictures get that alpha in their top byte; the mask,
                // images[2], keeps its noise pixel whole.
                if (bits == 32 && held != images[2])
                    p = (p & 0xFFFFFF) | uint32_t(alpha) << 24;
                // Set also receives alpha on its own; for x=1, y=1 the sum mod 3 is 2 and alpha is
                // (37 + 11) & 0xFF = 48.
                image.Set(x, y, p, alpha);
            }
    }
    return images;
}

TEST(CanvasFormulas, EveryOperationAt12_16And32Bits)
{
    const int32_t w = 64, h = 48;
    for (uint32_t bits : {12u, 16u, 32u}) {
        std::vector<std::unique_ptr<C_test_image>> images = SceneImages(bits);
        std::vector<C_test_image *> image_ptrs;
        // The images' Python text is built once per depth and shared by every scene's script.
        std::string py_images = "[";
        for (std::unique_ptr<C_test_image> &image : images) {
            image_ptrs.push_back(image.get());
            py_images += image->ToPython() + ",";
        }
        py_images += "]";
        for (const S_scene &scene : Scenes()) {
            // A new surface per scene, so no scene sees another's pixels, dirty rectangle or
            // presents.
            C_canvas_fixture f(w, h, bits);
            // Background noise starts from 7 + bits, apart from the images' starting state of
            // bits.
            uint32_t state = 7 + bits;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    f.display.SetPixel(x, y, NoisePixel(state, bits));
            // The starting pixels go to the transcription, so both sides begin from the same
            // surface.
            const std::vector<uint32_t> start = f.display.AllPixels();
            for (const S_op &op : scene.ops)
                Apply(f.canvas, op, image_ptrs);
            const S_python_surface want =
                RunPythonSurface(w, h, bits, start, "s.run(" + OpsToPython(scene.ops) + ", " + py_images + ")");
            const std::string what = std::string(scene.name) + " at " + std::to_string(bits) + " bits";
            ExpectSamePixels(f.display.AllPixels(), want.pixels, w, what);
            EXPECT_EQ(RectText(f.canvas.GetDirty()), want.dirty) << what;
            // Presents are joined with ';' in order, the text form they are compared in.
            std::string presents;
            for (const S_rect &r : f.display.presents)
                presents += (presents.empty() ? "" : ";") + RectText(r);
            EXPECT_EQ(presents, want.presents) << what;
        }
    }
}

}  // namespace
