// Modified UTF-7 of mailbox names: printable ASCII as itself, other units as base64 runs of
// UTF-16 (high byte first) between '&' and '-', '&' itself as "&-".
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

// out becomes the encoding of the zero-terminated text; a backslash is doubled. With quote, a
// text holding a space or a backslash is wrapped in '"'.
void EncodeModifiedUtf7(const char16_t *text, Cstr_c &out, bool quote);
// Appends '&', the unpadded base64 of the pending bytes with ',' for '/', and '-'; clears them.
// Nothing when no bytes are pending.
void FlushModifiedUtf7Run(C_vector<uint8_t> &pending, C_vector<uint8_t> &out);
// One word (quoted or up to a space) at the cursor, decoded; a run without its closing '-' is
// dropped.
void DecodeModifiedUtf7(const char *&cursor, Cstr_w &out);
