// The real player killed inside its exit's writes of the state files, at chosen steps: between
// the two renames of each file, before the first one, and before the old file's deletion
// (tests/player_state_kills.py holds the program at each delete and move and kills it at the
// chosen one). Every file is then the old run's or the new run's, and the next start keeps the
// settings. A start that plays nothing finishes, before anything else, each layout that a
// stopped replacement leaves of each file, and a play then resumes where the kept positions say.
// "player_state_kills.py random BUILD_DIR RUNS" gives the figures of random kills.
// KOVA_TEST_NOT_QUICK: it runs the real player many times.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "player_program.h"

TEST(PlayerStateKills, EveryStateFileIsTheOldOrTheNewOneAndTheSettingsAreKept)
{
    std::string command = std::string(player_program::SCRIPT_ENV) + "/usr/bin/python3 " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_state_kills.py chosen " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PlayerStateKills, AStartFinishesEveryStoppedReplacementBeforeAnythingElse)
{
    std::string command = std::string(player_program::SCRIPT_ENV) + "/usr/bin/python3 " + KOVA_SOURCE_DIR +
                          "/System/Apps/KovaPlayer/tests/player_state_kills.py starts " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
