// Bit operations on 32-bit unsigned values.
#pragma once

#include <cstdint>

// Index 0-31 of the highest set bit, -1 for 0.
int HighestBit(uint32_t v);
// Bit i goes to bit 31 - i.
uint32_t ReverseBits(uint32_t v);
uint32_t CountBits(uint32_t v);
// n taken modulo 256: v for 0 and 32, 0 for 33 to 255.
uint32_t RotateLeft(uint32_t v, uint32_t n);
// n taken modulo 32.
uint32_t RotateRight(uint32_t v, uint32_t n);
