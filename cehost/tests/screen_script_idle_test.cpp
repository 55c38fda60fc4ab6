// An input script waits for the program, not for the host: its time starts when the program
// first waits for input, a time after an input counts from when the program has handled it, a
// snapshot comes after the timers due by its time, and wait-idle outlasts periodic work. The
// program here is slow on purpose (its handlers spin), as a loaded host makes every program.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "ce.h"
#include "ce_input.h"
#include "ce_screen.h"

using namespace cehost;

namespace {

struct Program {
    std::string shot;                    // the script's snapshot file
    std::function<void(HWND, UINT, WPARAM)> on;   // the program's own handling
    bool closed = false;
};
Program *g_program = nullptr;

void Spin(DWORD ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
    }
}

bool ShotTaken()
{
    return access(g_program->shot.c_str(), F_OK) == 0;
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        g_program->closed = true;
        return 0;
    }
    if ((msg == WM_KEYDOWN || msg == WM_TIMER) && g_program->on)
        g_program->on(hwnd, msg, w);
    return DefWindowProcW(hwnd, msg, w, l);
}

class ScreenScriptIdle : public testing::Test {
protected:
    void SetUp() override
    {
        SetScreenHeadless(true);
        ScreenMode m;
        ASSERT_TRUE(SetScreenMode(m));
        ResetInput();
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"screen_script_idle_test";
            registered = RegisterClassW(&wc) != 0;
        }
        window = CreateWindowExW(0, u"screen_script_idle_test", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        base = std::string(KOVA_BUILD_DIR) + "/screen_script_idle_" + std::to_string(getpid());
        program.shot = base + ".png";
        std::remove(program.shot.c_str());
        g_program = &program;
    }
    void TearDown() override
    {
        DestroyWindow(window);
        ResetInput();
        std::remove(program.shot.c_str());
        std::remove((base + ".script").c_str());
        g_program = nullptr;
    }

    // Starts the script, spends start_ms before the message loop (a slow start), then runs the
    // loop until the script's quit has closed the window; the tick at which the loop began.
    DWORD Run(const std::string &script, DWORD start_ms = 0)
    {
        std::ofstream(base + ".script") << script;
        EXPECT_TRUE(StartInputScript((base + ".script").c_str()));
        Spin(start_ms);
        DWORD loop = GetTickCount();
        MSG m;
        while (!program.closed && GetMessageW(&m, nullptr, 0, 0))
            DispatchMessageW(&m);
        WaitForInputScript();
        return loop;
    }

    HWND window = nullptr;
    std::string base;
    Program program;
};

}  // namespace

// The script's clock starts when the program first waits; the next input comes its time after
// the program was done with the one before, however long that took.
TEST_F(ScreenScriptIdle, TimesCountFromWhenTheProgramWasDone)
{
    DWORD got_a = 0, done_a = 0, got_b = 0;
    program.on = [&](HWND, UINT msg, WPARAM key) {
        if (msg != WM_KEYDOWN)
            return;
        if (key == 'A') {
            got_a = GetTickCount();
            Spin(300);
            done_a = GetTickCount();
        } else if (key == 'B') {
            got_b = GetTickCount();
        }
    };
    DWORD loop = Run("@100 key press A\n+200 key press B\n+10 quit\n", 300);
    ASSERT_NE(got_a, 0u);
    ASSERT_NE(got_b, 0u);
    EXPECT_GE(got_a - loop, 100u);
    EXPECT_GE(got_b - done_a, 200u);
}

// A long tick (a slow host) runs past the snapshot's time, and a timer (a field's poll of its
// native control) came due meanwhile: the poll ticks before the snapshot is taken. The timers
// start with the script's key, so that the script's clock runs before the long tick begins.
TEST_F(ScreenScriptIdle, ASnapshotComesAfterTheTimersDueByItsTime)
{
    int polls = 0;
    bool shot_before_poll = false;
    program.on = [&](HWND hwnd, UINT msg, WPARAM w) {
        if (msg == WM_KEYDOWN) {
            SetTimer(hwnd, 5, 20, nullptr);
            SetTimer(hwnd, 1, 60, nullptr);
        }
        if (msg != WM_TIMER)
            return;
        if (w == 5) {
            KillTimer(hwnd, 5);
            Spin(300);
        } else if (w == 1) {
            KillTimer(hwnd, 1);
            shot_before_poll = ShotTaken();
            polls++;
        }
    };
    Run("@0 key press A\n@100 snapshot " + program.shot + "\n+10 quit\n");
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(shot_before_poll);
    EXPECT_TRUE(ShotTaken());
}

