// GDI over the emulated screen: DIB sections, blits onto windows at every orientation, format
// conversion, lines, text, metrics, the orientation query and the raw frame-buffer escape.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>
#include "ce.h"
#include "ce_gdi.h"
#include "ce_screen.h"
#include "dib_section.h"

using namespace cehost;

namespace {

// Builds a mode from these four fields, leaving any other field of ScreenMode at its default.
ScreenMode Mode(int w, int h, int bits, int rotation)
{
    ScreenMode m;
    m.width = w;
    m.height = h;
    m.bits = bits;
    m.rotation = rotation;
    return m;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    return DefWindowProcW(hwnd, msg, w, l);
}

// The class is registered on the first call only; if registration fails, the flag stays false and
// the next call tries again.
HWND MakeWindow(int x, int y, int w, int h)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"screen_gdi_test";
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, u"screen_gdi_test", u"", 0, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

class ScreenGdi : public testing::Test {
protected:
    void SetUp() override { SetScreenHeadless(true); }
};

}  // namespace

TEST_F(ScreenGdi, DibSectionsHaveAlignedRowsAndRefuseOddFormats)
{
    // 7 pixels of 2 bytes make 14 bytes, rounded up to a 4-byte boundary: 16.
    Dib d(7, 3, 16);
    ASSERT_NE(d.bitmap, nullptr);
    EXPECT_EQ(d.stride, 16);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 8;
    // bits starts out pointing at something, so the test can see the failed call set it to null.
    void *bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // The bitmap is still selected into the Dib's context, so deleting it fails.
    EXPECT_FALSE(DeleteObject(d.bitmap)) << "a bitmap selected into a context stays";
}

// A coordinate-coded picture blitted onto a window below the task bar lands on the screen as
// the system's coordinates say, at every orientation and both depths.
TEST_F(ScreenGdi, BlitsOntoWindowsAtEveryOrientation)
{
    for (int bits : {16, 32})
        for (int rotation : {0, 90, 180, 270}) {
            ASSERT_TRUE(SetScreenMode(Mode(240, 320, bits, rotation)));
            int sw = ScreenWidth(), sh = ScreenHeight();
            // The window covers everything but the top 26 rows, in the system's coordinates at
            // each rotation.
            HWND w = MakeWindow(0, 26, sw, sh - 26);
            ASSERT_NE(w, nullptr);
            Dib d(sw, sh - 26, bits);
            for (int y = 0; y < sh - 26; ++y)
                for (int x = 0; x < sw; ++x) {
                    // Each pixel's value is x × 3 + y × 7 + 1, cut to the depth; for x 2 and y 1
                    // it is 14, and the +1 keeps (0, 0) off zero.
                    uint32_t v = uint32_t(x * 3 + y * 7 + 1) & (bits == 16 ? 0xFFFF : 0xFFFFFF);
                    std::memcpy(d.bits + y * d.stride + x * (bits / 8), &v, bits / 8);
                }
            HDC wdc = GetDC(w);
            ASSERT_TRUE(BitBlt(wdc, 0, 0, sw, sh - 26, d.dc, 0, 0, SRCCOPY));
            ReleaseDC(w, wdc);
            int wrong = 0;
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    // The 26 rows above the window stay zero, and screen row y holds the picture's
                    // row y − 26.
                    uint32_t want = y < 26 ? 0 : uint32_t(x * 3 + (y - 26) * 7 + 1) & (bits == 16 ? 0xFFFF : 0xFFFFFF);
                    wrong += GetScreenPixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << bits << " bits, rotation " << rotation;
            DestroyWindow(w);
        }
}

TEST_F(ScreenGdi, BlitsAreClippedToTheScreenAndConverted)
{
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 32, 0)));
    // The window spans screen x −10 to 89 and y 300 to 399; on the 240 × 320 screen only x 0 to 89
    // and y 300 to 319 show.
    HWND w = MakeWindow(-10, 300, 100, 100);   // mostly off the screen
    Dib d(100, 100, 16);
    for (int i = 0; i < 100 * 100; ++i) {
        uint16_t v = 0xF800;   // red
        std::memcpy(d.bits + i * 2, &v, 2);
    }
    HDC wdc = GetDC(w);
    ASSERT_TRUE(BitBlt(wdc, 0, 0, 100, 100, d.dc, 0, 0, SRCCOPY));
    ReleaseDC(w, wdc);
    // Picture column 10 lands on screen column 0, and the 16-bit 0xF800 becomes the 32-bit
    // 0xFF0000.
    EXPECT_EQ(GetScreenPixel(0, 300), 0xFF0000u) << "5:6:5 red on a 32-bit panel";
    EXPECT_EQ(GetScreenPixel(89, 319), 0xFF0000u);
    // Column 90 lies past the window's right edge, and row 299 lies above its top.
    EXPECT_EQ(GetScreenPixel(90, 319), 0u);
    EXPECT_EQ(GetScreenPixel(0, 299), 0u);
    DestroyWindow(w);
}

