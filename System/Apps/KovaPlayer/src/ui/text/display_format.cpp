/*
 * Formats clock times and byte counts into wide strings. FormatByteSize picks bytes, kilobytes,
 * megabytes or gigabytes by size, using FormatHundredths for the two-decimal forms.
 */
#include "display_format.h"

#include "date_time.h"

void FormatClock(const S_date_time &time, Cstr_w &out, bool with_seconds) {
    out.Format(with_seconds ? u"%:#02%:#02%" : u"%:#02%") << uint32_t(time.hour)
        << uint32_t(time.minute);
    if (with_seconds)
        out << uint32_t(time.second);
}

// Whole units and hundredths: one decimal when the second is 0 ("1.5KB"), else two ("1.46KB").
static void FormatHundredths(Cstr_w &out, uint32_t units, uint32_t rest_of_1024,
                             const char16_t *unit) {
    // Hundredths are truncated: 1500 bytes leave 476, giving 46 and "1.46KB"; 1536 bytes leave
    // 512, giving 50 and "1.5KB".
    uint32_t h = rest_of_1024 * 100 / 1024;
    if (h % 10 == 0)
        out.Format(u"%.%") << units << h / 10;
    else
        out.Format(u"%.#02%") << units << h;
    out.AppendFormat(nullptr).AddWideTextParam(unit);
}

void FormatByteSize(uint32_t n, Cstr_w &out, bool compact, bool small_as_bytes) {
    out.Clear();
    // Below 1000: 512 gives "512B", or "0KB" when compact, otherwise tenths from n / 100, "0.5KB".
    if (n < 1000) {
        if (small_as_bytes)
            out.Format(u"%B") << n;
        else if (compact)
            out = u"0KB";
        else
            out.Format(u"0.%KB") << n / 100;
        return;
    }
    if (compact) {
        // Counts of 1000 to 1023 bytes show "1KB" rather than "0KB".
        uint32_t k = n < 1024 ? 1 : n / 1024;
        if (k < 1000) {
            out.Format(u"%KB") << k;
        } else if (k < 1048576) {
            // The tenth is (k % 1024 + 5) / 103, which is at most 9: 1536 KB gives "1.5MB".
            out.Format(u"%.%MB") << k / 1024 << ((k % 1024) + 5) / 103;
        } else {
            uint32_t m = (k + 512) / 1024;
            out.Format(u"%.%GB") << m / 1024 << ((m % 1024) + 5) / 103;
        }
        return;
    }
    if (n < 102400) {
        FormatHundredths(out, n / 1024, n % 1024, u"KB");
        return;
    }
    // Rounded in 64 bits: counts near 4 GB must not wrap to "0.0MB".
    uint32_t k = uint32_t((uint64_t(n) + 512) / 1024);
    if (n < 1024000)
        out.Format(u"%KB") << k;
    else if (k < 102400)
        FormatHundredths(out, k / 1024, k % 1024, u"MB");
    else
        out.Format(u"%MB") << (k + 512) / 1024;
}
