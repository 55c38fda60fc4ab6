// The bitmap fonts: glyph tables and the sub-pixel filter on sheets drawn by the test, drawing in
// four orientations and at 12, 16 and 32 bits, and every mapped character of the shipped sheets.
// KOVA_TEST_USES kova_resources: the shipped font sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "build_product.h"
#include "charset.h"
#include "font_test_support.h"
#include "glyph_map.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_bitmap_font");

uint16_t Coverage565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

std::vector<uint16_t> StoredRow(const C_bitmap_font &font, int store, uint32_t index, int nth_row)
{
    const S_glyph_store &s = font.Store(store);
    int n = font.RowLength(index, store);
    const uint16_t *p = s.data.Data() + s.offsets[index] + nth_row * n;
    return std::vector<uint16_t>(p, p + n);
}

// One ink sub-pixel (red, green or blue of pixel 1) spreads 28, 57, 85, 57, 28 over its neighbours.
TEST(BitmapFont, FilterWeightsOfSingleSubPixels)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[0];
    S_test_sheet sheet(m);
    sheet.Ink(1, 3, 2);
    sheet.Ink(2, 4, 2);
    sheet.Ink(3, 5, 2);
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    const struct {
        uint32_t index, width_byte;
        std::vector<uint16_t> row;
    } cases[] = {
        {1, 2 | GLYPH_NARROW_MARK, {0, Coverage565(0, 28, 57), Coverage565(85, 57, 28), 0}},
        {2, 2, {0, Coverage565(0, 0, 28), Coverage565(57, 85, 57), Coverage565(28, 0, 0)}},
        {3, 2, {0, 0, Coverage565(28, 57, 85), Coverage565(57, 28, 0)}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(font.WidthByte(c.index), c.width_byte) << c.index;
        EXPECT_EQ(StoredRow(font, 0, c.index, 0), c.row) << c.index;
        for (int r = 0; r < m.cell_height; ++r)
            EXPECT_EQ(font.RowEmpty(c.index, r), r != 2) << c.index << " row " << r;
        EXPECT_EQ(font.TopEmptyRows(c.index), 2);
    }
    EXPECT_EQ(font.WidthByte(0), 0u);
    EXPECT_EQ(font.Store(0).offsets[1], 0u);
    EXPECT_EQ(font.Store(0).offsets[2], 4u) << "only the non-empty row is stored";
}

// Bold widens the stroke by the smear to the right and the rows by the bold cell extra; italic
// leans the upper rows right by 3 (cell height - 2 - row) / 4 sub-pixels and adds 3 pixels.
TEST(BitmapFont, BoldAndItalicRows)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[0];   // smear 2, bold cell extra 1
    S_test_sheet sheet(m);
    sheet.Ink(5, 0, 0);   // top row: leans 3 x 6 / 4 = 4 sub-pixels
    sheet.Ink(5, 0, 7);   // bottom row: no lean
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    EXPECT_EQ(font.WidthByte(5), 1u | GLYPH_NARROW_MARK);
    EXPECT_EQ(font.RowLength(5, 0), 3);
    EXPECT_EQ(font.RowLength(5, 1), 4);
    EXPECT_EQ(font.RowLength(5, 2), 6);
    EXPECT_EQ(font.RowLength(5, 3), 7);
    // Bold: sub-pixels 0, 1, 2 (all of pixel 0) are ink.
    std::vector<uint16_t> bold = StoredRow(font, 1, 5, 1);
    EXPECT_EQ(bold[1], Coverage565(85 + 57 + 28 + 0, 57 + 85 + 57, 28 + 57 + 85));
    // Italic top row: the ink sub-pixel 0 lands on sub-pixel 4 (green of pixel 1).
    std::vector<uint16_t> italic_top = StoredRow(font, 2, 5, 0), italic_bottom = StoredRow(font, 2, 5, 1);
    EXPECT_EQ(italic_top[2], Coverage565(57, 85, 57));
    EXPECT_EQ(italic_bottom[1], Coverage565(85, 57, 28));
}

