// Shared by the tests that run a command on the host (oracles, tools, a second copy of a program).
#pragma once

#include <cstdio>
#include <string>

namespace run_command {

// The limit on one run of a device program in a test ("timeout N " in front of its command). It only
// ends a program that hangs: it lies far beyond any run's length on a busy host, where a program
// that runs slowly must finish and pass, not be cut off.
constexpr const char *DEVICE_RUN_GUARD = "timeout 1200 ";

// Runs a shell command and returns its standard output; status gets pclose's result, or -1 when
// the command could not be started.
inline std::string RunCommand(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    int result = pclose(p);
    if (status)
        *status = result;
    return out;
}

}  // namespace run_command
