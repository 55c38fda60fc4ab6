// Filling the back buffer: the blend at every depth and level against the Python reference
// (display_fill_formulas.py), the alpha thresholds, clipping, lines and text.
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "display_test_support.h"
#include "fatal_error.h"
#include "pixel_converter.h"

namespace {

// Evaluated during static initialisation, so UseFreshDevice runs once with this file's device name
// before any test below starts.
const std::string &g_root = cehost::UseFreshDevice("display_fill");

// Deterministic generator: the same seed gives the same colours and pixels on every run, so a
// mismatch with the reference can be reproduced; the arithmetic wraps modulo 2^32 as unsigned
// overflow does.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
};

// Returns an empty vector when the file cannot be opened, which the size check in the blend test
// then reports as a mismatch; otherwise reads 4096-byte chunks until fread gives 0.
std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::vector<uint8_t> data;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    uint8_t buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, f))
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// Reads bytes_per_pixel bytes at (y * width + x) * bpp, so rows are taken as packed with no
// padding; v starts at 0 so narrower pixels leave its high bytes clear. For example a 16-bit pixel
// at (3, 0) is bytes 6 and 7.
uint32_t Pixel(C_display_window *d, int32_t x, int32_t y)
{
    uint32_t v = 0;
    uint32_t bpp = d->GetPixelFormat().bytes_per_pixel;
    std::memcpy(&v, static_cast<uint8_t *>(d->GetBackBuffer()) + (size_t(y) * d->GetWidth() + x) * bpp, bpp);
    return v;
}

class DisplayFill : public C_display_test {
protected:
    // Applies the depth to the screen setup first; Make then builds the window on that screen.
    C_display_window *MakeAt(int bits)
    {
        S_screen_setup s;
        s.bits = bits;
        s.hi_res_aware = true;
        SetScreen(s);
        return Make();
    }
};

}  // namespace

TEST(DisplayPixelFormat, DepthsAndTheWrongOne)
{
    struct {
        uint32_t bits, bytes, red, green, blue;
    } cases[] = {{8, 1, 0, 0, 0},           {12, 2, 0xF00, 0xF0, 0xF},       {15, 2, 0x7C00, 0x3E0, 0x1F},
                 {16, 2, 0xF800, 0x7E0, 0x1F}, {24, 3, 0xFF0000, 0xFF00, 0xFF}, {32, 4, 0xFF0000, 0xFF00, 0xFF}};
    for (const auto &c : cases) {
        S_pixel_format f;
        // Filling with 0x5A first means every checked field must be written by InitPixelFormat
        // rather than happen to be right.
        std::memset(&f, 0x5A, sizeof f);
        InitPixelFormat(f, c.bits);
        EXPECT_EQ(f.bytes_per_pixel, c.bytes) << c.bits;
        EXPECT_EQ(f.red_mask, c.red) << c.bits;
        EXPECT_EQ(f.green_mask, c.green) << c.bits;
        EXPECT_EQ(f.blue_mask, c.blue) << c.bits;
        EXPECT_EQ(f.alpha_mask, 0u) << c.bits;
        EXPECT_EQ(f.flags, 0u) << c.bits;
        EXPECT_EQ(f.bits_per_pixel, c.bits);
    }
    S_pixel_format f;
    // 18 bits is not one of the six depths; the message is a regular expression, hence the escaped
    // parentheses.
    EXPECT_EXIT(InitPixelFormat(f, 18), testing::ExitedWithCode(1), "Wrong disp. mode! \\(18\\)");
}

