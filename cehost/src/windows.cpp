// The window manager: window classes, windows, the one message queue of the user-interface thread
// and window timers. Posted messages come first, then the quit message, then WM_PAINT, then
// WM_TIMER: timers are generated only when nothing else is waiting, one message per due timer,
// so late ticks merge instead of piling up. Window procedures are never called with the lock held.
// Work that waits for the program to be idle (the input script's) runs when GetMessageW would
// wait: nothing posted, no paint and no timer due.
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include "ce_edit.h"
#include "ce_input.h"
#include "internal.h"

namespace cehost {

namespace {

// SetTimer raises any shorter period to this, so SetTimer(hwnd, 1, 0, nullptr) ticks every 10 ms
// and an overdue timer cannot spin the loop with zero-length periods.
const UINT MIN_TIMER_MS = 10;         // shorter periods are raised to this, as on the platform
// GetMessageW never sleeps longer than this, so PollForegroundRequests at the top of its loop runs
// at least this often even when no timer, post or idle work is pending.
const uint64_t MAX_WAIT_MS = 50;      // wake at least this often to see other programs' requests
const int DEFAULT_WIDTH = 240, DEFAULT_HEIGHT = 320;

// A registered class: its name kept as a copy, the caller's WNDCLASSW with its string pointers
// cleared, and the atom RegisterClassW handed out.
struct ClassInfo {
    std::u16string name;
    WNDCLASSW wc;
    ATOM atom;
};

// The state of one window; its HWND is the address of this object, and g_windows owns it until
// DestroyWindow erases it.
struct Window {
    // Foreign entries are made only by FindWindowW, are never put in g_order, and are rejected by
    // Local, so nearly every call treats them as invalid handles; only IsWindow,
    // SetForegroundWindow and Find see them.
    bool foreign = false;      // a window of another program (found with FindWindowW)
    int owner_pid = 0;
    // The identity under which the window is published to, and looked up by, other programs; for a
    // foreign window, the serial within owner_pid.
    unsigned serial = 0;
    std::u16string class_name;
    WNDPROC proc = nullptr;
    std::u16string title;
    DWORD style = 0, ex_style = 0;
    HWND parent = nullptr;
    RECT rect = {0, 0, 0, 0};
    bool visible = false;
    // Set when the window needs a WM_PAINT; Take keeps generating WM_PAINT for it while it is also
    // visible, and only ValidateRect (DefWindowProcW's WM_PAINT) clears it.
    bool invalid = false;
    LONG user_data = 0;
    // The child identifier given through the HMENU argument of CreateWindowExW; zero for windows
    // without WS_CHILD. GetDlgItem matches on it.
    LONG id = 0;
    // The class's cbWndExtra bytes, zeroed at creation and read and written four at a time by
    // Get/SetWindowLongW at byte offsets.
    std::vector<BYTE> extra;
};

// A window timer (hwnd set) or thread timer (hwnd null); the pair hwnd, id identifies it for
// SetTimer and KillTimer.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC proc;
    // Absolute time on the NowMs clock of the next tick; after a tick is removed it becomes
    // removal time plus period, not the old due plus period.
    uint64_t due;
    uint64_t taken = 0;   // when its last tick left the queue
};

// Recursive, so functions holding it may call others that lock again (SetWindowLongW calls
// GetWindowLongW); every window procedure is called after it is released.
std::recursive_mutex g_lock;
// Notified by every change that can give GetMessageW something to return: posts, quit, paints,
// timers, idle work and input batches.
std::condition_variable_any g_wake;
std::vector<ClassInfo> g_classes;
// Atoms count up from here, so each stays below 0x10000 and FindClass can tell an atom passed as a
// class name from a string pointer.
ATOM g_next_atom = 0xC000;
std::map<HWND, std::unique_ptr<Window>> g_windows;
// Also the order in which pending paints are found, children are collected by DestroyWindow and
// GetDlgItem, and serials are searched.
std::vector<HWND> g_order;          // creation order, for FindWindowW
unsigned g_next_serial = 1;
std::deque<MSG> g_posted;
bool g_quit = false;
int g_quit_code = 0;
std::vector<Timer> g_timers;
UINT_PTR g_next_timer_id = 1;
HWND g_foreground = nullptr;
HWND g_focus = nullptr;
std::set<UINT> g_keys_down;   // as the key messages taken from the queue left the keyboard

// Work queued by RunWhenIdle; TakeIdleWork runs it once as_of has passed and IdleAsOf holds for
// it.
struct IdleWork {
    uint64_t as_of;
    uint64_t quiet_ms;   // and no timer comes due within this long
    std::function<void()> run;
};
std::deque<IdleWork> g_idle_work;
// Input of one moment is being given: no timer ticks and no idle work runs between its messages.
bool g_input_batch = false;

typedef std::lock_guard<std::recursive_mutex> Lock;

// Any entry, including foreign windows; callers that act on the window use Local instead.
Window *Find(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

Window *Local(HWND hwnd)
{
    Window *w = Find(hwnd);
    return w && !w->foreign ? w : nullptr;
}

bool IsTopLevel(const Window *w)
{
    return !w->parent && !(w->style & WS_CHILD);
}

// Walks parent links up to the window with no parent; a parent that is not a local window ends the
// walk with nullptr.
HWND TopLevelOf(HWND hwnd)
{
    Window *w = Local(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = Local(hwnd);
    }
    return w ? hwnd : nullptr;
}

const ClassInfo *FindClass(LPCWSTR name)
{
    // Values below 0x10000 are atoms rather than pointers, compared against c.atom; anything else
    // is a string, compared without regard to case.
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    for (const auto &c : g_classes)
        if (v < 0x10000 ? c.atom == v : EqualNoCase(c.name, name))
            return &c;
    return nullptr;
}

// Fetches the procedure under the lock and returns it, so SendMessageW can call it with the lock
// released.
WNDPROC ProcOf(HWND hwnd)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    return w ? w->proc : nullptr;
}

bool InRange(UINT message, UINT lo, UINT hi)
{
    // Zero for both bounds means no filter, as with GetMessageW(msg, nullptr, 0, 0); otherwise
    // both bounds are inclusive.
    return (lo == 0 && hi == 0) || (message >= lo && message <= hi);
}

bool WindowMatches(HWND msg_hwnd, HWND filter)
{
    // A null filter accepts everything, thread messages included; a non-null filter accepts the
    // window itself or any descendant reached through local parents, so posted messages with no
    // window never match it.
    if (!filter)
        return true;
    for (HWND h = msg_hwnd; h;) {
        if (h == filter)
            return true;
        Window *w = Local(h);
        h = w ? w->parent : nullptr;
    }
    return false;
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    // Stamped with the time it was made; a posted message carries its post time, a generated
    // paint, quit or timer message the time it was taken.
    m.time = GetTickCount();
    m.pt.x = m.pt.y = 0;
    return m;
}

// The next message for the filter, or false. With remove, it leaves the queue.
bool Take(MSG *msg, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    // Posted messages are searched in queue order, skipping those the filter excludes, so a filter
    // can take a later message past earlier ones.
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        if (WindowMatches(it->hwnd, hwnd) && InRange(it->message, lo, hi)) {
            *msg = *it;
            if (remove) {
                g_posted.erase(it);
                // The keyboard's messages go to the window that has the focus when they are read.
                bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
                // The focus is read when the message is taken, not when it was posted, so a key
                // posted to one window goes to whatever window holds the focus at that moment;
                // with no local focus the posted window keeps it.
                if (key && g_focus && Local(g_focus))
                    msg->hwnd = g_focus;
                // Key state follows only messages removed from the queue; a peek without PM_REMOVE
                // leaves GetKeyState as it was.
                if (msg->message == WM_KEYDOWN)
                    g_keys_down.insert(UINT(msg->wParam));
                else if (msg->message == WM_KEYUP)
                    g_keys_down.erase(UINT(msg->wParam));
            }
            return true;
        }
    }
    // The quit message is a flag, not a queue entry: it comes after every posted message that
    // passes the filter and ignores the filter itself; removing it clears the flag, so each
    // PostQuitMessage yields at most one WM_QUIT.
    if (g_quit) {
        *msg = MakeMsg(nullptr, WM_QUIT, (WPARAM)g_quit_code, 0);
        if (remove)
            g_quit = false;
        return true;
    }
    // WM_PAINT is never removed here; it is produced again on every call until the window is
    // validated or hidden, so a procedure that neither validates nor calls DefWindowProcW is
    // painted over and over.
    if (InRange(WM_PAINT, lo, hi)) {
        for (HWND h : g_order) {
            Window *w = Local(h);
            if (w && w->invalid && w->visible && WindowMatches(h, hwnd)) {
                *msg = MakeMsg(h, WM_PAINT, 0, 0);
                return true;
            }
        }
    }
    // The earliest due timer wins; with period 100 and due 1000, a tick taken at 1250 sets due to
    // 1350, so the missed tick at 1100 merges into this one instead of queueing a second.
    if (InRange(WM_TIMER, lo, hi) && !g_input_batch) {
        uint64_t now = NowMs();
        Timer *best = nullptr;
        for (auto &t : g_timers)
            if (t.due <= now && WindowMatches(t.hwnd, hwnd) && (!best || t.due < best->due))
                best = &t;
        if (best) {
            *msg = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
            if (remove) {
                best->due = now + best->period;
                best->taken = now;
            }
            return true;
        }
    }
    return false;
}

