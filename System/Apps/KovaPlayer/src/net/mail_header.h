// Pieces of mail headers: phrases, domains, addresses and encoded words.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

// Words over LOCATION_DELIMITERS, appended one after the other; true when one was read.
bool ReadPhrase(const char *&cursor, Cstr_c &out);
// Atoms joined by '.'; a domain literal ('[') or a '.' without an atom after it fails with the
// cursor restored.
bool ParseDomain(const char *&cursor, Cstr_c &out);
// local-part@domain; without '@' or a domain the cursor is restored and the result is false.
bool ParseAddrSpec(const char *&cursor, Cstr_c &out);

// ASCII text as it stands (in double quotes when always_quote, or when quote_spaces and a space
// occurs); otherwise one encoded word "=?utf-8?q?...?=" of the UTF-8 bytes.
void EncodeHeaderWord(const char16_t *text, uint32_t count, C_vector<uint8_t> &out, bool quote_spaces,
                      bool always_quote);
// Removes spaces and tabs at the end.
void TrimTrailingBlanks(C_vector<uint8_t> &text);
