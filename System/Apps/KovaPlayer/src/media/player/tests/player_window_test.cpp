// The player window's areas on the small and the large screen.
#include <gtest/gtest.h>

#include "player_window.h"

namespace {

// Checks each field on its own and tags it with the area's name, so a failure shows which area and
// which coordinate moved.
void ExpectRect(const S_rect &r, S_rect want, const char *what)
{
    EXPECT_EQ(r.x, want.x) << what;
    EXPECT_EQ(r.y, want.y) << what;
    EXPECT_EQ(r.width, want.width) << what;
    EXPECT_EQ(r.height, want.height) << what;
}

TEST(PlayerWindow, AreasFollowTheCanvasAndTheFonts)
{
    S_font_metrics f0 = S_font_metrics(), f1 = S_font_metrics();
    // The two fonts differ in every field, so taking a size from the wrong one changes the
    // expected rectangles.
    f0.cell_width = 7, f0.cell_height = 10, f0.average_width = 5, f0.line_height = 13;
    f1.cell_width = 9, f1.cell_height = 12, f1.average_width = 7, f1.line_height = 15;
    // In every case the frame is centred across the canvas ((240 - 208) / 2 = 16), the picture
    // sits 4 right and 7 down from it, and the time box's 63x12 and the slider's height 19 stay
    // fixed whatever the canvas.
    struct {
        int32_t w, h;
        S_rect frame, picture, time_box, slider;
    } cases[] = {
        // 240 - 30 + 4 = 214 -> 208 wide; the picture 208 - 7 + 4 = 205 -> 200.
        {240, 320, {16, 40, 208, 240}, {20, 47, 200, 212}, {153, 263, 63, 12}, {25, 260, 119, 19}},
        // 480 - 60 + 4 = 424 -> 424; 424 - 7 + 4 = 421 -> 416.
        {480, 640, {28, 80, 424, 480}, {32, 87, 416, 452}, {381, 543, 63, 12}, {37, 540, 335, 19}},
        // Turned: wider than high.
        {320, 240, {20, 30, 280, 180}, {24, 37, 272, 152}, {229, 193, 63, 12}, {29, 190, 191, 19}},
    };
    for (auto &c : cases) {
        // The same fonts and 56 go to every case, so only the canvas size varies.
        S_player_window_layout l = LayOutPlayerWindowAreas(c.w, c.h, f0, f1, 56);
        ExpectRect(l.frame, c.frame, "frame");
        ExpectRect(l.picture, c.picture, "picture");
        ExpectRect(l.time_box, c.time_box, "time box");
        ExpectRect(l.slider, c.slider, "slider");
    }
}

}  // namespace
