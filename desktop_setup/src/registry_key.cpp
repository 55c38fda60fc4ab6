#include "registry_key.h"

#include <cstring>
#include <vector>

namespace {

const HKEY kRoots[] = { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT };

bool IsStringType(DWORD type)
{
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

}  // namespace

HKEY OpenRegistryKey(const char* path, int root_index)
{
  if (root_index < 0 || root_index >= int(sizeof kRoots / sizeof kRoots[0]))
    return nullptr;
  // Read access only: asking for write access to HKEY_LOCAL_MACHINE fails for a user who is not an
  // administrator, and that would read as "not installed".
  HKEY key = nullptr;
  if (RegOpenKeyExA(kRoots[root_index], path, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

void CloseRegistryKey(HKEY key)
{
  if (key)
    RegCloseKey(key);
}

int ReadRegistryString(HKEY key, const char* name, std::string& out)
{
  out.clear();
  // The size is asked first; the value may change between the two reads, so try again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsStringType(type))
      return -1;
    // One byte more than the value: a value stored without its terminator still ends in one here.
    std::vector<char> data(size + 1, 0);
    DWORD got = size;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (result == ERROR_MORE_DATA)
      continue;
    if (result != ERROR_SUCCESS || !IsStringType(type) || got > size)
      return -1;
    out.assign(data.data(), strnlen(data.data(), got));
    return int(got);
  }
  return -1;
}
