// The metrics of one size of the user-interface fonts, and the five sizes of the bitmap fonts.
#pragma once

#include <cstdint>

#include "glyph_map.h"

struct S_accent_entry {
    int16_t x_offset;       // its low byte, signed, is the offset
    uint16_t glyph_index;   // glyph code - 32
};

struct S_font_metrics {
    int32_t cell_width;
    int32_t cell_height;
    int32_t space_width;
    int32_t average_width;
    int32_t line_height;
    int32_t extra_advance;        // after every character
    int32_t bold_extra_advance;   // after every bold character
    int32_t bold_smear;           // sub-pixels a bold stroke is widened to the right
    int32_t bold_cell_extra;      // pixels added to each stored bold glyph row
    int32_t reserved;
    S_accent_entry accents[ACCENT_KINDS];   // kinds 1-11

    int32_t AccentX(int32_t kind) const { return int8_t(accents[kind - 1].x_offset & 0xff); }
};

enum { FONT_SIZE_COUNT = 5, FONT_SIZE_INDEX_MAX = 3 };
extern const S_font_metrics FONT_SIZE_TABLE[FONT_SIZE_COUNT];