// Time GetMessageW may sleep: the nearest timer due, or the nearest idle work as_of, capped at
// MAX_WAIT_MS; an overdue timer makes it 0. With timers due in 30 ms and work as of 20 ms from
// now, it is 20.
uint64_t WaitMs()
{
    uint64_t now = NowMs(), wait = MAX_WAIT_MS;
    if (g_input_batch)
        return wait;   // the rest of the input wakes the loop
    for (const auto &t : g_timers)
        wait = std::min<uint64_t>(wait, t.due > now ? t.due - now : 0);
    for (const auto &w : g_idle_work)
        if (w.as_of > now)
            wait = std::min<uint64_t>(wait, w.as_of - now);
    return wait;
}

// The program has done what was due by as_of, whatever a filter of GetMessageW leaves out:
// nothing posted, no paint, and every timer due by then has ticked since (a timer whose tick
// takes longer than its period is due again at once, and still lets the work in). With
// quiet_ms, no timer comes due before now + quiet_ms either.
bool IdleAsOf(uint64_t as_of, uint64_t now, uint64_t quiet_ms)
{
    // While input is being given, nothing counts as idle, so idle work waits until
    // HoldTimersForInput(false).
    if (!g_posted.empty() || g_quit || g_input_batch)
        return false;
    for (HWND h : g_order) {
        Window *w = Local(h);
        if (w && w->invalid && w->visible)
            return false;
    }
    for (const auto &t : g_timers) {
        // A timer due by as_of must have had a tick leave the queue after as_of: with as_of 1000,
        // a timer due at 990 whose last tick was taken at 995 blocks the work, one taken at 1005
        // does not.
        if (t.due <= as_of && t.taken < as_of)
            return false;
        if (quiet_ms && t.due <= now + quiet_ms)
            return false;
    }
    return true;
}

