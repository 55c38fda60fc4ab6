// Bit operations on 32-bit unsigned values.
#include "bit_ops.h"

// Halves the search by 16, 8 and 4 bits, adding each shift to base, then the table gives the top
// bit of the last nibble: 0x1234 keeps 0x12 (base 8), then 1 (base 12), and NIBBLE[1] = 0 gives
// 12.
int HighestBit(uint32_t v)
{
    static const int8_t NIBBLE[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (v >> 16) {
        v >>= 16;
        base += 16;
    }
    if (v >> 8) {
        v >>= 8;
        base += 8;
    }
    if (v >> 4) {
        v >>= 4;
        base += 4;
    }
    return v ? base + NIBBLE[v] : -1;
}

uint32_t ReverseBits(uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// Each step adds neighbouring fields into fields twice as wide, so that each field then holds the
// count of its own bits.
uint32_t CountBits(uint32_t v)
{
    v = (v & 0x55555555u) + ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v & 0x0F0F0F0Fu) + ((v >> 4) & 0x0F0F0F0Fu);
    v = (v & 0x00FF00FFu) + ((v >> 8) & 0x00FF00FFu);
    return (v & 0xFFFFu) + (v >> 16);
}

uint32_t RotateLeft(uint32_t v, uint32_t n)
{
    n &= 0xFF;
    // Returning v for 32 keeps the shifts below from using a count of 32, which C++ leaves
    // undefined.
    if (n == 0 || n == 32)
        return v;
    if (n > 32)
        return 0;
    return (v << n) | (v >> (32 - n));
}

uint32_t RotateRight(uint32_t v, uint32_t n)
{
    n &= 31;
    // Masking turns 32 into 0, and the test keeps v << 32 from running.
    return n ? (v >> n) | (v << (32 - n)) : v;
}
