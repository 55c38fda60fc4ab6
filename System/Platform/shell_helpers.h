// Platform operations of the class library: opening a document through the shell, minimising
// and restoring the main window, restarting the device, and the silent sound profile.
#pragma once

class C_application;

// The path (made full) opened with the shell's "open" verb, the display's window as parent.
bool ShellOpen(C_application &application, const char16_t *path);
// Minimises the display's window, or shows and activates it again.
void MinimizeMainWindow(C_application &application, bool minimize);
// Asks the platform's hardware layer to restart the device.
void RebootDevice();
// True when the active sound profile is "Silent" or "Meeting".
bool IsSilentProfile();
