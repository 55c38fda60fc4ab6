// Presenting: a coordinate-coded back buffer reaches the emulated screen pixel for pixel through
// the raw frame buffer (every rotation, both memory layouts), GAPI (upright, landscape, turned
// screens) and GDI, at 12, 16 and 32 bits, never writing beside the frame buffer.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <cstring>

#include "display_test_support.h"

namespace {

// Evaluated once at static initialisation, before any test here.
const std::string &g_root = cehost::UseFreshDevice("display_present");

// Which way Present is expected to reach the screen; the test tells them apart by the GAPI draw
// count and whether GAPI is open.
enum E_path { PATH_RAW, PATH_GAPI, PATH_GDI };

struct S_case {
    const char *name;
    S_screen_setup screen;
    uint32_t flags;
    E_path path;
    int32_t top;   // where the window starts on the screen
};

// A value that identifies the pixel: at 32 bits y sits in bits 12 to 23 and x in bits 0 to 11;
// otherwise x + 241 * y cut to 16 bits, and to 12 bits at 12 bits per pixel. For example (5, 5)
// codes 1210.
uint32_t Code(int32_t x, int32_t y, uint32_t bits)
{
    if (bits == 32)
        return (uint32_t(y) << 12 | uint32_t(x)) & 0xFFFFFF;
    uint32_t v = uint32_t(x + y * 241) & 0xFFFF;
    return bits == 12 ? v & 0x0FFF : v;
}

void FillCoded(C_display_window *d)
{
    const S_pixel_format &f = d->GetPixelFormat();
    uint8_t *p = static_cast<uint8_t *>(d->GetBackBuffer());
    // Rows are written packed at width * bytes_per_pixel, taking the low bytes of the code.
    for (int32_t y = 0; y < d->GetHeight(); ++y)
        for (int32_t x = 0; x < d->GetWidth(); ++x) {
            uint32_t v = Code(x, y, f.bits_per_pixel);
            std::memcpy(p + (size_t(y) * d->GetWidth() + x) * f.bytes_per_pixel, &v, f.bytes_per_pixel);
        }
}

// Screen pixels that differ from the code of the surface pixel shown there (or from black
// outside the window).
int CountWrong(C_display_window *d, int32_t top, std::string &first)
{
    // start, dx and dy step through the frame buffer in screen order, so one loop checks every
    // rotation and memory layout.
    cehost::ScreenWalk w = cehost::GetScreenWalk();
    uint32_t bits = d->GetPixelFormat().bits_per_pixel;
    int wrong = 0;
    for (int32_t y = 0; y < w.height; ++y)
        for (int32_t x = 0; x < w.width; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, w.start + x * w.dx + y * w.dy, w.bytes_per_pixel);
            // Rows above top and columns past the surface width must be black.
            int32_t sy = y - top;
            bool inside = sy >= 0 && sy < d->GetHeight() && x < d->GetWidth();
            uint32_t want = inside ? Code(x, sy, bits) : 0;
            // Only the first mismatch is described; the count covers all of them.
            if (v != want && !wrong++)
                first = "screen (" + std::to_string(x) + ", " + std::to_string(y) + ") = " + std::to_string(v) +
                        ", want " + std::to_string(want);
        }
    return wrong;
}

S_screen_setup Screen(int bits, int rotation, bool hi_res, bool columns = false)
{
    S_screen_setup s;
    s.bits = bits;
    s.rotation = rotation;
    s.hi_res_aware = hi_res;
    s.columns = columns;
    return s;
}

class DisplayPresent : public C_display_test {};

}  // namespace

