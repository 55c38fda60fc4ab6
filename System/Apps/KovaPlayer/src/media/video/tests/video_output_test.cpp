// Colour tables, destination rectangle and border clearing of the video output.
#include <gtest/gtest.h>

#include "player_settings.h"
#include "video_output.h"
#include "yuv_convert_model.h"
#include "yuv_test_support.h"

namespace {

// Brightness, contrast and saturation at 100 are where the tables reduce to the constants checked
// below; everything else stays zero, so zoom is off.
S_media_settings NeutralSettings()
{
    S_media_settings s = {};
    s.brightness = s.contrast = s.saturation = 100;
    return s;
}

// A pixel format as InitPixelFormat sets it up for a display depth.
S_pixel_format Format(uint32_t bits)
{
    S_pixel_format f;
    InitPixelFormat(f, bits);
    return f;
}

TEST(ColourTables, NeutralSettingsGiveTheConstants)
{
    S_video_output out;
    BuildColourTables(out, NeutralSettings(), Format(16));
    const S_colour_table_set &t = out.tables[COLOUR_SET_ROUNDED];
    // At neutral the luma entry is (Y - 16) x 76284, so 128 gives 112 x 76284 and 16 gives 0.
    EXPECT_EQ(t.luma[128], 112 * 76284);
    EXPECT_EQ(t.luma[16], 0);
    // chroma_a packs a red index in its high half (0x0540 = 1344) and green in its low half; at Cr
    // 128 both are bare bodies.
    EXPECT_EQ(t.chroma_a[128], 0x054008C0u);      // green base 2240 for 5-6-5
    EXPECT_EQ(t.chroma_b[128], 0x2CC00000u);      // the blue body, 11456
    // Cr 200 is 72 above 128: the high half adds 72 x 104595, the low half 72 x -53280 taken down
    // 16 bits.
    EXPECT_EQ(t.chroma_a[200], (uint32_t(0x5400000 + 72 * 104595) & 0xFFFF0000u) |
                                   (uint32_t((2240 * 65536 + 72 * -53280) >> 16) & 0xFFFF));
    // Cb 10 is 118 below: blue's high half adds -118 x 132252 and green's low half -118 x -25624
    // >> 16.
    EXPECT_EQ(t.chroma_b[10], (uint32_t(0x2CC00000 + -118 * 132252) & 0xFFFF0000u) |
                                  (uint32_t((-118 * -25624) >> 16) & 0xFFFF));
    // Both sets share luma and chroma.
    EXPECT_EQ(0, memcmp(t.luma, out.tables[1].luma, sizeof t.luma));
    EXPECT_EQ(0, memcmp(t.chroma_a, out.tables[1].chroma_a, 2048));
    // The mid-grey pixel of 5-6-5 through the rounded set.
    S_display_layout d = DisplayLayoutOf(Format(16));
    S_carry e = {128, 128, 128};
    // Luma 112 x 76284 >> 16 is 130, added to each body: 1344 + 130, 2240 + 130, 11456 + 130.
    S_channel_index i = ChannelIndex(t, 128, t.chroma_a[128], t.chroma_b[128]);
    EXPECT_EQ(i.red, 1474u);
    EXPECT_EQ(i.green, 2370u);
    EXPECT_EQ(i.blue, 11586u);
    // Red rounds 130 up by 4 then masks 0xF8 to 128; green adds 2 and masks 0xFC to 132.
    EXPECT_EQ(t.At(1474), 128);
    EXPECT_EQ(t.At(2370), 132);
    EXPECT_EQ(t.At(11586), 128 >> 3);             // blue at bit 0
    // Packed 5-6-5: 128 >> 3 = 16 at bit 11, 132 >> 2 = 33 at bit 5, blue 16 at bit 0 give 0x8430.
    EXPECT_EQ(ModelPixel(t, d, false, e, 128, t.chroma_a[128], t.chroma_b[128]), 0x8430u);
}

TEST(ColourTables, ClampBodiesAndGuardsPerFormat)
{
    struct S_case {
        uint32_t bits;
        uint8_t mr, mg;
        int32_t rotate_r, rotate_g;
        // In 5-6-5 green's body at 2240 lies 896 past red's 1344, one table of 320 + 256 + 320;
        // the other formats put both at 1344.
        uint32_t green_base;
    } cases[] = {
        {16, 0xF8, 0xFC, 3, 2, 2240}, {15, 0xF8, 0xF8, 3, 3, 1344}, {12, 0xF0, 0xF0, 4, 4, 1344},
        {32, 0xFF, 0xFF, 0, 0, 1344},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(c.bits);
        S_video_output out;
        BuildColourTables(out, NeutralSettings(), Format(c.bits));
        const S_colour_table_set &r = out.tables[0], &a = out.tables[1];
        EXPECT_EQ(r.chroma_a[128] & 0xFFFF, c.green_base);
        // The first tables and the wide ones: the same bodies, 0 below, the top above; blue's
        // rounded bytes hold the channel at bit 0 (blue has red's bits in these formats).
        struct S_table {
            const uint8_t *rounded1, *rounded2, *aligned1, *aligned2, *rounded_blue, *aligned_blue;
            int below, above;
        } tables[] = {{r.clamp1, r.clamp2, a.clamp1, a.clamp2, r.blue_clamp, a.blue_clamp, 320, 320},
                      {r.wide_clamp1, r.wide_clamp2, a.wide_clamp1, a.wide_clamp2, r.wide_blue_clamp,
                       a.wide_blue_clamp, COLOUR_WIDE_BELOW, COLOUR_WIDE_ABOVE}};
        for (const S_table &t : tables) {
            SCOPED_TRACE(t.below);
            for (int i = 0; i < t.below; ++i) {
                ASSERT_EQ(t.rounded1[i], 0);
                ASSERT_EQ(t.aligned2[i], 0);
                ASSERT_EQ(t.rounded_blue[i], 0);
                ASSERT_EQ(t.aligned_blue[i], 0);
            }
            for (int i = t.below + 256; i < t.below + 256 + t.above; ++i) {
                ASSERT_EQ(t.rounded1[i], c.mr);
                ASSERT_EQ(t.rounded2[i], c.mg);
                ASSERT_EQ(t.aligned1[i], 0xFF);
                ASSERT_EQ(t.aligned2[i], 0xFF);
                ASSERT_EQ(t.rounded_blue[i], c.mr >> c.rotate_r);
                ASSERT_EQ(t.aligned_blue[i], 0xFF);
            }
            for (int i = 0; i < 256; ++i) {
                // Rounded tables add half the dropped step before masking: with 0xF8, i 123 gives
                // 127 & 0xF8 = 120 and 124 gives 128.
                int up = i + (256 - c.mr) / 2;
                ASSERT_EQ(t.rounded1[t.below + i], (up > 255 ? 255 : up) & c.mr) << i;
                int ug = i + (256 - c.mg) / 2;
                ASSERT_EQ(t.rounded2[t.below + i], (ug > 255 ? 255 : ug) & c.mg) << i;
                // Aligned tables rotate right by the dropped bits: rotate 3 turns 0x81 into 0x30.
                uint8_t rot = uint8_t(c.rotate_r ? (i >> c.rotate_r | i << (8 - c.rotate_r)) : i);
                ASSERT_EQ(t.aligned1[t.below + i], rot) << i;
                uint8_t rotg = uint8_t(c.rotate_g ? (i >> c.rotate_g | i << (8 - c.rotate_g)) : i);
                ASSERT_EQ(t.aligned2[t.below + i], rotg) << i;
                ASSERT_EQ(t.rounded_blue[t.below + i], ((up > 255 ? 255 : up) & c.mr) >> c.rotate_r) << i;
                ASSERT_EQ(t.aligned_blue[t.below + i], rot) << i;
            }
        }
    }
}

TEST(ColourTables, BrightnessContrastSaturationFormulas)
{
    S_media_settings s = NeutralSettings();
    S_video_output out;
    s.brightness = 50;
    BuildColourTables(out, s, Format(16));
    // At brightness 50, 200 x 50 / 200 + 100 = 150, then 16 off gives 134.
    EXPECT_EQ(out.tables[0].luma[200], (200 * 50 / 200 + 100 - 16) * 76284);    // 0.75 i
    s.brightness = 150;
    BuildColourTables(out, s, Format(16));
    EXPECT_EQ(out.tables[0].luma[100], (100 * 150 / 200 + 50 - 16) * 76284);    // 1.25 i
    s.brightness = 100;
    s.contrast = 50;
    BuildColourTables(out, s, Format(16));
    // At contrast 50: scale 29933 + 16384 = 46317, q 724, (724 - 439) << 14 >> 16 = 71, offset
    // -55, so luma[128] is 183 x 46317.
    int32_t scale = int32_t(int64_t(655 * 50) * 59900 >> 16) + 16384;
    int32_t q = 0x2000000 / scale;
    int32_t offset = 16 - (int32_t(uint32_t(q - 439) << 14) >> 16);
    EXPECT_EQ(out.tables[0].luma[128], (128 - offset) * scale);
    // At 300 % the product 655 x 300 x 59900 needs 64 bits: scale 195985, offset 83.
    s.contrast = 300;
    // q is 0x2000000 / 195985 = 171 and (171 - 439) << 14 >> 16 = -67, giving the offset 16 + 67.
    BuildColourTables(out, s, Format(16));
    EXPECT_EQ(out.tables[0].luma[100], (100 - 83) * 195985);
    s.contrast = 100;
    s.saturation = 40;
    BuildColourTables(out, s, Format(16));
    // Saturation scales the red factor by 655 x 40, giving rv 41815; Cr 150 is 22 above 128.
    int32_t rv = int32_t(int64_t(104595) * (655 * 40) >> 16);
    // Only the high half, the red part, is compared.
    EXPECT_EQ(out.tables[0].chroma_a[150] & 0xFFFF0000u, uint32_t(0x5400000 + 22 * rv) & 0xFFFF0000u);
}

struct S_settings_case {
    int32_t brightness, contrast, saturation;
    bool wide;    // whose colours leave the first tables' guards
};
// The wide flag says which clamp tables the build must choose; the test reads it back from the
// high half of chroma_a[128].
const S_settings_case SETTINGS_CASES[] = {
    {100, 100, 100, false}, {110, 100, 100, false}, {50, 150, 60, false},   {20, 20, 20, false},
    {130, 100, 100, true},  {100, 300, 100, true},  {100, 100, 300, true},  {300, 300, 300, true},
    {300, 20, 300, true},   {20, 300, 300, true},   {150, 100, 200, true},  {300, 300, 20, true},
};

// Every colour is the formulas' (in 64 bits, nothing held on the way) with each channel clamped
// only at the end: in the first tables while the settings' colours fit their guards, in the
// wide ones beyond. (Holding the luma and chroma parts on their own, far inside the guards,
// turned a bright pixel at contrast 300 dark red and changed hues from brightness 130 up.)
TEST(ColourTables, EveryColourIsTheFormulasClampedLast)
{
    for (uint32_t bits : {12u, 16u, 32u}) {
        const S_display_layout d = DisplayLayoutOf(Format(bits));
        for (const S_settings_case &c : SETTINGS_CASES) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << c.brightness << "/" << c.contrast << "/" << c.saturation);
            S_media_settings s = NeutralSettings();
            s.brightness = c.brightness, s.contrast = c.contrast, s.saturation = c.saturation;
            S_video_output out;
            BuildColourTables(out, s, Format(bits));
            const S_colour_table_set &t = out.tables[COLOUR_SET_ROUNDED];
            EXPECT_EQ(t.chroma_a[128] >> 16, uint32_t(c.wide ? COLOUR_WIDE_CLAMP1_BODY : COLOUR_CLAMP1_BODY));
            int32_t wrong = 0;
            for (int y = 0; y < 256; y += y == 231 ? 4 : 7)    // 235 among them
                for (int u = 0; u < 256; u += 9)
                    for (int v = 0; v < 256; v += v == 9 ? 7 : 9) {    // 16 among them
                        S_carry e = {128, 128, 128};
                        // The table model against the 64-bit formula for the same (Y, Cb, Cr),
                        // with a carry of 128 in each channel.
                        uint32_t got = ModelPixel(t, d, false, e, uint8_t(y), t.chroma_a[v], t.chroma_b[u]);
                        uint32_t want = FormulaPixel(s, t, d, uint8_t(y), uint8_t(u), uint8_t(v));
                        // Every mismatch is counted; only the first five are printed.
                        if (got != want && wrong++ < 5)
                            ADD_FAILURE() << "Y " << y << " Cb " << u << " Cr " << v << ": " << std::hex << got
                                          << " instead of " << want;
                    }
            EXPECT_EQ(wrong, 0);
        }
    }
    // Contrast 300: the bright pixel Y 235, Cr 16 is full red (5-6-5).
    S_media_settings s = NeutralSettings();
    s.contrast = 300;
    S_video_output out;
    BuildColourTables(out, s, Format(16));
    const S_colour_table_set &t = out.tables[COLOUR_SET_ROUNDED];
    S_carry e = {128, 128, 128};
    // Bits 11-15 are 5-6-5 red; 31 is its top.
    EXPECT_EQ(ModelPixel(t, DisplayLayoutOf(Format(16)), false, e, 235, t.chroma_a[16], t.chroma_b[128]) >> 11, 31u);
}

