// The playback overlays' test screen (overlay_screen.cpp) on the emulated device: 240x320 and
// 480x640 at 16 bits and 240x320 at 32 bits, the picture and overlays upright and turned, playing
// (panel with seek track, knob and time, volume bar, brightness, frame rate, an upright subtitle),
// sliding out (the knob and time kept) and paused (caption).
// Each snapshot must equal its reference in tests/snapshots/ pixel for pixel (bitmap fonts only);
// KOVA_UPDATE_SNAPSHOTS=1 rewrites them (look at each before committing it).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES overlay_screen kova_resources
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "build_product.h"
#include "cehost.h"
#include "run_command.h"
#include "snapshot_compare.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("media_overlay_screen");

std::vector<char> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct S_shot {
    const char *screen;      // KOVA_SCREEN
    const char *rotation;    // KOVA_OVERLAY_ROTATION: the picture's quarter turns
    const char *state;       // playing or paused
    const char *name;
};

void PrintTo(const S_shot &s, std::ostream *out) { *out << s.name; }

class OverlayScreen : public testing::TestWithParam<S_shot> {};

TEST_P(OverlayScreen, SnapshotEqualsTheReference)
{
    const S_shot s = GetParam();
    const std::string device = g_root + "/" + s.name;
    mkdir(device.c_str(), 0755);
    const std::vector<char> archive = ReadBytes(KOVA_PRODUCT(kova_resources));
    ASSERT_FALSE(archive.empty());
    std::ofstream(device + "/QMT.dta", std::ios::binary).write(archive.data(), std::streamsize(archive.size()));
    const std::string shot = device + "/shot.png", script = device + "/script";
    std::ofstream(script) << "@700 snapshot " << shot << "\n+50 quit\n";
    int status = 0;
    const std::string out = run_command::RunCommand(
        std::string("KOVA_SCREEN_HEADLESS=1 KOVA_OVERLAY_ROTATION=") + s.rotation + " KOVA_OVERLAY_STATE=" + s.state +
            " " KOVA_SOURCE_DIR "/scripts/device-run --device " + device + " --screen " + s.screen + " --script " + script +
            " " KOVA_PRODUCT(overlay_screen) " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << out;
    struct stat st;
    ASSERT_EQ(stat(shot.c_str(), &st), 0) << "no snapshot: " << out;
    const std::string reference = KOVA_TEST_DIR "/snapshots/overlays_" +
                                  std::string(s.name) + ".png";
    EXPECT_EQ(snapshot_compare::CompareWithReference(shot, reference), "same\n") << shot << " against " << reference;
}

INSTANTIATE_TEST_SUITE_P(Shots, OverlayScreen,
                         testing::Values(S_shot{"240x320", "0", "playing", "240x320_playing"},
                                         S_shot{"240x320", "1", "playing", "240x320_turned_playing"},
                                         S_shot{"240x320", "0", "paused", "240x320_paused"},
                                         S_shot{"240x320", "0", "sliding", "240x320_sliding"},
                                         S_shot{"240x320", "2", "sliding", "240x320_half_turn_sliding"},
                                         S_shot{"480x640", "0", "playing", "480x640_playing"},
                                         S_shot{"480x640", "-1", "playing", "480x640_turned_playing"},
                                         S_shot{"480x640", "1", "paused", "480x640_turned_paused"},
                                         S_shot{"240x320x32", "0", "playing", "240x320x32_playing"}),
                         [](const testing::TestParamInfo<S_shot> &info) { return std::string("s") + info.param.name; });

}  // namespace