// The first idle work whose time has come, taken off the list; empty when none may run.
std::function<void()> TakeIdleWork()
{
    uint64_t now = NowMs();
    // Work is tried in the order it was queued, but an entry that may not run yet does not hold
    // back a later one that may.
    for (auto it = g_idle_work.begin(); it != g_idle_work.end(); ++it)
        if (it->as_of <= now && IdleAsOf(it->as_of, now, it->quiet_ms)) {
            std::function<void()> run = std::move(it->run);
            g_idle_work.erase(it);
            return run;
        }
    return nullptr;
}

// Only top-level windows are published to other programs, under their serial, class name and
// current title; SetWindowTextW calls this again to update the title.
void Publish(HWND hwnd)
{
    Window *w = Local(hwnd);
    if (w && IsTopLevel(w))
        PublishWindow(w->serial, w->class_name, w->title);
}

}  // namespace

void RunWhenIdle(uint64_t as_of_ms, uint64_t quiet_ms, std::function<void()> work)
{
    Lock lock(g_lock);
    // Runs later on the thread in GetMessageW, never on the caller's; PeekMessageW never runs it.
    g_idle_work.push_back(IdleWork{as_of_ms, quiet_ms, std::move(work)});
    g_wake.notify_all();
}

// While held, Take generates no WM_TIMER, IdleAsOf refuses all idle work and WaitMs sleeps the
// full MAX_WAIT_MS, relying on the posted input to wake the loop.
void HoldTimersForInput(bool hold)
{
    Lock lock(g_lock);
    g_input_batch = hold;
    g_wake.notify_all();
}

