// Runs an input script (see input_script_parser.cpp for its text) on a thread of its own, so that
// tests and demos drive the program as a user would.
#include <sys/stat.h>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <algorithm>
#include <functional>
#include <memory>
#include "ce_input.h"
#include "internal.h"
#include "ce_screen.h"
#include "ce_wave_out.h"

namespace cehost {
namespace {

struct Script_runner {
    std::mutex lock;
    std::condition_variable done_changed;
    bool running = false;
};

Script_runner &Runner()
{
    static Script_runner &r = *new Script_runner;   // never destroyed: the script thread may outlive exit
    return r;
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void Snapshot(const ScriptEvent &e)
{
    // The desktop window shows the same picture before the file appears.
    SyncScreenWindow();
    if (!SnapshotScreen(e.path))
        std::fprintf(stderr, "cehost: input script line %d: cannot write %s\n", e.line,
                     e.path.c_str());
}

// How long the script waits for the program (idle, a file, sound) before it goes on without.
const uint64_t WAIT_LIMIT_MS = 60000;
// wait-idle: no timer may come due within this long (periodic work has stopped).
const uint64_t QUIET_MS = 1000;

struct Idle_wait {
    std::mutex lock;
    std::condition_variable done_changed;
    bool done = false;
    bool given_up = false;
    uint64_t at = 0;
};

// Runs work (if any) on the user-interface thread once the program is idle at or after as_of;
// at is the device time it ran. False when the program was not idle within the limit: the work
// is then dropped.
bool AwaitIdle(uint64_t as_of, uint64_t quiet_ms, std::function<void()> work, uint64_t &at)
{
    auto w = std::make_shared<Idle_wait>();
    RunWhenIdle(as_of, quiet_ms, [w, work] {
        std::lock_guard<std::mutex> hold(w->lock);
        if (w->given_up)
            return;
        if (work)
            work();
        w->done = true;
        w->at = NowMs();
        w->done_changed.notify_all();
    });
    std::unique_lock<std::mutex> hold(w->lock);
    uint64_t limit = std::max(as_of, NowMs()) + WAIT_LIMIT_MS - NowMs();
    w->done_changed.wait_for(hold, std::chrono::milliseconds(limit), [&] { return w->done; });
    w->given_up = !w->done;
    at = w->done ? w->at : NowMs();
    return w->done;
}

// Polls until the condition holds, at most a minute; false when it never did.
bool WaitFor(const std::function<bool()> &condition)
{
    for (uint64_t since = NowMs(); !condition();) {
        if (NowMs() - since >= WAIT_LIMIT_MS)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool IsInput(const ScriptEvent &e)
{
    return e.kind == ScriptEvent::KEY_DOWN || e.kind == ScriptEvent::KEY_UP || e.kind == ScriptEvent::PEN_DOWN ||
           e.kind == ScriptEvent::PEN_MOVE || e.kind == ScriptEvent::PEN_UP;
}

void SleepUntil(uint64_t device_ms)
{
    for (uint64_t now = NowMs(); now < device_ms; now = NowMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(device_ms - now));
}

// Performs the event; returns when it was settled (device time) or 0 for input, which settles
// once the program has handled it.
uint64_t Perform(const ScriptEvent &e, uint64_t due)
{
    uint64_t at = 0;
    switch (e.kind) {
    case ScriptEvent::KEY_DOWN: InjectKey(e.vk, true); return 0;
    case ScriptEvent::KEY_UP: InjectKey(e.vk, false); return 0;
    case ScriptEvent::PEN_DOWN: InjectPen(PEN_DOWN, e.x, e.y); return 0;
    case ScriptEvent::PEN_MOVE: InjectPen(PEN_MOVE, e.x, e.y); return 0;
    case ScriptEvent::PEN_UP: InjectPen(PEN_UP, e.x, e.y); return 0;
    case ScriptEvent::SNAPSHOT:
        // Between two messages of the program's loop, once it is idle at the snapshot's time.
        if (!AwaitIdle(due, 0, [e] { Snapshot(e); }, at)) {
            std::fprintf(stderr, "cehost: input script line %d: the program was not idle within "
                         "60 s; snapshot taken at once\n", e.line);
            Snapshot(e);
        }
        return at;
    case ScriptEvent::WAIT_IDLE:
        if (!AwaitIdle(due, QUIET_MS, nullptr, at))
            std::fprintf(stderr, "cehost: input script line %d: the program was not idle within "
                         "60 s\n", e.line);
        return at;
    case ScriptEvent::WAIT_FILE:
        if (!WaitFor([&] { return FileExists(e.path); }))
            std::fprintf(stderr, "cehost: input script line %d: no %s after 60 s\n", e.line,
                         e.path.c_str());
        return NowMs();
    case ScriptEvent::WAIT_SOUND: {
        uint64_t from = PlayedWaveOutMs();
        if (!WaitFor([&] { return PlayedWaveOutMs() - from >= e.sound_ms; }))
            std::fprintf(stderr, "cehost: input script line %d: %u ms of sound not played after "
                         "60 s\n", e.line, e.sound_ms);
        return NowMs();
    }
    case ScriptEvent::DEACTIVATE:
    case ScriptEvent::ACTIVATE:
        // The switch to another program and back: the window's activation messages are the
        // program's own, so they come on its thread, after the input before them.
        if (!AwaitIdle(due, 0, [e] { SwitchAway(e.kind == ScriptEvent::DEACTIVATE); }, at))
            std::fprintf(stderr, "cehost: input script line %d: the program was not idle within "
                         "60 s; no switch\n", e.line);
        return at;
    case ScriptEvent::QUIT: InjectClose(); return NowMs();
    }
    return NowMs();
}

// The script's times are the device's (GetTickCount): time 0 is when the program, its screen in
// use, first waits for input. A time after an event counts from when the program was done with
// it (its input handled, the snapshot taken, the file found), so a slow host stretches the time
// line instead of cutting the program's time short.
void Run(std::vector<ScriptEvent> events)
{
    uint64_t base;
    if (!AwaitIdle(0, 0, nullptr, base))
        std::fprintf(stderr, "cehost: input script: the program never waited for input; the "
                     "script starts now\n");
    bool input = false;   // input given that the program may not have handled yet
    bool held = false;    // timers held while the input of one time is given
    for (size_t i = 0; i < events.size(); i++) {
        const ScriptEvent &e = events[i];
        uint64_t due = base + e.at_ms;
        bool last_of_its_time = i + 1 == events.size() || events[i + 1].at_ms > e.at_ms;
        // The input of one time is one gesture: the program handles it with no tick between,
        // however the host schedules this thread.
        bool more_input = !last_of_its_time && IsInput(events[i + 1]);
        SleepUntil(due);
        if (IsInput(e) && more_input && !held) {
            HoldTimersForInput(true);
            held = true;
        }
        uint64_t settled = Perform(e, due);
        if (held && !more_input) {
            HoldTimersForInput(false);
            held = false;
        }
        bool waits_outside = e.kind == ScriptEvent::WAIT_FILE || e.kind == ScriptEvent::WAIT_SOUND;
        input = settled == 0 || (input && waits_outside);
        // What follows a wait at once, in the same moment, comes when the wait was over: a
        // snapshot after it waits for the timers due by then (a playing file's tick, taken after
        // the wait's last millisecond, in which a tick may have begun just before the wait
        // ended) and shows what the program did meanwhile, not the picture of the moment's start.
        if (waits_outside)
            base = std::max(base, settled + 1 - e.at_ms);
        if (!last_of_its_time || e.kind == ScriptEvent::QUIT)
            continue;
        if (input) {
            if (!AwaitIdle(NowMs(), 0, nullptr, settled))
                std::fprintf(stderr, "cehost: input script line %d: the program did not take "
                             "the input within 60 s\n", e.line);
            input = false;
        }
        base = std::max(base, settled - e.at_ms);
    }
    Script_runner &r = Runner();
    std::lock_guard<std::mutex> hold(r.lock);
    r.running = false;
    r.done_changed.notify_all();
}

}  // namespace

bool StartInputScript(const char *host_path)
{
    std::ifstream file(host_path);
    if (!file) {
        std::fprintf(stderr, "cehost: cannot read the input script %s\n", host_path);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ScriptEvent> events;
    std::string error;
    if (!ParseInputScript(text.str(), events, error)) {
        std::fprintf(stderr, "cehost: input script %s: %s\n", host_path, error.c_str());
        return false;
    }
    Script_runner &r = Runner();
    {
        std::unique_lock<std::mutex> hold(r.lock);
        r.done_changed.wait(hold, [&] { return !r.running; });
        r.running = true;
    }
    std::thread(Run, std::move(events)).detach();
    return true;
}

void WaitForInputScript()
{
    Script_runner &r = Runner();
    std::unique_lock<std::mutex> hold(r.lock);
    r.done_changed.wait(hold, [&] { return !r.running; });
}

}  // namespace cehost