TEST_F(ScreenGdi, PolylineLeavesOutTheLastPoint)
{
    Dib d(8, 8, 32);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(d.dc, pen);
    POINT pts[2] = {{1, 1}, {5, 5}};
    // The segment from (1, 1) to (5, 5) lights (1, 1) through (4, 4), and the end point stays
    // unlit.
    ASSERT_TRUE(Polyline(d.dc, pts, 2));
    SelectObject(d.dc, old);
    // Once deselected, the pen can be deleted, unlike the selected bitmap in the first test.
    EXPECT_TRUE(DeleteObject(pen));
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, d.bits + y * d.stride + x * 4, 4);
        return v;
    };
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(at(i, i), 0xFF0000u) << i;
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_EQ(at(0, 0), 0u);
}

TEST_F(ScreenGdi, TextIsDrawnAndMeasured)
{
    Dib d(200, 40, 32);
    LOGFONTW lf{};
    lf.lfHeight = 20;
    lf.lfWeight = FW_THIN;
    HFONT regular = CreateFontIndirectW(&lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(d.dc, regular);
    SIZE size{}, bold_size{};
    ASSERT_TRUE(GetTextExtentPoint32W(d.dc, u"Kova 240", 8, &size));
    EXPECT_EQ(size.cy, 20) << "a positive height is the cell height";
    EXPECT_GT(size.cx, 40);
    SelectObject(d.dc, bold);
    ASSERT_TRUE(GetTextExtentPoint32W(d.dc, u"Kova 240", 8, &bold_size));
    EXPECT_GT(bold_size.cx, size.cx);
    SelectObject(d.dc, regular);
    // An empty rectangle at (10, 5): DT_CALCRECT only measures, moving right to 10 plus the
    // extent's width and bottom to 5 + 20 = 25, and the call returns the height.
    RECT calc{10, 5, 10, 5};
    EXPECT_EQ(DrawTextW(d.dc, u"Kova 240", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 20);
    EXPECT_EQ(calc.right, 10 + size.cx);
    EXPECT_EQ(calc.bottom, 25);
    // Transparent mode leaves the background unwritten, so only glyph pixels become non-zero.
    SetBkMode(d.dc, TRANSPARENT);
    SetTextColor(d.dc, RGB(255, 255, 255));
    RECT r{10, 5, 190, 25};
    EXPECT_EQ(DrawTextW(d.dc, u"Kova 240", -1, &r, DT_SINGLELINE), 20);
    int lit = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t v;
            std::memcpy(&v, d.bits + y * d.stride + x * 4, 4);
            // This is the box the measurement gave: x from 10 to 10 + cx, y from 5 to 25.
            bool in = x >= 10 && x < 10 + size.cx && y >= 5 && y < 25;
            if (v)
                (in ? lit : outside)++;
        }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(outside, 0) << "nothing beyond the text's extent";
    SelectObject(d.dc, old);
    DeleteObject(regular);
    DeleteObject(bold);
}

TEST_F(ScreenGdi, TextMetricsAndCharacterWidths)
{
    Dib d(8, 8, 32);
    LOGFONTW lf = Font(u"NewTimes", 20, FW_NORMAL, 0, DEFAULT_QUALITY);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(d.dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(d.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 20);
    // The ascent and the descent share the 20-pixel height, with the ascent taking more.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 20);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_GT(tm.tmInternalLeading, 0);
    EXPECT_LT(tm.tmInternalLeading, 8);
    EXPECT_GT(tm.tmAveCharWidth, 4);
    EXPECT_LT(tm.tmAveCharWidth, 16);
    INT widths[3] = {};
    // The widths of 'A' to 'C' fill three entries, and each must match that character's extent on
    // its own.
    ASSERT_TRUE(GetCharWidth32W(d.dc, 'A', 'C', widths));
    for (int i = 0; i < 3; ++i) {
        WCHAR c = WCHAR('A' + i);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(d.dc, &c, 1, &size));
        EXPECT_EQ(widths[i], size.cx) << i;
    }
    // A range whose first character comes after its last fails.
    EXPECT_FALSE(GetCharWidth32W(d.dc, 'C', 'A', widths));
    // The built-in face list draws "NewTimes" with the serif files, other faces with the sans.
    LOGFONTW sans_lf = Font(u"Arial", 20, FW_NORMAL, 0, DEFAULT_QUALITY);
    HFONT sans = CreateFontIndirectW(&sans_lf);
    SelectObject(d.dc, sans);
    SIZE serif_size{}, sans_size{};
    ASSERT_TRUE(GetTextExtentPoint32W(d.dc, u"Kova Player", 11, &sans_size));
    SelectObject(d.dc, font);
    ASSERT_TRUE(GetTextExtentPoint32W(d.dc, u"Kova Player", 11, &serif_size));
    // The two faces give different widths, so the face name chooses the font files.
    EXPECT_NE(serif_size.cx, sans_size.cx);
    // Each call returns the previous alignment: first the default TA_TOP, then the TA_BASELINE
    // just set.
    EXPECT_EQ(SetTextAlign(d.dc, TA_BASELINE), UINT(TA_TOP));
    EXPECT_EQ(SetTextAlign(d.dc, TA_TOP), UINT(TA_BASELINE));
    SelectObject(d.dc, old);
    DeleteObject(font);
    DeleteObject(sans);
}

// A character turned by the escapement around its baseline origin: the lit pixels of each quarter
// turn are those of the upright one turned counter-clockwise on the screen.
TEST_F(ScreenGdi, EscapementTurnsTheTextAroundTheReferencePoint)
{
    // Putting the origin at the centre leaves room for the text in every direction on the 64 × 64
    // surface.
    const int size = 64, ox = 32, oy = 32;
    std::vector<std::vector<std::pair<int, int>>> lit(4);
    for (int turn = 0; turn < 4; ++turn) {
        Dib d(size, size, 32);
        // Escapement is in tenths of a degree: 0, 900, 1800 and 2700 give turns of 0 to 270
        // degrees.
        LOGFONTW lf = Font(u"NewTimes", 24, FW_BOLD, turn * 900, NONANTIALIASED_QUALITY);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(d.dc, font);
        SetTextColor(d.dc, RGB(255, 255, 255));
        // Baseline alignment makes (ox, oy) the baseline origin, which is the point the text turns
        // around.
        SetTextAlign(d.dc, TA_BASELINE);
        RECT clip{0, 0, size, size};
        ASSERT_TRUE(ExtTextOutW(d.dc, ox, oy, ETO_CLIPPED, &clip, u"Lg", 2, nullptr));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t v;
                std::memcpy(&v, d.bits + y * d.stride + x * 4, 4);
                if (!v)
                    continue;
                // The pixel's centre (in half pixels from the origin) turned back upright.
                int u = 2 * (x - ox) + 1, w = 2 * (y - oy) + 1;
                // Each step maps (u, w) to (−w, u), a quarter turn back; for pixel (33, 29) at one
                // turn, (3, −5) becomes (5, 3), which is cell (2, 1).
                for (int k = 0; k < turn; ++k) {
                    int t = u;
                    u = -w;
                    w = t;
                }
                // u and w stay odd, so u − 1 and w − 1 are even and dividing by 2 is exact,
                // negative values included.
                lit[turn].push_back({(u - 1) / 2, (w - 1) / 2});
            }
        // The points are sorted so std::set_intersection can compare the turns.
        std::sort(lit[turn].begin(), lit[turn].end());
        SelectObject(d.dc, old);
        DeleteObject(font);
    }
    ASSERT_GT(lit[0].size(), 40u);
    for (int turn = 1; turn < 4; ++turn) {
        std::vector<std::pair<int, int>> common;
        std::set_intersection(lit[0].begin(), lit[0].end(), lit[turn].begin(), lit[turn].end(),
                              std::back_inserter(common));
        // Rasterising the turned outline may move a stray edge pixel, nothing more.
        EXPECT_GE(common.size() * 100, lit[0].size() * 97) << turn;
        EXPECT_GE(common.size() * 100, lit[turn].size() * 97) << turn;
    }
}

