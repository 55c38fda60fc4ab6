#include "font_metrics.h"

// Accent glyphs of kinds 1-11: caron, acute, diaeresis, circumflex, ring, double acute, grave,
// tilde, dot above (the full stop), cedilla, macron.
#define KOVA_ACCENTS(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)                                 \
    {{a1, 125}, {a2, 123}, {a3, 157}, {a4, 126}, {a5, 127}, {a6, 155}, {a7, 124}, {a8, 156},       \
     {a9, 14}, {a10, 158}, {a11, 109}}

const S_font_metrics FONT_SIZE_TABLE[FONT_SIZE_COUNT] = {
    {6, 8, 3, 4, 11, 0, 1, 2, 1, 0, KOVA_ACCENTS(1, 0, 1, 1, 1, 1, 1, 2, 0, 1, 1)},
    {7, 10, 3, 5, 13, 0, 1, 2, 1, 0, KOVA_ACCENTS(1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1)},
    {9, 12, 4, 7, 15, 0, 1, 2, 1, 0, KOVA_ACCENTS(1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 2)},
    {12, 16, 5, 8, 20, 0, 1, 2, 2, 0, KOVA_ACCENTS(2, 0, 1, 2, 1, 1, 3, 1, 0, 1, 2)},
    {16, 21, 6, 10, 25, 1, 1, 4, 2, 0, KOVA_ACCENTS(3, 1, 2, 2, 3, 2, 4, 2, 0, 2, 3)},
};
#undef KOVA_ACCENTS
