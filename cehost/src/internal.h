// Shared between cehost's own sources; not for the system's code.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include "ce.h"
#include "cehost.h"

namespace cehost {

// Case folding used for every device name (paths, registry keys, class names).
WCHAR FoldChar(WCHAR c);
std::u16string Fold(const std::u16string &text);
bool EqualNoCase(const std::u16string &a, const std::u16string &b);
std::u16string Text(const WCHAR *text);   // null -> empty
// The window classes every program finds ready ("EDIT"); made once, on the first window.
void RegisterSystemClasses();
// Runs work on the user-interface thread once the program has done what was due by that time
// (NowMs): GetMessageW finds nothing posted and no window waiting for its paint, and every timer
// due by then has ticked since, so every input posted before has been handled. A timer that is
// always due (a 10 ms tick on a slow host) does not hold it off. With quiet_ms, no timer may come
// due within that long either (the program has stopped its periodic work).
void RunWhenIdle(uint64_t as_of_ms, uint64_t quiet_ms, std::function<void()> work);
// While held, the program reads only what is posted: no timer ticks and no idle work runs, so
// input given at one moment is handled as one, whatever the host's scheduling does between its
// messages.
void HoldTimersForInput(bool hold);

// Kernel objects behind a HANDLE. CloseHandle deletes them.
struct HandleObject {
    virtual ~HandleObject() {}
    virtual int Kind() const = 0;
};
enum { HANDLE_FILE = 1, HANDLE_FIND = 2, HANDLE_THREAD = 3 };
HANDLE NewHandle(HandleObject *object);
// The object when the handle is live and of that kind (0 = any kind); else null.
HandleObject *LookupHandle(HANDLE handle, int kind);
bool DeleteHandle(HANDLE handle);

// Attribute bits that the host cannot keep (hidden, system, archive, read-only), by host path.
DWORD StoredAttributes(const std::string &host_path, bool is_folder);
void StoreAttributes(const std::string &host_path, DWORD attributes);
void ForgetAttributes(const std::string &host_path);
void MoveAttributes(const std::string &from, const std::string &to);

// The program's device path and the platform type (false: the query fails).
std::u16string ModulePath();
bool PlatformType(std::u16string &type);

// Registry file: read on first use and whenever another program changed it.
void LoadRegistry();

// Top-level windows published to the other programs of the device (.cehost/windows).
void PublishWindow(unsigned serial, const std::u16string &class_name, const std::u16string &title);
void UnpublishWindow(unsigned serial);
// A window of another live program; false when there is none.
bool FindDeviceWindow(const WCHAR *class_name, const WCHAR *title, int &pid, unsigned &serial);
bool DeviceWindowAlive(int pid, unsigned serial);
// Asks the owner of that window to bring it to the front.
bool RequestFront(int pid, unsigned serial);
// Handles the requests of other programs for this one (rate-limited; call while waiting).
void PollForegroundRequests();
// Brings this program's window with that serial to the front (a request from another program).
void ActivateFromOutside(unsigned serial);
// The user switches to another program (this one's foreground window is deactivated and none
// takes its place here) or back (that window is activated again). UI thread only.
void SwitchAway(bool away);

// Host time -> FILETIME.
FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds);
void UnixFromFileTime(const FILETIME &ft, int64_t &seconds, long &nanoseconds);

// errno -> platform error code.
DWORD ErrorFromErrno(int err);

// Monotonic milliseconds (64-bit, no wrap) for timers.
uint64_t NowMs();

}  // namespace cehost
