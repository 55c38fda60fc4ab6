// The display on a real X server: display_xvfb_test.sh runs the demo program under Xvfb with an
// input script and compares screenshots of its window with the frame buffer.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES display_demo
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "build_product.h"

TEST(DisplayXvfb, WindowShowsTheFrameBufferAndScriptedInputReachesTheProgram)
{
    std::string command = std::string(KOVA_PRODUCT_ENV(display_demo) "bash ") + KOVA_SOURCE_DIR +
                          "/System/Platform/tests/display_xvfb_test.sh " + KOVA_BUILD_DIR;
    EXPECT_EQ(std::system(command.c_str()), 0);
}
