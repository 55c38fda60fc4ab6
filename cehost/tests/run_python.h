// Shared by the tests whose oracle is Python on the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace run_python {

// Runs a Python program on the host and returns its standard output.
inline std::string RunPython(const std::string &program)
{
    // The program goes in as a here-document, so parallel runs share no file.
    FILE *p = popen(("python3 - <<'PYTHON_END'\n" + program + "PYTHON_END\n").c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    return out;
}

}  // namespace run_python