// Ink is the colour bits: a 4-byte sheet whose alpha byte is set measures as the 2-byte one.
TEST(BitmapFont, FourByteSheetsWithAlpha)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[1];
    S_test_sheet two(m, 2), four(m, 4);
    for (S_test_sheet *s : {&two, &four})
        for (uint32_t i = 0; i < GLYPH_COUNT; ++i)
            for (int r = 0; r < m.cell_height; r += 3)
                s->Ink(i, int(i % (3 * m.cell_width)), r);
    C_bitmap_font a, b;
    ASSERT_TRUE(a.Build(m, two.Sheet()));
    ASSERT_TRUE(b.Build(m, four.Sheet()));
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        ASSERT_EQ(a.WidthByte(i), b.WidthByte(i)) << i;
        ASSERT_NE(b.WidthByte(i) & GLYPH_WIDTH_MASK, 0u) << i;
    }
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(std::equal(a.Store(v).data.Data(), a.Store(v).data.Data() + a.Store(v).data.Count(),
                               b.Store(v).data.Data()));
}

// The largest size fully inked: the bold italic store holds more than 65535 pixels, and the last
// glyph's data is still found.
TEST(BitmapFont, LargeStoresKeepTheirOffsets)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[4];
    S_test_sheet sheet(m);
    for (int r = 0; r < m.cell_height; ++r)
        sheet.InkAll(0, 3 * m.cell_width - 1, r);
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    const S_glyph_store &s = font.Store(3);
    const uint32_t per_glyph = uint32_t(font.RowLength(0, 3) * m.cell_height);
    ASSERT_GT(s.data.Count(), 65535u);
    EXPECT_EQ(s.offsets[GLYPH_COUNT - 1], (GLYPH_COUNT - 1) * per_glyph);
    EXPECT_TRUE(std::equal(s.data.Data(), s.data.Data() + per_glyph, s.data.Data() + s.offsets[GLYPH_COUNT - 1]));
}

TEST(BitmapFont, SheetSmallerThanTheCellIsRefused)
{
    S_test_sheet sheet(FONT_SIZE_TABLE[0]);
    C_bitmap_font font;
    EXPECT_FALSE(font.Build(FONT_SIZE_TABLE[1], sheet.Sheet()));
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_EQ(font.WidthByte(3), 0u);
}

// A glyph with an asymmetric shape drawn at orientations 0-3 in a square clip: the pixel sets
// are quarter turns of one another.
TEST(BitmapFont, OrientationsAreRotations)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[2];
    S_test_sheet sheet(m);
    for (int p = 0; p < 3 * m.cell_width; ++p)
        sheet.Ink(40, p, 1);
    for (int r = 1; r < m.cell_height - 1; ++r)
        sheet.Ink(40, 0, r);
    sheet.Ink(40, 9, 6);
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    const int n = 40;
    std::set<std::pair<int, int>> sets[4];
    for (int o = 0; o < 4; ++o) {
        std::vector<uint16_t> buffer(n * n, 0xffff);
        S_glyph_target target = {reinterpret_cast<uint8_t *>(buffer.data()), n, 16, S_rect{0, 0, n, n}};
        S_glyph_params params = {&font, 1, 0xff000000u, o, 0};   // the same filter in every turn
        DrawGlyph(target, params, 40, 5, 7);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (buffer[y * n + x] != 0xffff)
                    sets[o].insert({x, y});
    }
    ASSERT_GT(sets[0].size(), 20u);
    for (int o = 1; o < 4; ++o) {
        std::set<std::pair<int, int>> turned;
        for (auto p : sets[0]) {
            int x = p.first, y = p.second;
            for (int k = 0; k < o; ++k) {   // one quarter turn: (x, y) -> (y, n - 1 - x)
                int t = x;
                x = y;
                y = n - 1 - t;
            }
            turned.insert({x, y});
        }
        EXPECT_EQ(turned, sets[o]) << "orientation " << o;
    }
}

// A shipped glyph with its underline and inverse box, drawn by the canvas at the four turns on a
// square surface: the pictures are quarter turns of one another, boxes included.
TEST(BitmapFont, CanvasCharactersTurnWithTheirBoxes)
{
    C_zip_archive *archive = OpenShippedArchive(g_root, KOVA_PRODUCT(kova_resources));
    ASSERT_NE(archive, nullptr);
    const int n = 48;
    for (int32_t flags : {int32_t(TEXT_UNDERLINE), int32_t(TEXT_INVERSE | TEXT_BOLD)}) {
        std::set<std::pair<int, int>> sets[4];
        for (int turn = 0; turn < 4; ++turn) {
            S_test_screen screen(n, n, 32);
            screen.canvas.LoadBitmapFonts(archive, 2);
            screen.Clear(0xffffff);
            screen.canvas.DrawChar(12, 9, u'R', 0, flags | turn << TEXT_TURN_SHIFT, 0xff000000u);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (screen.display.Pixel(x, y) != 0xffffff)
                        sets[turn].insert({x, y});
        }
        ASSERT_GT(sets[0].size(), 10u);
        for (int turn = 1; turn < 4; ++turn) {
            std::set<std::pair<int, int>> turned;
            for (auto p : sets[0]) {
                int x = p.first, y = p.second;
                for (int k = 0; k < turn; ++k) {
                    int t = x;
                    x = y;
                    y = n - 1 - t;
                }
                turned.insert({x, y});
            }
            EXPECT_EQ(turned, sets[turn]) << "flags " << flags << " turn " << turn;
        }
    }
    archive->Release();
}

