// The few registry reads the launcher needs.
#ifndef DESKTOP_SETUP_REGISTRY_KEY_H
#define DESKTOP_SETUP_REGISTRY_KEY_H

#include <windows.h>
#include <string>

// Opens path under the root of the index (0 HKEY_CURRENT_USER, 1 HKEY_LOCAL_MACHINE,
// 2 HKEY_CLASSES_ROOT) for reading. Null on failure.
HKEY OpenRegistryKey(const char* path, int root_index);

void CloseRegistryKey(HKEY key);

// Reads a string value (null name: the default value) whole into out, cut at its first terminator.
// Returns the number of bytes read, or -1 when the value is missing or not a string.
int ReadRegistryString(HKEY key, const char* name, std::string& out);

#endif
