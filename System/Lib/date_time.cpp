#include "date_time.h"

#include "ce_kernel.h"

static const uint8_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

unsigned GetMonthDays(unsigned month, unsigned year) {
    if (month == 1 && IsLeapYear(year))
        return 29;
    return month < 12 ? month_days[month] : 0;
}

void S_date_time::Clear() {
    year = month = day = hour = minute = second = 0;
    total_seconds = 0;
}

void S_date_time::SetSeconds(uint32_t s) {
    uint32_t rest = s % 86400;
    hour = uint16_t(rest / 3600);
    rest %= 3600;
    minute = uint16_t(rest / 60);
    second = uint16_t(rest % 60);
    uint32_t d = s / 86400;
    unsigned y = 1980;
    for (;;) {
        unsigned len = IsLeapYear(y) ? 366 : 365;
        if (d < len)
            break;
        d -= len;
        ++y;
    }
    unsigned m = 0;
    while (d >= GetMonthDays(m, y)) {
        d -= GetMonthDays(m, y);
        ++m;
    }
    year = uint16_t(y);
    month = uint16_t(m);
    day = uint16_t(d);
    total_seconds = s;
}

uint32_t S_date_time::GetSeconds() const {
    // Days from 1980-01-01 to the first of the year; years before 1981 add nothing.
    int32_t year_days = int32_t(year) * 365 + (int32_t(year) - 1977) / 4 - 722700;
    uint32_t days = year_days > 0 ? uint32_t(year_days) : 0;
    // The month table has 12 entries: a larger month field adds the whole year and no more.
    for (unsigned m = 0; m < month && m < 12; ++m)
        days += GetMonthDays(m, year);
    days += day;
    return days * 86400u + hour * 3600u + minute * 60u + second;
}

int CompareDateTime(const S_date_time &a, const S_date_time &b) {
    if (a.total_seconds < b.total_seconds)
        return -1;
    return a.total_seconds > b.total_seconds ? 1 : 0;
}

void S_date_time::SetNow() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    year = st.wYear;
    month = uint16_t(st.wMonth - 1);
    day = uint16_t(st.wDay - 1);
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
    total_seconds = GetSeconds();
}

static int64_t FileTimeValue(const SYSTEMTIME &st) {
    FILETIME ft = {0, 0};
    SystemTimeToFileTime(&st, &ft);
    return int64_t(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

int GetLocalTimeOffset() {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    // Rounded to the minute: the two clock readings may lie on either side of a millisecond,
    // and a difference of 59:59.999 must still count as an hour.
    const int64_t minute = 600000000;   // in 100-ns units
    int64_t diff = FileTimeValue(local) - FileTimeValue(utc);
    int minutes = int(diff >= 0 ? (diff + minute / 2) / minute : -((-diff + minute / 2) / minute));
    if (minutes < -720)
        minutes += 1440;
    else if (minutes > 780)
        minutes -= 1440;
    return minutes;
}
