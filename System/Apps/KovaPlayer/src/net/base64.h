// Base64 with the standard alphabet and '=' padding (HTTP Basic credentials, mailbox names).
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

// The 6-bit value of a digit; false for a character outside the alphabet.
bool Base64DigitValue(char c, uint32_t &value);
// The digit of a value 0-63, 0 for other values.
char Base64DigitChar(uint32_t value);

// Appends the encoding of the bytes.
void Base64Encode(const uint8_t *bytes, uint32_t length, C_vector<uint8_t> &out);
// out becomes the encoding of the text's bytes.
void Base64EncodeString(Cstr_c &out, const Cstr_c &text);

// Appends the decoded bytes. False when the length is 0 or not a multiple of 4; a character
// outside the alphabet counts as 0.
bool Base64Decode(const char *text, uint32_t length, C_vector<uint8_t> &out);
