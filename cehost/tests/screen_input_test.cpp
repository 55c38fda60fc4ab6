// The device's keyboard and touch screen: key and pen messages, repeats, capture, synthetic
// input, and a whole input script run against a message loop.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "ce.h"
#include "ce_input.h"
#include "ce_screen.h"

using namespace cehost;

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::vector<Seen> g_seen;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP) ||
        msg == WM_CLOSE || msg == WM_ACTIVATE)
        g_seen.push_back(Seen{hwnd, msg, w, l});
    if (msg == WM_CLOSE)
        return 0;
    return DefWindowProcW(hwnd, msg, w, l);
}

HWND MakeWindow(int x, int y, int w, int h)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"screen_input_test";
        registered = RegisterClassW(&wc) != 0;
    }
    return CreateWindowExW(0, u"screen_input_test", u"", WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

// The input script at path against the program's message loop (the script runs while it waits
// for input), until the close; false when the script does not start.
bool RunScriptToItsClose(const std::string &path)
{
    if (!StartInputScript(path.c_str()))
        return false;
    MSG msg;
    while ((g_seen.empty() || g_seen.back().msg != WM_CLOSE) && GetMessageW(&msg, nullptr, 0, 0))
        DispatchMessageW(&msg);
    WaitForInputScript();
    return true;
}

class ScreenInput : public testing::Test {
protected:
    void SetUp() override
    {
        SetScreenHeadless(true);
        ResetInput();
        window = MakeWindow(0, 26, 240, 268);
        ASSERT_NE(window, nullptr);
        Pump();
        g_seen.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        ResetInput();
    }
    HWND window = nullptr;
};

}  // namespace

TEST_F(ScreenInput, KeysGoToTheFocusWindowWithRepeatBits)
{
    ASSERT_EQ(GetFocus(), window);
    InjectKey(VK_UP, true);
    InjectKey(VK_UP, true);    // held: a repeat
    InjectKey(VK_UP, false);
    InjectKey(VK_DOWN, false); // never pressed: dropped
    Pump();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(g_seen[0].w, WPARAM(VK_UP));
    EXPECT_EQ(DWORD(g_seen[0].l), 1u);
    EXPECT_EQ(DWORD(g_seen[1].l), 1u | 1u << 30);
    EXPECT_EQ(g_seen[2].msg, UINT(WM_KEYUP));
    EXPECT_EQ(DWORD(g_seen[2].l), 1u | 1u << 30 | 1u << 31);
}

TEST_F(ScreenInput, SyntheticKeysArePostedEvenAsLoneReleases)
{
    InputActivity before = GetInputActivity();
    keybd_event(VK_F24, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_KEYUP));
    EXPECT_EQ(g_seen[0].w, WPARAM(VK_F24));
    InputActivity after = GetInputActivity();
    EXPECT_EQ(after.synthetic_keys, before.synthetic_keys + 1);
    EXPECT_EQ(after.synthetic_mouse, before.synthetic_mouse + 2);
}

TEST_F(ScreenInput, PenInClientCoordinatesAndCapture)
{
    InjectPen(PEN_DOWN, 10, 100);
    InjectPen(PEN_MOVE, 12, 5);     // beside the window, still its pen
    InjectPen(PEN_UP, 13, 6);
    InjectPen(PEN_MOVE, 20, 100);   // pen up: no moves
    InjectPen(PEN_DOWN, 10, 10);    // on the task bar: not the program's
    Pump();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].l), 10);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].l), 74);
    EXPECT_EQ(g_seen[1].msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(GET_Y_LPARAM(g_seen[1].l), -21);
    EXPECT_EQ(g_seen[2].msg, UINT(WM_LBUTTONUP));
    g_seen.clear();
    EXPECT_EQ(SetCapture(window), nullptr);
    InjectPen(PEN_DOWN, 10, 10);    // captured: the window gets it wherever it is
    InjectPen(PEN_UP, 10, 10);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    Pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].l), -16);
}

TEST_F(ScreenInput, ScriptDrivesTheProgramAndTakesSnapshots)
{
    ScreenMode m;
    ASSERT_TRUE(SetScreenMode(m));
    std::string dir = std::string(KOVA_BUILD_DIR) + "/screen_input_test_" + std::to_string(getpid());
    std::string script = dir + ".script", shot = dir + ".png";
    // The user switches to another program and back between the key and the pen: the window
    // is told on the program's thread, in that order, and is the pen's again.
    std::ofstream(script) << "key press SOFT1\n"
                             "+10 deactivate\n"
                             "activate\n"
                             "pen down 5 50\n"
                             "pen up 6 51\n"
                             "snapshot " << shot << "\n"
                             "+10 quit\n";
    ASSERT_TRUE(RunScriptToItsClose(script));
    ASSERT_EQ(g_seen.size(), 7u);
    const UINT want[] = {WM_KEYDOWN, WM_KEYUP, WM_ACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CLOSE};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(g_seen[i].msg, want[i]) << i;
    EXPECT_EQ(g_seen[0].w, WPARAM(VK_F1));
    EXPECT_EQ(LOWORD(g_seen[2].w), WA_INACTIVE);
    EXPECT_NE(LOWORD(g_seen[3].w), WA_INACTIVE);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[4].l), 24);
    EXPECT_EQ(access(shot.c_str(), R_OK), 0) << "snapshot written";
    std::remove(script.c_str());
    std::remove(shot.c_str());
    EXPECT_FALSE(StartInputScript((dir + ".missing").c_str()));
}

TEST_F(ScreenInput, ASwitchAwayWhileAwayKeepsTheWindowThatWasLeft)
{
    ScreenMode m;
    ASSERT_TRUE(SetScreenMode(m));
    std::string script = std::string(KOVA_BUILD_DIR) + "/screen_input_away_" + std::to_string(getpid()) + ".script";
    // The second switch finds the program away already (as when its X window was unmapped first).
    std::ofstream(script) << "+10 deactivate\n"
                             "+10 deactivate\n"
                             "+10 activate\n"
                             "+10 quit\n";
    ASSERT_TRUE(RunScriptToItsClose(script));
    std::remove(script.c_str());
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].msg, UINT(WM_ACTIVATE));
    EXPECT_EQ(LOWORD(g_seen[0].w), WA_INACTIVE);
    EXPECT_EQ(g_seen[1].msg, UINT(WM_ACTIVATE));
    EXPECT_NE(LOWORD(g_seen[1].w), WA_INACTIVE);
    EXPECT_EQ(g_seen[2].msg, UINT(WM_CLOSE));
    EXPECT_EQ(GetForegroundWindow(), window);
}