// With the largest error carry, every channel index of every (Y, Cb, Cr) stays inside the clamp
// table it belongs to, at the settings' extremes too (there the contrast product needs 64 bits).
TEST(ColourTables, IndicesStayInsideTheirClampTable)
{
    // All 27 combinations of 20, 100 and 300, for each of three depths.
    const int32_t values[] = {20, 100, 300};
    for (uint32_t bits : {12u, 16u, 32u}) {
        S_display_layout d = DisplayLayoutOf(Format(bits));
        for (int32_t b : values)
            for (int32_t c : values)
                for (int32_t sat : values) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, " << b << "/" << c << "/" << sat);
                    S_media_settings s = NeutralSettings();
                    s.brightness = b, s.contrast = c, s.saturation = sat;
                    S_video_output out;
                    BuildColourTables(out, s, Format(bits));
                    const S_colour_table_set &t = out.tables[0];
                    const bool wide = (t.chroma_a[128] >> 16) == COLOUR_WIDE_CLAMP1_BODY;
                    const uint32_t below = wide ? COLOUR_WIDE_BELOW : 320, above = wide ? COLOUR_WIDE_ABOVE : 320;
                    // With Cb and Cr at 128 the entries hold the bare bodies: red's and green's
                    // from chroma_a, blue's from chroma_b.
                    const uint32_t first = t.chroma_a[128] >> 16, green = t.chroma_a[128] & 0xFFFF;
                    const uint32_t blue = t.chroma_b[128] >> 16;
                    EXPECT_EQ(blue, uint32_t(wide ? COLOUR_WIDE_BLUE_BODY : COLOUR_BLUE_BODY));
                    // The largest carry sits below the channel's kept bits: for 5-bit red 0xFF <<
                    // 11, which can raise an index by up to 8; depths under 4 bits shift as 4.
                    const uint32_t carry = 0xFFu << (16 - (d.red.bits < 4 ? 4 : d.red.bits));
                    int32_t outside = 0;
                    for (int y = 0; y < 256; y += 5)
                        for (int u = 0; u < 256; u += 3)
                            for (int v = 0; v < 256; v += 3) {
                                S_channel_index i = ChannelIndex(t, uint8_t(y), t.chroma_a[v], t.chroma_b[u]);
                                uint32_t l = uint32_t(t.luma[y]);
                                // Shifting the chroma sum 16 left moves its low halves, green's
                                // parts, into the high half for green's index.
                                uint32_t most[3] = {(l + t.chroma_a[v] + carry) >> 16,
                                                    (l + ((t.chroma_a[v] + t.chroma_b[u]) << 16) + carry) >> 16,
                                                    (l + t.chroma_b[u] + carry) >> 16};
                                uint32_t least[3] = {i.red, i.green, i.blue}, body[3] = {first, green, blue};
                                for (int k = 0; k < 3; ++k)
                                    outside += least[k] < body[k] - below || most[k] > body[k] + 255 + above;
                            }
                    EXPECT_EQ(outside, 0);
                }
    }
    // Brightness 300 makes white brighter than the body: the above-range guard, full channel.
    S_media_settings s = NeutralSettings();
    s.brightness = s.contrast = 300;
    S_video_output out;
    BuildColourTables(out, s, Format(16));
    S_carry e = {128, 128, 128};
    EXPECT_EQ(ModelPixel(out.tables[0], DisplayLayoutOf(Format(16)), false, e, 255, out.tables[0].chroma_a[128],
                         out.tables[0].chroma_b[128]), 0xFFFFu);
}

