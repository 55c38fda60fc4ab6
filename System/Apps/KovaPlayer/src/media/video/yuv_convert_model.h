// A portable model of the generated conversion routines, formula by formula: the routines are
// checked against it, and it documents what each one computes.
#pragma once

#include <cstdint>

#include "video_output.h"
#include "zoom_tables.h"

// Arguments of one plain routine call (the table of the routine's arguments).
struct S_convert_call {
    int32_t pairs;               // destination width / 2
    int32_t luma_x_step;
    const uint8_t *y;
    int32_t row_pairs;           // destination height / 2
    int32_t chroma_x_step, chroma_y_step, luma_y_step;
    const uint8_t *u, *v;
    uint8_t *dst;
};

// Whether a routine uses the right-aligned set with error carrying.
inline bool RoutineCarriesError(const S_display_layout &d, int32_t routine)
{
    return d.bits_per_pixel == 12 || (routine == 0 && d.bytes_per_pixel <= 2);
}

// The channel indices of one luma sample with the chroma words a and b.
struct S_channel_index {
    uint32_t red, green, blue;
};
inline S_channel_index ChannelIndex(const S_colour_table_set &t, uint8_t y, uint32_t a, uint32_t b)
{
    uint32_t l = uint32_t(t.luma[y]), g = (a + b) << 16;
    return {(l + a) >> 16, (l + g) >> 16, (l + b) >> 16};
}

inline uint32_t ShiftBy(uint32_t v, int32_t s) { return s >= 0 ? v << s : v >> -s; }

// Carry bytes of the error-carrying routines (128 at the start of a call).
struct S_carry {
    uint8_t r, g, b;
};

// One pixel through the rounded set, or the right-aligned set with carry.
inline uint32_t ModelPixel(const S_colour_table_set &t, const S_display_layout &d, bool carry, S_carry &e,
                           uint8_t y, uint32_t a, uint32_t b)
{
    if (!carry) {
        S_channel_index i = ChannelIndex(t, y, a, b);
        return ShiftBy(t.At(i.red), RoundedByteShift(d, 0)) | ShiftBy(t.At(i.green), RoundedByteShift(d, 1)) |
               ShiftBy(t.At(i.blue), RoundedByteShift(d, 2));
    }
    uint32_t l = uint32_t(t.luma[y]), g = (a + b) << 16;
    e.r = t.At((l + a + (uint32_t(e.r) << (16 - d.red.bits))) >> 16);
    e.g = t.At((l + g + (uint32_t(e.g) << (16 - d.green.bits))) >> 16);
    e.b = t.At((l + b + (uint32_t(e.b) << (16 - d.blue.bits))) >> 16);
    auto low = [](uint8_t v, int32_t bits) { return uint32_t(v) & ((1u << bits) - 1); };
    return low(e.r, d.red.bits) << (d.red.top - d.red.bits) | low(e.g, d.green.bits) << (d.green.top - d.green.bits) |
           low(e.b, d.blue.bits) << (d.blue.top - d.blue.bits);
}

inline void StorePixel(uint8_t *p, uint32_t v, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// What a plain routine writes for one call.
inline void ModelConvert(const S_colour_table_set &t, const S_display_layout &d, bool carry, int32_t line_bytes,
                         const S_convert_call &c)
{
    S_carry e = {128, 128, 128};
    const int32_t bpp = d.bytes_per_pixel;
    for (int32_t rp = 0; rp < c.row_pairs; ++rp) {
        const uint8_t *y = c.y + 2 * rp * c.luma_y_step;
        const uint8_t *u = c.u + rp * c.chroma_y_step, *v = c.v + rp * c.chroma_y_step;
        uint8_t *dst = c.dst + 2 * rp * line_bytes;
        for (int32_t x = 0; x < c.pairs; ++x) {
            uint32_t a = t.chroma_a[*v], b = t.chroma_b[*u];
            u += c.chroma_x_step;
            v += c.chroma_x_step;
            const uint8_t *samples[4] = {y + c.luma_y_step, y + c.luma_y_step + c.luma_x_step, y, y + c.luma_x_step};
            uint8_t *places[4] = {dst + line_bytes, dst + line_bytes + bpp, dst, dst + bpp};
            for (int k = 0; k < 4; ++k)
                StorePixel(places[k], ModelPixel(t, d, carry, e, *samples[k], a, b), bpp);
            y += 2 * c.luma_x_step;
            dst += 2 * bpp;
        }
    }
}

// What a zoomed routine writes for the strip of destination columns first .. first + width:
// positions from the steps and sizes, not from the step tables.
struct S_zoom_call {
    int32_t routine;
    int32_t x_step, y_step, dst_height;
    int32_t src_width, src_height;
    const uint8_t *y, *u, *v;     // at the picture's first sample (column 0, row 0)
    int32_t luma_x_step, luma_y_step;
    int32_t first, width;
    uint8_t *dst;                 // the rectangle's top left
};

inline void ModelConvertZoomed(const S_colour_table_set &t, const S_display_layout &d, bool carry, int32_t line_bytes,
                               const S_zoom_call &c)
{
    S_carry e = {128, 128, 128};
    const int32_t csx = ChromaStep(c.luma_x_step), csy = ChromaStep(c.luma_y_step);
    const int32_t bpp = d.bytes_per_pixel;
    auto luma = [&](int32_t x, int32_t y) { return int32_t(c.y[x * c.luma_x_step + y * c.luma_y_step]); };
    for (int32_t i = 0; i < c.dst_height; ++i) {
        S_zoom_pos py = ZoomPosition(c.routine, c.y_step, i, c.src_height - 1);
        int32_t cy = ZoomChroma(c.y_step, i, c.src_height / 2 - 1);
        for (int32_t j = c.first; j < c.first + c.width; ++j) {
            S_zoom_pos px = ZoomPosition(c.routine, c.x_step, j, c.src_width - 1);
            int32_t cx = ZoomChroma(c.x_step, j, c.src_width / 2 - 1);
            auto row = [&](int32_t y) {
                int32_t s = luma(px.index, y) * px.weight;
                return px.weight == 16 ? s : s + luma(px.index + 1, y) * (16 - px.weight);
            };
            int32_t sample;
            if (c.routine == 1)
                sample = luma(px.index, py.index);
            else if (py.weight == 16)
                sample = row(py.index) >> 4;
            else
                sample = (row(py.index) * py.weight + row(py.index + 1) * (16 - py.weight)) >> 8;
            int32_t chroma = cx * csx + cy * csy;
            uint32_t a = t.chroma_a[c.v[chroma]], b = t.chroma_b[c.u[chroma]];
            StorePixel(c.dst + i * line_bytes + j * bpp, ModelPixel(t, d, carry, e, uint8_t(sample), a, b), bpp);
        }
    }
}
