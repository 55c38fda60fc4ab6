// The pictures of picture_fixtures.py, made once per test program inside its fresh device, and
// reading of what Pillow decoded from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cehost.h"
#include "run_command.h"

struct S_wanted_picture {
    int32_t width = 0, height = 0;
    bool has_alpha = false;
    std::vector<uint8_t> bgra;
};

inline std::vector<uint8_t> ReadHostBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteHostBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The fixture names (with extension), made in <device root>\pictures on first use.
inline const std::vector<std::string> &PictureFixtures()
{
    static std::vector<std::string> names;
    if (names.empty()) {
        int status = 0;
        const std::string out = run_command::RunCommand(
            "/usr/bin/python3 " KOVA_SOURCE_DIR "/System/Apps/KovaPlayer/src/ui/tests/picture_fixtures.py " +
                cehost::DeviceRoot() + "/pictures",
            &status);
        EXPECT_EQ(status, 0) << out;
        std::istringstream words(out);
        for (std::string w; words >> w;)
            names.push_back(w);
    }
    return names;
}

inline std::u16string FixturePath(const std::string &name)
{
    PictureFixtures();   // every test case runs in a process of its own
    return cehost::Utf16("\\pictures\\" + name);
}

inline S_wanted_picture WantedPicture(const std::string &name)
{
    S_wanted_picture want;
    const std::vector<uint8_t> bytes =
        ReadHostBytes(cehost::DeviceRoot() + "/pictures/" + name.substr(0, name.rfind('.')) + ".want");
    if (bytes.size() < 12)
        return want;
    auto word = [&](size_t at) { return int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    want.width = word(0);
    want.height = word(4);
    want.has_alpha = word(8) != 0;
    want.bgra.assign(bytes.begin() + 12, bytes.end());
    return want;
}

// The built resource archive (the test's KOVA_PRODUCT(kova_resources)) copied into the device as
// \QMT.dta; false when there is none.
inline bool InstallResourceArchive(const std::string &built)
{
    const std::vector<uint8_t> bytes = ReadHostBytes(built);
    if (bytes.empty())
        return false;
    WriteHostBytes(cehost::DeviceRoot() + "/QMT.dta", bytes);
    return true;
}
