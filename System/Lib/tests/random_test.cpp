// C_random over the platform generator, checked against draws made directly from it.
#include "random.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

uint32_t Draw()
{
    uint32_t r1 = uint32_t(rand()), r2 = uint32_t(rand()), r3 = uint32_t(rand());
    return r1 ^ ((r2 ^ (r3 << 11)) << 11);
}

TEST(Random, NextCombinesThreeDraws)
{
    C_random r(1234);
    uint32_t got[8];
    for (uint32_t &g : got)
        g = r.Next();
    srand(1234);
    for (uint32_t g : got)
        EXPECT_EQ(g, Draw());
}

TEST(Random, BelowRejectsUnderTheMask)
{
    C_random r(77);
    EXPECT_EQ(r.Below(1), 0u);
    // Below(1) drew nothing: the generator is where the seed left it.
    uint32_t next = r.Next();
    srand(77);
    EXPECT_EQ(next, Draw());

    r.Seed(5);
    uint32_t values[200];
    for (uint32_t &v : values)
        v = r.Below(6);
    srand(5);
    for (uint32_t v : values) {
        uint32_t expected;
        do
            expected = Draw() & 7;
        while (expected >= 6);
        ASSERT_EQ(v, expected);
        ASSERT_LT(v, 6u);
    }
    // The whole range: every value passes the all-ones mask.
    r.Seed(9);
    uint32_t big = r.Below(0xFFFFFFFFu);
    srand(9);
    uint32_t expected;
    do
        expected = Draw();
    while (expected >= 0xFFFFFFFFu);
    EXPECT_EQ(big, expected);
    r.Seed(3);
    uint32_t any = r.Below(0);
    srand(3);
    EXPECT_EQ(any, Draw());
}

} // namespace
