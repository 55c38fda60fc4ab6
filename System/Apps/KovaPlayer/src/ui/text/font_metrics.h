// S_font_metrics: the measures of one font size, in screen pixels.
#pragma once

#include <cstdint>

#include "glyph_map.h"

struct S_font_accent {
    int16_t x_offset;     // its low byte is used, as a signed value
    uint16_t glyph_index;
};

struct S_font_metrics {
    int32_t cell_width;
    int32_t cell_height;        // the number of glyph rows
    int32_t space_width;        // the advance of glyph 32
    int32_t average_width;
    int32_t line_height;
    int32_t extra_advance;      // after every character
    int32_t bold_extra_advance; // after every bold character
    int32_t bold_smear;         // sub-pixels a bold stroke is widened to the right
    int32_t bold_extra_cell;    // screen pixels added to each stored bold glyph row
    int32_t reserved;
    S_font_accent accents[11];  // accent kinds 1-11

    int32_t AccentX(int32_t kind) const { return int8_t(accents[kind - 1].x_offset & 0xff); }
};

// The five sizes of the bitmap fonts; a size index s (0-3) uses rows s and s + 1.
enum { FONT_SIZE_COUNT = 5, FONT_SIZE_INDEX_MAX = 3 };
extern const S_font_metrics FONT_SIZE_TABLE[FONT_SIZE_COUNT];
