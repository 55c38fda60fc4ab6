// Generated conversion routines against the portable model (KOVA_TEST_BOTH_CPUS): every display
// depth, the four rotations, cropped, both routines, settings at their extremes.
#include <gtest/gtest.h>

#include <vector>

#include "arm_wireless_mmx.h"
#include "player_settings.h"
#include "video_output.h"
#include "yuv_convert_model.h"
#include "yuv_test_support.h"

namespace {

struct S_plain_case {
    uint32_t bits;
    int32_t rotation;
    int32_t brightness, contrast, saturation;
};

TEST(YuvPlainRoutines, MatchTheModelBitForBit)
{
    std::vector<S_plain_case> cases;
    for (uint32_t bits : {12u, 16u, 32u})
        for (int32_t rotation : {0, 1, -1, 2}) {
            cases.push_back({bits, rotation, 100, 100, 100});
            cases.push_back({bits, rotation, 300, 300, 300});
            cases.push_back({bits, rotation, 20, 20, 20});
            cases.push_back({bits, rotation, 300, 20, 300});
        }
    for (const S_plain_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, rotation " << c.rotation << ", settings "
                                        << c.brightness << "/" << c.contrast << "/" << c.saturation);
        // 120 x 88 frame on a 72 x 60 canvas: cropped in both directions at every rotation.
        C_yuv_fixture f(120, 88, c.bits, 72, 60);
        f.settings.brightness = c.brightness, f.settings.contrast = c.contrast, f.settings.saturation = c.saturation;
        f.out.has_wmmx = 0;
        ASSERT_TRUE(f.SetUp(c.rotation));
        EXPECT_EQ(f.out.wmmx_in_use, 0);
        for (int32_t routine = 0; routine < 2; ++routine) {
            SCOPED_TRACE(routine);
            S_convert_call call = f.Call(0, f.out.dst_width);
            f.RunRoutine(routine, call);
            f.RunModel(routine, call);
            f.ExpectSame();
        }
    }
}

// The routines on the rounded set (no error carry) write the colour table formulas' colours,
// each channel clamped only at the end, at the settings' extremes too (the wide clamp tables).
TEST(YuvPlainRoutines, WriteTheFormulasColours)
{
    const int32_t settings[][3] = {{100, 100, 100}, {130, 100, 100}, {100, 300, 100}, {300, 300, 300}, {20, 300, 300}};
    for (uint32_t bits : {16u, 32u})
        for (const int32_t *k : settings) {
            SCOPED_TRACE(testing::Message() << bits << " bits, settings " << k[0] << "/" << k[1] << "/" << k[2]);
            C_yuv_fixture f(64, 48, bits, 64, 48);
            f.settings.brightness = k[0], f.settings.contrast = k[1], f.settings.saturation = k[2];
            f.out.has_wmmx = 0;
            ASSERT_TRUE(f.SetUp(0));
            const S_display_layout d = DisplayLayoutOf(f.canvas.format);
            for (int32_t routine = 0; routine < 2; ++routine) {
                if (RoutineCarriesError(d, routine))
                    continue;
                S_convert_call c = f.Call(0, f.out.dst_width);
                f.RunRoutine(routine, c);
                int32_t wrong = 0;
                for (int32_t row = 0; row < 2 * c.row_pairs; ++row)
                    for (int32_t col = 0; col < 2 * c.pairs; ++col) {
                        int32_t chroma = (row / 2) * c.chroma_y_step + (col / 2) * c.chroma_x_step;
                        uint32_t want = FormulaPixel(f.settings, f.out.tables[COLOUR_SET_ROUNDED], d,
                                                     c.y[row * c.luma_y_step + col * c.luma_x_step], c.u[chroma], c.v[chroma]);
                        const uint8_t *p = c.dst + row * f.canvas.width * d.bytes_per_pixel + col * d.bytes_per_pixel;
                        uint32_t got = 0;
                        for (int32_t b = 0; b < d.bytes_per_pixel; ++b)
                            got |= uint32_t(p[b]) << (8 * b);
                        if (got != want && wrong++ < 5)
                            ADD_FAILURE() << "routine " << routine << " at " << col << "," << row << ": " << std::hex
                                          << got << " instead of " << want;
                    }
                EXPECT_EQ(wrong, 0) << "routine " << routine;
            }
        }
}

