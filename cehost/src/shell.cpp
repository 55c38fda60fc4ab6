// The shell's execute operation and the kernel's restart control, as the emulated device has
// them: nothing is started or restarted, the requests are logged and kept for tests.
#include <mutex>
#include <sys/stat.h>
#include "ce_kernel.h"
#include "ce_shell.h"
#include "cehost_shell.h"
#include "internal.h"

namespace cehost {

namespace {

// The last accepted request; count rises by one with each, so a test can tell two identical
// requests apart.
std::mutex g_mutex;
ShellRequest g_last = {u"", u"", nullptr, 0, 0};
int g_reboots = 0;

}  // namespace

const ShellRequest &LastShellRequest()
{
    return g_last;
}

int RebootRequests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reboots;
}

}  // namespace cehost

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    using namespace cehost;
    // A missing verb counts as open; any other verb, compared without regard to case, is refused,
    // as are a wrong size and a missing file.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile ||
        !EqualNoCase(Text(info->lpVerb ? info->lpVerb : u"open"), u"open")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    struct stat st;
    // The file must map to a host path that stat can see; a directory passes as well as a file.
    if (!HostPath(info->lpFile, host) || stat(host.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    Log("shell: open " + Utf8(info->lpFile));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_last.verb = Text(info->lpVerb ? info->lpVerb : u"open");
    g_last.file = Text(info->lpFile);
    g_last.parent = info->hwnd;
    g_last.show = info->nShow;
    ++g_last.count;
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t(33));   // above 32: success
    // No process handle: nothing is started.
    info->hProcess = nullptr;
    return TRUE;
}

BOOL KernelIoControl(DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned)
{
    using namespace cehost;
    // The byte count is zeroed before any check, so a caller reads 0 on failure too.
    if (returned)
        *returned = 0;
    // Only the restart code is accepted; it is counted, not carried out.
    if (code != IOCTL_HAL_REBOOT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    Log("device: restart requested");
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_reboots;
    return TRUE;
}
