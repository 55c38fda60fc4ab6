// The player's start, menu and exit in the sanitizer build (HostilePlayerSession).
// KOVA_TEST_CPU_QUARTERS 2: the session waits on the device's clock most of its time.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the device of player_device.h.
#include <gtest/gtest.h>

#include <string>

#include "player_device.h"

// The start, a menu and the exit with a named file in the sanitizer build: no fault in Init,
// the first window or the saving destructor.
TEST(HostilePlayerSession, StartMenuAndExitRunClean)
{
    S_device device("hostile");
    std::string log;
    ASSERT_EQ(device.Run(FirstWindowScript(device.out), "240x320", "'\\.hidden\\X.avi'", "", &log), 0) << log;
    // The named file played (five frames) and the browser came back with it listed, its
    // thumbnails made: the snapshot waited for that, in the slower sanitizer build too.
    CompareWithReference(device.out + "/first.png", "player_240x320_named.png");
    EXPECT_EQ(Narrow(Read(device.State("Kova/FileList.ini")).substr(6)),
              "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n\\.hidden\\x.avi\n");
}
