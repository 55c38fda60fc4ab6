// The per-pixel alpha blend of the drawing code: (s x a + d x (256 - a)) >> 8 per channel, both
// channels widened to 8 bits with their low bits 0, the result cut back to the channel's width.
// There is no special case for a = 0 or 255 (255 gives (255 s + d) >> 8).
#pragma once

#include <cstdint>

#include "display_pixel_format.h"
#include "mem_alloc.h"

enum E_blend_kind {
    BLEND_NONE,    // a depth the pixel-level operations do not write
    BLEND_444,     // 12 bits
    BLEND_555,     // 15 bits
    BLEND_565,     // 16 bits
    BLEND_8888,    // 4-byte pixels: R, G, B blended, the destination's top byte kept
};

// The blend for a surface: by bits per pixel on 2-byte formats, 4-byte formats as 32 bits.
inline E_blend_kind BlendKind(const S_pixel_format &format)
{
    if (format.bytes_per_pixel == 4)
        return BLEND_8888;
    if (format.bytes_per_pixel != 2)
        return BLEND_NONE;
    switch (format.bits_per_pixel) {
    case 12: return BLEND_444;
    case 15: return BLEND_555;
    case 16: return BLEND_565;
    default: return BLEND_NONE;
    }
}

inline uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t a)
{
    return (s * a + d * (256 - a)) >> 8;
}

// The channels of a blend kind, red, green, blue: lowest bit and width in bits.
inline const uint8_t (*BlendChannels(E_blend_kind kind))[2]
{
    static const uint8_t c444[3][2] = {{8, 4}, {4, 4}, {0, 4}};
    static const uint8_t c555[3][2] = {{10, 5}, {5, 5}, {0, 5}};
    static const uint8_t c565[3][2] = {{11, 5}, {5, 6}, {0, 5}};
    static const uint8_t c8888[3][2] = {{16, 8}, {8, 8}, {0, 8}};
    switch (kind) {
    case BLEND_444: return c444;
    case BLEND_555: return c555;
    case BLEND_565: return c565;
    default: return c8888;
    }
}

// A channel of a native pixel widened to 8 bits (low bits 0).
inline uint32_t WidenChannel(E_blend_kind kind, uint32_t pixel, int channel)
{
    const uint8_t *c = BlendChannels(kind)[channel];
    return ((pixel >> c[0]) & ((1u << c[1]) - 1)) << (8 - c[1]);
}

// 8-bit source channels red, green, blue over the native pixel d with weight a.
inline uint32_t BlendOver(E_blend_kind kind, const uint32_t *src8, uint32_t d, uint32_t a)
{
    if (kind == BLEND_NONE)
        return d;
    const uint8_t (*channels)[2] = BlendChannels(kind);
    uint32_t out = kind == BLEND_8888 ? d & 0xFF000000u : 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t widen = 8 - channels[i][1];
        out |= (BlendChannel(src8[i], WidenChannel(kind, d, i), a) >> widen) << channels[i][0];
    }
    return out;
}

// The native pixel s over the native pixel d with weight a.
inline uint32_t BlendPixel(E_blend_kind kind, uint32_t s, uint32_t d, uint32_t a)
{
    const uint32_t src8[3] = {WidenChannel(kind, s, 0), WidenChannel(kind, s, 1), WidenChannel(kind, s, 2)};
    return BlendOver(kind, src8, d, a);
}

// Pixels of 2 or 4 bytes, wherever they lie.
inline uint32_t LoadPixel(const uint8_t *p, uint32_t bytes)
{
    if (bytes == 4) {
        uint32_t v;
        MemCopy(&v, p, 4);
        return v;
    }
    uint16_t v;
    MemCopy(&v, p, 2);
    return v;
}

inline void StorePixel(uint8_t *p, uint32_t bytes, uint32_t value)
{
    if (bytes == 4) {
        MemCopy(p, &value, 4);
        return;
    }
    uint16_t v = uint16_t(value);
    MemCopy(p, &v, 2);
}
