/*
 * Checks the date parser for HTTP and mail headers, which fills an S_date_time whose total_seconds
 * counts seconds since 1980-01-01 in the device's local time. The fixture pins the host zone to 90
 * minutes east, so every expected value includes a 5400-second shift. Parse checks that a failed
 * parse leaves the cursor unmoved, and that SetSeconds rebuilds the same year, day and hour from
 * total_seconds. Expected values for the common forms come from Python's email.utils, run as a
 * child process.
 */
#include "http_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "run_python.h"

using run_python::RunPython;

// The device's zone is the host's TZ: fixed here at 90 minutes east of UTC, so that the local
// conversion is visible in every result.
class HttpDate : public ::testing::Test {
protected:
    void SetUp() override {
        // In a POSIX TZ string the offset sign is reversed, so "-1:30" means 1 hour 30 minutes
        // east of UTC; tzset applies it to the local time functions.
        setenv("TZ", "<+0130>-1:30", 1);
        tzset();
        ASSERT_EQ(GetLocalTimeOffset(), 90);
    }
    static const int64_t LOCAL = 90 * 60;
    // The 3652 days from 1970 to 1980 (ten years, two of them leap years) times 86400 seconds.
    static const int64_t EPOCH_1980 = 315532800;   // 1980-01-01 in seconds since 1970

    // Seconds since 1980 in local time, or -1 when the parse fails.
    static int64_t Parse(const char *text, bool *no_zone = nullptr) {
        S_date_time date;
        const char *p = text;
        // When no_zone is asked for, ParseHttpDate is tried with its third argument false and then
        // true; otherwise ParseDate is used.
        bool ok = no_zone ? ParseHttpDate(p, date, false, no_zone) || ParseHttpDate(p, date, true, no_zone)
                          : ParseDate(p, date);
        if (!ok) {
            EXPECT_EQ(p, text) << "a failure leaves the cursor";
            return -1;
        }
        S_date_time check;
        check.SetSeconds(date.total_seconds);
        EXPECT_EQ(check.year, date.year);
        EXPECT_EQ(check.day, date.day);
        EXPECT_EQ(check.hour, date.hour);
        return date.total_seconds;
    }
};

// Mail and web forms against Python's email.utils (UTC seconds), shifted to local time.
TEST_F(HttpDate, AgainstPython) {
    const char *dates[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",
        "Sunday, 06-Nov-94 08:49:37 GMT",
        "06 Nov 1994 09:49:37 +0100",
        "Tue, 15 Dec 2026 23:59:59 -0800",
        "Wed, 1 Jan 1980 00:00:00 -0100",
        "Fri, 29 Feb 2008 12:00 +0000",
        "Mon, 31 Dec 2099 23:59:59 +1400",
        "1 Jan 2005 10:00:00 EDT",
        "1 Jan 2005 10:00:00 PST",
        "1 Jan 2005 10:00:00 PDT",
        "1 Jan 2005 10:00:00 CST",
        "1 Jan 2005 10:00:00 UT",
        "Thu, 04 Jul 2002 17:30:00 +0530",
        "Sat, 7 February 2015 06:05:04 GMT",
    };
    std::string program = "import email.utils\nfor d in '''";
    for (const char *d : dates)
        program += std::string(d) + "\n";
    // The triple-quoted block is split on newlines, and the empty piece after the last newline is
    // dropped; mktime_tz gives UTC seconds since 1970.
    program += "'''.split('\\n')[:-1]:\n"
               "    print(email.utils.mktime_tz(email.utils.parsedate_tz(d)))\n";
    std::istringstream in(RunPython(program));
    for (const char *d : dates) {
        int64_t utc = 0;
        in >> utc;
        // For example, "Wed, 1 Jan 1980 00:00:00 -0100" is 01:00 UTC, which is 3600 seconds after
        // EPOCH_1980, so 3600 + 5400 = 9000 is expected.
        EXPECT_EQ(Parse(d), utc - EPOCH_1980 + LOCAL) << d;
    }
}

