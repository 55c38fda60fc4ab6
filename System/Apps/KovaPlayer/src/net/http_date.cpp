/*
 * Parses the dates of mail and web headers into seconds since 1980 in local time, and names
 * weekdays and months for writing. ParseHttpDate reads the weekday, day, month, year and time in
 * turn. ParseZone then reads a zone or an am/pm marker and yields the seconds that reach UTC, and
 * the local offset is added last. ParseDate tries the short weekday names first, then the full
 * ones.
 */
#include "http_date.h"

#include "text_parse.h"
#include "text_tokens.h"

static const char short_weekdays[] = "mon\0tue\0wed\0thu\0fri\0sat\0sun\0";
static const char full_weekdays[] = "monday\0tuesday\0wednesday\0thursday\0friday\0saturday\0sunday\0";
static const char short_months[] = "jan\0feb\0mar\0apr\0may\0jun\0jul\0aug\0sep\0oct\0nov\0dec\0";
static const char full_months[] =
    "january\0february\0march\0april\0may\0june\0july\0august\0september\0october\0november\0december\0";

// Seconds since 1980 hold the years up to 2115 whole (they end early in 2116).
static const int32_t FIRST_YEAR = 1980, LAST_YEAR = 2115;

int ParseWeekday(const char *&cursor, bool full_names) {
    return MatchPrefixList(cursor, full_names ? full_weekdays : short_weekdays);
}

int ParseMonth(const char *&cursor, bool full_names) {
    int month = MatchPrefixList(cursor, full_names ? full_months : short_months);
    if (month >= 0)
        return month;
    int32_t number;
    // With no name, a number counts from 1, so "3" gives 2.
    return ParseInt(cursor, number) ? number - 1 : -1;
}

const char *WeekdayName(const S_date_time &date) {
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // 1980-01-01 was a Tuesday.
    return names[(date.total_seconds / 86400 + 1) % 7];
}

const char *MonthName(unsigned month) {
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month < 12 ? names[month] : "";
}

// Lets the parts be split by blanks, '.' or '-', as in "06-Nov-94".
static void SkipSeparator(const char *&p) {
    SkipSpaces(p);
    if (*p == '.' || *p == '-') {
        ++p;
        SkipSpaces(p);
    }
}

struct S_zone {
    const char *name;
    int32_t seconds;   // added to reach UTC
};

static const S_zone zones[] = {
    {"gmt", 0},      {"ut", 0},       {"edt", 14400}, {"pst", 28800}, {"pdt", 25200},
    {"bst", -3600},  {"cet", -3600},  {"cst", 21600}, {"cest", -7200},
};

// Seconds to add for the zone at p; false when no zone is recognised. The 12-hour markers are
// no zone but move the hour: 12 am is midnight, 12 pm noon.
static bool ParseZone(const char *&p, int32_t hour, int64_t &adjust, bool &marker) {
    marker = false;
    if (*p == '+' || *p == '-') {
        const char *d = p + 1;
        for (int i = 0; i < 4; ++i)
            if (d[i] < '0' || d[i] > '9')
                return false;
        int32_t minutes = ((d[0] - '0') * 10 + (d[1] - '0')) * 60 + (d[2] - '0') * 10 + (d[3] - '0');
        // An offset east of UTC is subtracted: "+0130" is 90 minutes, so adjust is -5400.
        adjust = (*p == '+' ? -60 : 60) * int64_t(minutes);
        p = d + 4;
        return true;
    }
    for (const S_zone &z : zones) {
        if (MatchPrefix(p, z.name, true, true)) {
            adjust = z.seconds;
            return true;
        }
    }
    if (MatchPrefix(p, "pm", true, true)) {
        // "3:00 pm" adds twelve hours, while "12:30 pm" is already after noon and gets nothing.
        adjust = hour < 12 ? 43200 : 0;
        marker = true;
        return true;
    }
    if (MatchPrefix(p, "am", true, true)) {
        adjust = hour == 12 ? -43200 : 0;
        marker = true;
        return true;
    }
    return false;
}

bool ParseHttpDate(const char *&cursor, S_date_time &date, bool full_names, bool *no_zone) {
    const char *p = cursor;
    date.Clear();
    if (ParseWeekday(p, full_names) >= 0) {
        SkipSpaces(p);
        // A weekday must be followed by a comma, and the ++ steps past it.
        if (*p++ != ',')
            return false;
    }
    int32_t day, year, hour, minute, second = 0;
    if (!ParseInt(p, day) || day < 1 || day > 31)
        return false;
    SkipSeparator(p);
    int month = ParseMonth(p, true);
    if (month < 0)
        month = ParseMonth(p, false);
    if (month < 0 || month > 11)
        return false;
    SkipSeparator(p);
    if (!ParseInt(p, year) || year < 0)
        return false;
    // Two-digit years: 0-79 become 2000-2079 and 80-99 become 1980-1999, so "94" gives 1994.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (year < FIRST_YEAR || year > LAST_YEAR)
        return false;
    SkipSpaces(p);
    if (!ParseInt(p, hour) || *p != ':')
        return false;
    ++p;
    if (!ParseInt(p, minute))
        return false;
    // The seconds are optional and stay 0 when they are missing.
    if (*p == ':') {
        ++p;
        ParseInt(p, second);
    }
    date.year = uint16_t(year);
    date.month = uint16_t(month);
    // The day is stored counting from 0, like the month.
    date.day = uint16_t(day - 1);
    int64_t seconds = int64_t(date.GetSeconds()) + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    SkipSpaces(p);
    int64_t adjust = 0;
    bool marker = false;
    // No zone is sought at the end of the line.
    bool zone = *p != '\n' && ParseZone(p, hour, adjust, marker);
    if (no_zone)
        *no_zone = !zone || marker;
    // adjust brings the time to UTC; GetLocalTimeOffset, multiplied by 60 as minutes, then moves
    // it to local time.
    seconds += adjust + int64_t(GetLocalTimeOffset()) * 60;
    // Outside 0 to UINT32_MAX the instant does not fit, so date is cleared and the cursor is left
    // where it was.
    if (seconds < 0 || seconds > int64_t(UINT32_MAX)) {
        date.Clear();
        return false;
    }
    date.SetSeconds(uint32_t(seconds));
    cursor = p;
    return true;
}

bool ParseDate(const char *&cursor, S_date_time &date) {
    // An RFC 850 date such as "Sunday, 06-Nov-94 08:49:37 GMT" fails with the short names and is
    // read by the full-name pass.
    return ParseHttpDate(cursor, date, false, nullptr) || ParseHttpDate(cursor, date, true, nullptr);
}
