// Registry names under hostile input, on the emulated device.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cehost.h"
#include "file.h"

namespace {

// The registry lives in the device.
const std::string &g_root = cehost::UseFreshDevice("lib_file_hostile");

}  // namespace

// Registry names cut or damaged anywhere, each in a block of exactly its own size (the
// sanitizer build sees any read past it): refused or opened, never read beyond the terminator.
TEST(FileHostile, DamagedRegistryNames)
{
    C_file f;
    ASSERT_TRUE(f.Open(u":HKCU\\Software\\Names\\V", FILE_WRITE | FILE_REGISTRY));
    f.Close();
    const std::u16string whole = u":HKCU\\Software\\Names\\V";
    std::mt19937 rng(1104);
    std::vector<std::u16string> names;
    for (size_t n = 0; n <= whole.size(); n++)
        names.push_back(whole.substr(0, n));
    const char16_t units[] = {u':', u'H', u'K', u'C', u'U', u'L', u'M', u'R', u'\\', u'x', u'\u00E9'};
    for (int round = 0; round < 300; round++) {
        std::u16string name = whole.substr(0, rng() % (whole.size() + 1));
        for (int edits = int(rng() % 3); edits > 0 && !name.empty(); edits--)
            name[rng() % name.size()] = units[rng() % (sizeof units / sizeof units[0])];
        names.push_back(name);
    }
    for (const std::u16string &name : names) {
        std::unique_ptr<char16_t[]> exact(new char16_t[name.size() + 1]);
        std::copy(name.begin(), name.end(), exact.get());
        exact[name.size()] = 0;
        bool opened = f.Open(exact.get(), FILE_READ | FILE_REGISTRY);
        f.Close();
        EXPECT_EQ(opened, name == whole) << cehost::Utf8(name.c_str());
        C_file::Delete(exact.get(), FILE_REGISTRY);
        if (name == whole) {
            ASSERT_TRUE(f.Open(u":HKCU\\Software\\Names\\V", FILE_WRITE | FILE_REGISTRY));
            f.Close();
        }
    }
}
