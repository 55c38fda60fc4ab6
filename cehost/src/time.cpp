// Tick count, sleeping, calendar times, time zone and critical sections.
#include <time.h>
#include <mutex>
#include "internal.h"

namespace cehost {

namespace {

const int64_t FILETIME_UNIX_EPOCH = 116444736000000000LL;   // 1970-01-01 in 100-ns since 1601
const int64_t TICKS_PER_SECOND = 10000000;

// Days from 1970-01-01 to a Gregorian date, counted in 400-year eras of 146097 days with years
// taken to start in March, so a leap day falls at the end of its year. Traced for 1970-01-01: y
// becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 x 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    // The inverse of DaysFromCivil: day 0 gives doe 135080, yoe 369, doy 306 and mp 10, so d is 1,
    // m is 1, and the year moves from 1969 to 1970 because the month is January.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (int64_t)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

int64_t ToInt(const FILETIME &ft)
{
    // The two halves joined as one signed count of 100-ns ticks.
    return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

FILETIME FromInt(int64_t v)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)((uint64_t)v & 0xFFFFFFFFu);
    ft.dwHighDateTime = (DWORD)((uint64_t)v >> 32);
    return ft;
}

void ToSystemTime(int64_t seconds, long ms, SYSTEMTIME *st)
{
    int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division truncates toward zero, so a negative rest is folded back: second -1 becomes day -1
    // at 23:59:59, which is 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        days--;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st->wYear = (WORD)y;
    st->wMonth = (WORD)m;
    st->wDay = (WORD)d;
    // days % 7 lies between -6 and 6, so adding 11 keeps it non-negative; day 0 gives 4, counting
    // Sunday as 0.
    st->wDayOfWeek = (WORD)(((days % 7) + 11) % 7);   // 1970-01-01 was a Thursday
    st->wHour = (WORD)(rest / 3600);
    st->wMinute = (WORD)(rest / 60 % 60);
    st->wSecond = (WORD)(rest % 60);
    st->wMilliseconds = (WORD)ms;
}

// Local time offset now, in seconds east of UTC.
long UtcOffsetSeconds()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // tm_gmtoff follows the host's TZ, daylight saving included, at this moment.
    return local.tm_gmtoff;
}

}  // namespace

FILETIME FileTimeFromUnix(int64_t seconds, long nanoseconds)
{
    // Example: 1 second and 500 ns past 1970 add 10000000 + 5 ticks to the epoch.
    return FromInt(FILETIME_UNIX_EPOCH + seconds * TICKS_PER_SECOND + nanoseconds / 100);
}

void UnixFromFileTime(const FILETIME &ft, int64_t &seconds, long &nanoseconds)
{
    int64_t v = ToInt(ft) - FILETIME_UNIX_EPOCH;
    seconds = v / TICKS_PER_SECOND;
    int64_t rest = v % TICKS_PER_SECOND;
    // One tick before 1970 gives v = -1: seconds first 0 and rest -1, then seconds -1 and
    // 999999900 ns.
    if (rest < 0) {
        rest += TICKS_PER_SECOND;
        seconds--;
    }
    nanoseconds = (long)(rest * 100);
}

uint64_t NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic, so changes to the wall clock do not move it.
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

}  // namespace cehost

DWORD GetTickCount()
{
    // Truncated to 32 bits, it wraps about every 49.7 days.
    return (DWORD)cehost::NowMs();
}

void Sleep(DWORD ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000;
    // When a signal interrupts it, nanosleep stores the time left in ts, so the loop sleeps only
    // the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void GetSystemTime(LPSYSTEMTIME st)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    cehost::ToSystemTime(ts.tv_sec, ts.tv_nsec / 1000000, st);
}

void GetLocalTime(LPSYSTEMTIME st)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The current offset is added before the split into fields.
    cehost::ToSystemTime(ts.tv_sec + cehost::UtcOffsetSeconds(), ts.tv_nsec / 1000000, st);
}

BOOL FileTimeToSystemTime(const FILETIME *ft, LPSYSTEMTIME st)
{
    // A set top bit would make the value negative as int64_t.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t v = cehost::ToInt(*ft);
    int64_t seconds = v / cehost::TICKS_PER_SECOND;
    // The ticks below a whole second, in milliseconds at 10000 ticks each.
    long ms = (long)(v % cehost::TICKS_PER_SECOND / 10000);
    // Seconds since 1601 -> since 1970.
    cehost::ToSystemTime(seconds - cehost::FILETIME_UNIX_EPOCH / cehost::TICKS_PER_SECOND, ms, st);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *st, LPFILETIME ft)
{
    // February allows 29 here; the leap-year rule below narrows it.
    static const unsigned month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > month_days[st->wMonth - 1] || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // 1900 is not a leap year, 2000 is.
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    if (st->wMonth == 2 && st->wDay == 29 && !leap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = cehost::DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *ft = cehost::FromInt(cehost::FILETIME_UNIX_EPOCH + seconds * cehost::TICKS_PER_SECOND +
                          (int64_t)st->wMilliseconds * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME *ft, LPFILETIME local)
{
    if (!ft || !local)
        return FALSE;
    *local = cehost::FromInt(cehost::ToInt(*ft) + (int64_t)cehost::UtcOffsetSeconds() * cehost::TICKS_PER_SECOND);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME *local, LPFILETIME ft)
{
    if (!ft || !local)
        return FALSE;
    *ft = cehost::FromInt(cehost::ToInt(*local) - (int64_t)cehost::UtcOffsetSeconds() * cehost::TICKS_PER_SECOND);
    return TRUE;
}

// The host's current offset (its TZ) stands for the device's zone; no daylight rules are kept.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    if (!tzi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *tzi = TIME_ZONE_INFORMATION();
    // Bias counts minutes west: an offset of +3600 s gives -60.
    tzi->Bias = (LONG)(-cehost::UtcOffsetSeconds() / 60);
    return TIME_ZONE_ID_UNKNOWN;
}

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    // Recursive, so a thread that holds the section may enter it again; each entry needs its own
    // leave.
    cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex *>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    static_cast<std::recursive_mutex *>(cs->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    static_cast<std::recursive_mutex *>(cs->impl)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return static_cast<std::recursive_mutex *>(cs->impl)->try_lock() ? TRUE : FALSE;
}
