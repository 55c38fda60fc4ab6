// Shared by the tests that run a command on the host (oracles, tools, a second copy of a program).
#pragma once

#include <cstdio>
#include <string>

namespace run_command {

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