TEST_F(HttpDate, FormsAndZones) {
    const int64_t base = Parse("Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(Parse("Sunday, 06-Nov-94 08:49:37 GMT"), base);
    EXPECT_EQ(Parse("06 Nov 1994 09:49:37 +0100"), base);
    EXPECT_EQ(Parse("6.11.1994 08:49:37 gmt"), base);    // numeric month
    EXPECT_EQ(Parse("06 november 1994 08:49:37 GMT"), base);
    // BST and CET are one hour east and CEST two, so each clock time here is 08:49:37 GMT.
    EXPECT_EQ(Parse("06 Nov 1994 09:49:37 BST"), base);
    EXPECT_EQ(Parse("06 Nov 1994 10:49:37 CEST"), base);
    EXPECT_EQ(Parse("06 Nov 1994 09:49:37 cet"), base);

    bool no_zone = false;
    const int64_t local_clock = Parse("06 Nov 1994 08:49:37", &no_zone);
    EXPECT_TRUE(no_zone);
    EXPECT_EQ(local_clock, base);                          // no zone: taken as UTC, then made local
    // An unknown zone name is treated like a missing one: read as UTC, with no_zone set.
    EXPECT_EQ(Parse("06 Nov 1994 08:49:37 XYZ", &no_zone), base);
    EXPECT_TRUE(no_zone);
    EXPECT_EQ(Parse("06 Nov 1994 08:49:37 GMT", &no_zone), base);
    EXPECT_FALSE(no_zone);
    // With no seconds given, 37 seconds fewer; "pm" adds 12 hours.
    EXPECT_EQ(Parse("06 Nov 1994 08:49 pm", &no_zone), base - 37 + 12 * 3600);
    EXPECT_TRUE(no_zone);
    EXPECT_EQ(Parse("06 Nov 1994 08:49 am"), base - 37);
    // 12 pm is noon and 12 am midnight.
    const int64_t midnight = Parse("06 Nov 1994 00:00 GMT");
    EXPECT_EQ(Parse("06 Nov 1994 12:00 pm"), midnight + 12 * 3600);
    EXPECT_EQ(Parse("06 Nov 1994 12:30 am"), midnight + 30 * 60);
    EXPECT_EQ(Parse("06 Nov 1994 11:59 pm"), midnight + 23 * 3600 + 59 * 60);
    EXPECT_EQ(Parse("06 Nov 1994 1:05 am"), midnight + 3600 + 5 * 60);

    // Two-digit years: 79 is 2079, 80 is 1980.
    EXPECT_EQ(Parse("1 Jan 79 00:00 GMT"), Parse("1 Jan 2079 00:00 GMT"));
    // 1980-01-01 00:00 UTC is second 0, which local time shifts to 5400, the value of LOCAL.
    EXPECT_EQ(Parse("1 Jan 80 00:00 GMT"), LOCAL);
    EXPECT_EQ(Parse("1 Jan 00 00:00 GMT"), Parse("1 Jan 2000 00:00 GMT"));
}

TEST_F(HttpDate, Rejected) {
    const char *bad[] = {
        "Sun 06 Nov 1994 08:49:37 GMT",     // a weekday without its comma
        "Sun, 32 Nov 1994 08:49:37 GMT",
        "Sun, 0 Nov 1994 08:49:37 GMT",
        "06 Nox 1994 08:49:37 GMT",
        "06 13 1994 08:49:37 GMT",          // numeric months are range checked
        "06 0 1994 08:49:37 GMT",
        "06 99 1994 08:49:37 GMT",
        "06 Nov 1979 08:49:37 GMT",         // before the clock's first year
        "06 Nov 2116 08:49:37 GMT",         // beyond 32-bit seconds
        "06 Nov 65535 08:49:37 GMT",
        "1 Jan 1980 00:00:00 +0200",        // the zone takes it before 1980
        "06 Nov 1994 0849 GMT",
        "06 Nov 1994",
        "Sun Nov  6 08:49:37 1994",
        "",
    };
    for (const char *d : bad)
        EXPECT_EQ(Parse(d), -1) << d;
    // The last second of 2115 is still accepted, so the upper bound lies between it and any date
    // in 2116.
    EXPECT_NE(Parse("31 Dec 2115 23:59:59 GMT"), -1);
}

TEST_F(HttpDate, Names) {
    const char *p = "Thursday";
    // Weekdays count from Monday as 0, so Thursday is 3. Months count from January as 0, so May is
    // 4, and the numeric "12" is 11.
    EXPECT_EQ(ParseWeekday(p, true), 3);
    p = "thu";
    EXPECT_EQ(ParseWeekday(p, false), 3);
    p = "May";
    EXPECT_EQ(ParseMonth(p, true), 4);
    p = "12";
    EXPECT_EQ(ParseMonth(p, false), 11);
    p = "xyz";
    EXPECT_EQ(ParseMonth(p, false), -1);

    S_date_time date;
    // Second 0 is 1980-01-01, which was a Tuesday.
    date.SetSeconds(0);   // 1980-01-01, a Tuesday
    EXPECT_STREQ(WeekdayName(date), "Tue");
    date.SetSeconds(uint32_t(Parse("Sun, 06 Nov 1994 08:49:37 GMT")));
    EXPECT_STREQ(WeekdayName(date), "Sun");
    EXPECT_STREQ(MonthName(date.month), "Nov");
    EXPECT_STREQ(MonthName(0), "Jan");
    // A month index past 11 gives an empty name.
    EXPECT_STREQ(MonthName(12), "");
}
