// The character map of the bitmap fonts: which sheet glyph (codes 32-319) draws a UTF-16 unit,
// and which accent (kinds 1-11) is drawn over or under it.
#pragma once

#include <cstdint>

// Accent kinds.
enum {
    ACCENT_NONE = 0,
    ACCENT_CEDILLA = 10,   // drawn below the letter; the others above
    ACCENT_KINDS = 11,
};

// Glyph code of the unit, 63 ('?') for units without a glyph; accent receives the kind or 0.
uint32_t MapCharToGlyph(char16_t unit, int32_t &accent);
