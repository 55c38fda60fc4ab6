// The window manager: classes, windows, the message queue, window timers, and windows seen across
// the programs of one device.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "ce.h"
#include "cehost.h"
#include "run_command.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("cehost_windows");

struct Seen {
    std::vector<UINT> messages;
    int activations = 0;
    LPVOID create_param = nullptr;
    bool refuse_create = false;
};
Seen g_seen;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_CREATE) {
        g_seen.create_param = reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams;
        if (g_seen.refuse_create)
            return -1;
    }
    if (msg == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE)
        g_seen.activations++;
    if (msg != WM_SETFOCUS && msg != WM_KILLFOCUS)
        g_seen.messages.push_back(msg);
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void Register(const char16_t *name)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = name;
    wc.cbWndExtra = 8;
    RegisterClassW(&wc);
}

// Drains everything that is waiting (no timers are due in the tests that call it).
void Drain()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

UINT_PTR g_proc_id = 0;
void CountingTimerProc(HWND, UINT msg, UINT_PTR id, DWORD)
{
    if (msg == WM_TIMER)
        g_proc_id = id;
}

std::string SelfExe()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, n) : std::string();
}

}  // namespace

TEST(CeWindows, ClassesCreationAndDestruction)
{
    Register(u"Cls.Create");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = u"CLS.create";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

    g_seen = Seen();
    int param = 0;
    HWND w = CreateWindowExW(0, u"cls.create", u"Title", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, &param);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_seen.create_param, &param);
    RECT r;
    EXPECT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(SetWindowLongW(w, 4, 77), 0);
    EXPECT_EQ(GetWindowLongW(w, 4), 77);
    EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, 5), 0);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 5);
    EXPECT_EQ(FindWindowW(u"CLS.CREATE", nullptr), w);
    EXPECT_EQ(FindWindowW(nullptr, u"Title"), w);
    EXPECT_EQ(FindWindowW(u"cls.create", u"Other"), nullptr);

    PostMessageW(w, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(g_seen.messages.back(), (UINT)WM_DESTROY);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));   // its posted message went with it
    EXPECT_EQ(FindWindowW(u"cls.create", nullptr), nullptr);

    g_seen.refuse_create = true;
    EXPECT_EQ(CreateWindowExW(0, u"cls.create", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    g_seen.refuse_create = false;
}

TEST(CeWindows, QueueOrderPaintAndQuit)
{
    Register(u"Cls.Queue");
    g_seen = Seen();
    HWND w = CreateWindowExW(0, u"Cls.Queue", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(g_seen.activations, 1);
    EXPECT_EQ(SendMessageW(w, WM_ERASEBKGND, 0, 0), 1);

    PostMessageW(w, WM_USER + 1, 1, 2);
    PostMessageW(nullptr, WM_USER + 2, 0, 0);   // a thread message
    PostQuitMessage(3);
    PostMessageW(w, WM_USER + 3, 0, 0);
    MSG m;
    const UINT expected[] = {WM_USER + 1, WM_USER + 2, WM_USER + 3};
    for (UINT e : expected) {
        ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, e);
    }
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);   // the quit comes after the posted ones
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // Then the paint of the newly shown window, until someone validates it.
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
    DispatchMessageW(&m);   // DefWindowProcW validates
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    MSG key = {w, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_CHAR);
    EXPECT_EQ(m.wParam, (WPARAM)'a');
    DestroyWindow(w);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(CeWindows, TimersComeWhenTheQueueIsEmptyAndMerge)
{
    Register(u"Cls.Timer");
    HWND w = CreateWindowExW(0, u"Cls.Timer", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Drain();
    EXPECT_EQ(SetTimer(w, 7, 200, nullptr), 7u);
    Sleep(700);   // three and a half periods
    PostMessageW(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER);   // posted messages first, although the timer is due
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));   // the late ticks merged into one

    // Setting it again replaces it; killing it ends the ticks.
    EXPECT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_TRUE(KillTimer(w, 7));
    EXPECT_FALSE(KillTimer(w, 7));
    Sleep(50);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    // A timer procedure is called by DispatchMessageW instead of the window.
    UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimerProc);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    DispatchMessageW(&m);
    EXPECT_EQ(g_proc_id, id);
    KillTimer(nullptr, id);

    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);   // its timers go with it
    Sleep(30);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(CeWindows, PostFromAnotherThreadWakesTheLoop)
{
    Register(u"Cls.Thread");
    HWND w = CreateWindowExW(0, u"Cls.Thread", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Drain();
    std::thread poster([w] {
        Sleep(20);
        PostMessageW(w, WM_USER + 9, 0, 0);
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, (UINT)WM_USER + 9);
    poster.join();
    DestroyWindow(w);
}

// Runs twice: the test itself plays the first program, and starts a second program (this same
// test binary, through the emulator, with CEHOST_TEST_ROLE=second) on the same device.
TEST(CeWindowsAcrossPrograms, SecondProgramFindsAndRaisesTheFirst)
{
    const char16_t *cls = u"\\Program Files\\Test\\Prog.exe";
    if (const char *role = std::getenv("CEHOST_TEST_ROLE")) {
        ASSERT_STREQ(role, "second");
        HWND first = FindWindowW(u"\\PROGRAM FILES\\test\\prog.exe", nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(IsWindow(first));
        EXPECT_EQ(FindWindowW(u"\\Other\\Prog.exe", nullptr), nullptr);
        EXPECT_TRUE(SetForegroundWindow(first));
        return;
    }
    // A window left behind by a program that is gone is not found, and its file is removed.
    std::string stale = g_root + "/.cehost/windows/999999.1";
    std::ofstream(stale) << cehost::Utf8(cls) << "\n\n";
    EXPECT_EQ(FindWindowW(cls, nullptr), nullptr);
    EXPECT_NE(access(stale.c_str(), F_OK), 0);

    Register(cls);
    HWND w = CreateWindowExW(0, cls, u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Drain();
    g_seen = Seen();

    setenv("CEHOST_TEST_ROLE", "second", 1);
    std::string command = std::string(KOVA_SOURCE_DIR) + "/scripts/qemu-run " + SelfExe() +
                          " --gtest_filter=CeWindowsAcrossPrograms.* 2>&1";
    int status = -1;
    std::string output = run_command::RunCommand(command, &status);
    unsetenv("CEHOST_TEST_ROLE");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;

    // The request reaches this program while it waits for messages.
    SetTimer(w, 99, 3000, nullptr);   // gives up after a while instead of hanging
    MSG m;
    while (g_seen.activations == 0 && GetMessageW(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.wParam == 99)
            break;
        DispatchMessageW(&m);
    }
    EXPECT_EQ(g_seen.activations, 1);
    EXPECT_EQ(GetForegroundWindow(), w);
    DestroyWindow(w);
    EXPECT_EQ(FindWindowW(cls, nullptr), nullptr);
}
