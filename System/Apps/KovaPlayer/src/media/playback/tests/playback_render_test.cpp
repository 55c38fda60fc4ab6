// Frame rendering around the conversion (KOVA_TEST_BOTH_CPUS): frame dropping, strips of turned
// pictures, borders, the frame-rate meter, overlay geometry and times, bitmap subtitles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback_overlays.h"
#include "subtitle_bitmap.h"
#include "video_setup.h"
#include "yuv_test_support.h"

namespace {

// Traced from the checks, two ticks of five decode calls take the counter 0, 10, 20 and the level
// 0, 1, 2. Each tick of one call then lowers the counter by one. The level falls back to 1 only at
// counter 9, although 10 had raised it to 1, and reaches 0 by counter 4.
TEST(FrameDrop, LevelsOverASlowStretch)
{
    // The first field is the level and the second the counter, as the checks after each Update
    // show.
    S_frame_drop d = {0, 0};
    EXPECT_EQ(d.Update(5), 1);
    EXPECT_EQ(d.counter, 10);
    EXPECT_EQ(d.level, 1);
    d.Update(5);
    EXPECT_EQ(d.counter, 20);
    EXPECT_EQ(d.level, 2);
    for (int tick = 1; tick <= 11; ++tick) {
        EXPECT_EQ(d.Update(1), 1);
        EXPECT_EQ(d.level, tick < 11 ? 2 : 1) << tick;
    }
    EXPECT_EQ(d.counter, 9);
    for (int tick = 1; tick <= 5; ++tick)
        d.Update(1);
    EXPECT_EQ(d.counter, 4);
    EXPECT_EQ(d.level, 0);
    // At level 0 with the counter at 3, Update returns 0; the checked calls above returned 1.
    EXPECT_EQ(d.Update(1), 0);
}

TEST(FrameDrop, TicksWithoutAPictureChangeNothing)
{
    // The fixture arguments match frame width and height, 16 bits per pixel, then screen width and
    // height; the composition test reads back 2-byte pixels in 120-pixel rows.
    C_yuv_fixture f(64, 48, 16, 64, 48);
    ASSERT_TRUE(f.SetUp(0));
    S_frame_drop d = {1, 12};
    S_frame_view frame = f.Frame();
    // With ready cleared, the six decode calls are not counted; in the strip test the same six
    // calls take the counter from 0 to 12.
    frame.ready = 0;
    frame.decode_calls = 6;
    std::vector<uint8_t> before = f.screen;
    EXPECT_FALSE(BlitFrame(f.out, f.canvas, frame, d));
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.counter, 12);
    EXPECT_EQ(before, f.screen);
}

// Turned pictures go in strips of 64 columns; the result is that of one call over the width.
TEST(BlitFrame, TurnedStripsAndRoutineByDropLevel)
{
    for (int32_t rotation : {1, -1, 2}) {
        SCOPED_TRACE(rotation);
        C_yuv_fixture f(200, 168, 16, 168, 200);
        f.out.has_wmmx = 0;
        ASSERT_TRUE(f.SetUp(rotation));
        S_frame_drop d = {0, 0};
        S_frame_view frame = f.Frame();
        frame.decode_calls = 6;                       // counter 12: level 1, routine 1
        ASSERT_TRUE(BlitFrame(f.out, f.canvas, frame, d));
        EXPECT_EQ(d.level, 1);
        // The model runs as a single call across dst_width, so any seam between 64-column strips
        // shows as a difference in ExpectSame.
        f.RunModel(1, f.Call(0, f.out.dst_width));
        f.ExpectSame();
    }
}

// Without executable memory (no routine) nothing is called and nothing drawn.
TEST(BlitFrame, NoRoutinesDrawNothing)
{
    C_yuv_fixture f(64, 48, 16, 64, 48);
    ASSERT_TRUE(f.SetUp(0));
    // Clearing routines_ready after a successful setup leaves no converter. Both BlitFrame and a
    // direct ConvertFrame call then return false and leave the screen bytes as they were.
    f.out.routines_ready = 0;
    std::vector<uint8_t> before = f.screen;
    S_frame_drop d = {0, 0};
    EXPECT_FALSE(BlitFrame(f.out, f.canvas, f.Frame(), d));
    EXPECT_FALSE(ConvertFrame(f.out, f.Destination(), 0, 64, 48, f.Y(), f.U(), f.V(), 1, f.Stride(), 0));
    EXPECT_EQ(before, f.screen);
}

