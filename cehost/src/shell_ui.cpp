// The shell's full-screen, menu-bar and input-panel services as small stand-ins that keep their
// state, so that tests can see what the program asked for.
#include <mutex>
#include "ce_screen.h"
#include "ce_shell_ui.h"
#include "ce_window.h"

namespace cehost {
namespace {

const int INPUT_PANEL_HEIGHT = 80;   // on a 240-pixel-wide panel

std::mutex g_lock;
// The starting state; ResetShellUi writes this same value back.
ShellUiState g_state{true, true, true, false, nullptr, 0, 0, 0};

int Scale()
{
    // Screens 480 or more pixels wide double every size: the bar goes from 26 to 52 pixels and the
    // input panel from 80 to 160.
    return GetScreenMode().width >= 480 ? 2 : 1;
}

const WCHAR kMenuBarClass[] = u"menu_worker";

const uint32_t BAR_COLOUR = 0x203048, BUTTON_COLOUR = 0x8090a8;

// The shell paints its bar: a dark band with the input panel's button at the right end.
void PaintMenuBar(HWND hwnd)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return;
    const int bits = GetScreenMode().bits, side = r.bottom - r.top;
    const uint32_t bar = RgbToNative(BAR_COLOUR, bits), button = RgbToNative(BUTTON_COLOUR, bits);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) {
            // The button is a square as tall as the bar at its right end, inset by a sixth of the
            // side across and a quarter down: with a 26-pixel bar it covers x from right-22 to
            // right-4 and y from top+6 to bottom-6.
            bool in_button = x >= r.right - side + side / 6 && x < r.right - side / 6 && y >= r.top + side / 4 &&
                             y < r.bottom - side / 4;
            SetScreenPixel(x, y, in_button ? button : bar);
        }
    NoteScreenChanged();
}

LRESULT MenuBarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_PAINT)
        PaintMenuBar(hwnd);
    // WM_PAINT is painted here and still passed on, like every other message.
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void FillSipInfo(SIPINFO &info)
{
    std::lock_guard<std::mutex> hold(g_lock);
    int w = ScreenWidth(), h = ScreenHeight(), bar = BarHeight();
    // The panel sits just above the bottom bar: on a 320-pixel-high screen at scale 1, bar 26
    // gives panel_top 214, the panel runs from 214 to 294, and the visible desktop ends at 214
    // when it is shown and at 294 when it is hidden.
    int panel_top = h - bar - INPUT_PANEL_HEIGHT * Scale();
    info.fdwFlags = SIPF_DOCKED | (g_state.sip_visible ? SIPF_ON : 0);
    info.rcSipRect = RECT{0, panel_top, w, h - bar};
    info.rcVisibleDesktop = RECT{0, bar, w, g_state.sip_visible ? panel_top : h - bar};
    info.dwImDataSize = 0;
    info.pvImData = nullptr;
}

}  // namespace

ShellUiState GetShellUiState()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_state;
}

void ResetShellUi()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_state = ShellUiState{true, true, true, false, nullptr, 0, 0, 0};
}

int BarHeight()
{
    return 26 * Scale();
}

void GetWorkArea(RECT &area)
{
    // The work area leaves out a bar's height at the top and again at the bottom, where
    // SHCreateMenuBar puts the menu bar.
    area = RECT{0, BarHeight(), ScreenWidth(), ScreenHeight() - BarHeight()};
}

void SetInputPanel(bool shown)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_state.sip_visible = shown;
    }
    // The lock is released first; then the foreground window, if there is one, is told through
    // WM_SETTINGCHANGE with SPI_SETSIPINFO.
    if (HWND front = GetForegroundWindow())
        PostMessageW(front, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

}  // namespace cehost

using namespace cehost;

BOOL SHFullScreen(HWND hwnd, DWORD state)
{
    if (!IsWindow(hwnd))
        return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    const struct {
        DWORD show, hide;
        bool ShellUiState::*flag;
    } kParts[] = {{SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, &ShellUiState::task_bar_visible},
                  {SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, &ShellUiState::sip_button_visible},
                  {SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, &ShellUiState::start_icon_visible}};
    // Show is applied before hide, so a part given both bits ends hidden.
    for (const auto &p : kParts) {
        if (state & p.show)
            g_state.*p.flag = true;
        if (state & p.hide)
            g_state.*p.flag = false;
    }
    // Counted on every accepted call, even with no bits set.
    g_state.full_screen_calls++;
    return TRUE;
}

BOOL SHCreateMenuBar(SHMENUBARINFO *info)
{
    if (!info || info->cbSize != sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent))
        return FALSE;
    // Cleared before the later checks, so no failure leaves an old handle in the caller's record.
    info->hwndMB = nullptr;
    // The programs on the emulated device carry no menu resources.
    if (!(info->dwFlags & SHCMBF_EMPTYBAR))
        return FALSE;
    // Registration is tried on each call until it succeeds; after that it is skipped.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = MenuBarProc;
        wc.lpszClassName = kMenuBarClass;
        registered = RegisterClassW(&wc) != 0;
    }
    int h = ScreenHeight(), bar = BarHeight();
    // A child of the program's window: it goes with it and never takes the activation.
    HWND mb = CreateWindowExW(0, kMenuBarClass, u"", WS_CHILD, 0, h - bar, ScreenWidth(), bar,
                              info->hwndParent, nullptr, nullptr, nullptr);
    if (!mb)
        return FALSE;
    // SW_SHOWNA shows the bar without activating it.
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(mb, SW_SHOWNA);
    info->hwndMB = mb;
    std::lock_guard<std::mutex> hold(g_lock);
    // Only the latest bar is remembered; SHFindMenuBar checks it against its parent.
    g_state.menu_bar = mb;
    return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wparam, LPARAM, SHACTIVATEINFO *info, DWORD)
{
    if (!IsWindow(hwnd) || !info)
        return FALSE;
    // Active for WA_ACTIVE and WA_CLICKACTIVE in the low word, inactive only for WA_INACTIVE.
    info->fActive = LOWORD(wparam) != WA_INACTIVE;
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.activate_calls++;
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM, LPARAM, SHACTIVATEINFO *info)
{
    if (!IsWindow(hwnd) || !info)
        return FALSE;
    std::lock_guard<std::mutex> hold(g_lock);
    g_state.setting_change_calls++;
    return TRUE;
}

BOOL SHSipInfo(UINT action, UINT, void *data, UINT)
{
    SIPINFO *info = static_cast<SIPINFO *>(data);
    if (!info || info->cbSize != sizeof(SIPINFO))
        return FALSE;
    if (action == SPI_GETSIPINFO) {
        FillSipInfo(*info);
        return TRUE;
    }
    if (action == SPI_SETSIPINFO) {
        // Only the SIPF_ON bit is read: set shows the panel, clear hides it.
        SetInputPanel((info->fdwFlags & SIPF_ON) != 0);
        return TRUE;
    }
    return FALSE;
}

HWND SHFindMenuBar(HWND hwnd)
{
    HWND bar;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        bar = g_state.menu_bar;
    }
    // Null unless the remembered bar still exists and is a child of hwnd.
    return bar && hwnd && IsWindow(bar) && GetParent(bar) == hwnd ? bar : nullptr;
}

BOOL SHSipShowIM(DWORD flags)
{
    SetInputPanel((flags & SIPF_ON) != 0);
    return TRUE;
}
