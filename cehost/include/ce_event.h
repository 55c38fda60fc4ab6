// Events, and the named events through which programs signal the device's drivers (the backlight
// and the power manager). The emulated device has the drivers' events from the start; setting one
// is counted (cehost::EventSetCount) so that tests see what the program signalled.
#pragma once

#include "ce_types.h"

#define EVENT_ALL_ACCESS 0x001F0003u
// Null name: an unnamed event. A name that exists opens it (GetLastError ERROR_ALREADY_EXISTS).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial, LPCWSTR name);
// Null when no event has that name.
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// CloseHandle (ce_kernel.h) closes them.

namespace cehost {
// The drivers' events that exist on the device from the start.
extern const WCHAR *const DEVICE_EVENTS[3];   // "BackLightChangeEvent",
                                              // "PowerManager/ReloadActivityTimeouts",
                                              // "TIMEOUTDISPLAYOFF"
// How often the named event was set in this process (0 for an unknown name).
int EventSetCount(const WCHAR *name);
// Fault switch "named-event-missing[=NAME]": the device lacks that driver event (all when no
// name is given), so opening it fails.
}  // namespace cehost
