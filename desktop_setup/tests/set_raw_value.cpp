// Stores the default value of a key under HKEY_LOCAL_MACHINE as a string without its terminator,
// which the registry allows and reg.exe cannot write:
//   set_raw_value <key> <text> [<tail>]   ->   text, and when a tail is given a terminator and the tail
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

void AppendWide(std::vector<WCHAR>& out, const char* text)
{
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::vector<WCHAR> wide(length > 0 ? length : 1);
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), int(wide.size()));
  out.insert(out.end(), wide.begin(), wide.end() - 1);  // without the terminator
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::fprintf(stderr, "usage: set_raw_value <key> <text> [<tail>]\n");
    return 2;
  }
  std::vector<WCHAR> data;
  AppendWide(data, argv[2]);
  if (argc > 3) {
    data.push_back(0);
    AppendWide(data, argv[3]);
  }
  // The registry adds a terminator that the caller "forgot" when one follows the data in memory,
  // so the data is followed by something else.
  const DWORD size = DWORD(data.size() * sizeof(WCHAR));
  data.push_back(L'#');
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[1], 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    std::fprintf(stderr, "set_raw_value: cannot open the key\n");
    return 1;
  }
  const LONG result = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()), size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? 0 : 1;
}