// Finds the local window published under this serial; the lock is released before the window is
// shown and activated, since those send messages.
void ActivateFromOutside(unsigned serial)
{
    HWND target = nullptr;
    {
        Lock lock(g_lock);
        for (HWND h : g_order) {
            Window *w = Local(h);
            if (w && w->serial == serial)
                target = h;
        }
    }
    if (!target)
        return;
    Log("window brought to the front by another program");
    // Shown without activation here; activation is done below so that a window that already has
    // the foreground still receives a WA_ACTIVE.
    ShowWindow(target, SW_SHOWNA);
    HWND before = GetForegroundWindow();
    // Already in front: SetForegroundWindow would return at once without a message, so WA_ACTIVE
    // is sent directly.
    if (before == target)
        SendMessageW(target, WM_ACTIVATE, WA_ACTIVE, 0);
    else
        SetForegroundWindow(target);
}

// Away clears the foreground and tells its window it is inactive without activating another;
// coming back restores the window left, if it still exists, through SetForegroundWindow, which
// with no foreground sends only WA_ACTIVE.
void SwitchAway(bool away)
{
    static HWND left = nullptr;   // the window that lost the foreground to the other program
    HWND target;
    {
        Lock lock(g_lock);
        if (away) {
            target = g_foreground;
            g_foreground = nullptr;
            // Away already (the X window unmapped, then a script's deactivate): the window left
            // the first time is the one to come back.
            if (target)
                left = target;
        } else {
            target = left && Local(left) ? left : nullptr;
            left = nullptr;
        }
    }
    if (!target)
        return;
    if (away)
        SendMessageW(target, WM_ACTIVATE, WA_INACTIVE, 0);
    else
        SetForegroundWindow(target);
}

}  // namespace cehost

using namespace cehost;

