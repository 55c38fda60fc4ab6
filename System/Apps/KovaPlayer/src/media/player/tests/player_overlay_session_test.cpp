// The playback overlays in real playback on the emulated device: the player with its decoder
// library and "QMT.dta" plays an ffmpeg-made still picture (one intra frame a second, so every
// picture is the same and no frame is ever late) and shows, one at a time, the volume bar (the
// first press of a volume key), the brightness ('3'), the frame rate (a tap in the bottom-right
// corner), and, paused, the caption with the control panel while the seek knob is dragged to the
// start (the time then reads the same on every run); then, paused again at the start, '3'
// pressed five times: the paused picture is converted again at the new brightness with its
// overlay over it at once. Each snapshot matches its committed reference at 240x320 and 480x640,
// upright and turned, and with the picture turned the other way. KOVA_UPDATE_SNAPSHOTS=1
// rewrites the references (look at them).
// KOVA_TEST_CPU_QUARTERS 2: the sessions wait on the device's clock most of their time.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "player_program.h"
#include "run_command.h"
#include "session_snapshots.h"
#include "snapshot_compare.h"

namespace {

struct S_overlay_case {
    const char *name;
    const char *screen;            // --screen
    const char *system_rotation;   // KOVA_SCREEN_ROTATION
    int32_t width, height;         // the canvas as the player sees it
    int32_t rotation;              // the picture's: 1 by default on a portrait canvas, 0 on a wide one
    const char *config;            // Kova/config.txt
};

const S_overlay_case CASES[] = {
    {"240x320", "240x320", "0", 240, 320, 1, ""},
    {"480x640", "480x640", "0", 480, 640, 1, ""},
    {"240x320_turned", "240x320", "90", 320, 240, 0, ""},
    {"480x640_turned", "480x640", "270", 640, 480, 0, ""},
    {"240x320_other_way", "240x320", "0", 240, 320, -1, "play_rotation=-1\n"},
};

std::string CaseName(const testing::TestParamInfo<S_overlay_case> &info)
{
    return info.param.name;
}

// The louder key of the picture's rotation (it only shows the bar the first time).
const char *LouderKey(int32_t rotation)
{
    return rotation == 1 ? "LEFT" : rotation == -1 ? "RIGHT" : "UP";
}

std::string Pen(const char *what, int32_t x, int32_t y)
{
    return std::string("pen ") + what + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// A pen drag along the control panel from its middle to the end where the time starts: the seek
// target goes below 0 and stays at 0 (the panel runs along the top, the left or the right edge).
std::string DragToStart(const S_overlay_case &c)
{
    const int32_t W = c.width, H = c.height;
    if (c.rotation == 1)
        return Pen("down", 5, H / 2) + "+100 " + Pen("move", 5, H - 5);
    if (c.rotation == -1)
        return Pen("down", W - 5, H / 2) + "+100 " + Pen("move", W - 5, 5);
    return Pen("down", W / 2, 5) + "+100 " + Pen("move", 5, 5);
}

class PlayerOverlays : public testing::TestWithParam<S_overlay_case> {};

}  // namespace

TEST_P(PlayerOverlays, EachOverlayOverTheStillPictureMatchesItsReference)
{
    const S_overlay_case &c = GetParam();
    const std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/kova-player-overlays-" + c.name + "." + std::to_string(getpid());
    const std::string root = base + "/device", program = root + "/Program Files/Kova Player", o = base + "/out";
    std::string made = run_command::RunCommand(
        "rm -rf '" + base + "' && mkdir -p '" + program + "/Kova' '" + o + "' '" + root + "/Videos' && " +
        player_program::InstallCommand(program) + " && ffmpeg -nostdin -v error -f lavfi -i "
        "smptebars=size=176x144:rate=1 -t 60 -c:v mpeg4 -threads 1 -vtag XVID -q:v 2 -g 1 '" + root + "/Videos/Still.avi' 2>&1");
    ASSERT_EQ(made, "");
    // The knob and the time only with the panel: while playing they would show the clock.
    // Full screen (the player window is the default).
    std::ofstream(program + "/Kova/config.txt") << "start_in_fullscreen=1\nalways_show_seek=0\nalways_show_time=0\n"
                                                << c.config;
    const int32_t W = c.width, H = c.height;
    // The browser lists the one video: it plays, and its panel has gone 6 s later.
    std::string script = "@4000 key press ENTER\n+6000 key press " + std::string(LouderKey(c.rotation)) +
                         "\n+1500 snapshot " + o + "/volume.png\n"
                         "+3500 key press 3\n+1500 snapshot " + o + "/brightness.png\n"
                         "+2500 " + Pen("down", W - 2, H - 2) + Pen("up", W - 2, H - 2) +
                         "+1500 snapshot " + o + "/fps.png\n"
                         "+200 " + Pen("down", W - 2, H - 2) + Pen("up", W - 2, H - 2) +
                         "+1500 key press ENTER\n+800 " + DragToStart(c) + "+500 snapshot " + o + "/seek_paused.png\n" +
                         // Let go at the start and paused there at once (no tick between: the time
                         // reads where the seek left it), then brighter five times while paused.
                         "+200 " + Pen("up", 5, 5) + "key press ENTER\n" +
                         "+800 key press 3\nkey press 3\nkey press 3\nkey press 3\nkey press 3\n"
                         "+500 snapshot " + o + "/paused_brightness.png\n+200 quit\n";
    std::ofstream(base + "/script.txt") << script;
    int status = 0;
    std::string log = run_command::RunCommand(
        "cd '" + base + "' && KOVA_AUDIO_SINK=none KOVA_SCREEN_ROTATION=" + c.system_rotation + " " + run_command::DEVICE_RUN_GUARD + "'" +
            std::string(KOVA_SOURCE_DIR) + "/scripts/device-run' --device '" + root + "' --screen " + c.screen +
            " --script script.txt '" + program + "/KovaPlayer.exe' 2>&1",
        &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const std::string refs = std::string(KOVA_TEST_DIR) + "/snapshots/";
    for (const char *shot : {"volume", "brightness", "fps", "seek_paused", "paused_brightness"}) {
        std::string got = o + "/" + shot + ".png", ref = refs + "playing_" + c.name + "_" + shot + ".png";
        EXPECT_EQ(snapshot_compare::CompareWithReference(got, ref), "same\n") << got << " vs " << ref;
    }
    std::string config;
    std::ifstream in(program + "/Kova/config.txt");
    config.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_NE(config.find("brightness=160\n"), std::string::npos) << config;
    session_snapshots::RemoveWhenPassed(base);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerOverlays, testing::ValuesIn(CASES), CaseName);