// A video area without pixels (a layout that left it none) gets an empty destination, which the
// conversion leaves alone, plain, zoomed or turned.
TEST(BlitFrame, AnEmptyDestinationTakesNothing)
{
    // The three areas have zero width and height, negative sizes, and zero width with a real
    // height. Each is tried with rotation 0 and 1, with and without zoom: twelve cases.
    const S_rect areas[] = {{8, 8, 0, 0}, {8, 8, -40, -30}, {8, 8, 0, 40}};
    for (const S_rect &area : areas) {
        for (int32_t rotation : {0, 1}) {
            for (bool zoom : {false, true}) {
                SCOPED_TRACE(std::to_string(area.width) + "x" + std::to_string(area.height) + " turn " +
                             std::to_string(rotation) + (zoom ? " zoomed" : ""));
                C_yuv_fixture f(64, 48, 16, 64, 48);
                f.out.rotation = rotation;
                f.out.frame_width = 64, f.out.frame_height = 48;
                f.out.area = area;
                f.settings.zoom_to_fullscreen = zoom;
                BuildColourTables(f.out, f.settings, f.canvas.format);
                ComputeVideoRect(f.out, f.settings, zoom);
                EXPECT_EQ(f.out.dst_width, 0);
                EXPECT_EQ(f.out.dst_height, 0);
                // Converters are still generated for the empty rectangle, so the draw below checks
                // that they write nothing.
                GenerateYuvConverters(f.out, f.canvas);
                std::vector<uint8_t> before = f.screen;
                S_frame_drop d = {0, 0};
                BlitFrame(f.out, f.canvas, f.Frame(), d);
                EXPECT_EQ(before, f.screen);
            }
        }
    }
}

// setups counts SetUpVideoOutput callbacks, overlays counts overlay calls whose argument is -1,
// and fps keeps the last rate text.
struct S_hook_log {
    int overlays = 0;
    std::string fps;
    int setups = 0;
};

TEST(ComposeFrame, BordersOverlaysAndFrameRate)
{
    C_yuv_fixture f(100, 60, 16, 120, 80);
    f.out.has_wmmx = 0;
    S_hook_log log;
    f.out.rotation = 0;
    f.out.frame_width = 100, f.out.frame_height = 60;
    BuildColourTables(f.out, f.settings, f.canvas.format);
    ASSERT_TRUE(SetUpVideoOutput(f.out, f.canvas, f.settings, [](void *c, int32_t) { ++static_cast<S_hook_log *>(c)->setups; },
                                 &log, 0));
    EXPECT_EQ(log.setups, 1);
    EXPECT_EQ(f.out.area.width, 120);
    // With a 120 x 80 screen and a 100 x 60 frame, the rectangle lands at (8, 10). This leaves
    // borders of 8 columns left, 12 right and 10 rows top and bottom.
    EXPECT_EQ(f.out.dst_x, 8);
    EXPECT_EQ(f.out.dst_y, 10);
    S_fps_meter meter;
    meter.Init(64);
    // Sixty-four intervals of 40 ms fill the window, so the rate is 2500, shown as 25.0.
    for (int i = 0; i < 64; ++i)
        meter.AddInterval(40);
    S_render_hooks hooks = {[](void *c, int32_t p) { static_cast<S_hook_log *>(c)->overlays += p == -1; },
                            [](void *c, const char *t) { static_cast<S_hook_log *>(c)->fps = t; }, &log};
    S_frame_drop d = {0, 0};
    ASSERT_TRUE(ComposeFrame(f.out, f.canvas, f.Frame(), d, &meter, hooks));
    EXPECT_EQ(log.overlays, 1);
    EXPECT_EQ(log.fps, "Fps: 25.0  (1)");
    // Everything outside the rectangle is zero, inside converted.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            // Pixels are two bytes and rows 120 pixels. Only the border is asserted; the inside is
            // left to the conversion tests.
            const uint8_t *p = f.canvas.back_buffer + 2 * (y * 120 + x);
            bool inside = x >= 8 && x < 108 && y >= 10 && y < 70;
            if (!inside) {
                ASSERT_EQ(p[0] | p[1], 0) << x << "," << y;
            }
        }
    meter.Free();
}

