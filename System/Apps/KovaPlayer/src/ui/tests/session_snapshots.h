// Scripted sessions on the emulated device: their snapshots against the committed references in
// tests/snapshots (<prefix><name>.png). KOVA_UPDATE_SNAPSHOTS=1 copies the snapshots over the
// references instead (look at them before committing). A session's work folder goes once its test
// has passed and stays when it failed, for the snapshots and the log that the failure names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_command.h"
#include "snapshot_compare.h"

namespace session_snapshots {

// Bitmap fonts and fills only: the pixels must match exactly.
template <size_t N>
void CompareWithReferences(const std::string &out, const std::string &prefix, const char *const (&names)[N])
{
    std::string refs = std::string(KOVA_TEST_DIR) + "/snapshots";
    for (const char *name : names) {
        std::string got = out + "/" + name + ".png";
        std::string ref = refs + "/" + prefix + name + ".png";
        EXPECT_EQ(snapshot_compare::CompareWithReference(got, ref), "same\n") << prefix << name << ": " << got << " vs " << ref;
    }
}

inline void RemoveWhenPassed(const std::string &folder)
{
    if (!testing::Test::HasFailure())
        run_command::RunCommand("rm -rf '" + folder + "'");
}

}  // namespace session_snapshots
