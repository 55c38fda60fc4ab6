// Libraries on the device as ELF shared objects through dlopen. Each library keeps its own symbols
// (RTLD_LOCAL), as a module does on the device.
#include "ce_library_loading.h"

#include <dlfcn.h>

#include <string>

#include "ce_kernel.h"
#include "cehost.h"

HMODULE LoadModuleFile(LPCWSTR device_path)
{
    // The device is set up before its path is mapped to the host; a null or unmappable path fails
    // with ERROR_MOD_NOT_FOUND.
    cehost::InitDevice();
    std::string host;
    if (!device_path || !cehost::HostPath(device_path, host)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW binds every symbol at once, so an unresolved symbol fails the load, and dlerror's
    // text is logged.
    void *handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        cehost::Log(std::string("LoadLibrary: ") + dlerror());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(handle);
}

BOOL FreeModuleFile(HMODULE module)
{
    if (!module || dlclose(reinterpret_cast<void *>(module)) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC ModuleExport(HMODULE module, const char *name)
{
    // A null module or null name skips dlsym and counts as not found.
    void *symbol = module && name ? dlsym(reinterpret_cast<void *>(module), name) : nullptr;
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressA(HMODULE module, const char *name)
{
    if (!name)
        return nullptr;
    // Each byte becomes one UTF-16 unit; the name is not decoded as UTF-8.
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    return GetProcAddressW(module, wide.c_str());
}
