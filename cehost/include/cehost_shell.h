// cehost's own record of the shell and device-control requests, for tests.
#pragma once

#include <string>
#include "ce_types.h"

namespace cehost {

struct ShellRequest {
    std::u16string verb;
    std::u16string file;
    HWND parent;
    int show;
    int count;        // successful requests of this process
};
const ShellRequest &LastShellRequest();
// Restart requests of this process (IOCTL_HAL_REBOOT).
int RebootRequests();

}  // namespace cehost
