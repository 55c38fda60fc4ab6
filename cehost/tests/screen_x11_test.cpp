// The screen's window on a real X server (a private Xvfb): desktop keys and mouse become the
// device's keys and pen, closing the window closes the program, hiding it switches the program
// away, and a screenshot of the window (ImageMagick's import) holds what the panel holds.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "ce.h"
#include "ce_input.h"
#include "ce_screen.h"
#include "run_command.h"

using namespace cehost;

namespace {

struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::vector<Seen> g_seen;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || (msg >= WM_MOUSEMOVE && msg <= WM_LBUTTONUP) || msg == WM_CLOSE ||
        msg == WM_ACTIVATE) {
        g_seen.push_back(Seen{msg, w, l});
        if (msg == WM_CLOSE)
            return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

using run_command::RunCommand;

// A private X server for this process, gone at the end.
class ScreenX11 : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string base = std::string(KOVA_BUILD_DIR) + "/screen_x11_" + std::to_string(getpid());
        std::string command = "Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>" + base +
                              ".display >/dev/null 2>&1 & echo $!";
        server_pid = std::atoi(RunCommand(command).c_str());
        for (int i = 0; i < 200 && display.empty(); ++i) {
            std::ifstream in(base + ".display");
            std::string n;
            if (in >> n)
                display = ":" + n;
            else
                usleep(50000);
        }
        std::remove((base + ".display").c_str());
        if (display.empty())
            return;
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("KOVA_SCREEN_HEADLESS");
        ScreenMode m;
        SetScreenMode(m);
        StartScreenWindow();
    }
    static void TearDownTestSuite()
    {
        if (server_pid > 0)
            kill(server_pid, SIGTERM);
    }
    void SetUp() override
    {
        if (!ScreenWindowOpen())
            GTEST_SKIP() << "no Xvfb (scripts/setup installs it)";
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"screen_x11_test";
            registered = RegisterClassW(&wc) != 0;
        }
        window = CreateWindowExW(0, u"screen_x11_test", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                 nullptr, nullptr);
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        g_seen.clear();
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
        if (window)
            DestroyWindow(window);
    }

    void Key(KeySym sym, bool press, unsigned state = 0)
    {
        XEvent e{};
        e.xkey.type = press ? KeyPress : KeyRelease;
        e.xkey.display = x;
        e.xkey.window = ScreenWindowId();
        e.xkey.keycode = XKeysymToKeycode(x, sym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(x, ScreenWindowId(), True, press ? KeyPressMask : KeyReleaseMask, &e);
    }
    void Mouse(int type, int px, int py)
    {
        XEvent e{};
        e.type = type;
        e.xbutton.display = x;
        e.xbutton.window = ScreenWindowId();
        e.xbutton.x = px;
        e.xbutton.y = py;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        long mask = type == ButtonPress ? ButtonPressMask : type == ButtonRelease ? ButtonReleaseMask : Button1MotionMask;
        if (type == MotionNotify)
            e.xmotion.state = Button1Mask;
        XSendEvent(x, ScreenWindowId(), True, mask, &e);
    }
    // Runs the program's side until n messages have come (at most 30 s).
    void Await(size_t n)
    {
        if (x)
            XFlush(x);
        for (int i = 0; i < 3000 && g_seen.size() < n; ++i) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            usleep(10000);
        }
    }

    static int server_pid;
    static std::string display;
    HWND window = nullptr;
    Display *x = nullptr;
};

int ScreenX11::server_pid = 0;
std::string ScreenX11::display;

}  // namespace

