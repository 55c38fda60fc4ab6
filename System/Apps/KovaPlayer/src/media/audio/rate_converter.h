// S_rate_converter: nearest-sample rate conversion of one channel, block after block. No
// interpolation: samples are repeated or dropped, which is cheap and good enough for speech and
// music on a handheld's speaker.
#pragma once

#include <cstdint>

struct S_rate_converter {
    int32_t reserved;
    int32_t step;       // 16.16: input rate / output rate
    int32_t position;   // 16.16; the integer part indexes the current input block

    // A rate of 0 (a broken stream header) gives step 1.0 instead of a division by zero.
    void SetRates(uint32_t in_rate, uint32_t out_rate);
    // Converts one block of count input samples into output (at most capacity samples) and
    // returns how many were produced; the next block continues at the right phase.
    uint32_t Convert(uint32_t count, const int32_t *input, int32_t *output, uint32_t capacity);
};
