// The program as a process of the device: module path, command line, exit, platform type.
#include <sys/syscall.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "ce_gdi.h"
#include "ce_shell_ui.h"
#include "internal.h"

namespace cehost {

namespace {

// Guards every variable below, including for GetCommandLineW, which reads g_command_line from
// outside this namespace.
std::mutex g_mutex;
// True once g_module_path holds an answer, from SetModulePath or from the first ModulePath call.
bool g_module_set = false;
std::u16string g_module_path;
std::u16string g_command_line;
// Once set, PlatformType returns the stored answer; g_platform_fails turns that answer into a
// failure.
bool g_platform_set = false;
bool g_platform_fails = false;
std::u16string g_platform_type;

// The handle GetModuleHandleW(nullptr) gives, and the only non-null module GetModuleFileNameW
// accepts.
HINSTANCE const PROGRAM_INSTANCE = reinterpret_cast<HINSTANCE>(0x10000);

// The module path: env KOVA_MODULE_PATH; else the binary's path inside the device root; else a
// binary outside the root (a test program in the build folder) stands in the root: "\<name>".
std::u16string ComputeModulePath()
{
    if (const char *env = std::getenv("KOVA_MODULE_PATH")) {
        std::u16string path = Utf16(env);
        // Host separators become device ones: "/Windows/app.exe" turns into "\Windows\app.exe".
        for (auto &c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    char exe[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept free for the terminator added
    // below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return u"\\program.exe";
    exe[n] = 0;
    char resolved[PATH_MAX];
    // Symbolic links are resolved before DevicePath maps the host path; if realpath fails, the raw
    // link target is used.
    std::string host = realpath(exe, resolved) ? resolved : exe;
    std::u16string device;
    if (DevicePath(host, device))
        return device;
    size_t slash = host.rfind('/');
    // e.g. "/build/tests/app" gives "\app".
    return u"\\" + Utf16(host.substr(slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace

void SetModulePath(const WCHAR *device_path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // A null path clears the override, so the next ModulePath call computes it again.
    g_module_set = device_path != nullptr;
    g_module_path = Text(device_path);
}

void SetCommandLine(const WCHAR *command_line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_command_line = Text(command_line);
}

void SetPlatformType(const WCHAR *type)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_platform_set = true;
    // A null type makes the query fail; any other text becomes its answer.
    g_platform_fails = type == nullptr;
    g_platform_type = Text(type);
}

std::u16string ModulePath()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_module_set) {
        g_module_path = ComputeModulePath();
        g_module_set = true;
    }
    return g_module_path;
}

bool PlatformType(std::u16string &type)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_platform_set) {
        g_platform_set = true;
        const char *env = std::getenv("KOVA_PLATFORM_TYPE");
        // When the variable is unset the answer is "PocketPC"; when it is set but empty the query
        // fails.
        g_platform_fails = env && !*env;
        g_platform_type = env ? Utf16(env) : u"PocketPC";
    }
    type = g_platform_type;
    return !g_platform_fails;
}

}  // namespace cehost

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (module && module != cehost::PROGRAM_INSTANCE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::u16string path = cehost::ModulePath();
    DWORD n = (DWORD)path.size();
    if (n >= size) {
        // Cut to fit, like the device: the result is terminated and the error says so.
        std::memcpy(buffer, path.data(), (size - 1) * sizeof(WCHAR));
        // e.g. a 20-unit path with size 10 copies 9 units and the terminator, and returns 10.
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return n;
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    // Any name fails, even the program's own; only null has a handle.
    if (!name)
        return cehost::PROGRAM_INSTANCE;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

LPWSTR GetCommandLineW()
{
    // The returned pointer stays valid after the lock is released because it points into this
    // static copy, which each call refreshes.
    static std::u16string copy;
    std::lock_guard<std::mutex> lock(cehost::g_mutex);
    copy = cehost::g_command_line;
    return &copy[0];
}

DWORD GetCurrentProcessId()
{
    return (DWORD)getpid();
}

DWORD GetCurrentThreadId()
{
    // This is the kernel's thread id, so each thread gets its own, unlike getpid.
    return (DWORD)syscall(SYS_gettid);
}

void ExitProcess(UINT code)
{
    cehost::Shutdown();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit skips atexit handlers and stdio flushing, which is why Shutdown and the flushes run
    // first.
    _exit((int)code);
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT win_ini)
{
    (void)win_ini;
    std::u16string text;
    switch (action) {
    case SPI_GETPLATFORMTYPE:
        if (!cehost::PlatformType(text)) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        break;
    case SPI_GETOEMINFO:
        text = u"Kova emulated handheld";
        break;
    case SPI_GETWORKAREA:   // the screen between the task bar and the menu bar
        if (!data) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // param is ignored here; data must point to a RECT.
        cehost::GetWorkArea(*static_cast<RECT *>(data));
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // param is the buffer size in bytes.
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    // e.g. "PocketPC" needs (8 + 1) * 2 = 18 bytes, the terminator included.
    if (!data || param < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, text.c_str(), bytes);
    return TRUE;
}