// Blending at each depth: a full-coverage pixel in an opaque colour is the colour; translucent
// colours and partial coverage follow the per-channel formulas; nothing outside the clip changes.
TEST(BitmapFont, BlendingAndClipping)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[0];
    S_test_sheet sheet(m);
    for (int p = 0; p < 9; ++p)
        for (int r = 0; r < m.cell_height; ++r)
            sheet.Ink(10, p, r);
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    // Glyph 10's pixel 2 (sub-pixels 3-5 ink, their neighbours too) has full coverage.
    ASSERT_EQ(StoredRow(font, 0, 10, 0)[2], 0xffff);
    // Full coverage is 248 for red and blue, 252 for green: ink = (c x coverage) >> 8 (opaque),
    // ((a x c) >> 8) x coverage >> 8 plus ((0x10000 - a x coverage) x d) >> 16 (translucent).
    auto ink = [](uint32_t c, uint32_t cov) { return (c * cov) >> 8; };
    const uint32_t half_red = ((((0x80 * 255) >> 8) * 248) >> 8) + (((0x10000 - 0x80 * 248) * 255) >> 16);
    const uint32_t half_green = ((0x10000 - 0x80 * 252) * 255) >> 16, half_blue = ((0x10000 - 0x80 * 248) * 255) >> 16;
    const struct {
        int bits;
        uint32_t colour, background, expected_full;
    } cases[] = {
        {16, 0xff00ff00u, 0xffff, (ink(255, 252) & 0xfc) << 3},
        {32, 0xff123456u, 0xff000000u, ink(0x12, 248) << 16 | ink(0x34, 252) << 8 | ink(0x56, 248)},
        {12, 0xffff0000u, 0x0000, (ink(255, 248) & 0xf0) << 4},
        {32, 0x80ff0000u, 0x00ffffffu, half_red << 16 | half_green << 8 | half_blue},
    };
    for (const auto &c : cases) {
        const int n = 20, bytes = c.bits == 32 ? 4 : 2;
        std::vector<uint8_t> buffer(n * n * bytes);
        for (int i = 0; i < n * n; ++i)
            for (int b = 0; b < bytes; ++b)
                buffer[i * bytes + b] = uint8_t(c.background >> (8 * b));
        const S_rect clip = {4, 5, 6, 3};
        S_glyph_target target = {buffer.data(), n, c.bits, clip};
        S_glyph_params params = {&font, 0, c.colour, 0, 0};
        DrawGlyph(target, params, 10, -1, -2);   // from left of and above the clip
        auto at = [&](int x, int y) {
            uint32_t v = 0;
            for (int b = 0; b < bytes; ++b)
                v |= uint32_t(buffer[(y * n + x) * bytes + b]) << (8 * b);
            return v;
        };
        // Glyph pixel 2 of row 2 lands on clip (1, 0).
        EXPECT_EQ(at(clip.x + 1, clip.y), c.expected_full) << c.bits << " " << std::hex << c.colour;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                bool inside = x >= clip.x && x < clip.Right() && y >= clip.y && y < clip.Bottom();
                if (!inside) {
                    ASSERT_EQ(at(x, y), c.background & (bytes == 2 ? 0xffff : 0xffffffff)) << x << "," << y;
                }
            }
    }
}

