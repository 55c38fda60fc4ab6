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
#include <map>
#include <memory>
#include "ce_input.h"
#include "internal.h"
#include "ce_screen.h"
#include "ce_window.h"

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

// Snapshots are taken on the user-interface thread, between two messages, so that every input
// posted before them has been handled and no drawing is half done. A hidden window of the
// script receives them through the program's message loop. The switch to another program and
// back goes the same way.
const UINT MSG_SNAPSHOT = WM_APP + 0x3F00;
const WCHAR kScriptClass[] = u"cehost_input_script";

const int MAX_SNAPSHOT_DEFERRALS = 200;

struct Snapshot_task {
    ScriptEvent event;
    bool done = false;
    int deferred = 0;
};

// Never destroyed: the script thread may still wait on them while the process ends.
std::mutex &g_tasks_lock = *new std::mutex;
std::condition_variable &g_task_done = *new std::condition_variable;
std::map<LPARAM, std::shared_ptr<Snapshot_task>> &g_tasks = *new std::map<LPARAM, std::shared_ptr<Snapshot_task>>;
LPARAM g_next_task = 1;

LRESULT ScriptWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg != MSG_SNAPSHOT)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    std::shared_ptr<Snapshot_task> task;
    {
        std::lock_guard<std::mutex> hold(g_tasks_lock);
        auto it = g_tasks.find(lparam);
        if (it == g_tasks.end())
            return 0;   // given up on: the script took it itself
        task = it->second;
    }
    // What the input before it posted in turn (a change of the display's mode, a character) is
    // handled first: the snapshot goes behind it, a bounded number of times; then the windows
    // waiting for a paint are painted.
    if (PostedMessagesWaiting(MSG_SNAPSHOT) && task->deferred < MAX_SNAPSHOT_DEFERRALS) {
        task->deferred++;
        PostMessageW(hwnd, MSG_SNAPSHOT, wparam, lparam);
        return 0;
    }
    if (task->event.kind == ScriptEvent::SNAPSHOT) {
        PaintInvalidWindows();   // the paints due come after posted messages: done here, before
        Snapshot(task->event);
    } else {
        // The switch to another program and back (the window's activation messages are the
        // program's own, so they come on its thread, after the input before them).
        SwitchAway(task->event.kind == ScriptEvent::DEACTIVATE);
    }
    std::lock_guard<std::mutex> hold(g_tasks_lock);
    task->done = true;
    g_task_done.notify_all();
    return 0;
}

HWND ScriptWindow()
{
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ScriptWindowProc;
        wc.lpszClassName = kScriptClass;
        RegisterClassW(&wc);
        // A child without parent: never shown, never found as a program's window.
        return CreateWindowExW(0, kScriptClass, u"", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    }();
    return window;
}

// A snapshot, or the switch to another program and back, done between two messages of the
// program's loop; the script goes on once it is done.
void RunOnUiThread(const ScriptEvent &e)
{
    auto task = std::make_shared<Snapshot_task>();
    task->event = e;
    LPARAM id;
    {
        std::lock_guard<std::mutex> hold(g_tasks_lock);
        id = g_next_task++;
        g_tasks[id] = task;
    }
    HWND window = ScriptWindow();
    bool done = false;
    if (window && PostMessageW(window, MSG_SNAPSHOT, 0, id)) {
        std::unique_lock<std::mutex> hold(g_tasks_lock);
        done = g_task_done.wait_for(hold, std::chrono::seconds(10), [&] { return task->done; });
    }
    {
        std::lock_guard<std::mutex> hold(g_tasks_lock);
        g_tasks.erase(id);
    }
    if (!done && e.kind == ScriptEvent::SNAPSHOT) {
        std::fprintf(stderr, "cehost: input script line %d: no message loop ran the snapshot; "
                     "taken at once\n", e.line);
        Snapshot(e);
    } else if (!done) {
        std::fprintf(stderr, "cehost: input script line %d: no message loop ran the switch\n", e.line);
    }
}

void Perform(const ScriptEvent &e)
{
    switch (e.kind) {
    case ScriptEvent::KEY_DOWN: InjectKey(e.vk, true); break;
    case ScriptEvent::KEY_UP: InjectKey(e.vk, false); break;
    case ScriptEvent::PEN_DOWN: InjectPen(PEN_DOWN, e.x, e.y); break;
    case ScriptEvent::PEN_MOVE: InjectPen(PEN_MOVE, e.x, e.y); break;
    case ScriptEvent::PEN_UP: InjectPen(PEN_UP, e.x, e.y); break;
    case ScriptEvent::SNAPSHOT: RunOnUiThread(e); break;
    case ScriptEvent::WAIT_FILE:
        for (int waited = 0; !FileExists(e.path); waited += 20) {
            if (waited >= 60000) {
                std::fprintf(stderr, "cehost: input script line %d: no %s after 60 s\n", e.line,
                             e.path.c_str());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        break;
    case ScriptEvent::QUIT: InjectClose(); break;
    case ScriptEvent::DEACTIVATE:
    case ScriptEvent::ACTIVATE: RunOnUiThread(e); break;
    }
}

void Run(std::vector<ScriptEvent> events)
{
    auto start = std::chrono::steady_clock::now();
    for (const ScriptEvent &e : events) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(e.at_ms));
        Perform(e);
        // A wait moves the time line: later times count from its end.
        if (e.kind == ScriptEvent::WAIT_FILE)
            start = std::chrono::steady_clock::now() - std::chrono::milliseconds(e.at_ms);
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
