// Shared by the tests whose oracle is Python on the host.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace run_python {

// Runs a Python program on the host and returns its standard output.
inline std::string RunPython(const std::string &program)
{
    // The program goes in as a here-document, so parallel runs share no file.
    int status = 0;
    std::string out = run_command::RunCommand("python3 - <<'PYTHON_END'\n" + program + "PYTHON_END\n", &status);
    EXPECT_EQ(status, 0);
    return out;
}

}  // namespace run_python
