// The texts of the socket errors that a user may meet.
#pragma once

#include <cstdint>

#include "cstr.h"

// The code's text followed by " Error number <code>"; an unknown code gives that part alone.
Cstr_w SocketErrorText(int32_t code);
