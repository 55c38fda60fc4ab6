// The Pocket PC shell's user-interface services for full-screen programs: full-screen mode (task
// bar, input-panel button, start icon), the menu bar, the input panel, and the shell's handling of
// activation and setting changes. On the emulated device they are small stand-ins that keep and
// report their state (cehost::GetShellUiState) and move the desktop's areas accordingly.
#pragma once

#include "ce_types.h"

// SHFullScreen.
#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND hwnd, DWORD state);

// SHCreateMenuBar. The bar is a window at the bottom of the screen; with a menu resource the
// program must have it (the emulated device's programs have none), with SHCMBF_EMPTYBAR it is
// empty.
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;       // out
    DWORD clrBk;
};
BOOL SHCreateMenuBar(SHMENUBARINFO *info);

// The menu bar made for the window, or null.
HWND SHFindMenuBar(HWND hwnd);

// The shell's part of WM_ACTIVATE and WM_SETTINGCHANGE for a full-screen window.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wparam, LPARAM lparam, SHACTIVATEINFO *info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wparam, LPARAM lparam, SHACTIVATEINFO *info);

// The input panel.
#define SPI_SETSIPINFO 224
#define SPI_GETSIPINFO 225
#define SIPF_OFF 0x00000000u
#define SIPF_ON 0x00000001u
#define SIPF_DOCKED 0x00000002u
#define SIPF_LOCKED 0x00000004u
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;   // the desktop that the task bar, the menu bar and the panel leave
    RECT rcSipRect;
    DWORD dwImDataSize;
    void *pvImData;
};
// SPI_GETSIPINFO fills the record; SPI_SETSIPINFO shows or hides the panel (SIPF_ON) and tells
// the foreground window with WM_SETTINGCHANGE (first parameter SPI_SETSIPINFO).
BOOL SHSipInfo(UINT action, UINT param, void *info, UINT win_ini);
// Raises (SIPF_ON) or lowers (SIPF_OFF) the input panel, as SHSipInfo(SPI_SETSIPINFO) does.
BOOL SHSipShowIM(DWORD flags);

namespace cehost {

struct ShellUiState {
    bool task_bar_visible;      // SHFullScreen
    bool sip_button_visible;
    bool start_icon_visible;
    bool sip_visible;           // the input panel
    HWND menu_bar;              // the last menu bar made, null when none
    int full_screen_calls;
    int activate_calls;
    int setting_change_calls;
};
ShellUiState GetShellUiState();
// Back to the state of a freshly started device (tests).
void ResetShellUi();
// The desktop's areas, in screen coordinates: the task bar's height at the top and the menu bar's
// at the bottom are 26 pixels on a 240-pixel-wide panel (52 on a 480 one).
int BarHeight();
// The work area (SystemParametersInfoW SPI_GETWORKAREA): the screen between the two bars.
void GetWorkArea(RECT &area);
// The user opens or closes the input panel, as SHSipInfo(SPI_SETSIPINFO) does.
void SetInputPanel(bool shown);

}  // namespace cehost
