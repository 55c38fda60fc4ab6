// The player end to end on the emulated device (KOVA_TEST_BOTH_CPUS: the player's generated
// routines differ by CPU): tests/player_e2e_test.sh plays ffmpeg-made files through the browser
// by scripted input and checks the snapshots, the sound capture and the state files.
// KOVA_TEST_CPU_QUARTERS 3: about half the run waits on the device's clock.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "build_product.h"

// The script installs the player from the products built for this test.
const char PLAYER_PRODUCTS[] =
    KOVA_PRODUCT_ENV(KovaPlayer) KOVA_PRODUCT_ENV(kova_resources) KOVA_PRODUCT_ENV(Codec_Kova_PPC);

TEST(PlayerEndToEnd, PlaysFilesThroughTheBrowserWithPictureSoundAndState)
{
    std::string command = std::string(PLAYER_PRODUCTS) + "bash " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_e2e_test.sh " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
