// Keys and pen of the handheld: virtual-key codes, mouse capture and synthetic input, and (in
// namespace cehost) the device side that turns the desktop's keys and mouse or a script into the
// messages the program receives.
#pragma once

#include <string>
#include <vector>
#include "ce_types.h"

// Virtual-key codes.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F24 0x87
#define VK_APP1 0xC1
#define VK_APP2 0xC2
#define VK_APP3 0xC3
#define VK_APP4 0xC4
// '0'-'9' and 'A'-'Z' are their own characters.

// Messages of the hardware buttons registered as hot keys, and its key-up modifier.
#define WM_HOTKEY 0x0312
#define MOD_KEYUP 0x1000

// The window that receives the pen until it is released (pen messages go there whatever the
// position). Return the previous capture window.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Synthetic input, as the keyboard and touch-screen drivers would deliver it. A key event is
// posted to the focus window as WM_KEYDOWN/WM_KEYUP; every one counts as user activity for the
// device's idle timers.
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_ABSOLUTE 0x8000
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra);

// The cursor is never drawn on the device; the count is kept for the program.
int ShowCursor(BOOL show);

namespace cehost {

// The keyboard driver: a key goes down or up. A key-down of a key that is already down is an
// auto-repeat (bit 30 of the message's second parameter set). Posted to the focus window, else to
// the foreground window; nothing when there is none.
void InjectKey(UINT vk, bool down);
// The touch screen, in screen coordinates: the pen goes down, moves, is lifted. Posted as
// WM_LBUTTONDOWN/WM_MOUSEMOVE/WM_LBUTTONUP with client coordinates to the capture window, else to
// the foreground window when the point lies in it. Moves while the pen is up are not reported.
enum PenAction { PEN_DOWN, PEN_MOVE, PEN_UP };
void InjectPen(PenAction action, int x, int y);
// The user closes the program: WM_CLOSE to the foreground window (the quit message when there is
// no window).
void InjectClose();

// Device activity seen by the idle timers (user and synthetic input), for the power tests.
struct InputActivity {
    DWORD last_input_tick;     // GetTickCount of the last input of any kind
    int synthetic_keys;        // keybd_event calls
    int synthetic_mouse;       // mouse_event calls
    int cursor_count;          // ShowCursor's display count (starts at 0 = shown)
};
InputActivity GetInputActivity();
// Forgets held keys and the capture (tests).
void ResetInput();

// One event of an input script. Times count from the start of the script (see input_script.cpp
// for how waits move them).
struct ScriptEvent {
    enum Kind { KEY_DOWN, KEY_UP, PEN_DOWN, PEN_MOVE, PEN_UP, SNAPSHOT, WAIT_FILE, WAIT_IDLE, WAIT_SOUND, QUIT, DEACTIVATE,
                ACTIVATE };
    Kind kind;
    uint32_t at_ms;
    UINT vk;             // keys
    int x, y;            // pen, screen coordinates
    uint32_t sound_ms;   // wait-sound
    std::string path;    // snapshot, wait-file: host path
    int line;            // in the script, for messages
};
// The script's text -> events in time order. False with "line N: what" in error on the first
// line that does not parse.
bool ParseInputScript(const std::string &text, std::vector<ScriptEvent> &events, std::string &error);
// A device key by its script name ("LEFT", "SOFT1", "F8", "A", "7", "0x87", ...); 0 when unknown.
UINT KeyByName(const std::string &name);

// Scripted input: the script file named by env KOVA_INPUT_SCRIPT is run on a thread of its own
// once the screen is first used (see the README, "Keys, pen and scripted input"). Tests may
// start a script themselves; false when the file cannot be read or has an error (reported on
// stderr with its line number).
bool StartInputScript(const char *host_path);
// Blocks until the running script has done its last event (at once when none runs).
void WaitForInputScript();

}  // namespace cehost
