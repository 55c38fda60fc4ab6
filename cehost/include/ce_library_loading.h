// Libraries other than the core module: shared objects on the device, loaded by their device path
// (LoadLibraryW hands such names here). On this platform a ".dll" is an ELF shared object.
#pragma once

#include "ce_library.h"

// Null (ERROR_MOD_NOT_FOUND) when the file is missing or is not a loadable library.
HMODULE LoadModuleFile(LPCWSTR device_path);
BOOL FreeModuleFile(HMODULE module);
// Export by its exact name; null (ERROR_PROC_NOT_FOUND) when missing.
FARPROC ModuleExport(HMODULE module, const char *name);
// The 8-bit form of the export lookup, for both the core module and loaded libraries.
FARPROC GetProcAddressA(HMODULE module, const char *name);
