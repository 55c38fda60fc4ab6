// Desktop installer launcher: runs the synchronisation software's application manager on the
// device installation description that lies beside this program, and returns its exit code.
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "registry_key.h"

namespace {

const char kManagerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";
const char kErrorText[] = "ActiveSync is not installed. Please install Microsoft ActiveSync and run setup again.";
const char kErrorTitle[] = "Kova player installation error";

int Fail(int exit_code)
{
  MessageBoxA(nullptr, kErrorText, kErrorTitle, MB_OK);
  return exit_code;
}

// The full path of this program, however long its folders are.
bool GetModulePath(HINSTANCE instance, std::string& out)
{
  for (DWORD size = MAX_PATH; size <= 0x10000; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(instance, buffer.data(), size);
    if (length == 0)
      return false;
    if (length < size) {  // length == size means the path was cut short
      out.assign(buffer.data(), length);
      return true;
    }
  }
  return false;
}

// Starts the manager and waits for it. False when it cannot be started; a manager that ends with
// -1 itself is not mistaken for that.
bool RunAndWait(const std::string& program, const std::string& command_line, int& exit_code)
{
  // The call may write into the command line, so it gets its own copy.
  std::vector<char> command(command_line.begin(), command_line.end());
  command.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code))
    code = DWORD(-1);
  CloseHandle(process.hProcess);
  exit_code = int(code);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
  HKEY key = OpenRegistryKey(kManagerKey, 1);
  if (!key)
    return Fail(1);
  std::string manager;
  const int read = ReadRegistryString(key, nullptr, manager);
  CloseRegistryKey(key);
  // A value that is not a path is as good as none.
  if (read < 0 || manager.empty())
    return Fail(1);

  std::string module_path;
  std::string command_line;
  if (!GetModulePath(instance, module_path) || !BuildCommandLine(manager, module_path, command_line))
    return Fail(-1);

  // The program is named on its own, so its path is never searched or split at a blank.
  int exit_code = -1;
  if (!RunAndWait(manager, command_line, exit_code))
    return Fail(-1);
  return exit_code;
}
