// The real player on the emulated device with "QMT.dta" and ffmpeg-made files, driven by input
// scripts that wait for what they check (tests/player_fault_sessions.py): brightness raised in
// the settings over a paused player window reaches its picture; the program left while a
// window plays (by the script, or its desktop window unmapped and mapped again under Xvfb) stops
// the clock and the sound, and goes on from there; an H.264 file under "h264" gives the
// no-decoder box over the browser, in the window and full screen; a file named on the command
// line that cannot play shows its box in the first snapshot; settings files that ask for fonts
// the system font cannot give start the player (also in the sanitizer build).
// KOVA_UPDATE_SNAPSHOTS=1 rewrites the references in snapshots/ (look at them).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "player_program.h"

namespace {

int RunSession(const std::string &name)
{
    std::string command = std::string(player_program::SCRIPT_ENV) + "/usr/bin/python3 " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_fault_sessions.py " + name + " " + KOVA_BUILD_DIR;
    return std::system(command.c_str());
}

class PlayerFaultSession : public testing::TestWithParam<const char *> {};

}  // namespace

TEST_P(PlayerFaultSession, ShowsWhatTheUserShouldSee)
{
    EXPECT_EQ(RunSession(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerFaultSession,
                         testing::Values("settings_over_window", "away_while_playing", "unmapped_while_playing",
                                         "h264_window", "h264_full_screen", "command_line_not_avi",
                                         "command_line_no_decoder"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

TEST(HostilePlayerSettingsFiles, FontsTheSystemFontCannotGiveStartThePlayer)
{
    EXPECT_EQ(RunSession("settings_files"), 0);
}
