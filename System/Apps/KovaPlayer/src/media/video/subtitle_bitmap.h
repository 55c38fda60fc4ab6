// Bitmap subtitles in the run-length coding of DVD sub-pictures, drawn over 2-byte pixels.
#pragma once

#include <cstdint>

#include "buffer.h"

// Most significant bit first, from 32-bit big-endian words; a last partial word byte by byte.
struct S_subtitle_bit_reader {
    const uint8_t *next;
    uint32_t bytes_left;
    uint32_t cache;
    int32_t bits_left;

    void Start(const uint8_t *data, uint32_t length);
    // The next n bits (0-32); past the end the missing bits read as 0.
    uint32_t Read(int32_t n);
    void AlignToByte();
};

struct S_bitmap_subtitle {
    uint16_t width, height, x, y, last_column;
    uint32_t palette[4];         // low 16 bits: a display pixel; entry 0 is transparent
    C_buffer<uint8_t> coded;     // byte count 0: no subtitle
};

// Draws the field-interlaced rows onto a canvas of 2-byte pixels (canvas_w x canvas_h). Runs
// and rows outside the canvas are clipped.
void DrawBitmapSubtitle(const S_bitmap_subtitle &s, uint8_t *back_buffer, int32_t canvas_w, int32_t canvas_h);
