// The program entry, the application host and its timers, with a test application.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app_host.h"
#include "application.h"
#include "ce.h"
#include "cehost.h"
#include "display.h"
#include "fatal_error.h"
#include "file.h"
#include "tick.h"
#include "run_command.h"
#include "timer.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("platform_entry");
const char16_t *MODULE = u"\\Program Files\\Kova\\Kova.exe";

// What the test application does and what happened to it.
struct S_script {
    bool create_nothing = false;
    bool fatal_in_init = false;
    bool quit_on_activate = true;            // end the loop at the first Activate(true)
    int quit_after_activations = 0;          // or after this many
    bool start_second_program = false;       // run a second copy from the first timer tick
};
struct S_record {
    int created = 0;
    std::vector<std::string> calls;
    std::u16string opened;
    int activations = 0;
    int child_status = -1;
    std::string child_output;
};
S_script g_script;
S_record g_record;

std::string SelfExe()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, n) : std::string();
}

class C_test_display : public C_display {
public:
    explicit C_test_display(C_application *app)
    {
        char16_t cls[260];
        GetModulePath(cls);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, cls, u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongW(window_, GWL_USERDATA, LONG(reinterpret_cast<intptr_t>(app)));
        UnregisterClassW(cls, nullptr);   // fails while the window lives; the class stays registered
    }
    ~C_test_display() override { DestroyWindow(window_); }
    void Present(const S_rect *, uint32_t count) override
    {
        g_record.calls.push_back(count == 0 ? "Present" : "Present(part)");
    }
    HWND GetWindow() override { return window_; }

private:
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
    {
        auto *app = reinterpret_cast<C_application *>(intptr_t(GetWindowLongW(hwnd, GWL_USERDATA)));
        // Activation changes count once the host has started the application.
        if (app && app->host && app->host->window == hwnd && msg == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE)
            app->Activate(true);
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
    HWND window_;
};

class C_test_application : public C_application {
public:
    ~C_test_application() override
    {
        delete timer_;
        g_record.calls.push_back("deleted");
    }
    bool Init() override
    {
        g_record.calls.push_back("Init");
        if (g_script.fatal_in_init)
            FatalError("Cannot open texts");
        display = new C_test_display(this);
        return true;
    }
    void OpenFile(const char16_t *path) override
    {
        g_record.calls.push_back("OpenFile");
        g_record.opened = path;
    }
    void Activate(bool active) override
    {
        if (!active || !host)
            return;
        g_record.calls.push_back("Activate");
        g_record.activations++;
        if (g_script.quit_on_activate || g_record.activations == g_script.quit_after_activations)
            RequestQuit(this);
        else if (!timer_)
            timer_ = CreateTimer(this, 20, nullptr);
    }
    void OnTimer(C_timer *, void *, uint32_t elapsed) override
    {
        waited_ += elapsed;
        if (g_script.start_second_program) {
            g_script.start_second_program = false;
            setenv("PLATFORM_TEST_ROLE", "second", 1);
            setenv("KOVA_MODULE_PATH", cehost::Utf8(MODULE).c_str(), 1);
            std::string command = std::string(KOVA_SOURCE_DIR) + "/scripts/qemu-run " + SelfExe() +
                                  " --gtest_filter=ProgramEntry.SecondStartBringsTheFirstToFront 2>&1";
            g_record.child_output += run_command::RunCommand(command, &g_record.child_status);
            unsetenv("PLATFORM_TEST_ROLE");
            unsetenv("KOVA_MODULE_PATH");
        }
        if (waited_ > 10000)   // the other program's request never came
            RequestQuit(this);
    }

private:
    C_timer *timer_ = nullptr;
    uint32_t waited_ = 0;
};

void Reset()
{
    g_script = S_script();
    g_record = S_record();
    cehost::SetModulePath(MODULE);
    cehost::SetPlatformType(u"PocketPC");
}

int StartProgram(const char16_t *command_line)
{
    std::u16string line = command_line;
    return WinMain(GetModuleHandleW(nullptr), nullptr, &line[0], SW_SHOW);
}

}  // namespace

C_application *CreateApplication()
{
    g_record.created++;
    g_record.calls.push_back("CreateApplication");
    return g_script.create_nothing ? nullptr : new C_test_application;
}

TEST(ProgramEntry, StartOrderAndProgramFolder)
{
    Reset();
    EXPECT_EQ(StartProgram(u"\\My Videos\\clip.avi"), 0);
    std::vector<std::string> expected = {"CreateApplication", "Init", "Present", "OpenFile", "Activate", "deleted"};
    EXPECT_EQ(g_record.calls, expected);
    EXPECT_EQ(g_record.opened, u"\\My Videos\\clip.avi");
    EXPECT_EQ(std::u16string(g_program_folder), u"\\Program Files\\Kova\\");

    cehost::SetModulePath(u"NoBackslash.exe");
    EXPECT_EQ(StartProgram(u""), 0);
    EXPECT_EQ(std::u16string(g_program_folder), u"NoBackslash.exe");
}

