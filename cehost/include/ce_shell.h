// Shell and device-control services of the handheld: opening a document or program through the
// shell, and the kernel's input/output control (used to restart the device).
#pragma once

#include "ce_types.h"

// --- shell execute ------------------------------------------------------------------------------
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;           // "open"
    LPCWSTR lpFile;           // device path
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;                // SW_...
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
typedef SHELLEXECUTEINFO *LPSHELLEXECUTEINFO;

// Opens the file with the verb. The emulated device has no programs to hand documents to: the
// request is logged and recorded (cehost_shell.h); it fails with ERROR_FILE_NOT_FOUND when the
// file does not exist and ERROR_INVALID_PARAMETER for a bad record or another verb than "open".
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);

// --- kernel input/output control ----------------------------------------------------------------
#define IOCTL_HAL_REBOOT 0x0101003Cu

// IOCTL_HAL_REBOOT is logged and recorded (the emulated device does not restart); other codes
// fail with ERROR_NOT_SUPPORTED.
BOOL KernelIoControl(DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
                     LPDWORD returned);