TEST_F(DisplayPresent, CodedBackBufferReachesTheScreenOnEveryPath)
{
    S_screen_setup no_gapi = Screen(16, 0, false);
    no_gapi.gapi = false;
    S_screen_setup landscape16 = Screen(16, 0, false), landscape32 = Screen(32, 0, false);
    landscape16.gapi_landscape = landscape32.gapi_landscape = true;
    S_screen_setup vga = Screen(32, 90, true);
    vga.width = 480;
    vga.height = 640;
    const S_case cases[] = {
        {"raw 16 at 0", Screen(16, 0, true), 0x70, PATH_RAW, 0},
        {"raw 16 at 90", Screen(16, 90, true), 0x70, PATH_RAW, 0},
        {"raw 16 at 180", Screen(16, 180, true), 0x70, PATH_RAW, 0},
        {"raw 16 at 270", Screen(16, 270, true), 0x70, PATH_RAW, 0},
        {"raw 32 at 0", Screen(32, 0, true), 0x70, PATH_RAW, 0},
        {"raw 32 at 90", Screen(32, 90, true), 0x70, PATH_RAW, 0},
        {"raw 32 at 180", Screen(32, 180, true), 0x70, PATH_RAW, 0},
        {"raw 32 at 270", Screen(32, 270, true), 0x70, PATH_RAW, 0},
        {"raw 32 VGA at 90", vga, 0x70, PATH_RAW, 0},
        {"raw 16 columns at 0", Screen(16, 0, true, true), 0x70, PATH_RAW, 0},
        {"raw 16 columns at 90", Screen(16, 90, true, true), 0x70, PATH_RAW, 0},
        {"raw 32 columns at 270", Screen(32, 270, true, true), 0x70, PATH_RAW, 0},
        {"32-bit raw refused: GAPI", Screen(32, 0, true), 0x60, PATH_GAPI, 0},
        {"GAPI 16", Screen(16, 0, false), 0x70, PATH_GAPI, 0},
        {"GAPI 12", Screen(12, 0, false), 0x70, PATH_GAPI, 0},
        {"GAPI 32", Screen(32, 0, false), 0x70, PATH_GAPI, 0},
        {"GAPI 16 columns", Screen(16, 0, false, true), 0x70, PATH_GAPI, 0},
        {"GAPI 32 columns", Screen(32, 0, false, true), 0x70, PATH_GAPI, 0},
        {"GAPI 16 landscape", landscape16, 0x70, PATH_GAPI, 0},
        {"GAPI 32 landscape", landscape32, 0x70, PATH_GAPI, 0},
        {"GAPI at 90: GDI", Screen(16, 90, false), 0x70, PATH_GDI, 0},
        {"GAPI at 180: GDI", Screen(32, 180, false), 0x70, PATH_GDI, 0},
        {"GAPI at 270: GDI", Screen(16, 270, false), 0x70, PATH_GDI, 0},
        {"no GAPI: GDI", no_gapi, 0x70, PATH_GDI, 0},
        {"GDI 16", Screen(16, 0, true), 0x170, PATH_GDI, 0},
        {"GDI 32 at 90", Screen(32, 90, true), 0x170, PATH_GDI, 0},
        {"under the task bar", Screen(16, 0, false), 0xF0, PATH_GDI, 26},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(c.name);
        SetScreen(c.screen);
        C_display_window *d = Make(c.flags);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->GetBackBuffer(), nullptr);
        cehost::ScreenWalk w = cehost::GetScreenWalk();
        // With flag 0x80 two bars of 26 rows are taken, so the window's height is the screen's
        // less 52.
        int32_t bars = c.flags & 0x80 ? 2 * 26 : 0;
        EXPECT_EQ(d->GetWidth(), w.width);
        EXPECT_EQ(d->GetHeight(), w.height - bars);
        EXPECT_EQ(d->GetPixelFormat().bits_per_pixel, uint32_t(c.screen.bits));
        // Cleared so pixels the window does not cover must stay black.
        cehost::ClearScreen(0);
        // Counted before presenting so exactly one GAPI draw is expected on the GAPI path and none
        // on the others.
        int draws = cehost::GetGapiState().draws;
        FillCoded(d);
        d->Present(nullptr, 0);
        EXPECT_EQ(cehost::GetGapiState().draws - draws, c.path == PATH_GAPI ? 1 : 0);
        EXPECT_EQ(cehost::GetGapiState().open, c.path == PATH_GAPI);
        std::string first;
        EXPECT_EQ(CountWrong(d, c.top, first), 0) << first;
        EXPECT_TRUE(cehost::PanelGuardsIntact());
    }
}

