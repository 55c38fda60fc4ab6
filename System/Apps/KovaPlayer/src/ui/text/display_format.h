// Clock times and byte sizes as the user interface shows them.
#pragma once

#include <cstdint>

#include "cstr.h"

struct S_date_time;

// "9:05", or "9:05:07" with seconds.
void FormatClock(const S_date_time &time, Cstr_w &out, bool with_seconds);

// Byte count as "512B", "1.46KB", "12MB", ... (KB = 1024 bytes, MB = 1024 KB). compact gives
// whole kilobytes and one decimal for MB and GB; small_as_bytes shows counts below 1000 in bytes.
void FormatByteSize(uint32_t bytes, Cstr_w &out, bool compact, bool small_as_bytes);