// A timer that is always due (a file that plays on a host too slow for its 10 ms tick) still
// lets the snapshot through, between two of its ticks: right after the tick that was due by the
// snapshot's time, not before it and not a tick later. The script's key starts the timer, so
// that the script's clock (counted from when the program was done with the key) runs before the
// first tick; that tick runs past the snapshot's time, so the timer is due again by then and one
// more tick must come first, which runs long enough for the script to have asked for the
// snapshot meanwhile, however the host schedules it.
TEST_F(ScreenScriptIdle, AnAlwaysDueTimerDoesNotHoldOffTheSnapshot)
{
    const DWORD SHOT_AT = 300, FIRST_TICK = 200, PERIOD = 10;
    DWORD key_at = 0;
    std::vector<DWORD> starts;
    int ticks_before_shot = -1;
    program.on = [&](HWND hwnd, UINT msg, WPARAM w) {
        if (msg == WM_KEYDOWN) {
            key_at = GetTickCount();
            SetTimer(hwnd, 2, FIRST_TICK, nullptr);
        }
        if (msg != WM_TIMER || w != 2)
            return;
        if (ShotTaken() && ticks_before_shot < 0)
            ticks_before_shot = int(starts.size());
        starts.push_back(GetTickCount());
        if (starts.size() == 1)
            SetTimer(hwnd, 2, PERIOD, nullptr);
        Spin(starts.size() == 1 ? SHOT_AT + 100 : starts.size() == 2 ? 300 : 30);
    };
    Run("@0 key press A\n@" + std::to_string(SHOT_AT) + " snapshot " + program.shot + "\n+100 quit\n");
    KillTimer(window, 2);
    EXPECT_TRUE(ShotTaken());
    ASSERT_GE(starts.size(), 2u);
    if (starts[0] + PERIOD <= key_at + SHOT_AT) {
        EXPECT_EQ(ticks_before_shot, 2) << "first tick " << starts[0] - key_at << " ms after the key";
    } else {
        // A host that stalled before the first tick: it may not have been due by then.
        EXPECT_GE(ticks_before_shot, 1);
        EXPECT_LE(ticks_before_shot, 2);
    }
}

// A snapshot right after a wait, in the same moment of the script, shows the program after the
// wait: a timer that is always due (a playing file on a slow host) ticks once more after the wait
// was over. The tick that gives the waited-for file runs long, past its period before it gives the
// file and on after it, so that the timer is due again by the wait's end, which comes before the
// tick's end.
TEST_F(ScreenScriptIdle, ASnapshotAfterAWaitComesAfterATickPastTheWait)
{
    const DWORD PERIOD = 10;
    const std::string file = base + ".ready";
    std::remove(file.c_str());
    int ticks = 0, made_at = -1, ticks_before_shot = -1;
    program.on = [&](HWND hwnd, UINT msg, WPARAM w) {
        if (msg == WM_KEYDOWN)
            SetTimer(hwnd, 4, PERIOD, nullptr);
        if (msg != WM_TIMER || w != 4)
            return;
        if (ShotTaken() && ticks_before_shot < 0)
            ticks_before_shot = ticks;
        ticks++;
        if (ticks == 3) {
            Spin(3 * PERIOD);
            std::ofstream(file) << "x";
            made_at = ticks;
            Spin(300);
        }
    };
    Run("@0 key press A\nwait-file " + file + "\nsnapshot " + program.shot + "\n+100 quit\n");
    KillTimer(window, 4);
    std::remove(file.c_str());
    EXPECT_TRUE(ShotTaken());
    ASSERT_EQ(made_at, 3);
    EXPECT_GT(ticks_before_shot, made_at) << "the snapshot came right after the tick that made the file";
}

// Periodic work that stops by itself (thumbnails made one per tick): wait-idle lasts until the
// timer has gone, so the snapshot after it shows all of it.
TEST_F(ScreenScriptIdle, WaitIdleOutlastsPeriodicWork)
{
    int ticks = 0;
    bool shot_during_work = false;
    program.on = [&](HWND hwnd, UINT msg, WPARAM w) {
        if (msg != WM_TIMER || w != 3)
            return;
        shot_during_work |= ShotTaken();
        Spin(50);
        if (++ticks == 8)
            KillTimer(hwnd, 3);
    };
    SetTimer(window, 3, 20, nullptr);
    Run("wait-idle\nsnapshot " + program.shot + "\n+10 quit\n");
    EXPECT_EQ(ticks, 8);
    EXPECT_FALSE(shot_during_work);
    EXPECT_TRUE(ShotTaken());
}
