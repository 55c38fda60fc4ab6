// The display's pixel layout: written by the display, copied by the canvas, the colour converter
// and the bitmap loader.
#pragma once

#include <cstdint>

enum {
    PIXEL_FORMAT_PALETTE = 1,   // flags: a palette is present
};

struct S_pixel_format {
    uint32_t bytes_per_pixel;   // 1 (8 bits), 2 (12, 15, 16), 3 (24), 4 (32)
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
    uint32_t flags;
    uint32_t bits_per_pixel;
};

// Clears the format and sets it up for 8, 12, 15, 16, 24 or 32 bits per pixel (no alpha, no
// palette); any other depth is the fatal "Wrong disp. mode!" with the depth.
void InitPixelFormat(S_pixel_format &format, uint32_t bits_per_pixel);