TEST(FpsMeter, RateOnceTheWindowIsFull)
{
    S_fps_meter m;
    m.Init(64);
    for (int i = 0; i < 63; ++i)
        m.AddInterval(40);
    // The rate stays 0 until all 64 slots hold an interval. The 64th sets full, wraps position
    // back to 0 and yields 2500 for 40 ms intervals.
    EXPECT_EQ(m.rate, 0);
    m.AddInterval(40);
    EXPECT_EQ(m.rate, 2500);
    EXPECT_EQ(m.full, 1);
    EXPECT_EQ(m.position, 0);
    char text[40];
    FormatFps(m.rate, 1, text, sizeof text);
    EXPECT_STREQ(text, "Fps: 25.0  (1)");
    // The rate is in hundredths and the second decimal is cut, not rounded: 2987 shows as 29.8.
    // The second argument appears in the brackets.
    FormatFps(2987, 3, text, sizeof text);
    EXPECT_STREQ(text, "Fps: 29.8  (3)");
    uint8_t shown = 0;
    // Toggling flips shown from 0 to 1 and restarts the meter: rate, full, position and the stored
    // intervals all go back to 0.
    ToggleFpsDisplay(shown, m);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m.rate, 0);
    EXPECT_EQ(m.full, 0);
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.intervals[5], 0);
    m.Free();
    m.AddInterval(40);          // no window: nothing
    EXPECT_EQ(m.rate, 0);
}

TEST(Overlays, TimeTexts)
{
    char t[16];
    // Times are in milliseconds; 307000 is 5 min 7 s, printed with a space where a sign would go.
    FormatPlaybackTime(307000, 600000, false, t, sizeof t);
    EXPECT_STREQ(t, " 0:05:07");
    FormatPlaybackTime(3723000, 7200000, false, t, sizeof t);
    EXPECT_STREQ(t, " 1:02:03");
    // Counting down shows duration minus position: 7200000 - 3477000 = 3723000, that is 1:02:03,
    // with a minus sign.
    FormatPlaybackTime(3600000 - 3723000 + 3600000, 7200000, true, t, sizeof t);
    EXPECT_STREQ(t, "-1:02:03");
}

TEST(Overlays, LayoutFontAndPlaces)
{
    // In every case here, index 1 is chosen when the width, swapped with the height for rotation 1
    // or -1, is at least the height; a square screen gets 1.
    EXPECT_EQ(OverlayFontIndex(240, 320, 0), 0);
    EXPECT_EQ(OverlayFontIndex(240, 320, 1), 1);
    EXPECT_EQ(OverlayFontIndex(320, 240, 0), 1);
    EXPECT_EQ(OverlayFontIndex(320, 240, -1), 0);
    EXPECT_EQ(OverlayFontIndex(240, 240, 0), 1);
    S_overlay_layout l = LayOutOverlays(240, 320, 0, {6, 12, 14}, 48);
    EXPECT_EQ(l.border, 3);
    EXPECT_EQ(l.panel_w, 240);
    EXPECT_EQ(l.panel_h, 28);
    EXPECT_EQ(l.time_x, 176);
    EXPECT_EQ(l.time_y, 8);
    EXPECT_EQ(l.track_start, 12);
    EXPECT_EQ(l.track_end, 152);
    EXPECT_EQ(l.bar_w, 21);
    EXPECT_EQ(l.bar_h, 120);
    // Half a turn: the upright track line turned with the panel (knob and time run from the right).
    l = LayOutOverlays(240, 320, 2, {6, 12, 14}, 48);
    // After half a turn, the track x is measured from the panel's right edge and y from its
    // bottom: 240 - 12 - 1 - 150 = 77 and 28 - 14 - 1 = 13.
    const int32_t half_turn_track[4] = {240 - 12 - 1 - 150, 28 - 14 - 1, 150, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.track[i], half_turn_track[i]) << i;
    l = LayOutOverlays(240, 320, 1, {6, 12, 14}, 48);
    // Rotation 1 swaps the panel to 28 wide and 320 high.
    EXPECT_EQ(l.panel_w, 28);
    EXPECT_EQ(l.panel_h, 320);
    EXPECT_EQ(l.time_x, 320 - 13 - 54 + 1 + 3);
    int32_t rest[2], hidden[2];
    PanelPlaces(-1, 240, 320, 28, 320, rest, hidden);
    // For side -1 the panel rests at 240 - 28 = 212 and hides at 240, just past the right edge.
    EXPECT_EQ(rest[0], 212);
    EXPECT_EQ(hidden[0], 240);
    // Progress 32768 is half of 65536, so the panel sits halfway: 212 + 28 / 2 = 226, which is 14
    // from rest.
    S_overlay_place p = SlidePlace(rest, hidden, 32768);
    EXPECT_EQ(p.x, 226);
    EXPECT_EQ(p.slide_x, 14);
    // SlideProgress falls from 65536 at 0 to 0 at 1000; OverlaySliding holds at 500 but not at
    // 1500.
    EXPECT_EQ(SlideProgress(1000), 0);
    EXPECT_EQ(SlideProgress(0), 65536);
    EXPECT_TRUE(OverlaySliding(500));
    EXPECT_FALSE(OverlaySliding(1500));
}

