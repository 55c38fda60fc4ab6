// HTML character references and tag attributes.
#pragma once

#include <cstdint>

#include "cstr.h"

// cursor just after '&': the character of "#65", "#x41" or a named reference, consuming a ';'
// directly after it. 0 at the end of the text. An unknown name leaves the cursor where it was
// and gives '&'.
uint32_t DecodeHtmlEntity(const char *&cursor);

// One attribute of a tag: name (lower-cased) and an optional value ("a", 'a' or a bare word),
// lower-cased when asked. False when there is no name, or a '=' without a value.
bool ParseAttribute(const char *&cursor, Cstr_c &name, Cstr_c &value, bool lower_case_value);
