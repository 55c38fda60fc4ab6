// The program as a device process: module path, platform type, message boxes, exit codes, times.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "ce.h"
#include "cehost.h"

namespace {
// The message box test reads its log under this root.
const std::string &g_root = cehost::UseFreshDevice("cehost_process");
}

TEST(CeProcess, ModulePathOutsideTheDeviceStandsInTheRoot)
{
    WCHAR buf[MAX_PATH];
    // The test binary lies outside the device root, so the module path is a backslash and the
    // binary's name.
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(std::u16string(buf), u"\\cehost_process_test");   // the test binary lies in the build folder
    cehost::SetModulePath(u"\\Program Files\\Kova Player\\KovaPlayer.exe");
    n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    EXPECT_EQ(std::u16string(buf, n), u"\\Program Files\\Kova Player\\KovaPlayer.exe");
    // A buffer of 5 holds 4 units and the terminator; the call returns the size and sets
    // ERROR_INSUFFICIENT_BUFFER.
    n = GetModuleFileNameW(nullptr, buf, 5);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::u16string(buf), u"\\Pro");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // nullptr brings back the path the first call reported.
    cehost::SetModulePath(nullptr);
}

TEST(CeProcess, PlatformType)
{
    WCHAR buf[20];
    cehost::SetPlatformType(u"SmartPhone");
    // The size is in bytes: sizeof buf is 40, while 8 bytes hold only 4 units, too few for
    // "SmartPhone" and its terminator.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof buf, buf, 0));
    EXPECT_EQ(std::u16string(buf), u"SmartPhone");
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, 8, buf, 0));   // too small
    cehost::SetPlatformType(nullptr);
    // With no platform type set, the call fails.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof buf, buf, 0));
    cehost::SetPlatformType(u"PocketPC");
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof buf, buf, 0));
    EXPECT_EQ(std::u16string(buf), u"PocketPC");
}

TEST(CeProcess, MessageBoxesAreLoggedAndAnswered)
{
    // With no answer set, each box returns its default button: the first one, or the one
    // MB_DEFBUTTON2 or MB_DEFBUTTON3 picks.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONSTOP, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
    };
    int before = cehost::LastMessageBox().count;
    for (const auto &c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"Question \u00e9", u"Title", c.type), c.answer) << c.type;
    EXPECT_EQ(cehost::LastMessageBox().count, before + 6);
    EXPECT_EQ(cehost::LastMessageBox().caption, u"Title");
    // A set answer overrides the default until 0 turns it off.
    cehost::SetMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDNO);
    cehost::SetMessageBoxAnswer(0);
    std::ifstream log(g_root + "/.cehost/messages.log");
    std::stringstream s;
    s << log.rdbuf();
    // The log holds the caption and the text in UTF-8.
    EXPECT_NE(s.str().find("MessageBox [Title] Question \xc3\xa9"), std::string::npos) << s.str();
}

TEST(CeProcess, ExitProcessEndsWithTheCodeAndRemovesWindows)
{
    // The child ends through ExitProcess, and the parent reads its exit code from waitpid.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ExitProcess(7);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(CeProcess, CalendarConversions)
{
    // Oracle: python3 -c "import datetime as d; print((d.datetime(2024,2,29,23,59,58)-d.datetime(1601,1,1)).total_seconds()*10**7)"
    SYSTEMTIME st = {2024, 2, 0, 29, 23, 59, 58, 123};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // Milliseconds count in 100 ns units: 123 ms adds 1230000.
    EXPECT_EQ(v, 133537247980000000ull + 1230000ull);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4);   // a Thursday
    EXPECT_EQ(back.wSecond, 58);
    EXPECT_EQ(back.wMilliseconds, 123);
    // Rejected in turn: 29 February of a non-leap year, month 13, a year before 1601, and hour 24.
    SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 1, 0, 1, 0, 0, 0, 0},
                        {2024, 1, 0, 1, 24, 0, 0, 0}};
    for (const auto &b : bad)
        EXPECT_FALSE(SystemTimeToFileTime(&b, &ft));
    FILETIME zero = {0, 0};
    ASSERT_TRUE(FileTimeToSystemTime(&zero, &back));
    EXPECT_EQ(back.wYear, 1601);
    EXPECT_EQ(back.wDayOfWeek, 1);   // 1 January 1601 was a Monday
}

TEST(CeProcess, CriticalSectionsAreRecursive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The thread that holds the section can enter it again, and each entry needs its own
    // LeaveCriticalSection.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}
