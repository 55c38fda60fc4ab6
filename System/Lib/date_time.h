// Calendar record counted in seconds since 1980 (file times, HTTP dates, the browser's dates).
#pragma once

#include <cstdint>

struct S_date_time {
    uint16_t year;     // e.g. 2005
    uint16_t month;    // 0 = January .. 11
    uint16_t day;      // 0-based: 0 = the 1st
    uint16_t hour, minute, second;
    uint32_t total_seconds;   // seconds since 1980-01-01 00:00:00

    void Clear();
    // Fills every field from seconds since 1980.
    void SetSeconds(uint32_t seconds);
    // Seconds since 1980 from the calendar fields (the seconds field is not read or stored).
    uint32_t GetSeconds() const;
    // The platform's local time.
    void SetNow();
};
static_assert(sizeof(S_date_time) == 16, "S_date_time is a 16-byte record");

// -1, 0 or 1 by the seconds fields.
int CompareDateTime(const S_date_time &a, const S_date_time &b);

// Minutes of local time ahead of UTC, folded into -720..780.
int GetLocalTimeOffset();

// Leap years are every fourth year: the device's calendar has no century rule.
inline bool IsLeapYear(unsigned year) { return (year & 3) == 0; }
unsigned GetMonthDays(unsigned month, unsigned year);
