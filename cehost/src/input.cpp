// The device's keyboard and touch-screen drivers: desktop or scripted input becomes the messages
// of the focus or foreground window; mouse capture; synthetic input; activity for the idle timers.
#include <mutex>
#include <set>
#include "ce_input.h"
#include "ce_kernel.h"
#include "ce_window.h"

namespace cehost {
namespace {

struct Input_state {
    std::mutex lock;
    std::set<UINT> down;        // keys held
    HWND capture = nullptr;
    HWND pen_window = nullptr;  // the window the pen went down on, until it is lifted
    bool pen_down = false;
    int pen_x = 0, pen_y = 0;   // the last pen position, screen coordinates
    InputActivity activity{};
};

Input_state &State()
{
    static Input_state &s = *new Input_state;   // never destroyed: driver threads outlive exit
    return s;
}

void NoteActivity(Input_state &s)
{
    s.activity.last_input_tick = GetTickCount();
}

HWND KeyTarget()
{
    HWND focus = GetFocus();
    return focus ? focus : GetForegroundWindow();
}

// The key message's second parameter: repeat count 1, bit 30 the previous state, bit 31 set on
// release.
LPARAM KeyBits(bool down, bool was_down)
{
    DWORD bits = 1;
    if (was_down)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    return LPARAM(bits);
}

void PostKey(UINT vk, bool down, bool was_down)
{
    HWND target = KeyTarget();
    if (target)
        PostMessageW(target, down ? WM_KEYDOWN : WM_KEYUP, WPARAM(vk), KeyBits(down, was_down));
}

}  // namespace

void InjectKey(UINT vk, bool down)
{
    Input_state &s = State();
    bool was_down;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        was_down = s.down.count(vk) != 0;
        if (down)
            s.down.insert(vk);
        else
            s.down.erase(vk);
        NoteActivity(s);
    }
    if (!down && !was_down)
        return;   // a release without a press (focus came back with a key held)
    PostKey(vk, down, was_down);
}

void InjectPen(PenAction action, int x, int y)
{
    Input_state &s = State();
    HWND target;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        NoteActivity(s);
        if (action != PEN_DOWN && !s.pen_down)
            return;
        target = s.capture ? s.capture : (action == PEN_DOWN ? GetForegroundWindow() : s.pen_window);
        // A release from the desktop without a position (focus lost) keeps the last one.
        if (x < 0 && y < 0 && action == PEN_UP) {
            x = s.pen_x;
            y = s.pen_y;
        }
    }
    if (!target || !IsWindow(target))
        return;
    RECT r;
    if (!GetWindowRect(target, &r))
        return;
    bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    if (action == PEN_DOWN && !inside && target != GetCapture())
        return;   // a tap beside the program's window (the task bar, the menu bar)
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.pen_down = action != PEN_UP;
        s.pen_window = s.pen_down ? target : nullptr;
        s.pen_x = x;
        s.pen_y = y;
    }
    static const UINT kMessages[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
    WPARAM buttons = action == PEN_UP ? 0 : 1;   // MK_LBUTTON while the pen touches
    PostMessageW(target, kMessages[action], buttons, MAKELPARAM(x - r.left, y - r.top));
}

void InjectClose()
{
    HWND target = GetForegroundWindow();
    if (target)
        PostMessageW(target, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

InputActivity GetInputActivity()
{
    Input_state &s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.activity;
}

void ResetInput()
{
    Input_state &s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.down.clear();
    s.capture = nullptr;
    s.pen_window = nullptr;
    s.pen_down = false;
}

}  // namespace cehost

HWND SetCapture(HWND hwnd)
{
    cehost::Input_state &s = cehost::State();
    std::lock_guard<std::mutex> hold(s.lock);
    HWND old = s.capture;
    s.capture = hwnd;
    return old;
}

BOOL ReleaseCapture()
{
    cehost::Input_state &s = cehost::State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    cehost::Input_state &s = cehost::State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.capture;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR)
{
    cehost::Input_state &s = cehost::State();
    bool down = !(flags & KEYEVENTF_KEYUP);
    bool was_down;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.activity.synthetic_keys++;
        cehost::NoteActivity(s);
        was_down = s.down.count(vk) != 0;
        if (down)
            s.down.insert(vk);
        else
            s.down.erase(vk);
    }
    // Posted even as a lone release: that is how programs nudge the idle timers.
    cehost::PostKey(vk, down, was_down);
}

void mouse_event(DWORD, DWORD, DWORD, DWORD, ULONG_PTR)
{
    // The device's pen has no other buttons: the input only counts as activity.
    cehost::Input_state &s = cehost::State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.activity.synthetic_mouse++;
    cehost::NoteActivity(s);
}

int ShowCursor(BOOL show)
{
    cehost::Input_state &s = cehost::State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.activity.cursor_count += show ? 1 : -1;
    return s.activity.cursor_count;
}
