// Sent requests go to the connection log as text; their credentials must not.
#pragma once

#include "cstr.h"

// The text with the value of every authorization header line ("Authorization:",
// "Proxy-Authorization:", any case) replaced by "<hidden>"; the scheme word stays
// ("Authorization: Basic <hidden>").
Cstr_c MaskCredentials(const Cstr_c &text);