// A knob position of a long film: the position x track length passes 32 bits after some 6
// hours and must not wrap.
TEST(Overlays, KnobOfAFilmLongerThanSixHours)
{
    S_overlay_layout l = LayOutOverlays(480, 640, 0, {12, 24, 28}, 96);
    // That is 28800000 ms. The knob one second before the end must lie within a pixel of the end
    // position.
    const uint32_t duration = 8 * 3600 * 1000;
    int32_t at[2], end[2];
    KnobPlace(l, 0, 480, 640, 20, 20, duration - 1000, duration, at);
    KnobPlace(l, 0, 480, 640, 20, 20, duration, duration, end);
    // At the end, the knob's left edge is track_start + 1 plus the track length less the 20-pixel
    // knob and 2.
    EXPECT_EQ(end[0], l.track_start + 1 + (l.track_end - 20 - 2));
    EXPECT_GE(at[0], end[0] - 1);
    KnobPlace(l, 0, 480, 640, 20, 20, 0, duration, at);
    EXPECT_EQ(at[0], l.track_start + 1);
    // At position 0, the knob's top lies half its 20-pixel height above line_height, plus one.
    EXPECT_EQ(at[1], l.line_height - 10 + 1);
    EXPECT_EQ(VolumeKnobOffset(120, 14, 0), 3);
    // Volume 0 gives 3. Volume 30 adds 2970 * 2184 = 6486480, shifted right by 16 to 98, giving
    // 101.
    EXPECT_EQ(VolumeKnobOffset(120, 14, 30), 3 + ((99 * 30 * 2184) >> 16));   // travel 120 - 6 - 14 - 1
}

TEST(SubtitleBits, WordsPartialWordAndAlignment)
{
    const uint8_t data[] = {0xA5, 0x0F, 0x33, 0xC1, 0x80, 0x7E};
    S_subtitle_bit_reader r;
    r.Start(data, sizeof data);
    // Bits come most significant first: 0xA5 yields 0xA, then its 5 with the 0 of 0x0F makes 0x50.
    EXPECT_EQ(r.Read(4), 0xAu);
    EXPECT_EQ(r.Read(8), 0x50u);
    // The 24 bits are the F of 0x0F, then 0x33, 0xC1 and the 8 of 0x80.
    EXPECT_EQ(r.Read(24), 0xF33C18u);     // across the word boundary
    // Aligning drops the 0 nibble left in 0x80, so the next read starts at 0x7E.
    r.AlignToByte();
    EXPECT_EQ(r.Read(8), 0x7Eu);
    EXPECT_EQ(r.Read(8), 0u);             // past the end
    r.Start(data, 4);
    EXPECT_EQ(r.Read(32), 0xA50F33C1u);
}

// Writes codes MSB first.
struct S_bits {
    std::vector<uint8_t> bytes;
    int used = 0;
    void Put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            // A zero byte is appended whenever used sits on a byte boundary, so bytes always holds
            // used / 8 rounded up.
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((v >> i) & 1) << (7 - used % 8));
            ++used;
        }
    }
    // Rounding used up leaves the padding bits zero, and the next Put starts a fresh byte, as each
    // coded row needs.
    void Align() { used = (used + 7) / 8 * 8; }
};

