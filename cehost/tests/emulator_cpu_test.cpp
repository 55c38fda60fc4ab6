// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// The test runner must really switch the emulated CPU: generated Wireless MMX code is only
// meaningful when pxa270 runs report the feature and arm926 runs do not.
#include <gtest/gtest.h>
#include <sys/auxv.h>
#include <cstdlib>
#include <cstring>

namespace {
const unsigned long HWCAP_IWMMXT_BIT = 1ul << 9;
}

TEST(EmulatorCpu, WirelessMmxFollowsTheChosenCpu)
{
    const char *cpu = std::getenv("KOVA_CPU");
    ASSERT_NE(cpu, nullptr) << "tests must run through scripts/qemu-run with KOVA_CPU set";
    bool has_wmmx = (getauxval(AT_HWCAP) & HWCAP_IWMMXT_BIT) != 0;
    if (std::strcmp(cpu, "pxa270") == 0)
        EXPECT_TRUE(has_wmmx);
    else
        EXPECT_FALSE(has_wmmx);
}