TEST(YuvPlainRoutines, RoutinesDifferOnlyInTableSetAndCarry)
{
    C_yuv_fixture f(64, 48, 16, 64, 48);
    f.out.has_wmmx = 0;
    ASSERT_TRUE(f.SetUp(0));
    S_convert_call call = f.Call(0, f.out.dst_width);
    f.RunRoutine(0, call);
    std::vector<uint8_t> carried = f.screen;
    f.RunRoutine(1, call);
    // Error carrying moves a channel by at most one step of its width.
    int32_t differing = 0;
    for (size_t i = 0; i < carried.size(); i += 2) {
        uint32_t a = carried[i] | carried[i + 1] << 8, b = f.screen[i] | f.screen[i + 1] << 8;
        differing += a != b;
        EXPECT_LE(abs(int32_t(a >> 11) - int32_t(b >> 11)), 1);
        EXPECT_LE(abs(int32_t(a >> 5 & 63) - int32_t(b >> 5 & 63)), 1);
        EXPECT_LE(abs(int32_t(a & 31) - int32_t(b & 31)), 1);
    }
    EXPECT_GT(differing, 0);
}

TEST(YuvPlainRoutines, StripsOfARotatedPicture)
{
    // The strips BlitFrame cuts a turned picture into give what one call over the width gives.
    C_yuv_fixture f(96, 80, 16, 80, 96);
    f.out.has_wmmx = 0;
    ASSERT_TRUE(f.SetUp(1));
    S_convert_call whole = f.Call(0, f.out.dst_width);
    f.RunModel(1, whole);
    for (int32_t x = 0; x < f.out.dst_width; x += 16) {
        S_convert_call strip = f.Call(x, 16);
        f.RunRoutine(1, strip);
    }
    f.ExpectSame();
}

TEST(YuvPlainRoutines, OddBlockCountsPerRow)
{
    // The column loop does eight blocks a pass; a count that is not a whole number of passes
    // (1 to 7 blocks and 9: widths of 2 to 14 and 18 pixels) enters the first part of the way in.
    for (uint32_t bits : {12u, 16u, 32u})
        for (int32_t rotation : {0, 1})
            for (int32_t width : {2, 4, 6, 8, 10, 12, 14, 18}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, rotation " << rotation << ", " << width << " wide");
                C_yuv_fixture f(64, 48, bits, 48, 48);
                f.out.has_wmmx = 0;
                ASSERT_TRUE(f.SetUp(rotation));
                for (int32_t routine = 0; routine < 2; ++routine) {
                    S_convert_call call = f.Call(8, width);
                    f.RunRoutine(routine, call);
                    f.RunModel(routine, call);
                }
                // Fewer pixels than ExpectSame wants written: compare the bytes themselves.
                EXPECT_EQ(f.screen, f.model);
                EXPECT_NE(f.screen, std::vector<uint8_t>(f.screen.size(), 0x5A));
            }
}

TEST(YuvPlainRoutines, MidGreyIsTheDocumentedPixel)
{
    C_yuv_fixture f(16, 16, 16, 16, 16);
    f.out.has_wmmx = 0;
    memset(f.planes.data(), 128, f.planes.size());
    ASSERT_TRUE(f.SetUp(0));
    f.RunRoutine(1, f.Call(0, 16));
    EXPECT_EQ(f.canvas.back_buffer[0] | f.canvas.back_buffer[1] << 8, 0x8430);
}

TEST(YuvPlainRoutines, StepsOfAnotherRotationAreRefused)
{
    C_yuv_fixture f(32, 32, 16, 32, 32);
    f.out.has_wmmx = 0;
    ASSERT_TRUE(f.SetUp(0));
    std::vector<uint8_t> before = f.screen;
    EXPECT_FALSE(ConvertFrame(f.out, f.screen.data(), 64, 32, 32, f.Y(), f.U(), f.V(), 32, -1, 0));
    EXPECT_EQ(before, f.screen);
}

} // namespace

