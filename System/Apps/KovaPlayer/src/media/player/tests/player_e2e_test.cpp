// The player end to end on the emulated device (KOVA_TEST_BOTH_CPUS: the player's generated
// routines differ by CPU): tests/player_e2e_test.sh plays ffmpeg-made files through the browser
// by scripted input and checks the snapshots, the sound capture and the state files.
// KOVA_TEST_CPU_QUARTERS 3: about half the run waits on the device's clock.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "player_program.h"

TEST(PlayerEndToEnd, PlaysFilesThroughTheBrowserWithPictureSoundAndState)
{
    std::string command = std::string(player_program::SCRIPT_ENV) + "bash " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_e2e_test.sh " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
