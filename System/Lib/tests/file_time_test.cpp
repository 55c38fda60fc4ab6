// Last-write times of files as local time, in a zone two hours east of UTC.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>

#include "cehost.h"
#include "date_time.h"
#include "file.h"

namespace {
// Before anything reads the local time.
const int g_zone = setenv("TZ", "<+02>-2", 1);
// The device path \t.bin is the host file g_root + "/t.bin", as the stat call below shows.
const std::string &g_root = cehost::UseFreshDevice("lib_file_time");
}

TEST(FileTime, LocalTimeRoundTripAndUtcOnDisk)
{
    ASSERT_EQ(g_zone, 0);
    // With TZ "<+02>-2" the offset is 120 minutes east of UTC.
    ASSERT_EQ(GetLocalTimeOffset(), 120);
    std::ofstream(g_root + "/t.bin") << "t";
    S_date_time local;
    local.Clear();
    local.year = 2007;
    local.month = 2;    // March
    local.day = 13;     // the 14th
    local.hour = 17;
    local.minute = 9;
    local.second = 26;
    local.SetSeconds(local.GetSeconds());
    ASSERT_TRUE(C_file::SetTime(u"\\t.bin", local));
    struct stat st;
    ASSERT_EQ(stat((g_root + "/t.bin").c_str(), &st), 0);
    // Local 17:09:26 minus the 120-minute offset is 15:09:26 UTC, so the file on disk holds UTC
    // seconds.
    EXPECT_EQ((long long)st.st_mtime, 1173884966LL);   // calendar.timegm((2007,3,14,15,9,26))
    S_date_time back;
    ASSERT_TRUE(C_file::GetTime(u"\\t.bin", back));
    EXPECT_EQ(back.year, 2007);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 13);
    EXPECT_EQ(back.hour, 17);
    EXPECT_EQ(back.minute, 9);
    EXPECT_EQ(back.second, 26);
    // A missing file and a path beginning with ':' both make GetTime fail. SetTime does not create
    // a missing file.
    EXPECT_FALSE(C_file::GetTime(u"\\missing.bin", back));
    EXPECT_FALSE(C_file::GetTime(u":HKCU\\A\\B", back));
    EXPECT_FALSE(C_file::SetTime(u"\\missing.bin", local));
}
