// The ZIP tests' archives: tests/zip_fixtures.py writes them, with the bytes Python's zipfile
// reads from every member the reader must list, into the test process's own device.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cehost.h"

namespace {

inline const std::string &Root() { static const std::string root = cehost::UseFreshDevice("zip_archive"); return root; }

struct S_expected_member {
    std::string name;       // as stored, '/' between folders
    int method;
    uint32_t size;
    std::string data_file;  // "!" when the member must not open
};

struct S_fixtures {
    std::map<std::string, std::vector<S_expected_member>> members;   // by archive
    std::vector<std::string> refused;
};

inline std::string ReadHostFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteHostFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

inline const char *Python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Made once per test process, in the process's own device.
inline const S_fixtures &Fixtures()
{
    static S_fixtures fx;
    static bool made = false;
    if (made)
        return fx;
    made = true;
    std::string command = std::string(Python()) + " " KOVA_SOURCE_DIR "/System/Lib/tests/zip_fixtures.py "
                          + Root() + "/zip";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "fixture generator failed: " << command;
    std::istringstream index(ReadHostFile(Root() + "/zip/index.txt"));
    std::string line;
    while (std::getline(index, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            f.push_back(cell);
        if (f.size() == 2) {
            fx.refused.push_back(f[0]);
        } else if (f.size() == 5) {
            fx.members[f[0]].push_back({f[1], std::stoi(f[2]), uint32_t(std::stoul(f[3])), f[4]});
        }
    }
    return fx;
}

}  // namespace
