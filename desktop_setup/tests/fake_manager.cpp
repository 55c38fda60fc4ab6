// Stands in for the application manager in the launcher's tests: records how it was started into
// the file named by KOVA_FAKE_RECORD and ends with the exit code in KOVA_FAKE_EXIT.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The first line of the file, or "unreadable".
void RecordFirstLine(std::FILE* out, const char* path)
{
  char line[512] = "unreadable";
  if (std::FILE* in = std::fopen(path, "rb")) {
    if (!std::fgets(line, sizeof line, in))
      line[0] = '\0';
    line[std::strcspn(line, "\r\n")] = '\0';
    std::fclose(in);
  }
  std::fprintf(out, "ini=%s\n", line);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
  const char* exit_text = std::getenv("KOVA_FAKE_EXIT");
  const int exit_code = exit_text ? int(std::strtol(exit_text, nullptr, 0)) : 0;
  const char* record = std::getenv("KOVA_FAKE_RECORD");
  if (!record)
    return exit_code;
  std::FILE* out = std::fopen(record, "wb");
  if (!out)
    return exit_code;
  static char module[0x8000];
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::fprintf(out, "module=%s\n", module);
  std::fprintf(out, "cmdline=%s\n", GetCommandLineA());
  // Split by the C run-time's rules, as a program reading its arguments sees them.
  std::fprintf(out, "argc=%d\n", __argc);
  for (int i = 0; i < __argc; ++i)
    std::fprintf(out, "argv%d=%s\n", i, __argv[i]);
  if (__argc > 1)
    RecordFirstLine(out, __argv[1]);
  std::fclose(out);
  return exit_code;
}