TEST_F(ScreenGdi, ExtTextOutClipsToItsRectangle)
{
    Dib d(100, 40, 32);
    LOGFONTW lf = Font(u"NewTimes", 30, FW_NORMAL, 0, DEFAULT_QUALITY);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(d.dc, font);
    SetTextColor(d.dc, RGB(255, 255, 255));
    // The box is 20 × 10 pixels, x 10 to 29 and y 10 to 19, and every lit pixel must fall inside
    // it.
    RECT clip{10, 10, 30, 20};
    ASSERT_TRUE(ExtTextOutW(d.dc, 0, 0, ETO_CLIPPED, &clip, u"WWWW", 4, nullptr));
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            uint32_t v;
            std::memcpy(&v, d.bits + y * d.stride + x * 4, 4);
            if (v)
                (x >= 10 && x < 30 && y >= 10 && y < 20 ? inside : outside)++;
        }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    // ETO_CLIPPED without a rectangle fails.
    EXPECT_FALSE(ExtTextOutW(d.dc, 0, 0, ETO_CLIPPED, nullptr, u"W", 1, nullptr));
    SelectObject(d.dc, old);
    DeleteObject(font);
}

TEST_F(ScreenGdi, MetricsAndTheOrientationQuery)
{
    for (int rotation : {0, 90, 180, 270}) {
        ASSERT_TRUE(SetScreenMode(Mode(480, 640, 16, rotation)));
        bool turned = rotation == 90 || rotation == 270;
        // At 90 and 270 degrees the system's width and height swap, and HORZSIZE swaps between the
        // panel's two sizes in the same way.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), turned ? 640 : 480);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), turned ? 480 : 640);
        HDC dc = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), turned ? PANEL_HEIGHT_MM : PANEL_WIDTH_MM);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
        ReleaseDC(nullptr, dc);
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_DISPLAYORIENTATION;
        // 99 is no orientation, so the check below can see CDS_TEST write the current orientation
        // into the structure.
        mode.dmDisplayOrientation = 99;
        ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr),
                  DISP_CHANGE_SUCCESSFUL);
        const DWORD want[] = {DMDO_0, DMDO_90, DMDO_180, DMDO_270};
        // rotation / 90 picks the entry; for example, 270 gives index 3, DMDO_270.
        EXPECT_EQ(mode.dmDisplayOrientation, want[rotation / 90]);
        // Without CDS_TEST, the change is refused with DISP_CHANGE_BADMODE.
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_BADMODE)
            << "the emulated screen does not change mode";
    }
}

