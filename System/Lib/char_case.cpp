// Case mapping of 16-bit characters.
#include "char_case.h"

#include <cstdint>

namespace {

// What a table row does to a character inside its range; only CASE_ADD uses the row's delta.
enum E_case_op {
    CASE_ADD,       // c + delta
    CASE_SET_BIT0,  // c | 1
    CASE_CLEAR_BIT0,// c & ~1
    CASE_ODD_UP,    // odd c + 1, even c unchanged
    CASE_EVEN_DOWN, // even c - 1, odd c unchanged
};

struct S_case_range {
    uint16_t first, last;
    uint8_t op;
    int16_t delta;
};

// Rows turn capitals into small letters: 'A' (65) + 32 gives 97, and in a CASE_SET_BIT0 row 260
// gives 261 while 261 stays 261.
const S_case_range LOWER[] = {
    {'A', 'Z', CASE_ADD, 32},
    {192, 214, CASE_ADD, 32},
    {216, 222, CASE_ADD, 32},
    {260, 289, CASE_SET_BIT0, 0},
    {313, 328, CASE_ODD_UP, 0},
    {336, 371, CASE_SET_BIT0, 0},
    {377, 382, CASE_ODD_UP, 0},
    {1025, 1025, CASE_ADD, 80},
    {1040, 1071, CASE_ADD, 32},
};

// UPPER undoes LOWER row by row: in a CASE_EVEN_DOWN row 314 gives 313 while 313 stays 313.
const S_case_range UPPER[] = {
    {'a', 'z', CASE_ADD, -32},
    {224, 255, CASE_ADD, -32},
    {260, 289, CASE_CLEAR_BIT0, 0},
    {313, 328, CASE_EVEN_DOWN, 0},
    {336, 371, CASE_CLEAR_BIT0, 0},
    {377, 382, CASE_EVEN_DOWN, 0},
    {1072, 1103, CASE_ADD, -32},
    {1105, 1105, CASE_ADD, -80},
};

// Rows are tried in table order, and the first whose inclusive range holds c decides; a character
// in no row comes back unchanged.
template <unsigned N>
char16_t Map(const S_case_range (&table)[N], char16_t c)
{
    for (const S_case_range &r : table) {
        if (c < r.first || c > r.last)
            continue;
        switch (r.op) {
        case CASE_ADD: return char16_t(c + r.delta);
        case CASE_SET_BIT0: return char16_t(c | 1);
        case CASE_CLEAR_BIT0: return char16_t(c & ~1);
        case CASE_ODD_UP: return char16_t((c & 1) ? c + 1 : c);
        case CASE_EVEN_DOWN: return char16_t((c & 1) ? c : c - 1);
        }
    }
    return c;
}

} // namespace

char16_t ToLowerChar(char16_t c) { return Map(LOWER, c); }
char16_t ToUpperChar(char16_t c) { return Map(UPPER, c); }
