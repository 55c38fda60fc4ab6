// C_random over the platform generator: fixed values for fixed seeds. The expected numbers were
// drawn once from the C library's rand (Python's ctypes on the host, the same generator as the
// device's) and combined as r1 ^ ((r2 ^ (r3 << 11)) << 11); they are not recomputed here.
#include "random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Random, NextGivesFixedValuesForAFixedSeed)
{
    // The first three generator results after seed 1234 are 479142414, 465566339, 961126155.
    const uint32_t expected[8] = {0x219b3a0e, 0x05d16f73, 0x5658714b, 0x9a9f0c35,
                                  0xc5536406, 0x2b26a26b, 0x151a100c, 0xf8b5aa4c};
    C_random r(1234);
    for (uint32_t e : expected)
        EXPECT_EQ(r.Next(), e);
    // Seeding again starts the same sequence again.
    r.Seed(1234);
    EXPECT_EQ(r.Next(), expected[0]);
}

TEST(Random, BelowRejectsUnderTheMask)
{
    C_random r(77);
    EXPECT_EQ(r.Below(1), 0u);
    // Below(1) drew nothing: the generator is where the seed left it.
    EXPECT_EQ(r.Next(), 0x0f1a6bb2u);

    // Below(6) masks with 7 and draws again for 6 and 7.
    const uint32_t expected[24] = {3, 0, 0, 5, 4, 4, 4, 5, 3, 1, 2, 4, 4, 5, 5, 1, 4, 3, 2, 0, 2, 2, 1, 4};
    r.Seed(5);
    for (uint32_t e : expected)
        EXPECT_EQ(r.Below(6), e);

    // 0 gives Next() itself; the whole range passes the all-ones mask.
    r.Seed(1234);
    EXPECT_EQ(r.Below(0), 0x219b3a0eu);
    EXPECT_EQ(r.Below(0xFFFFFFFFu), 0x05d16f73u);
}

}  // namespace
