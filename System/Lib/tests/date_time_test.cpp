/*
 * Tests S_date_time, which splits a 32-bit count of seconds since the start of 1980 into year,
 * zero-based month and day, and time fields. SetSeconds fills the fields and keeps the count in
 * total_seconds, and GetSeconds sums the fields back into a count. The edge cases are checked by
 * hand, random counts are checked against Python's calendar module run through RunPython, and the
 * local-time offset is checked under several TZ settings.
 */
#include "date_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "run_python.h"

namespace {

using run_python::RunPython;

// Clears the record and then sets its fields; month and day are zero-based, so 1 January is (month
// 0, day 0).
S_date_time Make(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    S_date_time t;
    t.Clear();
    t.year = uint16_t(y), t.month = uint16_t(mo), t.day = uint16_t(d);
    t.hour = uint16_t(h), t.minute = uint16_t(mi), t.second = uint16_t(s);
    return t;
}

}  // namespace

TEST(DateTime, EdgeCases) {
    S_date_time t;
    t.SetSeconds(0);
    EXPECT_EQ(t.year, 1980); EXPECT_EQ(t.month, 0); EXPECT_EQ(t.day, 0);
    EXPECT_EQ(t.hour, 0); EXPECT_EQ(t.minute, 0); EXPECT_EQ(t.second, 0);
    t.SetSeconds(86400 * 59);                // 1980 is a leap year: the 60th day is 29 February
    EXPECT_EQ(t.year, 1980); EXPECT_EQ(t.month, 1); EXPECT_EQ(t.day, 28);
    // 1980 has 366 days, so this count is exactly 1 January 1981.
    t.SetSeconds(86400 * 366);
    EXPECT_EQ(t.year, 1981); EXPECT_EQ(t.month, 0); EXPECT_EQ(t.day, 0);
    EXPECT_EQ(t.total_seconds, 86400u * 366);

    // 2100 counts as a leap year: 1 March 2100 is one day later than the Gregorian calendar says.
    uint32_t feb28 = Make(2100, 1, 27, 0, 0, 0).GetSeconds();
    // Make(2100, 2, 0) is 1 March, and finding it two days after 28 February means that a 29
    // February was counted.
    EXPECT_EQ(Make(2100, 2, 0, 0, 0, 0).GetSeconds() - feb28, 2u * 86400);
    t.SetSeconds(feb28 + 86400);
    EXPECT_EQ(t.month, 1); EXPECT_EQ(t.day, 28);

    // Years before 1981 add nothing: only months, days and time count.
    EXPECT_EQ(Make(1979, 2, 4, 1, 2, 3).GetSeconds(), (31u + 28 + 4) * 86400 + 3723);
    EXPECT_EQ(Make(1979, 0, 0, 0, 0, 0).GetSeconds(), 0u);
    // A month field out of range reads no further than the table.
    EXPECT_EQ(Make(1981, 40, 0, 0, 0, 0).GetSeconds(), Make(1982, 0, 0, 0, 0, 0).GetSeconds());

    t.SetSeconds(0xFFFFFFFFu);               // the last second the field holds
    EXPECT_EQ(t.GetSeconds(), 0xFFFFFFFFu);

    S_date_time a, b;
    a.SetSeconds(10), b.SetSeconds(0x80000000u);
    EXPECT_EQ(CompareDateTime(a, b), -1);    // unsigned comparison
    EXPECT_EQ(CompareDateTime(b, a), 1);
    EXPECT_EQ(CompareDateTime(a, a), 0);

    S_date_time c;
    c.SetSeconds(12345);
    c.Clear();
    // Clear zeroes every byte of the record, including total_seconds and any padding left by
    // SetSeconds.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&c);
    for (size_t i = 0; i < sizeof c; ++i)
        EXPECT_EQ(bytes[i], 0);
}

