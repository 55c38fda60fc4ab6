// Shared by the tests whose cases leave files on the emulated device: each case starts from an
// empty device, as it does when ctest runs it in a process of its own.
#pragma once

#include <string>

#include "cehost.h"
#include "run_command.h"

namespace empty_device {

// Removes everything on the test's fresh device (cehost::UseFreshDevice) but cehost's own state
// folder (registry, fault switches, window files). Touches no other folder: a device root that
// is not a fresh one under kova-devices/ is left as it is.
inline void EmptyDevice()
{
    const std::string &root = cehost::DeviceRoot();
    if (root.find("/kova-devices/") == std::string::npos)
        return;
    const std::string state = cehost::StateFolder();
    run_command::RunCommand("find '" + root + "' -mindepth 1 -maxdepth 1 ! -path '" + state + "' -exec rm -rf {} +");
}

}  // namespace empty_device
