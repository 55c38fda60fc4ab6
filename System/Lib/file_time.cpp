// Last-write times of disk files, as local time. Kept apart from the other file operations:
// only its users need the local time offset.
#include "ce.h"
#include "date_time.h"
#include "file.h"

bool C_file::GetTime(const char16_t *name, S_date_time &out)
{
    if (name[0] == ':')
        return false;
    Cstr_w full;
    GetFullPath(name, full);
    HANDLE h = CreateFileW(full.Chars(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft;
    SYSTEMTIME st;
    bool ok = GetFileTime(h, nullptr, nullptr, &ft) && FileTimeToSystemTime(&ft, &st);
    CloseHandle(h);
    // The record counts from 1980: an older time has no value in it.
    if (!ok || st.wYear < 1980)
        return false;
    S_date_time utc;
    utc.Clear();
    utc.year = st.wYear;
    utc.month = uint16_t(st.wMonth - 1);
    utc.day = uint16_t(st.wDay - 1);
    utc.hour = st.wHour;
    utc.minute = st.wMinute;
    utc.second = st.wSecond;
    out.SetSeconds(utc.GetSeconds() + uint32_t(GetLocalTimeOffset() * 60));
    return true;
}

bool C_file::SetTime(const char16_t *name, const S_date_time &time)
{
    if (name[0] == ':')
        return false;
    S_date_time utc;
    utc.SetSeconds(time.GetSeconds() - uint32_t(GetLocalTimeOffset() * 60));
    SYSTEMTIME st = {utc.year, uint16_t(utc.month + 1), 0, uint16_t(utc.day + 1),
                     utc.hour, utc.minute, utc.second, 0};
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return false;
    Cstr_w full;
    GetFullPath(name, full);
    HANDLE h = CreateFileW(full.Chars(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = SetFileTime(h, nullptr, nullptr, &ft) != FALSE;
    CloseHandle(h);
    return ok;
}