TEST_F(ScreenX11, DesktopKeysBecomeDeviceKeys)
{
    const struct {
        KeySym sym;
        unsigned state;
        UINT vk;
    } cases[] = {
        {XK_Up, 0, VK_UP}, {XK_Return, 0, VK_RETURN}, {XK_F1, 0, VK_F1}, {XK_F2, 0, VK_F2},
        {XK_F5, 0, VK_APP1}, {XK_F8, 0, VK_APP4}, {XK_KP_Multiply, 0, VK_F8}, {XK_8, ShiftMask, VK_F8},
        {XK_3, ShiftMask, VK_F9}, {XK_3, 0, '3'}, {XK_a, 0, 'A'}, {XK_Escape, 0, VK_ESCAPE},
        {XK_BackSpace, 0, VK_BACK}, {XK_KP_4, Mod2Mask, '4'}, {XK_KP_4, 0, VK_LEFT},
    };
    size_t n = 0;
    for (const auto &c : cases) {
        Key(c.sym, true, c.state);
        Key(c.sym, false, c.state);
        n += 2;
    }
    Key(XK_Left, true);
    Key(XK_Left, true);   // held: the driver's repeat
    Key(XK_Left, false);
    n += 3;
    Await(n);
    ASSERT_EQ(g_seen.size(), n);
    size_t i = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(g_seen[i].msg, UINT(WM_KEYDOWN)) << i;
        EXPECT_EQ(g_seen[i].w, WPARAM(c.vk)) << "keysym " << c.sym;
        EXPECT_EQ(g_seen[i + 1].msg, UINT(WM_KEYUP)) << i;
        EXPECT_EQ(g_seen[i + 1].w, WPARAM(c.vk)) << "keysym " << c.sym;
        i += 2;
    }
    EXPECT_EQ(g_seen[i + 1].w, WPARAM(VK_LEFT));
    EXPECT_TRUE(DWORD(g_seen[i + 1].l) & (1u << 30)) << "a repeat";
}

TEST_F(ScreenX11, MouseIsThePenAndClosingClosesTheProgram)
{
    Mouse(MotionNotify, 1, 1);   // pen up: nothing
    Mouse(ButtonPress, 10, 40);
    Mouse(MotionNotify, 12, 44);
    Mouse(ButtonRelease, 13, 45);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = ScreenWindowId();
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    XSendEvent(x, ScreenWindowId(), False, 0, &e);
    Await(4);
    ASSERT_EQ(g_seen.size(), 4u);
    const UINT want[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CLOSE};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(g_seen[k].msg, want[k]) << k;
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].l), 10);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].l), 40);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[1].l), 44);
}

TEST_F(ScreenX11, ScreenshotOfTheWindowHoldsThePanel)
{
    for (int rotation : {0, 90}) {
        ASSERT_TRUE(SetScreenRotation(rotation));
        for (int yy = 0; yy < ScreenHeight(); ++yy)
            for (int xx = 0; xx < ScreenWidth(); ++xx)
                SetScreenPixel(xx, yy, RgbToNative(uint32_t(xx) << 16 | uint32_t(yy) << 8 | uint32_t(xx ^ yy), 16));
        SyncScreenWindow();
        std::vector<uint32_t> rgb;
        int w, h;
        ReadScreenRgb(rgb, w, h);
        std::vector<uint8_t> bytes;
        for (uint32_t c : rgb) {
            bytes.push_back(uint8_t(c >> 16));
            bytes.push_back(uint8_t(c >> 8));
            bytes.push_back(uint8_t(c));
        }
        char want[96];
        std::snprintf(want, sizeof want, "%d %d %lu\n", w, h, crc32(0, bytes.data(), uInt(bytes.size())));
        std::string shot = std::string(KOVA_BUILD_DIR) + "/screen_x11_" + std::to_string(getpid()) + ".png";
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", ScreenWindowId());
        ASSERT_EQ(std::system(("timeout 60 import -display " + display + " -window " + id + " png:" + shot).c_str()), 0);
        std::string got = RunCommand("/usr/bin/python3 -c \"import sys, zlib; from PIL import Image; "
                              "im = Image.open(sys.argv[1]).convert('RGB'); "
                              "print(im.size[0], im.size[1], zlib.crc32(im.tobytes()))\" " + shot);
        std::remove(shot.c_str());
        EXPECT_EQ(got, want) << "rotation " << rotation;
    }
    SetScreenRotation(0);
}

