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

// A box is read once it shows both its title and its text, or once it has stood for this long
// (a box that truly lacks one is still reported, as it is).
const DWORD kSettleMs = 1000;

struct S_box {
  HWND window;
  DWORD first_seen;
  bool answered;
};

struct S_search {
  DWORD process_id;
  std::vector<S_box>* boxes;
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
  S_box* box = nullptr;
  for (S_box& seen : *search.boxes)
    if (seen.window == window)
      box = &seen;
  if (!box) {
    search.boxes->push_back({ window, GetTickCount(), false });
    box = &search.boxes->back();
  }
  if (box->answered)
    return TRUE;
  char title[512] = "";
  char text[1024] = "";
  GetWindowTextA(window, title, sizeof title);
  GetDlgItemTextA(window, kMessageText, text, sizeof text);
  // Caught while still being made: read it again on a later round.
  const bool settled = GetTickCount() - box->first_seen > kSettleMs;
  if (!settled && (!IsWindowVisible(window) || !title[0] || !text[0]))
    return TRUE;
  std::printf("box=%s|%s\n", title, text);
  std::fflush(stdout);
  box->answered = true;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

int AnswerUntil(const char* stop_file, DWORD limit_ms)
{
  std::vector<S_box> boxes;
  S_search search = { 0, &boxes };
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
  std::vector<S_box> boxes;
  S_search search = { process.dwProcessId, &boxes };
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