TEST_F(ScreenGdi, RawFrameBufferEscape)
{
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 90)));
    HDC dc = GetDC(nullptr);
    RawFrameBufferInfo info{};
    ASSERT_GT(ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 0);
    // The escape's output structure is 24 bytes long.
    EXPECT_EQ(sizeof info, 24u);
    EXPECT_EQ(info.wFormat, FORMAT_565);
    EXPECT_EQ(info.wBPP, 16);
    EXPECT_EQ(info.cxPixels, 240) << "the panel as built, whatever the orientation";
    EXPECT_EQ(info.cyPixels, 320);
    EXPECT_EQ(info.cxStride, 2);
    // 2 bytes per pixel and 240 × 2 = 480 bytes per row describe the panel's unturned layout.
    EXPECT_EQ(info.cyStride, 480);
    EXPECT_EQ(info.pFramePointer, GetPanelGeometry().origin);
    // An 8-byte output buffer is smaller than the structure, so the escape returns a negative
    // value.
    EXPECT_LT(ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, 8, reinterpret_cast<LPSTR>(&info)), 0);
    // An escape number other than GETRAWFRAMEBUFFER returns 0.
    EXPECT_EQ(ExtEscape(dc, 0x1234, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 0);
    SetRawFrameBufferAvailable(false);
    // With the raw frame buffer switched off, the escape returns 0; it is switched back on for the
    // tests that follow.
    EXPECT_EQ(ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 0);
    SetRawFrameBufferAvailable(true);
    ReleaseDC(nullptr, dc);
}

TEST_F(ScreenGdi, StaleHandlesFail)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // After DeleteDC, each call given the deleted handle fails: a second delete, a select, a blit
    // and a capability query.
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 0);
}