ATOM RegisterClassW(const WNDCLASSW *wc)
{
    InitDevice();
    Lock lock(g_lock);
    // Atom values are refused as class names because the new class needs a name to store and
    // publish.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || reinterpret_cast<uintptr_t>(wc->lpszClassName) < 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassInfo c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    // The class name lives on in c.name; the stored pointers are cleared so nothing reads the
    // caller's memory after the call.
    c.wc.lpszClassName = nullptr;   // the caller's text may go away
    c.wc.lpszMenuName = nullptr;
    c.atom = g_next_atom++;
    g_classes.push_back(c);
    return c.atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance)
{
    (void)instance;
    Lock lock(g_lock);
    const ClassInfo *c = FindClass(class_name);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Refused while any local window of the class exists; foreign windows with the same class name
    // are ignored.
    for (const auto &w : g_windows)
        if (!w.second->foreign && EqualNoCase(w.second->class_name, c->name)) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    // c points into g_classes, so its offset gives the element to erase.
    g_classes.erase(g_classes.begin() + (c - &g_classes[0]));
    return TRUE;
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param)
{
    InitDevice();
    // The built-in classes are registered once, on the first window creation, by this static's
    // initializer.
    static bool system_classes = (RegisterSystemClasses(), true);
    (void)system_classes;
    HWND hwnd;
    CREATESTRUCTW cs;
    {
        Lock lock(g_lock);
        const ClassInfo *c = class_name ? FindClass(class_name) : nullptr;
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent && !Local(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        std::unique_ptr<Window> w(new Window);
        w->serial = g_next_serial++;
        w->class_name = c->name;
        w->proc = c->wc.lpfnWndProc;
        w->title = Text(window_name);
        w->style = style;
        w->ex_style = ex_style;
        w->parent = parent;
        // CW_USEDEFAULT in x puts the window at 0,0 whatever y says, and in width gives 240 by 320
        // whatever height says.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = DEFAULT_WIDTH;
            height = DEFAULT_HEIGHT;
        }
        w->rect = RECT{x, y, x + width, y + height};
        w->id = (style & WS_CHILD) ? (LONG)reinterpret_cast<intptr_t>(menu) : 0;
        w->extra.assign(c->wc.cbWndExtra > 0 ? c->wc.cbWndExtra : 0, 0);
        // The handle is the Window object's address, unique among live windows.
        hwnd = reinterpret_cast<HWND>(w.get());
        g_windows[hwnd] = std::move(w);
        g_order.push_back(hwnd);
        // Filled now but sent after the lock is released, since WM_CREATE runs the window
        // procedure.
        cs = CREATESTRUCTW{param, instance, menu, parent, height, width, y, x, (LONG)style,
                           window_name, class_name, ex_style};
    }
    // A WM_CREATE result of -1 destroys the half-made window, which then gets WM_DESTROY, and
    // returns null.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        Lock lock(g_lock);
        // Published only after WM_CREATE succeeded, so other programs never see a window that
        // creation refuses.
        Publish(hwnd);
    }
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    {
        Lock lock(g_lock);
        if (!Local(hwnd)) {
            // Foreign windows exist but belong to another program, hence access denied rather than
            // an invalid handle.
            SetLastError(Find(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    // The window gets WM_DESTROY before its children do; children are listed afterwards, so any
    // created during WM_DESTROY are destroyed too.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        Lock lock(g_lock);
        for (HWND h : g_order) {
            Window *w = Local(h);
            if (w && w->parent == hwnd)
                children.push_back(h);
        }
    }
    for (HWND child : children)
        DestroyWindow(child);
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    // The window may have been destroyed inside its own WM_DESTROY; the inner call did the
    // cleanup.
    if (!w)
        return TRUE;   // destroyed again while handling WM_DESTROY
    UnpublishWindow(w->serial);
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(),
                                  [hwnd](const Timer &t) { return t.hwnd == hwnd; }),
                   g_timers.end());
    // Keyboard input is not the window's until it is read: it goes on to the focus then.
    for (MSG &m : g_posted)
        if (m.hwnd == hwnd && (m.message == WM_KEYDOWN || m.message == WM_KEYUP))
            m.hwnd = w->parent;
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(),
                                  [hwnd](const MSG &m) { return m.hwnd == hwnd; }),
                   g_posted.end());
    if (g_foreground == hwnd)
        g_foreground = nullptr;
    if (g_focus == hwnd)
        g_focus = nullptr;
    // The window is in g_order because Local found it, so find never returns end here.
    g_order.erase(std::find(g_order.begin(), g_order.end(), hwnd));
    g_windows.erase(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    Lock lock(g_lock);
    Window *w = Find(hwnd);
    if (!w)
        return FALSE;
    // A foreign window counts as a window while its owner reports it still alive.
    return !w->foreign || DeviceWindowAlive(w->owner_pid, w->serial);
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name)
{
    InitDevice();
    Lock lock(g_lock);
    // Local top-level windows are searched first, oldest first; a null class or title matches any.
    for (HWND h : g_order) {
        Window *w = Local(h);
        if (w && IsTopLevel(w) && (!class_name || EqualNoCase(w->class_name, class_name)) &&
            (!window_name || w->title == window_name))
            return h;
    }
    int pid;
    unsigned serial;
    if (!FindDeviceWindow(class_name, window_name, pid, serial)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Repeated lookups of the same foreign window return the same handle instead of adding
    // entries.
    for (auto &e : g_windows)
        if (e.second->foreign && e.second->owner_pid == pid && e.second->serial == serial)
            return e.first;
    std::unique_ptr<Window> w(new Window);
    w->foreign = true;
    w->owner_pid = pid;
    w->serial = serial;
    w->class_name = Text(class_name);
    HWND hwnd = reinterpret_cast<HWND>(w.get());
    g_windows[hwnd] = std::move(w);
    return hwnd;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    HWND before, target;
    {
        Lock lock(g_lock);
        Window *w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A foreign window cannot be activated here; the request is passed to its owner and the
        // result is whether it was sent.
        if (w->foreign)
            return RequestFront(w->owner_pid, w->serial) ? TRUE : FALSE;
        // Activating a child activates its top-level window.
        target = TopLevelOf(hwnd);
        before = g_foreground;
        if (before == target)
            return TRUE;
        g_foreground = target;
    }
    // The old foreground hears WA_INACTIVE first with the new window in lParam, then the new one
    // WA_ACTIVE with the old one, which is null when none had the foreground.
    if (before)
        SendMessageW(before, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(target));
    SendMessageW(target, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(before));
    return TRUE;
}

HWND GetForegroundWindow()
{
    Lock lock(g_lock);
    return g_foreground;
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}

// Returns the previous focus; when it does not change, nothing is sent. A null hwnd removes the
// focus and sends only WM_KILLFOCUS.
HWND SetFocus(HWND hwnd)
{
    HWND before;
    {
        Lock lock(g_lock);
        if (hwnd && !Local(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        before = g_focus;
        if (before == hwnd)
            return before;
        g_focus = hwnd;
    }
    // WM_KILLFOCUS goes to the old window before WM_SETFOCUS goes to the new, each naming the
    // other.
    if (before)
        SendMessageW(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(before), 0);
    return before;
}

HWND GetFocus()
{
    Lock lock(g_lock);
    return g_focus;
}

HWND GetParent(HWND hwnd)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    return w ? w->parent : nullptr;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    bool was_visible, activate = false;
    {
        Lock lock(g_lock);
        Window *w = Local(hwnd);
        if (!w)
            return FALSE;
        was_visible = w->visible;
        // Showing a hidden window marks it invalid so a WM_PAINT follows; showing an already
        // visible one does not repaint it.
        if (command == SW_HIDE) {
            w->visible = false;
        } else {
            w->visible = true;
            if (!was_visible)
                w->invalid = true;
            // Only top-level windows are activated, and not for the no-activate or minimize
            // commands.
            activate = IsTopLevel(w) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                       command != SW_MINIMIZE;
        }
        g_wake.notify_all();
    }
    if (activate)
        SetForegroundWindow(hwnd);
    // Returns whether the window was visible before, not whether the call succeeded.
    return was_visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w)
        return FALSE;
    // Returns the previous disabled state, so EnableWindow(h, TRUE) on a disabled window returns
    // TRUE.
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Lock lock(g_lock);
    for (HWND h : g_order) {
        Window *w = Local(h);
        // Only direct children of the dialog are searched; a null dialog matches nothing.
        if (w && w->parent == dialog && dialog && w->id == id)
            return h;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    return w && w->visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        Lock lock(g_lock);
        Window *w = Local(hwnd);
        if (!w)
            return FALSE;
        // The paint is sent straight to the procedure, bypassing the queue, and only if the window
        // needs it and is visible.
        paint = w->invalid && w->visible;
    }
    if (paint)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase)
{
    (void)rect;
    (void)erase;
    Lock lock(g_lock);
    // Any region or erase flag is ignored and the whole window is invalidated; a null hwnd
    // invalidates every local window.
    if (!hwnd) {
        for (auto &w : g_windows)
            if (!w.second->foreign)
                w.second->invalid = true;
    } else if (Window *w = Local(hwnd)) {
        w->invalid = true;
    } else {
        return FALSE;
    }
    g_wake.notify_all();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT *rect)
{
    (void)rect;
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w)
        return FALSE;
    w->invalid = false;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    (void)insert_after;
    RECT before, after;
    bool resized;
    {
        Lock lock(g_lock);
        Window *w = Local(hwnd);
        if (!w)
            return FALSE;
        before = w->rect;
        after = before;
        if (!(flags & SWP_NOMOVE)) {
            // Moving keeps the size: rect {10, 10, 110, 60} moved to 0,0 becomes {0, 0, 100, 50}.
            after.right += x - after.left;
            after.bottom += y - after.top;
            after.left = x;
            after.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            after.right = after.left + cx;
            after.bottom = after.top + cy;
        }
        w->rect = after;
        // Only a change in size invalidates the window; a pure move sends WM_MOVE but no paint.
        resized = after.right - after.left != before.right - before.left ||
                  after.bottom - after.top != before.bottom - before.top;
        if (resized)
            w->invalid = true;
    }
    if (after.left != before.left || after.top != before.top)
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (resized)
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(after.right - after.left, after.bottom - after.top));
    // Show and hide flags are handled after the move and size messages.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    (void)repaint;
    // The repaint flag is ignored; only a change of size invalidates, as in SetWindowPos.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

