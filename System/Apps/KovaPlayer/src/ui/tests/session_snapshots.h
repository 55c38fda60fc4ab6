// Scripted sessions on the emulated device: their snapshots against the committed references in
// tests/snapshots (<prefix><name>.png). KOVA_UPDATE_SNAPSHOTS=1 copies the snapshots over the
// references instead (look at them before committing).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_command.h"

namespace session_snapshots {

// Bitmap fonts and fills only: the pixels must match exactly.
template <size_t N>
void CompareWithReferences(const std::string &out, const std::string &prefix, const char *const (&names)[N])
{
    std::string refs = std::string(KOVA_SOURCE_DIR) + "/System/Apps/KovaPlayer/src/ui/tests/snapshots";
    bool update = std::getenv("KOVA_UPDATE_SNAPSHOTS") && std::string(std::getenv("KOVA_UPDATE_SNAPSHOTS")) == "1";
    for (const char *name : names) {
        std::string got = out + "/" + name + ".png";
        std::string ref = refs + "/" + prefix + name + ".png";
        if (update) {
            run_command::RunCommand("mkdir -p '" + refs + "' && cp '" + got + "' '" + ref + "'");
            continue;
        }
        std::string verdict = run_command::RunCommand(
            "/usr/bin/python3 - <<'PYTHON_END'\n"
            "from PIL import Image, ImageChops\n"
            "a = Image.open('" + got + "').convert('RGB')\n"
            "b = Image.open('" + ref + "').convert('RGB')\n"
            "print('size' if a.size != b.size else ('same' if ImageChops.difference(a, b).getbbox() is None "
            "else 'differs at %s' % (ImageChops.difference(a, b).getbbox(),)))\n"
            "PYTHON_END\n");
        EXPECT_EQ(verdict, "same\n") << prefix << name << ": " << got << " vs " << ref;
    }
}

}  // namespace session_snapshots
