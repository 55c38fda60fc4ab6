// Small parsers over zero-terminated 8-bit text. The cursor is passed by reference and advanced
// past what was read on success.
#pragma once

#include <cstdint>

// Skips tabs, blanks, '+' and '-' (each '-' makes the result negative, two are still negative),
// then reads decimal digits (wrapping, no overflow test). Fails with value 0 and the cursor
// restored when no digit follows.
bool ParseInt(const char *&cursor, int32_t &value);
// value = value x 16 + digit for every hexadecimal digit (either case), starting from 0; true
// when at least one was read.
bool ParseHex(const char *&cursor, uint32_t &value);
// Exactly two hexadecimal digits; on failure the cursor stays.
bool ParseHexByte(const char *&cursor, uint8_t &value);
// The two hexadecimal characters of the byte, the high nibble's in the low byte, so that storing
// the value gives them in reading order.
uint16_t HexDigitPair(uint8_t byte, bool upper_case);

// A position in a text of 8-bit or 16-bit characters.
struct S_text_cursor {
    const void *pos;
};
// The next character (16-bit units when wide, else bytes); the cursor moves by one character.
uint32_t NextChar(S_text_cursor &cursor, bool wide);