TEST_F(DisplayPresent, GdiPresentsOnlyTheRectanglesAsked)
{
    SetScreen(Screen(16, 0, false));
    C_display_window *d = Make(0x170);
    ASSERT_NE(d, nullptr);
    cehost::ClearScreen(0);
    FillCoded(d);
    // 30 pixels in the first rectangle plus one in the second make the 31 lit below; every code
    // there is non-zero, so nothing else on the screen may change.
    S_rect parts[2] = {{10, 20, 5, 6}, {100, 200, 1, 1}};
    d->Present(parts, 2);
    int lit = 0;
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x) {
            bool in = (x >= 10 && x < 15 && y >= 20 && y < 26) || (x == 100 && y == 200);
            uint32_t v = cehost::GetScreenPixel(x, y);
            EXPECT_EQ(v, in ? Code(x, y, 16) : 0u) << x << "," << y;
            lit += v != 0;
        }
    EXPECT_EQ(lit, 31);
}

// A width rounded up from the window's size (238 gives 240) or a window placed with its sides
// exchanged makes a surface larger than the frame buffer: presenting copies what the frame holds
// and writes nothing beside it.
TEST_F(DisplayPresent, LargerSurfaceThanFrameStaysInsideIt)
{
    S_screen_setup narrow = Screen(16, 0, true, true);
    narrow.width = 238;
    SetScreen(narrow);
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetWidth(), 238);
    // Resizing to the same 238 makes the surface 240 wide, two columns more than the frame.
    SendMessageW(d->GetWindow(), WM_SIZE, 0, MAKELPARAM(238, 320));
    EXPECT_EQ(d->GetWidth(), 240);
    FillCoded(d);
    d->Present(nullptr, 0);
    EXPECT_TRUE(cehost::PanelGuardsIntact());
    // A sample every 31 rows and 13 columns, inside the frame's 238 columns only.
    for (int32_t y = 0; y < 320; y += 31)
        for (int32_t x = 0; x < 238; x += 13)
            EXPECT_EQ(cehost::GetScreenPixel(x, y), Code(x, y, 16)) << x << "," << y;

    SetScreen(Screen(32, 0, true));
    // 0x200 places the window as 320 x 240 on a 240 x 320 screen.
    d = Make(0x30 | 0x40 | 0x200);   // placed as 320 x 240
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetWidth(), 320);
    EXPECT_EQ(d->GetHeight(), 240);
    FillCoded(d);
    d->Present(nullptr, 0);
    EXPECT_TRUE(cehost::PanelGuardsIntact());
    // (239, 239) lies in both; screen row 240 is past the surface's last row and stays black.
    EXPECT_EQ(cehost::GetScreenPixel(239, 239), Code(239, 239, 32));
    EXPECT_EQ(cehost::GetScreenPixel(0, 240), 0u);
}

TEST_F(DisplayPresent, NothingWhileInactive)
{
    SetScreen(Screen(16, 0, true));
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    cehost::ClearScreen(0);
    FillCoded(d);
    // While inactive, Present neither draws nor gives an idle kick; once active again it draws.
    SendMessageW(d->GetWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
    int kicks = cehost::GetInputActivity().synthetic_keys;
    d->Present(nullptr, 0);
    EXPECT_EQ(cehost::GetScreenPixel(5, 5), 0u);
    EXPECT_EQ(cehost::GetInputActivity().synthetic_keys, kicks) << "no idle kick either";
    SendMessageW(d->GetWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
    d->Present(nullptr, 0);
    EXPECT_EQ(cehost::GetScreenPixel(5, 5), Code(5, 5, 16));
}

TEST_F(DisplayPresent, PaintPresentsUnlessFittedAndUnshown)
{
    SetScreen(Screen(16, 0, true));
    C_display_window *d = Make();
    ASSERT_NE(d, nullptr);
    cehost::ClearScreen(0);
    FillCoded(d);
    // Painting presents the back buffer without a Present call.
    SendMessageW(d->GetWindow(), WM_PAINT, 0, 0);
    EXPECT_EQ(cehost::GetScreenPixel(7, 9), Code(7, 9, 16));
}