TEST(ProgramEntry, CommandLineIsOnePathPassedUnchanged)
{
    struct Case {
        const char16_t *line;
        bool opened;
    } cases[] = {
        {u"", false},
        {u" ", true},
        {u"\"\\My Videos\\a b.avi\"", true},
        {u":HKCU\\x\\y", true},
    };
    for (const auto &c : cases) {
        Reset();
        EXPECT_EQ(StartProgram(c.line), 0);
        bool called = false;
        for (const auto &s : g_record.calls)
            called = called || s == "OpenFile";
        EXPECT_EQ(called, c.opened) << cehost::Utf8(c.line);
        if (c.opened) {
            EXPECT_EQ(g_record.opened, c.line);
        }
    }
}

TEST(ProgramEntry, SmartPhoneIsRefusedInAnyCase)
{
    for (const char16_t *type : {u"SmartPhone", u"SMARTPHONE", u"smartphone", u"sMaRtPhOnE"}) {
        Reset();
        cehost::SetPlatformType(type);
        int boxes = cehost::LastMessageBox().count;
        EXPECT_EQ(StartProgram(u"x.avi"), 1);
        EXPECT_EQ(g_record.created, 0);
        ASSERT_EQ(cehost::LastMessageBox().count, boxes + 1);
        EXPECT_EQ(cehost::LastMessageBox().caption, u"Info");
        EXPECT_EQ(cehost::LastMessageBox().text,
                  u"You installed wrong version of this application. Please install version for SmartPhone");
    }
    // Other types, and a platform that cannot say, run the program.
    for (const char16_t *type : {u"PocketPC", u"SmartPhone2", u"smart", static_cast<const char16_t *>(nullptr)}) {
        Reset();
        cehost::SetPlatformType(type);
        EXPECT_EQ(CheckPlatform(), 1);
        EXPECT_EQ(StartProgram(u""), 0);
        EXPECT_EQ(g_record.created, 1);
    }
}

TEST(ProgramEntry, NoApplicationEndsWithOneAndNoBox)
{
    Reset();
    g_script.create_nothing = true;
    int boxes = cehost::LastMessageBox().count;
    EXPECT_EQ(StartProgram(u""), 1);
    EXPECT_EQ(cehost::LastMessageBox().count, boxes);
}

TEST(ProgramEntry, FatalErrorEndsWithOneAndSavesNothing)
{
    Reset();
    g_script.fatal_in_init = true;
    std::string saved = g_root + "/saved.txt";
    EXPECT_EXIT(
        {
            StartProgram(u"");
            std::ofstream(saved) << "the application's destructor ran";
        },
        ::testing::ExitedWithCode(1), "Fatal error\\] Cannot open texts");
    struct stat st;
    EXPECT_NE(stat(saved.c_str(), &st), 0);
}

TEST(ProgramEntry, RunningInstanceInThisProgramIsBroughtToFront)
{
    Reset();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"\\PROGRAM FILES\\KOVA\\KOVA.EXE";   // the device compares without case
    RegisterClassW(&wc);
    HWND first = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetForegroundWindow(), first);
    EXPECT_EQ(StartProgram(u"y.avi"), 0);
    EXPECT_EQ(g_record.created, 0);
    EXPECT_EQ(GetForegroundWindow(), first);

    // A copy installed under another path is another program.
    cehost::SetModulePath(u"\\Storage Card\\Kova\\Kova.exe");
    EXPECT_EQ(StartProgram(u""), 0);
    EXPECT_EQ(g_record.created, 1);
    DestroyWindow(first);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

// Runs in two programs: this test starts, from its first timer tick, a second program (this
// same binary through the emulator) with the same program path; that one must find this one's
// window, bring it to the front and end with 0 without creating an application.
TEST(ProgramEntry, SecondStartBringsTheFirstToFront)
{
    if (const char *role = std::getenv("PLATFORM_TEST_ROLE")) {
        ASSERT_STREQ(role, "second");
        g_record = S_record();
        EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOW), 0);
        EXPECT_EQ(g_record.created, 0);
        return;
    }
    Reset();
    g_script.quit_on_activate = false;
    g_script.quit_after_activations = 2;   // the start, then the second program's request
    g_script.start_second_program = true;
    EXPECT_EQ(StartProgram(u""), 0);
    EXPECT_EQ(g_record.child_status, 0) << g_record.child_output;
    EXPECT_NE(g_record.child_output.find("[  PASSED  ] 1 test"), std::string::npos) << g_record.child_output;
    EXPECT_EQ(g_record.activations, 2);
}

