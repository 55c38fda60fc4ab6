// The display window: its class, its procedure, the menu bar, and keys and pen for the
// application.
#include "display_window.h"

#include "app_host.h"
#include "application.h"
#include "ce_gapi.h"
#include "ce_input.h"
#include "ce_resource.h"
#include "display_keys.h"

namespace {

// Each bit is a flag, so CS_VREDRAW and CS_HREDRAW together; the whole client area is invalidated
// whenever the window changes size.
const UINT CLASS_STYLE = 0x0001 | 0x0002;   // redraw on horizontal and vertical size changes

// Soft keys that report on their key-down (bits of C_display_window::soft_keys_down_).
struct S_soft_key {
    uint32_t virtual_key;
    uint32_t bit;
};
// Each key has its own bit in soft_keys_down_, so a key-down recorded for one key never hides the
// key-up of another.
const S_soft_key SOFT_KEYS[] = {{VK_F1, 1}, {VK_F2, 2}, {VK_F4, 4}};

// Returns the key's bit from SOFT_KEYS, for example 4 for VK_F4, and 0 for any other key, which
// TranslateKey takes as "not a soft key".
uint32_t SoftKeyBit(uint32_t vk)
{
    for (const S_soft_key &k : SOFT_KEYS)
        if (k.virtual_key == vk)
            return k.bit;
    return 0;
}

}  // namespace

// Keeps what follows the last backslash and stops at the first dot, so a path ending in
// "\game.exe" gives "game" and "a.b.exe" gives "a".
void GetModuleTitle(char16_t *buffer)
{
    char16_t path[MAX_PATH];
    GetModulePath(path);
    const char16_t *name = path;
    for (const char16_t *p = path; *p; ++p)
        if (*p == u'\\')
            name = p + 1;
    int n = 0;
    while (name[n] && name[n] != u'.') {
        buffer[n] = name[n];
        ++n;
    }
    buffer[n] = 0;
}

// PeekMessageW with PM_REMOVE returns at once on an empty queue, so this never waits for a
// message.
void PumpPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Messages that arrive before WM_CREATE find the user data still zero and go to DefWindowProcW;
// from WM_CREATE on, the pointer that CreateMainWindow passed as lpCreateParams is read back for
// every message.
LRESULT DisplayWindowProc(HWND window, UINT message, WPARAM first, LPARAM second)
{
    if (message == WM_CREATE) {
        const CREATESTRUCTW *create = reinterpret_cast<const CREATESTRUCTW *>(second);
        SetWindowLongW(window, GWL_USERDATA, LONG(reinterpret_cast<intptr_t>(create->lpCreateParams)));
    }
    C_display_window *display =
        reinterpret_cast<C_display_window *>(intptr_t(GetWindowLongW(window, GWL_USERDATA)));
    if (display)
        return display->WindowProc(window, message, first, second);
    return DefWindowProcW(window, message, first, second);
}

