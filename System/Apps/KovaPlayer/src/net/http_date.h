// Dates of mail and web headers (RFC 822/1123, RFC 850) with their time zones.
#pragma once

#include "date_time.h"

// ParseHttpDate with short weekday names, then with full ones.
bool ParseDate(const char *&cursor, S_date_time &date);
// "[weekday,] day month year hh:mm[:ss] [zone]" converted to local time. no_zone (may be null)
// is set when no zone, or only "am"/"pm", followed. Fails on a day, month or year out of range
// and on an instant that seconds since 1980 cannot hold; the cursor then stays.
bool ParseHttpDate(const char *&cursor, S_date_time &date, bool full_names, bool *no_zone);

// Index 0-6 (Monday first) or -1; the cursor moves past a match.
int ParseWeekday(const char *&cursor, bool full_names);
// Index 0-11, or a decimal number - 1 when no name matches, or -1.
int ParseMonth(const char *&cursor, bool full_names);

// Three-letter English names for writing dates.
const char *WeekdayName(const S_date_time &date);
const char *MonthName(unsigned month);