// Against Python's calendar over the years where both calendars agree (1980-2099).
TEST(DateTime, AgainstPythonCalendar) {
    // The fixed seed gives the same 2000 random counts on every run.
    std::mt19937 rng(1980);
    const uint32_t limit = Make(2099, 11, 30, 23, 59, 59).GetSeconds();
    // The fixed values cover the first second, the first minute, the last second of day one, day
    // two, 29 February 1980, 1 March 1980 and the last second of 2099.
    std::vector<uint32_t> values = {0, 59, 86399, 86400, 86400u * 59, 86400u * 60, limit};
    std::uniform_int_distribution<uint32_t> any(0, limit);
    for (int i = 0; i < 2000; ++i)
        values.push_back(any(rng));
    // For each count, in order, the Python program prints one line with year, zero-based month and
    // day, the time fields, and what timegm gives back for those fields.
    std::string program =
        "import calendar, time\n"
        "base = calendar.timegm((1980, 1, 1, 0, 0, 0))\n"
        "for s in [";
    for (uint32_t v : values)
        program += std::to_string(v) + ",";
    program +=
        "]:\n"
        "    t = time.gmtime(base + s)\n"
        "    print(t.tm_year, t.tm_mon - 1, t.tm_mday - 1, t.tm_hour, t.tm_min, t.tm_sec,\n"
        "          calendar.timegm(t) - base)\n";
    std::string out = RunPython(program);
    const char *p = out.c_str();
    for (uint32_t v : values) {
        unsigned y, mo, d, h, mi, s, back;
        int used = 0;
        // %n stores how many characters this line used, so p moves on to the next line; it is not
        // counted among the 7 conversions.
        ASSERT_EQ(sscanf(p, "%u %u %u %u %u %u %u\n%n", &y, &mo, &d, &h, &mi, &s, &back, &used), 7);
        p += used;
        S_date_time t;
        t.SetSeconds(v);
        SCOPED_TRACE(v);
        EXPECT_EQ(t.year, y); EXPECT_EQ(t.month, mo); EXPECT_EQ(t.day, d);
        EXPECT_EQ(t.hour, h); EXPECT_EQ(t.minute, mi); EXPECT_EQ(t.second, s);
        // The fields that Python gives must map back to the count it printed.
        EXPECT_EQ(Make(y, mo, d, h, mi, s).GetSeconds(), back);
    }
}

// The zone comes from the platform's clock (the host's TZ on the emulated device); offsets are
// folded into -12:00 .. +13:00.
TEST(DateTime, LocalTimeOffset) {
    struct S_case {
        const char *zone;
        int minutes;
    };
    // POSIX TZ flips the sign, so "XYZ-1" is 60 minutes east. Offsets outside the range wrap by a
    // day: "XYZ-14" gives 840 - 1440 = -600, and "XYZ+13" gives -780 + 1440 = 660.
    const S_case cases[] = {
        {"UTC0", 0}, {"XYZ-1", 60}, {"XYZ-5:30", 330}, {"XYZ+5", -300}, {"XYZ-13", 780},
        {"XYZ-14", -600}, {"XYZ+12", -720}, {"XYZ+13", 660},
    };
    std::string saved = getenv("TZ") ? getenv("TZ") : "";
    for (const S_case &c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(GetLocalTimeOffset(), c.minutes) << c.zone;
    }
    setenv("TZ", "XYZ-2", 1);
    tzset();
    const time_t since_1980 = 315532800;   // 1980-01-01 in Unix time
    time_t before = time(nullptr);
    S_date_time now;
    now.SetNow();
    time_t after = time(nullptr);
    // At +2 h, SetNow's count lies between the Unix times read before and after it, shifted by
    // 7200 s and rebased to 1980.
    EXPECT_GE(now.total_seconds, uint32_t(before + 2 * 3600 - since_1980));
    EXPECT_LE(now.total_seconds, uint32_t(after + 2 * 3600 - since_1980));
    S_date_time same;
    same.SetSeconds(now.total_seconds);
    // Splitting the same count again must rebuild every byte of the record that SetNow filled.
    EXPECT_EQ(memcmp(&same, &now, sizeof now), 0);
    // Puts back the caller's TZ, or removes it if it was unset, so later tests see the zone they
    // started with.
    if (saved.empty())
        unsetenv("TZ");
    else
        setenv("TZ", saved.c_str(), 1);
    tzset();
}
