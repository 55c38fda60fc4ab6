// HTML colour values as ARGB with alpha 0xff.
#pragma once

#include <cstdint>

#include "cstr.h"

// "#rrggbb" or "rrggbb" (either case) sets colour and returns non-zero; one of the sixteen
// names (exact, lower case) sets it and returns 0; "dark" before either halves every channel.
// Anything else returns 0 and leaves colour unchanged.
int ParseHtmlColour(const Cstr_c &text, uint32_t &colour);