TEST(DisplayBlend, EveryDepthAndLevelMatchesTheReference)
{
    const uint32_t depths[] = {8, 12, 15, 16, 24, 32};
    Lcg rng{77};
    std::vector<uint8_t> cases;
    std::vector<uint32_t> ours;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            cases.push_back(uint8_t(v >> (8 * i)));
    };
    const int COUNT = 500;
    for (uint32_t bits : depths)
        for (uint32_t level = 1; level <= 4; ++level) {
            S_pixel_format f;
            InitPixelFormat(f, bits);
            // range is the mask of bits a pixel of this depth holds: 0xFF at 8, 0xFFF at 12,
            // 0x7FFF at 15, 0xFFFF at 16, 24 bits at 24 and all 32 at 32.
            uint32_t range = bits == 32 ? 0xFFFFFFFF : bits == 24 ? 0xFFFFFF : (1u << (bits == 8 ? 8 : bits)) - 1;
            if (bits == 15 || bits == 16)
                range = bits == 15 ? 0x7FFF : 0xFFFF;
            // At 32 bits the colour keeps only its low 24 bits, so its top byte is always 0; at
            // other depths it is masked to range.
            uint32_t colour = rng.Next() & range & (bits == 32 ? 0xFFFFFF : range);
            std::vector<uint32_t> pixels(COUNT);
            for (uint32_t &p : pixels)
                p = rng.Next() & range;
            pixels[0] = 0;   // over black and white, too
            pixels[1] = range;
            // Each block in the input file is four little-endian words (depth, level, colour,
            // count) followed by count pixel words, 24 blocks in the loops' order; the comparison
            // below relies on that order to name the depth and level.
            put(bits);
            put(level);
            put(colour);
            put(COUNT);
            for (uint32_t p : pixels)
                put(p);
            // Ours: one row of the depth's pixel size.
            std::vector<uint8_t> row(COUNT * 4);
            for (int i = 0; i < COUNT; ++i)
                std::memcpy(&row[i * f.bytes_per_pixel], &pixels[i], f.bytes_per_pixel);
            BlendFill(f, row.data(), COUNT * int32_t(f.bytes_per_pixel), 0, 0, COUNT, 1, colour, level);
            for (int i = 0; i < COUNT; ++i) {
                uint32_t v = 0;
                std::memcpy(&v, &row[i * f.bytes_per_pixel], f.bytes_per_pixel);
                ours.push_back(v);
            }
        }
    // The process id in the name keeps concurrent runs from sharing files.
    std::string base = std::string(KOVA_BUILD_DIR) + "/display_fill_" + std::to_string(getpid());
    FILE *f = std::fopen((base + ".in").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(cases.data(), 1, cases.size(), f);
    std::fclose(f);
    std::string command = "/usr/bin/python3 " + std::string(KOVA_SOURCE_DIR) +
                          "/System/Platform/tests/display_fill_formulas.py " + base + ".in " + base + ".out";
    // Zero only when the shell ran python3 and the script exited with 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> ref = ReadFile(base + ".out");
    // Removed before the size assertion so a failed check does not leave the files behind.
    std::remove((base + ".in").c_str());
    std::remove((base + ".out").c_str());
    ASSERT_EQ(ref.size(), ours.size() * 4);
    int wrong = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        uint32_t want;
        std::memcpy(&want, &ref[i * 4], 4);
        // Every mismatch counts, but only the first five are reported; i / (4 * COUNT) gives the
        // depth and (i / COUNT) % 4 + 1 the level, e.g. i = 2100 is depth 12, level 1.
        if (ours[i] != want && ++wrong <= 5)
            ADD_FAILURE() << "depth " << depths[i / (4 * COUNT)] << ", level " << (i / COUNT) % 4 + 1
                          << ", pixel " << i % COUNT << ": " << std::hex << ours[i] << " want " << want;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DisplayFill, AlphaThresholdsAndHalfOfWhiteOverBlack)
{
    for (int bits : {16, 32}) {
        C_display_window *d = MakeAt(bits);
        ASSERT_NE(d, nullptr);
        // Four pixels wide, so x = 3 is the last filled pixel and x = 4 must stay black.
        S_rect all = {0, 0, 4, 1};
        const struct {
            uint32_t argb;
            uint32_t want16, want32;
        } cases[] = {
            {0x1FFFFFFF, 0, 0},                       // alpha below 32: nothing
            {0x20FFFFFF, 0x39E7, 0x3F3F3F},           // 25 %
            {0x80FFFFFF, 0x8410, 0x7F7F7F},           // 50 %, each channel's half upwards
            {0xC0FFFFFF, 0xB5D6, 0xBEBEBE},           // 75 %
            {0xE0FFFFFF, 0xFFFF, 0xFFFFFF},           // opaque from 224
            {0xFFFFFFFF, 0xFFFF, 0xFFFFFF},
        };
        for (const auto &c : cases) {
            // Cleared each time so every case blends over black.
            d->Clear(0);
            d->FillRect(all, c.argb);
            // At 16 bits 0x39E7 is red 7 of 31, green 15 of 63, blue 7; 0x8410 is 16, 32, 16, each
            // channel's half rounded up; 0xB5D6 is 22, 46, 22.
            EXPECT_EQ(Pixel(d, 3, 0), bits == 16 ? c.want16 : c.want32) << bits << " bits, " << std::hex << c.argb;
            EXPECT_EQ(Pixel(d, 4, 0), 0u);
        }
    }
}