// The class name is the program's full path, the same string CreateMainWindow and WinMain's
// FindWindowW use, which is how a second start finds the running window.
void C_display_window::RegisterWindowClass(HINSTANCE instance)
{
    char16_t class_name[MAX_PATH];
    GetModulePath(class_name);
    WNDCLASSW wc = {};
    wc.style = CLASS_STYLE;
    wc.lpfnWndProc = DisplayWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCE(1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = class_name;
    // Registered already by an earlier display of this program: the class stays as it is.
    RegisterClassW(&wc);
}

// The display itself is the creation parameter that DisplayWindowProc stores; width_ and height_
// must be set before this call because they give the window's size.
void C_display_window::CreateMainWindow(int32_t x, int32_t y)
{
    char16_t class_name[MAX_PATH], title[MAX_PATH];
    GetModulePath(class_name);
    GetModuleTitle(title);
    window_ = CreateWindowExW(0, class_name, title, WS_VISIBLE, x, y, width_, height_, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
}

// Tries toolbar resource 1 from the program's module first, then an empty bar; if both fail
// menu_bar_ is null and nothing is hidden.
void C_display_window::CreateMenuBar(HWND window)
{
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.nToolBarId = 1;
    info.hInstRes = GetModuleHandleW(nullptr);
    if (!SHCreateMenuBar(&info)) {
        info.nToolBarId = 0;
        info.dwFlags = SHCMBF_EMPTYBAR;
        if (!SHCreateMenuBar(&info))
            info.hwndMB = nullptr;
    }
    menu_bar_ = info.hwndMB;
    if (menu_bar_ && !(flags_ & (DISPLAY_UNDER_TASK_BAR | DISPLAY_KEEP_MENU_BAR)))
        ShowWindow(menu_bar_, SW_HIDE);
}

LRESULT C_display_window::WindowProc(HWND window, UINT message, WPARAM first, LPARAM second)
{
    switch (message) {
    case WM_CREATE:
        // WM_CREATE is handled inside CreateWindowExW, so window_ is valid here before that call
        // has returned.
        window_ = window;
        activate_info_ = SHACTIVATEINFO();
        activate_info_.cbSize = sizeof activate_info_;
        CreateMenuBar(window);
        break;
    case WM_SIZE:
        // Only SIZE_RESTORED sizes (0) are taken, and none while reconfiguring_ is set, as around
        // SHHandleWMSettingChange below, so a size the display causes itself is not fed back into
        // Resize.
        if (!reconfiguring_ && first == 0) {
            // Widths are kept to multiples of 4 (238 gives 240, 237 gives 236); presenting copies
            // no more than the frame buffer holds.
            int32_t w = (LOWORD(second) + 2) & ~3, h = HIWORD(second);
            if (w != width_ || h != height_)
                Resize(w, h);
        }
        break;
    case WM_ACTIVATE:
        // LOWORD is WA_INACTIVE (0) when the window loses activation.
        active_ = LOWORD(first) != 0;
        SHHandleWMActivate(window, first, second, &activate_info_, 0);
        // Activations before CreateDisplay has handed the display over are not reported to the
        // application.
        if (started_ && application_)
            application_->Activate(active_ != 0);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Only a GAPI display holds the screen: it is released on losing focus and taken back on
        // regaining it; returning 0 skips DefWindowProcW.
        if (!UsesGdi() && back_buffer_)
            message == WM_SETFOCUS ? GXResume() : GXSuspend();
        return 0;
    case WM_PAINT:
        // Presents the whole back buffer; then DefWindowProcW validates the region, without which
        // WM_PAINT would keep coming.
        if (back_buffer_ && !(state_ & DISPLAY_STATE_FITTED_UNSHOWN))
            Present(nullptr, 0);
        break;
    case WM_CLOSE:
        // The application saves its windows and settings when it is deleted after the loop.
        PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased stops the system painting over the window before
        // Present draws it.
        return 1;
    case WM_SETTINGCHANGE:
        // SPI_SETSIPINFO comes when the input panel changes. With DISPLAY_KEEP_MENU_BAR the shell
        // resizes the window; reconfiguring_ is held during that so its WM_SIZE is ignored, and
        // the old value is restored so an outer reconfiguration still suppresses FitToInputPanel.
        if (first == SPI_SETSIPINFO) {
            if (flags_ & DISPLAY_KEEP_MENU_BAR) {
                uint8_t old = reconfiguring_;
                reconfiguring_ = 1;
                SHHandleWMSettingChange(window, first, second, &activate_info_);
                reconfiguring_ = old;
            }
            if (!reconfiguring_)
                FitToInputPanel();
        } else {
            SHHandleWMSettingChange(window, first, second, &activate_info_);
        }
        break;
    case WM_KEYDOWN:
        // Bit 30 of the key data is the previous key state, 1 when the key-down is an auto-repeat.
        TranslateKey(uint32_t(first), true, (second >> 30) & 1, true);
        return 0;
    case WM_KEYUP:
        TranslateKey(uint32_t(first), false, false, true);
        return 0;
    case WM_HOTKEY:
        // The virtual key is in HIWORD and MOD_KEYUP in the low word marks a release.
        TranslateKey(HIWORD(second), !(second & MOD_KEYUP), false, true);
        break;
    case WM_MOUSEMOVE:
        if (application_)
            application_->OnInput(0, false, key_state_, GET_X_LPARAM(second), GET_Y_LPARAM(second), POINTER_MOVE);
        break;
    case WM_LBUTTONDOWN:
        if (application_)
            application_->OnInput(0, false, key_state_, GET_X_LPARAM(second), GET_Y_LPARAM(second), POINTER_DOWN);
        // Capture keeps the pen's moves and its lift coming to this window even outside it, until
        // WM_LBUTTONUP releases it.
        SetCapture(window);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        if (application_)
            application_->OnInput(0, false, key_state_, GET_X_LPARAM(second), GET_Y_LPARAM(second), POINTER_UP);
        break;
    case MSG_DISPLAY_APPLY_FLAGS:
        if (application_)
            ApplyFlags(requested_flags_, requested_flags_ ^ flags_, true);   // the latest request
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, first, second);
}

// Works out the new held-key state, the key's code and whether to report a press, and calls
// OnInput once when there is a press to report or the held state changed. Soft-key trace: F1 down
// sets bit 1 and reports; F1 up finds the bit, reports nothing and clears it; an F1 up with no F1
// down finds no bit and reports the press then.
void C_display_window::TranslateKey(uint32_t vk, bool pressed, bool repeat, bool update_state)
{
    const uint32_t old_state = key_state_;
    uint32_t state = old_state;
    if (update_state) {
        uint32_t bit = HeldBitOfKey(vk);
        state = pressed ? state | bit : state & ~bit;
    }
    // The shift taken is the state before this key, so the shift key's own press is coded as
    // unshifted.
    int32_t code = KeyCodeOfKey(vk, (old_state & KEY_STATE_SHIFT) != 0);
    // The soft keys and F4 report their press once: on the key-down, or on the key-up when the
    // device sent no key-down for it.
    bool report = pressed;
    if (uint32_t soft = SoftKeyBit(vk)) {
        if (pressed) {
            soft_keys_down_ |= soft;
        } else {
            report = !(soft_keys_down_ & soft);
            soft_keys_down_ &= ~soft;
        }
    }
    // A key-up of an ordinary key whose held bit was already clear changes nothing and reaches no
    // one.
    if ((!report || !code) && state == old_state)
        return;
    key_state_ = state;
    if (application_)
        application_->OnInput(report ? code : 0, repeat, state, 0, 0, 0);
}