// The client area is the whole window, at 0,0.
BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!GetWindowRect(hwnd, rect))
        return FALSE;
    *rect = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    return TRUE;
}

LONG GetWindowLongW(HWND hwnd, int index)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC: return (LONG)reinterpret_cast<intptr_t>(w->proc);
    case GWL_STYLE: return (LONG)w->style;
    case GWL_EXSTYLE: return (LONG)w->ex_style;
    case GWL_USERDATA: return w->user_data;
    case GWL_ID: return w->id;
    }
    // Any other index is a byte offset into the extra bytes: with cbWndExtra 8, offsets 0 to 4 are
    // valid and 5 fails because 5 + 4 > 8.
    if (index < 0 || (size_t)index + 4 > w->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG v;
    std::memcpy(&v, &w->extra[index], 4);
    return v;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The old value is read first through the same recursive lock so each case can return it.
    LONG old = GetWindowLongW(hwnd, index);
    switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>((intptr_t)value); return old;
    case GWL_STYLE: w->style = (DWORD)value; return old;
    case GWL_EXSTYLE: w->ex_style = (DWORD)value; return old;
    case GWL_USERDATA: w->user_data = value; return old;
    case GWL_ID: w->id = value; return old;
    }
    if (index < 0 || (size_t)index + 4 > w->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(&w->extra[index], &value, 4);
    return old;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // Copies at most size - 1 characters and always terminates: a 10-character title with size 5
    // gives 4 characters and returns 4.
    int n = std::min<int>((int)w->title.size(), size - 1);
    std::memcpy(buffer, w->title.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    Lock lock(g_lock);
    Window *w = Local(hwnd);
    if (!w)
        return FALSE;
    w->title = Text(text);
    Publish(hwnd);
    return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    (void)lparam;
    switch (msg) {
    case WM_CLOSE:
        // WM_CLOSE destroys the window; a procedure that handles WM_CLOSE itself keeps it.
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATE:
        // Activation gives the focus to the window activated; child windows that need it must take
        // it themselves.
        if (LOWORD(wparam) != WA_INACTIVE)
            SetFocus(hwnd);
        return 0;
    }
    return 0;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Lock lock(g_lock);
    // A null hwnd posts a thread message, which DispatchMessageW drops unless it is a timer tick
    // with a procedure.
    if (hwnd && !Local(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    g_posted.push_back(MakeMsg(hwnd, msg, wparam, lparam));
    g_wake.notify_all();
    return TRUE;
}

// Calls the procedure directly on the caller's thread, without the queue or the lock; foreign and
// unknown windows give 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC proc = ProcOf(hwnd);
    if (!proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(hwnd, msg, wparam, lparam);
}

void PostQuitMessage(int exit_code)
{
    Lock lock(g_lock);
    g_quit = true;
    g_quit_code = exit_code;
    g_wake.notify_all();
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    InitDevice();
    for (;;) {
        // Requests from other programs are taken outside the lock, once per pass of the loop.
        PollForegroundRequests();
        std::unique_lock<std::recursive_mutex> lock(g_lock);
        // Before the timers: a tick that is always due must not hold the idle work off.
        if (std::function<void()> work = TakeIdleWork()) {
            lock.unlock();
            work();
            continue;
        }
        if (Take(msg, hwnd, filter_min, filter_max, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Any notify, a timer or idle work coming due, or MAX_WAIT_MS ends the wait and the loop
        // looks again.
        g_wake.wait_for(lock, std::chrono::milliseconds(WaitMs()));
    }
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    if (!msg)
        return FALSE;
    PollForegroundRequests();
    Lock lock(g_lock);
    // Never waits or runs idle work; without PM_REMOVE, timers are not rescheduled and the quit
    // flag stays set.
    return Take(msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Keys that stand for a character become WM_CHAR: letters in upper case while shift is held,
// control with a letter gives its control character (control-C is 3).
BOOL TranslateMessage(const MSG *msg)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    WPARAM key = msg->wParam, ch = 0;
    // These keys (backspace, tab, return, escape, space) give a character equal to their code.
    static const WPARAM same[] = {8, 9, 13, 27, 32};
    for (WPARAM s : same)
        if (key == s)
            ch = key;
    if (key >= '0' && key <= '9')
        ch = key;
    // Control wins over shift; without shift, 'A' (65) plus 32 gives 'a' (97).
    if (key >= 'A' && key <= 'Z') {
        if (GetKeyState(VK_CONTROL) < 0)
            ch = key - 'A' + 1;
        else
            ch = GetKeyState(VK_SHIFT) < 0 ? key : key + 32;
    }
    if (!ch)
        return FALSE;
    // First in the queue, before the key messages that came after it, as the device reads a
    // character before the next input.
    Lock lock(g_lock);
    // A message whose window has since gone is not translated.
    if (msg->hwnd && !Local(msg->hwnd))
        return FALSE;
    g_posted.push_front(MakeMsg(msg->hwnd, WM_CHAR, ch, msg->lParam));
    g_wake.notify_all();
    return TRUE;
}

SHORT GetKeyState(int vk)
{
    Lock lock(g_lock);
    // The high bit set means down; the state reflects key messages removed from the queue, not the
    // keyboard itself.
    return g_keys_down.count(UINT(vk)) ? SHORT(0x8000) : SHORT(0);
}

LRESULT DispatchMessageW(const MSG *msg)
{
    if (!msg)
        return 0;
    // A timer message carrying a procedure in lParam goes to that procedure, with the current tick
    // count as its last argument, instead of to the window.
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Thread messages without a timer procedure have no window to go to and are dropped.
    if (!msg->hwnd)
        return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    Lock lock(g_lock);
    if (hwnd && !Local(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT period = std::max(elapse_ms, MIN_TIMER_MS);
    Timer *existing = nullptr;
    for (auto &t : g_timers)
        if (t.hwnd == hwnd && t.id == id)
            existing = &t;
    // A thread timer that matches no existing one gets a fresh id unused by any other thread
    // timer, even when the caller gave one; the caller must use the returned id.
    if (!existing) {
        if (!hwnd) {
            // A thread timer without an identifier gets a new one.
            for (bool used = true; used;) {
                id = g_next_timer_id++;
                used = false;
                for (const auto &t : g_timers)
                    used = used || (!t.hwnd && t.id == id);
            }
        }
        g_timers.push_back(Timer{hwnd, id, period, proc, 0});
        existing = &g_timers.back();
    }
    // Setting an existing timer again replaces its period and procedure and restarts its count
    // from now.
    existing->period = period;
    existing->proc = proc;
    existing->due = NowMs() + period;
    g_wake.notify_all();
    // A window timer reports its id, or 1 when the id is zero; a thread timer reports the id it
    // was stored under.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Lock lock(g_lock);
    // Only the exact hwnd and id pair is removed; ticks already taken from the queue are still
    // dispatched.
    for (size_t i = 0; i < g_timers.size(); i++)
        if (g_timers[i].hwnd == hwnd && g_timers[i].id == id) {
            g_timers.erase(g_timers.begin() + i);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
