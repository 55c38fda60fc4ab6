/*
 * Per-channel arithmetic on ARGB colours with 16.16 factors, rounded and clamped to 255, plus
 * shift-and-mask conversions between packed 12- and 16-bit pixels and blue, green, red byte
 * triples.
 */
#include "colour_ops.h"

namespace {

uint32_t ScaleChannel(uint32_t c, int32_t factor)
{
    // Channel 200 with factor 0x14000 (1.25) rounds to 250; factor 0x18000 would give 300, which
    // is clamped to 255.
    uint32_t v = uint32_t((uint64_t(c) * uint32_t(factor) + 0x8000) >> 16);
    return v > 255 ? 255 : v;
}

}  // namespace

uint32_t ScaleColour(uint32_t argb, int32_t factor)
{
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ScaleChannel((argb >> shift) & 0xFF, factor) << shift;
    return out;
}

uint32_t ScaleAlpha(uint32_t argb, int32_t factor)
{
    return (argb & 0xFFFFFF) | ScaleChannel(argb >> 24, factor) << 24;
}

uint32_t BlendColours(uint32_t a, uint32_t b, uint32_t weight)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Weight 0x8000 blends a channel of 255 in a with 0 in b into 127; the alpha of both
        // inputs is dropped.
        uint32_t sum = ((b >> shift) & 0xFF) * (0x10000 - weight) + ((a >> shift) & 0xFF) * weight;
        out |= (sum > 0xFFFFFF ? 255 : sum >> 16) << shift;
    }
    return out;
}

void LerpRgb(uint8_t *p, const uint8_t *q, uint32_t weight)
{
    for (int i = 0; i < 3; ++i)
        p[i] = uint8_t((q[i] * weight + p[i] * (256 - weight)) >> 8);
}

void Rgb444ToRgb888(uint32_t pixel, uint8_t *bgr)
{
    // Pixel 0xF80 widens to red 0xF0, green 0x80 and blue 0.
    bgr[2] = uint8_t((pixel >> 4) & 0xF0);
    bgr[1] = uint8_t(pixel & 0xF0);
    bgr[0] = uint8_t((pixel << 4) & 0xFF);
}

void Rgb565ToRgb888(uint32_t pixel, uint8_t *bgr)
{
    bgr[2] = uint8_t((pixel >> 8) & 0xF8);
    bgr[1] = uint8_t((pixel >> 3) & 0xFC);
    bgr[0] = uint8_t((pixel << 3) & 0xFF);
}

uint32_t Rgb888ToRgb444(const uint8_t *bgr)
{
    return uint32_t(bgr[2] >> 4) << 8 | (bgr[1] & 0xF0) | bgr[0] >> 4;
}

uint32_t Rgb888ToRgb565(const uint8_t *bgr)
{
    return uint32_t(bgr[2] >> 3) << 11 | uint32_t(bgr[1] & 0xFC) << 3 | bgr[0] >> 3;
}
