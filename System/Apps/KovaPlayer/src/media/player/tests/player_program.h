// The player's program folder as the tests install it: the program (as "KovaPlayer.exe"),
// "QMT.dta" and the decoder library, from the products the test was built with. A test that
// includes it names "KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC".
#pragma once

#include <string>

#include "build_product.h"

namespace player_program {

// The shell command that copies the player into the program folder, which is there.
inline std::string InstallCommand(const std::string &program)
{
    return "cp '" KOVA_PRODUCT(KovaPlayer) "' '" + program + "/KovaPlayer.exe' && cp '" KOVA_PRODUCT(kova_resources)
           "' '" KOVA_PRODUCT(Codec_Kova_PPC) "' '" + program + "/'";
}

// Put before the command of a test script that installs the player itself (tests/player_program.py
// and the shell scripts): the products' paths as its KOVA_PRODUCT_* variables.
const char SCRIPT_ENV[] =
    KOVA_PRODUCT_ENV(KovaPlayer) KOVA_PRODUCT_ENV(kova_resources) KOVA_PRODUCT_ENV(Codec_Kova_PPC);

}  // namespace player_program