#include "yuv_wmmx_model.h"

namespace {

TEST(YuvWirelessMmx, ChosenOnlyForTwoBytePixelsAndWidthsOfEight)
{
    struct S_case {
        uint32_t bits;
        int32_t canvas_w;
        bool chosen;
    } cases[] = {{16, 200, true}, {16, 204, false}, {12, 200, true}, {32, 200, false}};
    for (const S_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.canvas_w << " wide");
        C_yuv_fixture f(c.canvas_w, 40, c.bits, c.canvas_w, 40);
        ASSERT_TRUE(f.SetUp(0));
        EXPECT_EQ(f.out.wmmx_in_use, c.chosen && IsWirelessMmxPresent());
        // Both routine indices reach the one routine then.
        f.RunRoutine(1, f.Call(0, f.out.dst_width));
        f.RunModel(1, f.Call(0, f.out.dst_width));
        if (!f.out.wmmx_in_use)
            f.ExpectSame();
    }
}

class YuvWirelessMmxRoutine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsWirelessMmxPresent())
            GTEST_SKIP() << "no Wireless MMX on this processor";
    }
};

TEST_F(YuvWirelessMmxRoutine, MatchesItsLaneModelInEveryRotation)
{
    for (uint32_t bits : {12u, 15u, 16u})
        for (int32_t rotation : {0, 1, -1, 2})
            for (int32_t brightness : {20, 100, 300}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, rotation " << rotation << ", brightness " << brightness);
                C_yuv_fixture f(120, 88, bits, 72, 64);
                f.settings.brightness = brightness;
                f.settings.contrast = f.settings.saturation = 300;       // not used by this routine
                ASSERT_TRUE(f.SetUp(rotation));
                ASSERT_EQ(f.out.wmmx_in_use, 1);
                S_convert_call call = f.Call(0, f.out.dst_width);
                f.RunRoutine(0, call);
                std::vector<uint8_t> first = f.screen;
                f.RunRoutine(0, call);
                EXPECT_EQ(first, f.screen) << "two runs differ";
                call.dst = f.model.data() + (call.dst - f.screen.data());
                ModelConvertWmmx(DisplayLayoutOf(f.canvas.format), brightness, f.canvas.width * 2, call);
                f.ExpectSame();
            }
}

// Against the table conversion with neutral settings: the ordered dither adds up to 7 of 255 at
// 5-6-5 (under one step of red and blue, almost two of the 6-bit green) on top of the table
// set's half-step rounding and the routine's shorter coefficients: red and blue within two
// steps, green within three.
TEST_F(YuvWirelessMmxRoutine, WithinStatedStepsOfTheTableConversion)
{
    C_yuv_fixture f(64, 64, 16, 64, 64);
    ASSERT_TRUE(f.SetUp(0));
    ASSERT_EQ(f.out.wmmx_in_use, 1);
    S_convert_call call = f.Call(0, 64);
    f.RunRoutine(0, call);
    f.RunModel(1, call);
    int32_t worst[3] = {0, 0, 0};
    for (int32_t i = 0; i < 64 * 64; ++i) {
        const uint8_t *a = f.canvas.back_buffer + 2 * i, *b = f.model.data() + (a - f.screen.data());
        uint32_t pa = a[0] | a[1] << 8, pb = b[0] | b[1] << 8;
        const int32_t diffs[3] = {abs(int32_t(pa >> 11) - int32_t(pb >> 11)),
                                  abs(int32_t(pa >> 5 & 63) - int32_t(pb >> 5 & 63)), abs(int32_t(pa & 31) - int32_t(pb & 31))};
        for (int c = 0; c < 3; ++c)
            worst[c] = diffs[c] > worst[c] ? diffs[c] : worst[c];
    }
    EXPECT_LE(worst[0], 2);
    EXPECT_LE(worst[1], 3);
    EXPECT_LE(worst[2], 2);
    printf("largest channel differences to the table conversion: red %d, green %d, blue %d steps\n", worst[0],
           worst[1], worst[2]);
}

} // namespace
