// C_random over the platform's run-time generator.
#include "random.h"

#include <cstdlib>

#include "bit_ops.h"
#include "ce_kernel.h"

void C_random::Seed(uint32_t seed)
{
    srand(seed);
}

void C_random::SeedFromClock()
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    // Every month counts as 31 days, so the seconds count has gaps but grows with time. Times 1000
    // plus milliseconds, it wraps in 32 bits.
    uint32_t v = ((((uint32_t(t.wYear) * 12 + t.wMonth - 1) * 31 + t.wDay - 1) * 24 + t.wHour) * 60 +
                  t.wMinute) * 60 + t.wSecond;
    Seed(v * 1000 + t.wMilliseconds);
}

uint32_t C_random::Next()
{
    uint32_t r1 = uint32_t(rand());
    uint32_t r2 = uint32_t(rand());
    uint32_t r3 = uint32_t(rand());
    // The shifts place r2 from bit 11 and r3 from bit 22, so the high bits also come from rand.
    return r1 ^ ((r2 ^ (r3 << 11)) << 11);
}

uint32_t C_random::Below(uint32_t n)
{
    if (n == 0)
        return Next();
    if (n == 1)
        return 0;
    int bits = HighestBit(n - 1) + 1;
    // For n = 10 the mask is 15, the smallest all-ones value covering 9, so draws of 10 to 15 are
    // taken again.
    uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    uint32_t v;
    do
        v = Next() & mask;
    while (v >= n);
    return v;
}