TEST_F(ScreenX11, HidingTheWindowSwitchesTheProgramAwayAndShowingItBack)
{
    ::Window id = ScreenWindowId();
    Atom state = XInternAtom(x, "WM_STATE", False);
    auto set_state = [&](long value) {
        long data[2] = {value, 0};
        XChangeProperty(x, id, state, state, 32, PropModeReplace, reinterpret_cast<unsigned char *>(data), 2);
    };
    // What the desktop does to the window -> what the program's window is told.
    const struct {
        const char *what;
        std::function<void()> act;
        WORD activation;
    } cases[] = {
        {"unmapped", [&] { XUnmapWindow(x, id); }, WA_INACTIVE},
        {"mapped again", [&] { XMapWindow(x, id); }, WA_ACTIVE},
        {"minimised by a window manager that keeps it mapped", [&] { set_state(IconicState); }, WA_INACTIVE},
        {"restored", [&] { set_state(NormalState); }, WA_ACTIVE},
    };
    // The program's loop waits in GetMessageW, where the switch comes; a tick wakes it to look.
    SetTimer(window, 1, 10, nullptr);
    size_t n = 0;
    for (const auto &c : cases) {
        c.act();
        XFlush(x);
        ++n;
        MSG m;
        for (int i = 0; i < 3000 && g_seen.size() < n && GetMessageW(&m, nullptr, 0, 0); ++i)
            DispatchMessageW(&m);
        ASSERT_EQ(g_seen.size(), n) << c.what;
        EXPECT_EQ(g_seen.back().msg, UINT(WM_ACTIVATE)) << c.what;
        EXPECT_EQ(LOWORD(g_seen.back().w), c.activation) << c.what;
        EXPECT_EQ(GetForegroundWindow(), c.activation == WA_INACTIVE ? nullptr : window) << c.what;
    }
    KillTimer(window, 1);
}

namespace {

// What closing the window does, also when the window or its server goes from outside: the
// program is told once (WM_CLOSE), nobody waits for the window any more, and drawing goes on
// headless.
void ExpectClosedOnce(const std::vector<Seen> &seen)
{
    size_t closes = 0;
    for (const Seen &s : seen)
        closes += s.msg == WM_CLOSE;
    EXPECT_EQ(closes, 1u);
    EXPECT_FALSE(ScreenWindowOpen());
    EXPECT_EQ(ScreenWindowId(), 0ul);
    SyncScreenWindow();   // returns at once: there is no window to wait for
}

// A new picture for the window thread to show.
void ChangeThePanel(uint32_t colour)
{
    for (int yy = 0; yy < ScreenHeight(); ++yy)
        for (int xx = 0; xx < ScreenWidth(); ++xx)
            SetScreenPixel(xx, yy, RgbToNative(colour, 16));
}

}  // namespace

TEST_F(ScreenX11, WindowDestroyedFromOutsideClosesTheProgram)
{
    // As a window manager or "xdotool windowclose" does it, while the panel keeps changing.
    XDestroyWindow(x, ScreenWindowId());
    XSync(x, False);
    for (uint32_t colour : {0xff0000u, 0x00ff00u, 0x0000ffu}) {
        ChangeThePanel(colour);
        usleep(50000);
    }
    Await(1);
    ASSERT_FALSE(g_seen.empty());
    ExpectClosedOnce(g_seen);
}

// Each case runs in a process of its own under ctest; run together, these two come last, as
// they take the window away.
TEST_F(ScreenX11, LostServerClosesTheProgram)
{
    XCloseDisplay(x);   // the test's own connection goes first: it would fail as well
    x = nullptr;
    // The panel keeps changing: the window's thread may be writing a picture when the server
    // goes, rather than reading its end first.
    ChangeThePanel(0xff0000u);
    SyncScreenWindow();
    ASSERT_EQ(kill(server_pid, SIGKILL), 0);
    server_pid = 0;
    for (int i = 0; i < 3000 && g_seen.empty(); ++i) {
        ChangeThePanel(i & 1 ? 0x00ff00u : 0x0000ffu);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        usleep(10000);
    }
    ASSERT_FALSE(g_seen.empty());
    ExpectClosedOnce(g_seen);
}
