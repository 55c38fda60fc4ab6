#include "rate_converter.h"

#include "fixed.h"

void S_rate_converter::SetRates(uint32_t in_rate, uint32_t out_rate)
{
    // Both below 32768, so that in << 16 stays a positive 16.16 value.
    while (in_rate > 32767 || out_rate > 32767) {
        in_rate >>= 1;
        out_rate >>= 1;
    }
    reserved = 0;
    step = in_rate == 0 || out_rate == 0 ? 0x10000
                                         : C_fixed(int32_t(in_rate)).Div(C_fixed(int32_t(out_rate))).Raw();
    position = 0;
}

uint32_t S_rate_converter::Convert(uint32_t count, const int32_t *input, int32_t *output, uint32_t capacity)
{
    const int32_t *at = input;
    const int32_t *end = input + count;
    int32_t pos = position;
    uint32_t produced = 0;
    while (pos >> 16 < end - at) {
        if (produced == capacity) {
            // Out of room (a stream far below the output's rate): the rest of the block is
            // dropped and the next one starts at its first sample.
            position = pos & 0xFFFF;
            return produced;
        }
        at += pos >> 16;
        pos &= 0xFFFF;
        output[produced++] = *at;
        pos += step;
    }
    // The index of the next sample, counted from the next block's start.
    position = pos - int32_t(uint32_t(end - at) << 16);
    return produced;
}
