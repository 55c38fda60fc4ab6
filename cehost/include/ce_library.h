// Loading a library and looking up its exports by name.
// Built in: "coredll.dll", the platform's core module, whose services the program may look up by
// name at run time (CacheSync, IsProcessorFeaturePresent, ChangeDisplaySettingsEx). Other modules are not loadable yet.
#pragma once

#include "ce_types.h"

// Cast to the export's real type before calling.
typedef void (*FARPROC)();

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif

// The name is matched without regard to case, with or without a folder and the ".dll" extension.
HMODULE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
// name: the export's exact name. Null (ERROR_PROC_NOT_FOUND) when the module lacks it.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