TEST_F(DisplayFill, ClipCutsAndLinesFill)
{
    C_display_window *d = MakeAt(16);
    ASSERT_NE(d, nullptr);
    d->Clear(0);
    S_rect clip = {10, 10, 20, 20};
    d->SetClip(clip);
    // partly meets the clip in {10, 10, 5, 5}, the 25 pixels counted below; outside lies past the
    // clip's far edge at 30; huge has x + width beyond INT32_MAX and must still draw nothing.
    S_rect partly = {0, 0, 15, 15}, outside = {40, 40, 5, 5}, huge = {0x7FFFFFF0, 0, 0x7FFFFFFF, 1};
    d->FillRect(partly, 0xFFFFFFFF);
    d->FillRect(outside, 0xFFFFFFFF);
    d->FillRect(huge, 0xFFFFFFFF);
    int lit = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            lit += Pixel(d, x, y) != 0;
    EXPECT_EQ(lit, 25) << "the 5 x 5 inside the clip";
    EXPECT_EQ(Pixel(d, 10, 10), 0xFFFFu);
    S_rect none = {-5, -5, 3, 3};
    d->SetClip(none);
    d->FillRect(S_rect{0, 0, 240, 320}, 0xFFFF0000);
    EXPECT_EQ(Pixel(d, 0, 0), 0u) << "a clip off the surface leaves nothing to draw";
    // Restored to the full 240 x 320 surface so the line checks below are not clipped.
    d->SetClip(S_rect{0, 0, 240, 320});

    d->Clear(0);
    d->DrawLine(5, 10, 5, 4, 0xFF00FF00);   // fills {5, 4, 1, 6}
    // 0x07E0 is pure green at 16 bits; only rows 4 to 9 are lit, so the starting point (5, 10) is
    // not drawn although the line is given bottom to top.
    for (int32_t y = 0; y < 12; ++y)
        EXPECT_EQ(Pixel(d, 5, y), (y >= 4 && y < 10) ? 0x07E0u : 0u) << y;
    d->DrawLine(20, 3, 10, 3, 0xFF0000FF);  // {10, 3, 10, 1}
    // 0x1F is pure blue; x = 20, the starting point, stays black.
    EXPECT_EQ(Pixel(d, 10, 3), 0x1Fu);
    EXPECT_EQ(Pixel(d, 19, 3), 0x1Fu);
    EXPECT_EQ(Pixel(d, 20, 3), 0u);
    d->DrawLine(30, 30, 33, 33, 0x00FF0000);  // diagonal: the pen, alpha ignored, end left out
    // 0xF800 is pure red, drawn although the colour's alpha is 0.
    EXPECT_EQ(Pixel(d, 30, 30), 0xF800u);
    EXPECT_EQ(Pixel(d, 32, 32), 0xF800u);
    EXPECT_EQ(Pixel(d, 33, 33), 0u);
}

TEST_F(DisplayFill, FifteenAndTwentyFourBitBlends)
{
    S_pixel_format f15, f24;
    InitPixelFormat(f15, 15);
    InitPixelFormat(f24, 24);
    // Twelve bytes hold four 24-bit pixels; the 15-bit fill uses only the first four bytes.
    uint8_t row[12] = {};
    BlendFill(f15, row, 12, 0, 0, 2, 1, 0x7C00, 1);
    EXPECT_EQ(row[0] | row[1] << 8, 0x7C00) << "15 bits: any visible alpha fills opaque";
    // Pre-filled with 0x11 so any byte the 24-bit fill writes shows.
    std::memset(row, 0x11, sizeof row);
    BlendFill(f24, row, 12, 0, 0, 4, 1, 0xFFFFFF, 4);
    for (uint8_t b : row)
        EXPECT_EQ(b, 0x11) << "24 bits: nothing drawn";
}

TEST_F(DisplayFill, PlatformTextIsDrawnAndMeasured)
{
    C_display_window *d = MakeAt(16);
    ASSERT_NE(d, nullptr);
    d->Clear(0);
    int32_t w = 0, h = 0, bw = 0, bh = 0;
    d->MeasureText(u"Kova", w, h, 0);
    EXPECT_EQ(h, 12) << "height 0 means 12";
    d->MeasureText(u"Kova", bw, bh, 20 | DISPLAY_TEXT_BOLD);
    EXPECT_EQ(bh, 20);
    EXPECT_GT(bw, w);
    d->DrawText(u"Kova", 50, 100, 0xFFFFFFFF, 20);
    // The text's box: from x, between y + 5 - 20 and y + 5 (y is the baseline).
    int inside = 0, outside = 0;
    // Pixels anywhere outside the box between rows 60 and 119 count as outside; the check wants
    // none.
    for (int32_t y = 60; y < 120; ++y)
        for (int32_t x = 0; x < 240; ++x)
            if (Pixel(d, x, y))
                (x >= 50 && y >= 85 && y < 105 ? inside : outside)++;
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    d->Clear(0);
    int32_t cw, ch;
    d->MeasureText(u"Kova", cw, ch, 20);
    // Centred on x = 120: lit pixels must fall on both sides of it, and the column two pixels left
    // of the measured half-width must stay dark.
    d->DrawText(u"Kova", 120, 100, 0xFFFFFFFF, 20 | DISPLAY_TEXT_CENTRE);
    int left = 0, right = 0;
    for (int32_t y = 85; y < 105; ++y)
        for (int32_t x = 0; x < 240; ++x)
            if (Pixel(d, x, y))
                (x < 120 ? left : right)++;
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
    EXPECT_EQ(Pixel(d, 120 - cw / 2 - 2, 95), 0u);
}
