// The program entry: SmartPhone refusal, single instance, program folder, the application's
// start, the message loop and the application's end.
#include "app_host.h"
#include "application.h"
#include "ce.h"
#include "fatal_error.h"
#include "file.h"
#include "str_utils.h"

namespace {

const uint32_t MODULE_PATH_SIZE = 260;

}  // namespace

// Writes the running program's full path; the buffer must hold 260 units.
void GetModulePath(char16_t *buffer)
{
    GetModuleFileNameW(nullptr, buffer, MODULE_PATH_SIZE);
}

// Returns 1 to go on and 0 after telling the user the device is a SmartPhone. ASCII capitals are
// lowered first, so "SmartPhone" matches, while the exact comparison makes longer names such as
// "smartphone2" not match.
int CheckPlatform()
{
    char16_t type[20] = {};   // 40 bytes
    if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof type, type, 0))
        return 1;   // a failed query: no SmartPhone
    // Terminates the text even when the query filled all 20 units.
    type[19] = 0;
    for (char16_t *p = type; *p; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = char16_t(*p + 32);
    const char16_t *smartphone = u"smartphone";
    const char16_t *a = type, *b = smartphone;
    while (*a && *a == *b) {
        a++;
        b++;
    }
    if (*a != *b)
        return 1;
    ShowInfoW(u"You installed wrong version of this application. Please install version for SmartPhone");
    return 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int)
{
    char16_t class_name[MODULE_PATH_SIZE];
    GetModulePath(class_name);
    if (!CheckPlatform())
        return 1;
    // The window class is named by the program path, so a window found with it belongs to a
    // running copy; that copy is brought forward and this one ends.
    if (HWND first = FindWindowW(class_name, nullptr)) {
        SetForegroundWindow(first);
        return 0;
    }
    GetModuleFileNameW(nullptr, g_program_folder, PROGRAM_FOLDER_SIZE);
    // Cuts after the last backslash and keeps it, so g_program_folder ends in a backslash.
    for (int32_t i = int32_t(StrLenW(g_program_folder)) - 1; i >= 0; i--)
        if (g_program_folder[i] == '\\') {
            g_program_folder[i + 1] = 0;
            break;
        }
    C_app_host host;
    if (!host.StartApplication(command_line ? command_line : u""))
        return 1;
    // Returns after WM_CLOSE posts the quit message; only then is the application deleted.
    RunMessageLoop();
    host.DeleteApplication();
    return 0;
}