TEST(BitmapFont, SubPixelModes)
{
    const S_font_metrics &m = FONT_SIZE_TABLE[0];
    S_test_sheet sheet(m);
    sheet.Ink(1, 3, 0);   // red sub-pixel of pixel 1
    C_bitmap_font font;
    ASSERT_TRUE(font.Build(m, sheet.Sheet()));
    uint32_t f = StoredRow(font, 0, 1, 0)[2];   // red 85, green 57, blue 28
    uint32_t j = (f >> 8) & 0xf8, i = (f >> 3) & 0xfc, h = (f & 0x1f) << 3;
    uint32_t grey = ((j + 2 * i) * 77 + (f & 0x1f) * 200) >> 8;
    const struct {
        int mode;
        uint32_t r, g, b;
    } cases[] = {{0, j, i, h}, {1, grey, grey, grey}, {2, h, i, j}, {3, grey, grey, grey}};
    for (const auto &c : cases) {
        uint32_t pixel[8] = {};
        S_glyph_target target = {reinterpret_cast<uint8_t *>(pixel), 8, 32, S_rect{0, 0, 8, 1}};
        S_glyph_params params = {&font, 0, 0xffffffffu, 0, c.mode};
        DrawGlyph(target, params, 1, 0, 0);
        EXPECT_EQ(pixel[2], (255 * c.r) >> 8 << 16 | (255 * c.g) >> 8 << 8 | (255 * c.b) >> 8) << c.mode;
    }
}

TEST(BitmapFont, ChooseUiFontIndex)
{
    const struct {
        uint32_t ppcm;
        bool system;
        int32_t index;
    } cases[] = {{72, false, 2}, {72, true, 2}, {54, false, 0}, {55, false, 1}, {69, false, 1},
                 {79, false, 2}, {80, false, 3}, {200, false, 3}, {40, true, 0}, {200, true, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(ChooseUiFontIndex(c.ppcm, c.system), c.index) << c.ppcm << " " << c.system;
}

TEST(BitmapFont, SizeIndexIsClamped)
{
    S_test_screen screen(32, 32, 16);
    for (int32_t s : {7, -1, 3}) {
        screen.canvas.SelectFontSize(s);
        EXPECT_EQ(screen.canvas.GetMetrics(0).cell_width, 12) << s;
        EXPECT_EQ(screen.canvas.GetMetrics(1).cell_width, 16) << s;
    }
    screen.canvas.SelectFontSize(1);
    EXPECT_EQ(screen.canvas.GetMetrics(0).cell_height, 10);
}

// The shipped sheets at every size and at 16 and 32 bits: every mapped character is drawn inside
// its box (accents above it) and measures as its advance.
TEST(BitmapFont, EveryMappedCharacterOfTheShippedSheets)
{
    C_zip_archive *archive = OpenShippedArchive(g_root, KOVA_PRODUCT(kova_resources));
    ASSERT_NE(archive, nullptr);
    std::vector<char16_t> units;
    for (uint32_t u = 0x20; u < 0x10000; ++u) {
        int32_t accent;
        if (MapCharToGlyph(char16_t(u), accent) != '?' || u == '?')
            units.push_back(char16_t(u));
    }
    ASSERT_GT(units.size(), 400u);
    for (uint32_t bits : {16u, 32u})
        for (int32_t size = 0; size < 4; ++size) {
            S_test_screen screen(64, 64, bits);
            const uint32_t white = bits == 16 ? 0xffff : 0xffffff;
            screen.canvas.LoadBitmapFonts(archive, size);
            for (int f = 0; f < 2; ++f) {
                const S_font_metrics &m = screen.canvas.GetMetrics(f);
                int blank = 0;
                for (char16_t u : units) {
                    screen.Clear(white);
                    const int x = 16, y = 24;
                    screen.canvas.DrawChar(x, y, u, f, 0, 0xff000000u);
                    // Measuring reads U+0080-U+009F as the code page's approximations.
                    int32_t advance = screen.canvas.CharAdvance(CharsetByteToUnicode(u, CHARSET_UNKNOWN), f, 0);
                    const char16_t one[2] = {u, 0};
                    EXPECT_EQ(screen.canvas.MeasureText(one, true, CHARSET_UNKNOWN, f, 0, 1, nullptr),
                              advance + m.extra_advance);
                    int inked = 0;
                    for (int py = 0; py < 64; ++py)
                        for (int px = 0; px < 64; ++px) {
                            if (screen.display.Pixel(px, py) == white)
                                continue;
                            ++inked;
                            ASSERT_GE(px, x - 6) << std::hex << unsigned(u);
                            ASSERT_LT(px, x + m.cell_width + 4) << std::hex << unsigned(u);
                            ASSERT_LT(py, y + 1 + m.cell_height + 3) << std::hex << unsigned(u);
                            ASSERT_GE(py, y - m.cell_height) << std::hex << unsigned(u);
                        }
                    if (u != ' ' && u != 0xa0 && (u < 0x2002 || u > 0x200b))
                        blank += inked == 0;
                }
                EXPECT_EQ(blank, 0) << "size " << size << " font " << f;
            }
        }
    archive->Release();
}

}  // namespace
