// The shell's stand-ins: full-screen parts, the menu bar, the input panel, the work area; and the
// drivers' named events.
#include <gtest/gtest.h>
#include "ce.h"
#include "ce_event.h"
#include "cehost.h"
#include "ce_screen.h"
#include "ce_shell_ui.h"

using namespace cehost;

namespace {

// g_settings counts the WM_SETTINGCHANGE messages that reach Proc, and g_setting_what keeps the
// wParam of the latest one; a test resets the count just before the change it checks.
int g_settings = 0;
WPARAM g_setting_what = 0;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_SETTINGCHANGE) {
        g_settings++;
        g_setting_what = w;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

HWND MakeWindow()
{
    // The class is registered only once per process; the flag is set from RegisterClassW's result,
    // so a failed registration is tried again on the next call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"screen_shell_test";
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, u"screen_shell_test", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                           nullptr, nullptr);
}

// Drains the queue without blocking, so a message the shell posts (the input panel's setting
// change) has reached Proc before the checks that follow.
void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

class ScreenShell : public testing::Test {
protected:
    void SetUp() override
    {
        SetScreenHeadless(true);
        ScreenMode m;
        ASSERT_TRUE(SetScreenMode(m));
        // The shell state is reset for each test, as the checks below count from it:
        // full_screen_calls must come to 2 after this test's two calls.
        ResetShellUi();
        window = MakeWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

}  // namespace

TEST_F(ScreenShell, FullScreenPartsFollowTheRequests)
{
    ASSERT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
    ShellUiState s = GetShellUiState();
    EXPECT_FALSE(s.task_bar_visible);
    EXPECT_FALSE(s.sip_button_visible);
    EXPECT_TRUE(s.start_icon_visible);
    // Only the parts a call names change: showing the task bar leaves the input-panel button
    // hidden from the call before.
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWTASKBAR));
    s = GetShellUiState();
    EXPECT_TRUE(s.task_bar_visible);
    EXPECT_FALSE(s.sip_button_visible);
    EXPECT_EQ(s.full_screen_calls, 2);
    EXPECT_FALSE(SHFullScreen(nullptr, SHFS_HIDETASKBAR));
}

TEST_F(ScreenShell, MenuBarIsAnEmptyBarAtTheBottom)
{
    SHMENUBARINFO mb{};
    mb.cbSize = sizeof mb;
    mb.hwndParent = window;
    mb.nToolBarId = 1;
    // Without SHCMBF_EMPTYBAR the call fails and leaves hwndMB null; with it, the bar is 26 pixels
    // tall across the bottom of the 320-pixel screen.
    EXPECT_FALSE(SHCreateMenuBar(&mb)) << "no menu resource on the device";
    EXPECT_EQ(mb.hwndMB, nullptr);
    mb.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&mb));
    ASSERT_NE(mb.hwndMB, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(mb.hwndMB, &r));
    EXPECT_EQ(r.top, 320 - 26);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_TRUE(IsWindowVisible(mb.hwndMB));
    EXPECT_EQ(GetForegroundWindow(), window) << "the bar does not take the activation";
    ShowWindow(mb.hwndMB, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(mb.hwndMB));
    // Hiding the bar does not take it out of the shell state.
    EXPECT_EQ(GetShellUiState().menu_bar, mb.hwndMB);
}

TEST_F(ScreenShell, InputPanelAndWorkArea)
{
    RECT work;
    GetWorkArea(work);
    // The work area lies between a 26-pixel bar at the top and the 26-pixel menu bar at the
    // bottom: 26 to 320 - 26 = 294.
    EXPECT_EQ(work.top, 26);
    EXPECT_EQ(work.bottom, 294);
    SIPINFO si{};
    si.cbSize = sizeof si;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
    EXPECT_FALSE(si.fdwFlags & SIPF_ON);
    EXPECT_EQ(si.rcVisibleDesktop.top, 26);
    EXPECT_EQ(si.rcVisibleDesktop.bottom, 294);
    g_settings = 0;
    si.fdwFlags = SIPF_ON;
    // Turning the panel on posts one WM_SETTINGCHANGE with SPI_SETSIPINFO as its wParam, seen
    // after Pump. The 80-pixel panel then takes the bottom of the work area, so the visible
    // desktop ends at 214 and the panel begins there.
    ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &si, 0));
    Pump();
    EXPECT_EQ(g_settings, 1);
    EXPECT_EQ(g_setting_what, WPARAM(SPI_SETSIPINFO));
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
    EXPECT_TRUE(si.fdwFlags & SIPF_ON);
    EXPECT_EQ(si.rcVisibleDesktop.bottom, 294 - 80);
    EXPECT_EQ(si.rcSipRect.top, 294 - 80);
    // A cbSize smaller than the structure makes the query fail.
    si.cbSize = 3;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
    SetInputPanel(false);
    Pump();
    ScreenMode vga;
    vga.width = 480;
    vga.height = 640;
    ASSERT_TRUE(SetScreenMode(vga));
    // At 480x640 the bar is twice as tall as at 240x320: 52 pixels instead of 26.
    EXPECT_EQ(BarHeight(), 52);
}

TEST(ScreenEvents, DriversEventsExistAndCountTheirSignals)
{
    // Each driver event already exists, so OpenEventW finds it without creating it. Every SetEvent
    // adds one to the name's count, and once its handle is closed, SetEvent on that handle fails.
    for (const WCHAR *name : DEVICE_EVENTS) {
        int before = EventSetCount(name);
        HANDLE e = OpenEventW(EVENT_ALL_ACCESS, FALSE, name);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_TRUE(CloseHandle(e));
        EXPECT_EQ(EventSetCount(name), before + 1);
        EXPECT_FALSE(SetEvent(e)) << "closed";
    }
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"NoSuchEvent"), nullptr);
    HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, u"Mine");
    ASSERT_NE(mine, nullptr);
    // Event names compare without regard to case: "mine" opens the event made as "Mine" and
    // reports ERROR_ALREADY_EXISTS, and the count looked up as "MINE" is 1.
    HANDLE again = CreateEventW(nullptr, FALSE, FALSE, u"mine");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    SetEvent(again);
    EXPECT_EQ(EventSetCount(u"MINE"), 1);
    CloseHandle(again);
    CloseHandle(mine);
}

TEST(ScreenEvents, MissingDriverEventCannotBeOpened)
{
    // The "named-event-missing" fault, set to one event's name, hides only that event; the other
    // driver events still open. Setting it to nullptr clears it, so TIMEOUTDISPLAYOFF opens again.
    SetFault("named-event-missing", "TIMEOUTDISPLAYOFF");
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"TIMEOUTDISPLAYOFF"), nullptr);
    HANDLE other = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"BackLightChangeEvent");
    EXPECT_NE(other, nullptr);
    CloseHandle(other);
    SetFault("named-event-missing", "");
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"BackLightChangeEvent"), nullptr);
    SetFault("named-event-missing", nullptr);
    other = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"TIMEOUTDISPLAYOFF");
    EXPECT_NE(other, nullptr);
    CloseHandle(other);
}