namespace {

struct S_tick {
    C_timer *timer;
    void *user;
    uint32_t elapsed;
};
std::vector<S_tick> g_ticks;

class C_tick_application : public C_application {
public:
    bool Init() override { return true; }
    void OnTimer(C_timer *timer, void *user, uint32_t elapsed) override { g_ticks.push_back({timer, user, elapsed}); }
};

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Dispatches what is waiting now (ticks only come when nothing else waits).
void Pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

struct TimerTest : ::testing::Test {
    C_app_host host;
    C_tick_application app;
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"TimerTestWindow";
        RegisterClassW(&wc);
        host.window = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        host.application = &app;
        app.host = &host;
        Pump();
        g_ticks.clear();
    }
    void TearDown() override
    {
        DestroyWindow(host.window);
        host.application = nullptr;
    }
};

}  // namespace

TEST_F(TimerTest, TicksCarryTheUserValueAndTheMeasuredElapsedTime)
{
    int user;
    uint32_t before = GetTickMs();
    C_timer *timer = CreateTimer(&app, 100, &user);
    Sleep(500);   // five periods: the late ticks merge into one that counts all of them
    Pump();
    uint32_t after = GetTickMs();
    ASSERT_EQ(g_ticks.size(), 1u);
    EXPECT_EQ(g_ticks[0].timer, timer);
    EXPECT_EQ(g_ticks[0].user, &user);
    EXPECT_GE(g_ticks[0].elapsed, 500u);
    EXPECT_LE(g_ticks[0].elapsed, after - before);
    delete timer;
    Sleep(50);
    Pump();
    EXPECT_EQ(g_ticks.size(), 1u);   // deleting stopped it
}

TEST_F(TimerTest, StartAndStop)
{
    C_timer *timer = host.CreateTimer(200, nullptr);
    timer->Stop();
    timer->Stop();   // stopping a stopped timer does nothing
    Sleep(300);
    Pump();
    EXPECT_TRUE(g_ticks.empty());

    timer->Start();
    Sleep(100);
    uint32_t restarted = GetTickMs();
    timer->Start();   // running: only the measure restarts, no second platform timer
    MSG m;
    while (g_ticks.empty() && GetMessageW(&m, nullptr, 0, 0))
        DispatchMessageW(&m);
    uint32_t after = GetTickMs();
    ASSERT_EQ(g_ticks.size(), 1u);
    EXPECT_LE(g_ticks[0].elapsed, after - restarted);
    Sleep(300);
    Pump();
    EXPECT_EQ(g_ticks.size(), 2u);   // one platform timer: one tick per due time
    delete timer;
}

// A timer made while the host knows no main window yet (during the application's Init, before
// its display exists) ticks once the host has its window, and deleting it kills it.
TEST(Timer, MadeBeforeTheMainWindowTicksAndIsKilled)
{
    C_app_host host;
    C_tick_application app;
    host.application = &app;
    app.host = &host;
    Pump();
    g_ticks.clear();
    int user;
    C_timer *timer = CreateTimer(&app, 20, &user);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"LateMainWindow";
    RegisterClassW(&wc);
    host.window = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Sleep(60);
    Pump();
    ASSERT_EQ(g_ticks.size(), 1u);
    EXPECT_EQ(g_ticks[0].timer, timer);
    EXPECT_EQ(g_ticks[0].user, &user);
    delete timer;
    Sleep(60);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));   // the platform timer is gone
    Pump();
    EXPECT_EQ(g_ticks.size(), 1u);
    DestroyWindow(host.window);
    host.application = nullptr;
}

namespace {

// The messages the quit test's window was given, in order.
std::vector<UINT> g_handled;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_USER || msg == WM_USER + 1)
        g_handled.push_back(msg);
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

// The loop hands out what was posted before the quit, then ends at the quit message, whose exit
// code is 0; nothing posted before it is left behind.
TEST_F(TimerTest, QuitEndsTheMessageLoop)
{
    SetWindowLongW(host.window, GWL_WNDPROC, LONG(reinterpret_cast<intptr_t>(&RecordingProc)));
    g_handled.clear();
    C_timer *timer = host.CreateTimer(10, nullptr);
    PostMessageW(host.window, WM_USER, 0, 0);
    PostMessageW(host.window, WM_USER + 1, 0, 0);
    RequestQuit(&app);
    RunMessageLoop();   // returns at the quit message
    EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));

    // The quit message that the host posts carries the exit code 0.
    RequestQuit(&app);
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)0);
    delete timer;
}
