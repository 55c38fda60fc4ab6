// The player's X11 window under Xvfb (KOVA_TEST_BOTH_CPUS): tests/player_xvfb_test.sh plays a file
// and compares screenshots of the window with the file's pictures and the frame buffer.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

TEST(PlayerXvfb, TheWindowShowsThePlayingVideoAndTheFrameBuffer)
{
    std::string command = std::string("bash ") + KOVA_SOURCE_DIR + "/System/Apps/KovaPlayer/tests/player_xvfb_test.sh " +
                          KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
