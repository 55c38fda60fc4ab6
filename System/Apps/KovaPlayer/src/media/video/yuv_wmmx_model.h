// The Wireless MMX routine's arithmetic, lane by lane: its constants and what it writes.
#pragma once

#include <cstdint>

#include "yuv_convert_model.h"

struct S_wmmx_constants {
    int16_t r0, g0, b0;
    int16_t mask_r, mask_g;      // top bits of the red and green channel bytes
    int32_t shift_r, shift_g, shift_b;   // to the channel's place: left when positive
    uint8_t dither[16];          // 4 x 4 ordered dither, scaled to the narrowest channel
};

inline S_wmmx_constants WmmxConstants(const S_display_layout &d, int32_t brightness)
{
    static const uint8_t MATRIX[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    S_wmmx_constants k;
    int32_t t = (((brightness - 100) * 2) / 3) * 76608;
    k.r0 = int16_t((t - 0xDFC000) >> 16);
    k.g0 = int16_t((t + 0x880C00) >> 16);
    k.b0 = int16_t((t - 0x115F000) >> 16);
    k.mask_r = int16_t(0xFF00 >> d.red.bits & 0xFF);
    k.mask_g = int16_t(0xFF00 >> d.green.bits & 0xFF);
    k.shift_r = d.red.top - 8;
    k.shift_g = d.green.top - 8;
    k.shift_b = d.blue.top - 8;
    int32_t m = d.red.bits;
    if (d.green.bits < m)
        m = d.green.bits;
    if (d.blue.bits < m)
        m = d.blue.bits;
    for (int32_t i = 0; i < 16; ++i)
        k.dither[i] = uint8_t(m > 4 ? MATRIX[i] >> (m - 4) : MATRIX[i]);
    return k;
}

// The high half of the unsigned product of a sample doubled into both bytes of its lane.
inline int32_t WmmxProduct(uint8_t sample, int32_t coefficient) { return int32_t((uint32_t(sample) * 257u * uint32_t(coefficient)) >> 16); }

inline int32_t WmmxChannel(int32_t y, int32_t term, int32_t mask, int32_t shift)
{
    int32_t v = int16_t(uint16_t(y + term));
    v = v < 0 ? 0 : v > 255 ? 255 : v;
    if (mask >= 0)
        v &= mask;
    return int32_t(ShiftBy(uint32_t(v), shift));
}

// What the routine writes for one call (the same arguments as a plain routine).
inline void ModelConvertWmmx(const S_display_layout &d, int32_t brightness, int32_t line_bytes, const S_convert_call &c)
{
    S_wmmx_constants k = WmmxConstants(d, brightness);
    for (int32_t rp = 0; rp < c.row_pairs; ++rp) {
        const uint8_t *dither = k.dither + 8 * (rp & 1);
        for (int32_t row = 0; row < 2; ++row) {
            const uint8_t *y = c.y + (2 * rp + row) * c.luma_y_step;
            uint8_t *dst = c.dst + (2 * rp + row) * line_bytes;
            for (int32_t x = 0; x < 2 * c.pairs; ++x) {
                int32_t chroma = rp * c.chroma_y_step + (x / 2) * c.chroma_x_step;
                uint8_t cb = c.u[chroma], cr = c.v[chroma];
                int32_t yd = WmmxProduct(y[x * c.luma_x_step], 299) + dither[4 * row + (x & 3)];
                int32_t r = k.r0 + WmmxProduct(cr, 410), b = k.b0 + WmmxProduct(cb, 518);
                int32_t g = k.g0 - (WmmxProduct(cb, 100) + WmmxProduct(cr, 208));
                uint32_t pixel = uint32_t(WmmxChannel(yd, r, k.mask_r, k.shift_r) | WmmxChannel(yd, g, k.mask_g, k.shift_g) |
                                          WmmxChannel(yd, b, -1, k.shift_b));
                StorePixel(dst + 2 * x, pixel, 2);
            }
        }
    }
}
