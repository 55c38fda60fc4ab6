// Runs the launcher the way a user's double click does, answers its message boxes while recording
// their title and text, and prints its full 32-bit exit code:
//   launch_probe <program> [seconds]   ->   "box=<title>|<text>" per box, then "exit=<code>"
// The launcher is ended and "timeout" printed when it runs longer than the given time (30 s).
// For a program that has to be started some other way, the boxes of every process are answered
// and recorded until a file appears:
//   launch_probe --answer <stop file> [seconds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kMessageText = 0xFFFF;  // control id of a message box's text

struct S_search {
  DWORD process_id;
  std::vector<HWND>* handled;
};

BOOL CALLBACK AnswerBox(HWND window, LPARAM param)
{
  S_search& search = *reinterpret_cast<S_search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char class_name[64] = "";
  GetClassNameA(window, class_name, sizeof class_name);
  if ((search.process_id && owner != search.process_id) || std::string(class_name) != "#32770")
    return TRUE;
  for (HWND seen : *search.handled)
    if (seen == window)
      return TRUE;
  char title[512] = "";
  char text[1024] = "";
  GetWindowTextA(window, title, sizeof title);
  GetDlgItemTextA(window, kMessageText, text, sizeof text);
  // Caught while still being made: read it again on the next round.
  if (!IsWindowVisible(window) || (!title[0] && !text[0]))
    return TRUE;
  std::printf("box=%s|%s\n", title, text);
  std::fflush(stdout);
  search.handled->push_back(window);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

int AnswerUntil(const char* stop_file, DWORD limit_ms)
{
  std::vector<HWND> handled;
  S_search search = { 0, &handled };
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(stop_file) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start > limit_ms) {
      std::printf("timeout\n");
      return 3;
    }
    EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&search));
    Sleep(50);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || (std::string(argv[1]) == "--answer" && argc < 3)) {
    std::fprintf(stderr, "usage: launch_probe <program> [seconds] | --answer <stop file> [seconds]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--answer")
    return AnswerUntil(argv[2], DWORD(argc > 3 ? std::atoi(argv[3]) : 30) * 1000);
  const DWORD limit_ms = DWORD(argc > 2 ? std::atoi(argv[2]) : 30) * 1000;
  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(argv[1], &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("start failed %lu\n", GetLastError());
    return 2;
  }
  std::vector<HWND> handled;
  S_search search = { process.dwProcessId, &handled };
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > limit_ms) {
      TerminateProcess(process.hProcess, 99);
      std::printf("timeout\n");
      return 3;
    }
    EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(&search));
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  std::printf("exit=%d\n", int(exit_code));
  return 0;
}
