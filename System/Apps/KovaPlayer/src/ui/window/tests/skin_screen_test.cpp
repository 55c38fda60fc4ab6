// The drawing layer's test screen (skin_screen.cpp) on the emulated device at 16 and 32 bits
// and two sizes, upright and turned: a scripted session takes a snapshot, which must equal the reference beside
// this test pixel for pixel (nothing on it is text). KOVA_UPDATE_SNAPSHOTS=1 rewrites the
// references instead; look at a rewritten one before committing it.
// KOVA_TEST_USES skin_screen kova_resources
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "build_product.h"
#include "cehost.h"
#include "picture_fixtures.h"
#include "run_command.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_skin_screen");

const std::string kSnapshots = KOVA_TEST_DIR "/snapshots/";

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs the screen on a device of its own and returns the snapshot's host path ("" on failure).
std::string TakeSnapshot(const std::string &screen, const std::string &rotation, const std::string &name)
{
    const std::string device = g_root + "/" + name;
    mkdir(device.c_str(), 0755);
    const std::vector<uint8_t> archive = ReadHostBytes(KOVA_PRODUCT(kova_resources));
    if (archive.empty())
        return "";
    WriteHostBytes(device + "/QMT.dta", archive);
    const std::string shot = device + "/shot.png", script = device + "/script";
    std::ofstream(script) << "@700 snapshot " << shot << "\n+50 quit\n";
    int status = 0;
    const std::string out = run_command::RunCommand(
        "KOVA_SCREEN_HEADLESS=1 KOVA_SCREEN_ROTATION=" + rotation + " " KOVA_SOURCE_DIR "/scripts/device-run --device " + device + " --screen " + screen +
            " --script " + script + " " KOVA_PRODUCT(skin_screen) " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    return Exists(shot) ? shot : "";
}

// "same", or what differs (size, or the first pixel and the count).
std::string Compare(const std::string &a, const std::string &b)
{
    int status = 0;
    return run_command::RunCommand(
        "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
        "a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:3])\n"
        "if a.size != b.size: print('size', a.size, b.size); sys.exit()\n"
        "d = [i for i, (p, q) in enumerate(zip(a.getdata(), b.getdata())) if p != q]\n"
        "print('same' if not d else 'differs at %d,%d (%d pixels)' % (d[0] % a.size[0], d[0] // a.size[0], len(d)))\" " +
            a + " " + b,
        &status);
}

struct S_screen {
    const char *size;       // KOVA_SCREEN
    const char *rotation;   // KOVA_SCREEN_ROTATION
    const char *name;
};

void PrintTo(const S_screen &screen, std::ostream *out)
{
    *out << screen.name;
}

class SkinScreen : public testing::TestWithParam<S_screen> {};

TEST_P(SkinScreen, SnapshotEqualsTheReference)
{
    const S_screen screen = GetParam();
    const std::string shot = TakeSnapshot(screen.size, screen.rotation, screen.name);
    ASSERT_FALSE(shot.empty()) << "no snapshot of " << screen.name;
    const std::string reference = kSnapshots + "skin_screen_" + screen.name + ".png";
    if (std::getenv("KOVA_UPDATE_SNAPSHOTS")) {
        WriteHostBytes(reference, ReadHostBytes(shot));
        GTEST_SKIP() << "reference rewritten: " << reference;
    }
    ASSERT_TRUE(Exists(reference)) << reference;
    EXPECT_EQ(Compare(shot, reference), "same\n") << shot << " against " << reference;
}

INSTANTIATE_TEST_SUITE_P(Screens, SkinScreen,
                         testing::Values(S_screen{"240x320", "0", "240x320"}, S_screen{"240x320x32", "0", "240x320x32"},
                                         S_screen{"480x640", "0", "480x640"},
                                         S_screen{"240x320", "90", "240x320_turned"}),
                         [](const testing::TestParamInfo<S_screen> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == 'x')
                                     c = '_';
                             return "s" + name;
                         });

}  // namespace
