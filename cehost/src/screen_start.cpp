// The screen comes alive when the program first uses it: its desktop window and the input script.
#include <cstdlib>
#include <mutex>
#include "ce_input.h"
#include "ce_screen.h"

namespace cehost {

void UseScreen()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GetScreenMode();
        StartScreenWindow();
        const char *script = std::getenv("KOVA_INPUT_SCRIPT");
        if (script && *script)
            StartInputScript(script);
    });
}

}  // namespace cehost
