// cehost's own interface (not a platform service): setting up the emulated device, mapping device
// paths to the host, fault switches and test hooks. The system's code does not call these; cehost's
// other parts (screen, audio, ...), its main() and the tests do.
#pragma once

#include <string>
#include "ce_types.h"

namespace cehost {

// Sets up the device once per process: the device root (env KOVA_DEVICE_ROOT, default "device"
// in the current folder, created when missing), the registry, the fault switches. Every service
// calls it on first use, so tests need not; main() calls it first.
void InitDevice();
// Tests: makes a fresh, empty device root <TMPDIR or /tmp>/kova-devices/<name>.<pid> for this
// process (and the programs it starts), removed at exit unless env KOVA_KEEP_DEVICE is set. Call
// before any service (a namespace-scope initializer does); later calls return the same root.
// A program that the test starts (it inherits env KOVA_FRESH_DEVICE) uses the test's device.
const std::string &UseFreshDevice(const char *name);
// The host folder that stands for "\" of the device, without a trailing '/'.
const std::string &DeviceRoot();
// cehost's own files on the device: DeviceRoot() + "/.cehost".
std::string StateFolder();

// Device path (UTF-16, '\' or '/' separated, leading '\' optional) -> host path inside the root.
// Each existing component is matched without regard to case; ".." never leaves the root.
// Returns false for an invalid name (a wildcard, a ':' or a control character in a component).
bool HostPath(const WCHAR *device_path, std::string &host_path);
// Host path -> device path, when it lies inside the device root.
bool DevicePath(const std::string &host_path, std::u16string &device_path);

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string Utf16(const std::string &utf8);
std::string Utf8(const std::u16string &utf16);
std::string Utf8(const WCHAR *utf16);

// Fault switches: named faults that make a service fail on demand, so tests reach failure paths.
// They are set by env KOVA_FAULTS ("name[=arg],name[=arg],..."), by lines "name[=arg]" in the file
// <device root>/.cehost/faults (re-read when it changes), or in-process by SetFault.
// Known names (services look theirs up by name, so new ones need no change here):
//   disk-full                   WriteFile fails with ERROR_DISK_FULL (nothing is written)
//   registry-missing-value[=V]  RegQueryValueExW finds no value (only value V when given)
//   winsock-host-not-found      gethostbyname finds no host (no name server is asked)
//   connmgr-destinations=A|B    the connection manager's destinations ("The Internet|Work")
//   connmgr-outcome=O           what a connection request ends in: connected (default),
//                               disconnected, failed, aborted, disabled, no-path, silent
//   connmgr-delay=MS            ms before the request's status message is posted (20)
//   connmgr-refuse              a connection request is refused at once
//   connmgr-dropped             a link that came up reports "disconnected" from then on
// Returns null when the fault is off, else its argument ("" when none).
const char *Fault(const char *name);
void SetFault(const char *name, const char *arg);   // arg null switches the fault off

// Platform type returned by SystemParametersInfoW(SPI_GETPLATFORMTYPE): "PocketPC" unless
// env KOVA_PLATFORM_TYPE says otherwise; null makes the query fail.
void SetPlatformType(const WCHAR *type);
// The program's device path (GetModuleFileNameW with module null); env KOVA_MODULE_PATH overrides.
void SetModulePath(const WCHAR *device_path);
// The command line that GetCommandLineW returns.
void SetCommandLine(const WCHAR *command_line);

// Appends one line to the device log (<device root>/.cehost/messages.log) and to stderr.
void Log(const std::string &line);
// The last message box shown (caption, text), and how many boxes this process has shown.
struct MessageBoxRecord {
    std::u16string caption;
    std::u16string text;
    UINT type;
    int count;
};
const MessageBoxRecord &LastMessageBox();
// Answer given by the next message boxes (0 = their default button; env KOVA_MESSAGEBOX_ANSWER).
void SetMessageBoxAnswer(int answer);

// Sockets (Winsock): host-name look-ups made so far (gethostbyname calls) and open sockets.
int HostLookupCount();
int OpenSocketCount();
// Secure sockets verify the server's chain against this PEM file on the host; empty: env
// KOVA_TRUST_STORE, else the host's bundle.
void SetTrustStore(const std::string &host_path);

// The connection manager: the last request (count = requests so far; destination = the
// description of the destination it named, empty when it named none) and the links not released.
struct ConnectionRequestRecord {
    int count = 0;
    std::string destination;
    DWORD priority = 0;
};
ConnectionRequestRecord LastConnectionRequest();
int OpenConnectionCount();

// Called by ExitProcess and at normal exit: removes this process's windows from the device.
void Shutdown();

}  // namespace cehost
