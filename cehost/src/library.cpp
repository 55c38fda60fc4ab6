// The built-in core module and its exports by name.
#include "ce_library.h"
#include "ce_library_loading.h"
#include "cehost.h"

#include "ce_code_memory.h"
#include "ce_gdi.h"
#include "ce_kernel.h"
#include "ce_processor.h"

namespace {

// One exported function: the name that GetProcAddressW compares exactly, case included, and the
// pointer it hands back.
struct S_export {
    const char16_t *name;
    FARPROC function;
};

// The address of this table doubles as the core module's handle, so LoadLibraryW, FreeLibrary and
// GetProcAddressW recognise the core module by comparing against it.
const S_export CORE_EXPORTS[] = {
    {u"CacheSync", reinterpret_cast<FARPROC>(&CacheSync)},
    {u"ChangeDisplaySettingsEx", reinterpret_cast<FARPROC>(&ChangeDisplaySettingsEx)},
    {u"IsProcessorFeaturePresent", reinterpret_cast<FARPROC>(&IsProcessorFeaturePresent)},
};

// The handle of the core module: the address of its export table.
HMODULE CoreModule() { return reinterpret_cast<HMODULE>(const_cast<S_export *>(CORE_EXPORTS)); }

// Folds ASCII letters only; any other unit passes unchanged.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// "coredll", after any folder, with an optional ".dll", in any case.
bool IsCoreName(LPCWSTR name)
{
    // base starts after the last slash or backslash, e.g. "\Windows\CoreDLL.DLL" gives
    // "CoreDLL.DLL".
    const char16_t *base = name;
    for (const char16_t *p = name; *p; p++)
        if (*p == u'\\' || *p == u'/')
            base = p + 1;
    static const char16_t CORE[] = u"coredll";
    size_t i = 0;
    // A shorter name stops the loop at its terminator, since zero never equals a letter of CORE.
    for (; CORE[i]; i++)
        if (Lower(base[i]) != CORE[i])
            return false;
    const char16_t *rest = base + i;
    if (!*rest)
        return true;
    static const char16_t DLL[] = u".dll";
    for (i = 0; DLL[i]; i++)
        if (Lower(rest[i]) != DLL[i])
            return false;
    // The name must end right after ".dll", so "coredll.dllx" and "coredll.dl" both fail.
    return rest[i] == 0;
}

bool SameName(const char16_t *a, const char16_t *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

}  // namespace

// Core names return the table handle without touching the host; any other name is opened as a
// module file.
HMODULE LoadLibraryW(LPCWSTR name)
{
    if (name && IsCoreName(name))
        return CoreModule();
    if (name)
        return LoadModuleFile(name);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == CoreModule())
        return TRUE;     // the core module stays loaded
    return FreeModuleFile(module);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name)
{
    if (module == CoreModule() && name) {
        for (const S_export &e : CORE_EXPORTS)
            if (SameName(e.name, name))
                return e.function;
    }
    // Module files are searched by their UTF-8 name; ModuleExport sets ERROR_PROC_NOT_FOUND itself
    // when the symbol is missing.
    if (module && module != CoreModule() && name)
        return ModuleExport(module, cehost::Utf8(name).c_str());
    // Reached for a core name that is not in the table, for a null name, or for a null module.
    SetLastError(module == CoreModule() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
}
