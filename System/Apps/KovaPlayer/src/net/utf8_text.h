// UTF-8 decoding of received texts, with control characters filtered out.
#pragma once

#include <cstdint>

#include "vector.h"

// Appends the units of the text up to its terminator (the cursor ends there). The control
// characters other than TAB, LF and CR are dropped; a malformed sequence, or one whose value is
// below 32 (given as a space), makes the result false. Values keep their low 16 bits.
bool DecodeUtf8Text(const char *&cursor, C_vector<char16_t> &out);
// One character; a byte below 0xC0 stands for itself; a malformed sequence or a value below 32
// gives 0.
char16_t DecodeUtf8Char(const char *&cursor);
// Removes spaces and tabs at the end.
void TrimTrailingBlanksW(C_vector<char16_t> &text);
