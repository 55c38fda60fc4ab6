/*
 * Shell actions for the application: opening a file with the program the shell links to it,
 * minimising and restoring the display's window, rebooting the device, and telling whether the
 * active sound profile is "Silent" or "Meeting". The window comes from the application's display,
 * so with no display a null window handle is passed on.
 */
#include "shell_helpers.h"

#include "application.h"
#include "ce_shell.h"
#include "ce_window.h"
#include "cstr.h"
#include "file.h"
#include "str_utils.h"

static HWND MainWindow(C_application &application) {
    return application.display ? application.display->GetWindow() : nullptr;
}

bool ShellOpen(C_application &application, const char16_t *path) {
    Cstr_w full;
    C_file::GetFullPath(path, full);
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.hwnd = MainWindow(application);
    info.lpVerb = u"open";
    info.lpFile = full.Chars();
    info.nShow = SW_SHOW;
    // True only when ShellExecuteEx reports success.
    return ShellExecuteEx(&info) != FALSE;
}

// The show command that brings a minimised window back on the device.
static const int SHOW_RESTORE = 13;

void MinimizeMainWindow(C_application &application, bool minimize) {
    HWND window = MainWindow(application);
    if (minimize) {
        ShowWindow(window, SW_MINIMIZE);
    } else {
        ShowWindow(window, SHOW_RESTORE);
        SetForegroundWindow(window);
    }
}

void RebootDevice() {
    KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr);
}

bool IsSilentProfile() {
    C_file file;
    if (!file.Open(u":HKCU\\ControlPanel\\Profiles\\ActiveProfile", FILE_READ | FILE_REGISTRY))
        return false;
    // At most 62 bytes of UTF-16 are looked at: 31 units and a terminator.
    char16_t name[32] = {};
    uint32_t size = file.GetSize();
    // The size is rounded down to whole units and capped at 62 bytes, so name[31] stays 0 as the
    // terminator; a size of 13 reads 12 bytes.
    file.Read(name, size < 62 ? size & ~1u : 62);
    return StrCompareW(name, u"Silent") == 0 || StrCompareW(name, u"Meeting") == 0;
}
