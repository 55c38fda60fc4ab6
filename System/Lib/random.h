// C_random: draws from the platform's run-time random-number generator, whose single state it
// shares (not thread-safe).
#pragma once

#include <cstdint>

class C_random {
public:
    C_random() {}
    explicit C_random(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed);
    // The current UTC time as a wrapping count of ms.
    void SeedFromClock();
    // Three generator results r1, r2, r3: r1 ^ ((r2 ^ (r3 << 11)) << 11).
    uint32_t Next();
    // 0 .. n-1 by rejection under the smallest all-ones mask; 0 gives Next(), 1 gives 0.
    uint32_t Below(uint32_t n);
};
