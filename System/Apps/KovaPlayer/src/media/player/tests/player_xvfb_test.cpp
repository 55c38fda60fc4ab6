// The player's X11 window under Xvfb (KOVA_TEST_BOTH_CPUS): tests/player_xvfb_test.sh plays a file
// and compares screenshots of the window with the file's pictures and the frame buffer.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "player_program.h"

TEST(PlayerXvfb, TheWindowShowsThePlayingVideoAndTheFrameBuffer)
{
    std::string command = std::string(player_program::SCRIPT_ENV) + "bash " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_xvfb_test.sh " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