struct S_rect_case {
    const char *name;
    int32_t frame_w, frame_h, rotation;
    S_rect area;
    bool zoom;
    int32_t dst_x, dst_y, dst_w, dst_h, crop_x, crop_y, x_step, y_step;
    uint8_t zoomed;
};

TEST(VideoRect, CropZoomAndRotation)
{
    // Zoom: 320 x 240 into 240 columns gives 180 rows at y (320 - 180) / 2 = 70, with steps 65536
    // x 320 / 240 = 87381. Turned zoom: the 144 rows become 240 columns (step 39321), and 176 x
    // 240 / 144 = 293 rows, plus 2 and down to a multiple of 4, make 292 at y 14. Small centred
    // lands at x 68 and the offset area crops 68 rows, where halving 140 gives 70.
    const S_rect_case cases[] = {
        {"crop", 320, 240, 0, {0, 0, 240, 320}, false, 0, 40, 240, 240, 40, 0, 0, 0, 0},
        {"zoom", 320, 240, 0, {0, 0, 240, 320}, true, 0, 70, 240, 180, 0, 0, 87381, 87381, 1},
        {"turned zoom", 176, 144, 1, {0, 0, 240, 320}, true, 0, 14, 240, 292, 0, 0, 39321, 39501, 1},
        {"as wide as the area", 240, 200, 0, {0, 0, 240, 320}, true, 0, 60, 240, 200, 0, 0, 0, 0, 0},
        {"turned fits", 320, 240, 1, {0, 0, 240, 320}, false, 0, 0, 240, 320, 0, 0, 0, 0, 0},
        {"small centred", 100, 60, 0, {0, 0, 240, 320}, false, 68, 130, 100, 60, 0, 0, 0, 0, 0},
        // +2 then down to 4 would give 184 rows in an area of 182: held to the area.
        {"area not a multiple of 4", 480, 364, 0, {0, 0, 240, 182}, true, 0, 1, 240, 180, 0, 0, 131072, 132528, 1},
        {"offset area", 320, 240, 0, {8, 20, 200, 100}, false, 8, 20, 200, 100, 60, 68, 0, 0, 0},
        // A layout that left the video no pixels (fonts taller than the screen): nothing to fill.
        {"empty area zoomed", 320, 240, 0, {8, 8, 0, 0}, true, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"no width zoomed", 176, 144, 1, {8, 8, 0, 90}, true, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"negative area zoomed", 176, 144, 0, {8, 8, -20, -14}, true, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"negative area cropped", 176, 144, 0, {8, 8, -20, -14}, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"no picture", 0, 0, 0, {0, 0, 240, 320}, true, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const S_rect_case &c : cases) {
        SCOPED_TRACE(c.name);
        S_video_output out;
        S_media_settings s = NeutralSettings();
        s.zoom_to_fullscreen = c.zoom;
        out.frame_width = c.frame_w, out.frame_height = c.frame_h, out.rotation = c.rotation;
        out.area = c.area;
        ComputeVideoRect(out, s, false);
        // zoom comes out 1 only when the picture is scaled; "as wide as the area" fits unscaled,
        // so it gives 0.
        EXPECT_EQ(out.zoom, c.zoomed);
        EXPECT_EQ(out.dst_x, c.dst_x);
        EXPECT_EQ(out.dst_y, c.dst_y);
        EXPECT_EQ(out.dst_width, c.dst_w);
        EXPECT_EQ(out.dst_height, c.dst_h);
        EXPECT_EQ(out.crop_x, c.crop_x);
        EXPECT_EQ(out.crop_y, c.crop_y);
        // Steps are checked only when zoomed; a zoomed picture must also stay within the area's
        // rows.
        if (c.zoomed) {
            EXPECT_EQ(out.x_step, c.x_step);
            EXPECT_EQ(out.y_step, c.y_step);
            EXPECT_GE(out.dst_y, c.area.y);
            EXPECT_LE(out.dst_y + out.dst_height, c.area.y + c.area.height);
        }
    }
}

TEST(VideoRect, ForcedZoomAndEmptiedStepTables)
{
    S_video_output out;
    out.frame_width = 320, out.frame_height = 240;
    out.area = {0, 0, 240, 320};
    out.zoom_tables.columns[0].Resize(8);
    out.zoom_tables.key[0] = 5;
    // The third argument zooms even though the settings do not ask for it.
    ComputeVideoRect(out, NeutralSettings(), true);
    EXPECT_EQ(out.zoom, 1);
    // The step tables were filled above so that their emptying shows; the new rectangle leaves
    // them with no columns and key 0.
    EXPECT_EQ(out.zoom_tables.columns[0].Count(), 0u);
    EXPECT_EQ(out.zoom_tables.key[0], 0);
    // The diagonal step is the source's width plus height over the destination's: (320 + 240) /
    // (240 + 180) in 16.16.
    EXPECT_EQ(out.diagonal_step, int32_t((int64_t(560) << 16) / 420));
}

TEST(VideoRect, ClearRowsTouchesOnlyItsRows)
{
    uint8_t buffer[6 * 10];
    memset(buffer, 0xAA, sizeof buffer);
    // From the pixel at row 1, column 2: 4 bytes wide, 3 rows, 10-byte pitch.
    ClearRows(buffer + 10 + 2, 4, 3, 10);
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(buffer[r * 10 + x], r >= 1 && r <= 3 && x >= 2 && x < 6 ? 0 : 0xAA) << r << "," << x;
    // Zero width or zero rows write nothing.
    ClearRows(buffer, 0, 3, 10);
    ClearRows(buffer, 4, 0, 10);
    EXPECT_EQ(buffer[0], 0xAA);
}

} // namespace
