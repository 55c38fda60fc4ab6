// The platform's millisecond tick.
#pragma once

#include <cstdint>

// Unsigned, wraps after about 49.7 days.
uint32_t GetTickMs();