TEST(SubtitleBits, RunLengthRowsAreFieldInterlaced)
{
    // A 4 x 100 subtitle at (10, 5), columns 10 .. 109.
    S_bits b;
    const uint32_t row_colour[4] = {1, 2, 3, 1};
    // The codes are 4, 8, 12 and 16 bits: the run length follows the leading zeros, then a 2-bit
    // colour. For example, 00 1001 00 is 9 pixels of colour 0, and a 16-bit code of length 0 fills
    // to last_column.
    for (int r = 0; r < 4; ++r) {
        b.Put(0x3, 2), b.Put(row_colour[r], 2);                   // 3 pixels
        b.Put(0x0, 2), b.Put(0x2, 2), b.Put(0x1, 2), b.Put(0, 2); // 9 transparent
        b.Put(0x0, 4), b.Put(0x1, 2), b.Put(0x4, 4), b.Put(row_colour[r], 2);   // 20
        b.Put(0x0, 6), b.Put(0, 8), b.Put(2, 2);                  // to the end of the row
        b.Align();
    }
    S_bitmap_subtitle s;
    s.width = 100, s.height = 4, s.x = 10, s.y = 5, s.last_column = 109;
    s.palette[0] = 0, s.palette[1] = 0x1111, s.palette[2] = 0x2222, s.palette[3] = 0x3333;
    s.coded.Resize(uint32_t(b.bytes.size()));
    memcpy(s.coded.Data(), b.bytes.data(), b.bytes.size());
    // The 0xEEEE fill shows every pixel the drawing leaves alone.
    std::vector<uint16_t> canvas(size_t(128 * 16), 0xEEEE);
    DrawBitmapSubtitle(s, reinterpret_cast<uint8_t *>(canvas.data()), 128, 16);
    // Coded rows 0, 1 are picture rows 0, 2; coded rows 2, 3 are rows 1, 3.
    const int picture_row[4] = {0, 2, 1, 3};
    for (int r = 0; r < 4; ++r) {
        // Per row, columns 10 to 12 take the row colour, 13 to 21 stay transparent, 22 to 41 take
        // the row colour, and 42 to 109 take colour 2.
        const uint16_t *row = canvas.data() + (5 + picture_row[r]) * 128;
        uint16_t c = uint16_t(s.palette[row_colour[r]]);
        EXPECT_EQ(row[9], 0xEEEE);
        EXPECT_EQ(row[10], c) << r;
        EXPECT_EQ(row[12], c);
        EXPECT_EQ(row[13], 0xEEEE);          // transparent run leaves the pixels
        EXPECT_EQ(row[21], 0xEEEE);
        EXPECT_EQ(row[22], c);
        EXPECT_EQ(row[41], c);
        EXPECT_EQ(row[42], 0x2222);          // the run to the end of the row
        EXPECT_EQ(row[109], 0x2222);
        EXPECT_EQ(row[110], 0xEEEE);
    }
    // Rows 4 and 9 lie just outside rows 5 to 8, so nothing is drawn above or below the subtitle.
    EXPECT_EQ(canvas[4 * 128 + 10], 0xEEEE);
    EXPECT_EQ(canvas[9 * 128 + 10], 0xEEEE);
}

TEST(SubtitleBits, TruncatedDataEndsEveryRow)
{
    S_bitmap_subtitle s;
    // The 6 rows and last_column 200 both exceed the 64 x 4 canvas, and a single coded byte must
    // serve every row.
    s.width = 50, s.height = 6, s.x = 0, s.y = 0, s.last_column = 200;    // wider than the canvas
    s.palette[1] = 0x1234;
    s.coded.Resize(1);
    s.coded.Data()[0] = 0x7F;       // one run of 1 pixel of colour 3, then nothing
    std::vector<uint16_t> canvas(size_t(64 * 4), 0);
    DrawBitmapSubtitle(s, reinterpret_cast<uint8_t *>(canvas.data()), 64, 4);
    // The test passes as long as DrawBitmapSubtitle returns.
    SUCCEED();
}

} // namespace
