/*
 * Checks the byte-size formatter in its three modes across every unit boundary, and the clock
 * formatter with and without seconds. Narrow turns the UTF-16 result into a std::string so it can
 * be compared with plain literals.
 */
#include "display_format.h"

#include <gtest/gtest.h>

#include <string>

#include "date_time.h"

namespace {

// Keeps only the low byte of each unit, which is enough for the ASCII text these formatters
// produce.
std::string Narrow(const Cstr_w &s) {
    std::string out;
    for (const char16_t *p = s.Chars(); *p; ++p)
        out += char(*p);
    return out;
}

}  // namespace

TEST(DisplayFormat, ByteSizeBoundaries) {
    struct S_case {
        uint32_t bytes;
        const char *full, *compact, *small_bytes;
    };
    // Columns are full, compact and small_bytes. Below 1000 bytes, full shows tenths of a kilobyte
    // truncated, so 999 gives 0.9KB, while small_bytes shows the raw count. 1500 bytes gives
    // 1500/1024 = 1.46 in full but 1KB in compact. Compact switches to GB at exactly 1073741824.
    const S_case cases[] = {
        {0, "0.0KB", "0KB", "0B"},
        {99, "0.0KB", "0KB", "99B"},
        {100, "0.1KB", "0KB", "100B"},
        {500, "0.5KB", "0KB", "500B"},
        {999, "0.9KB", "0KB", "999B"},
        {1000, "0.97KB", "1KB", "0.97KB"},          // 1000-1023 count as one kilobyte compact
        {1023, "0.99KB", "1KB", "0.99KB"},
        {1024, "1.0KB", "1KB", "1.0KB"},
        {1500, "1.46KB", "1KB", "1.46KB"},
        {1536, "1.5KB", "1KB", "1.5KB"},
        {1024 + 10, "1.0KB", "1KB", "1.0KB"},       // 0.97 hundredths truncate to 0
        {1024 * 9 + 1024 * 5 / 100 + 1, "9.05KB", "9KB", "9.05KB"},
        {102399, "99.99KB", "99KB", "99.99KB"},
        {102400, "100KB", "100KB", "100KB"},
        {102400 + 511, "100KB", "100KB", "100KB"},
        {102400 + 512, "101KB", "100KB", "101KB"},  // rounded kilobytes from 100 KB
        {1023999, "1000KB", "999KB", "1000KB"},
        {1024000, "0.97MB", "0.9MB", "0.97MB"},     // the first count in the megabyte rule
        {1048576, "1.0MB", "1.0MB", "1.0MB"},
        {1048576 + 1048576 / 2, "1.5MB", "1.5MB", "1.5MB"},
        {104857600 - 1024, "99.99MB", "99.9MB", "99.99MB"},
        {104857600, "100MB", "100.0MB", "100MB"},
        {104857600 + 524288, "101MB", "100.5MB", "101MB"},
        {1073741824u - 1024, "1024MB", "1023.9MB", "1024MB"},
        {1073741824u, "1024MB", "1.0GB", "1024MB"},
        {0xFFFFFFFFu, "4096MB", "4.0GB", "4096MB"},  // no wrap near 4 GB
    };
    for (const S_case &c : cases) {
        Cstr_w out;
        // The third argument selects compact and the fourth selects small_bytes, as the case
        // columns show.
        FormatByteSize(c.bytes, out, false, false);
        EXPECT_EQ(Narrow(out), c.full) << c.bytes;
        FormatByteSize(c.bytes, out, true, false);
        EXPECT_EQ(Narrow(out), c.compact) << c.bytes;
        FormatByteSize(c.bytes, out, false, true);
        EXPECT_EQ(Narrow(out), c.small_bytes) << c.bytes;
    }
    Cstr_w out = u"old text";   // the output is replaced, not appended to
    // With both flags set, a count under 1000 still prints as plain bytes.
    FormatByteSize(5, out, true, true);
    EXPECT_EQ(Narrow(out), "5B");
}

// The hour is not padded, while minutes and seconds always take two digits.
TEST(DisplayFormat, Clock) {
    S_date_time t;
    // Clear gives the fields that are not set below a defined value.
    t.Clear();
    t.hour = 7, t.minute = 5, t.second = 9;
    Cstr_w out;
    FormatClock(t, out, false);
    EXPECT_EQ(Narrow(out), "7:05");
    FormatClock(t, out, true);
    EXPECT_EQ(Narrow(out), "7:05:09");
    t.hour = 23, t.minute = 59, t.second = 0;
    FormatClock(t, out, true);
    EXPECT_EQ(Narrow(out), "23:59:00");
}
