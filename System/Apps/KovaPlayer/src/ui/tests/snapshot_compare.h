// Snapshot references of the scripted sessions: KOVA_UPDATE_SNAPSHOTS=1 rewrites them (look at
// every changed one before committing it); otherwise a snapshot must match its reference pixel
// for pixel (bitmap fonts and fills only).
#pragma once

#include <cstdlib>
#include <string>

#include "run_command.h"

namespace snapshot_compare {

inline bool UpdatingReferences()
{
    const char *update = std::getenv("KOVA_UPDATE_SNAPSHOTS");
    return update && std::string(update) == "1";
}

// "same\n", "size\n" or "differs at (box)\n"; when updating, the reference is replaced and the
// answer is "same\n".
inline std::string CompareWithReference(const std::string &got, const std::string &ref)
{
    if (UpdatingReferences()) {
        run_command::RunCommand("mkdir -p \"$(dirname '" + ref + "')\" && cp '" + got + "' '" + ref + "'");
        return "same\n";
    }
    return run_command::RunCommand(
        "/usr/bin/python3 - <<'PYTHON_END'\n"
        "from PIL import Image, ImageChops\n"
        "a = Image.open('" + got + "').convert('RGB')\n"
        "b = Image.open('" + ref + "').convert('RGB')\n"
        "print('size' if a.size != b.size else ('same' if ImageChops.difference(a, b).getbbox() is None "
        "else 'differs at %s' % (ImageChops.difference(a, b).getbbox(),)))\n"
        "PYTHON_END\n");
}

}  // namespace snapshot_compare
