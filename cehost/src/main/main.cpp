// Process entry of a device program: sets up the emulated device, passes the arguments as one
// command line (joined by blanks, as the device's shell hands it over) and runs WinMain.
#include <string>
#include "ce.h"
#include "cehost.h"

int main(int argc, char **argv)
{
    cehost::InitDevice();
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    std::u16string command_line = cehost::Utf16(line);
    cehost::SetCommandLine(command_line.c_str());
    int code = WinMain(GetModuleHandleW(nullptr), nullptr, &command_line[0], SW_SHOW);
    cehost::Shutdown();
    return code;
}
