#include "date_time.h"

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
