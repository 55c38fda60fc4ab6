// UTF-8 <-> UTF-16 conversions of the strings.
#pragma once

#include <cstdint>

#include "cstr.h"

// 1 to 3 bytes and a terminating zero into out (at least 4 bytes); returns the count without the
// zero. Surrogates are encoded one by one (no pairing).
uint32_t EncodeUtf8Char(char16_t unit, char *out);
// out becomes the UTF-8 form of the zero-terminated text (null = empty).
void EncodeUtf8(Cstr_c &out, const char16_t *text);
// out becomes the decoded text; false when a malformed sequence was met (decoded anyway).
// Four-byte sequences keep the low 16 bits of their value.
bool DecodeUtf8(Cstr_w &out, const char *text);
