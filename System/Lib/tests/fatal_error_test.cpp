// The boxes and the allocator: what is shown, and how the process ends.
#include "fatal_error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cehost.h"
#include "mem_alloc.h"

// A refused allocation must reach our fatal error, not the sanitizer's own report.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

std::string Utf8(const std::u16string &s) { return cehost::Utf8(s); }

TEST(ShowMessageBox, NumberShownAfterText)
{
    struct Case {
        uint32_t number;
        const char *shown;
    };
    static const Case cases[] = {
        {0, "disk gone"},
        {5, "disk gone (5)"},
        {uint32_t(-1), "disk gone (4294967295)"},
    };
    for (const Case &c : cases) {
        ShowMessageBox(u"Title", u"disk gone", c.number, MSG_ICON_STOP);
        const cehost::MessageBoxRecord &box = cehost::LastMessageBox();
        EXPECT_EQ(Utf8(box.caption), "Title");
        EXPECT_EQ(Utf8(box.text), c.shown);
        EXPECT_EQ(box.type, 16u);
    }
}

TEST(ShowInfo, ShowsAndReturns)
{
    ShowInfo("note", 7);
    EXPECT_EQ(Utf8(cehost::LastMessageBox().caption), "Info");
    EXPECT_EQ(Utf8(cehost::LastMessageBox().text), "note (7)");
    EXPECT_EQ(cehost::LastMessageBox().type, 64u);
    ShowInfoW(u"\u00e9t\u00e9");
    EXPECT_EQ(Utf8(cehost::LastMessageBox().text), "\xC3\xA9t\xC3\xA9");
}

TEST(MemAlloc, ZeroSizeGivesNull)
{
    EXPECT_EQ(MemAlloc(0), nullptr);
    void *p = MemAlloc(1);
    EXPECT_NE(p, nullptr);
    MemFree(p);
    MemFree(nullptr);
    EXPECT_EQ(BlockBytes(0x40000000u, 4), 0xFFFFFFFFu);
    EXPECT_EQ(BlockBytes(0x3FFFFFFFu, 4), 0xFFFFFFFCu);
}

// Marker written by whatever runs when a process ends normally: static destructors, exit handlers.
std::string MarkerPath()
{
    return std::string(KOVA_BUILD_DIR) + "/fatal_error_test_" + std::to_string(getpid()) + ".saved";
}

std::string g_marker;

void WriteMarker()
{
    if (FILE *f = fopen(g_marker.c_str(), "w"))
        fclose(f);
}

struct S_saver {
    ~S_saver() { WriteMarker(); }
};

// The child arms both ways of saving at exit, then ends as asked.
void EndChild(bool fatal)
{
    static S_saver saver;
    (void)saver;
    atexit(WriteMarker);
    if (fatal)
        FatalError("boom", 5);
    exit(0);
}

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(FatalErrorDeathTest, ExitsWithCodeOneAndSavesNothing)
{
    g_marker = MarkerPath();
    remove(g_marker.c_str());
    // Control: a normal exit does run the savers, so the check below can see them.
    EXPECT_EXIT(EndChild(false), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Exists(g_marker));
    remove(g_marker.c_str());

    EXPECT_EXIT(EndChild(true), testing::ExitedWithCode(1), "MessageBox \\[Fatal error\\] boom \\(5\\)");
    EXPECT_FALSE(Exists(g_marker));
    remove(g_marker.c_str());
}

TEST(FatalErrorDeathTest, TextsAndNumbers)
{
    EXPECT_EXIT(FatalError("plain"), testing::ExitedWithCode(1), "\\[Fatal error\\] plain\n");
    EXPECT_EXIT(FatalError("neg", uint32_t(-1)), testing::ExitedWithCode(1),
                "\\[Fatal error\\] neg \\(4294967295\\)");
    EXPECT_EXIT(FatalErrorW(u"wide \u00e9", 3), testing::ExitedWithCode(1),
                "\\[Fatal error\\] wide \xC3\xA9 \\(3\\)");
    EXPECT_EXIT(ShowInfo("bye", 0, true), testing::ExitedWithCode(0), "\\[Info\\] bye");
}

TEST(FatalErrorDeathTest, AllocationFailure)
{
    EXPECT_EXIT(MemAlloc(0xFFFFFFFFu), testing::ExitedWithCode(1),
                "\\[Fatal error\\] Failed to alloc memory \\(4294967295\\)");
#ifndef __SANITIZE_ADDRESS__
    // Object creation goes through MemAlloc too (the sanitizer build keeps the sanitizer's own
    // operator new, which its run-time library supplies before ours is linked).
    volatile uint32_t huge = 0xF0000000u;
    char *volatile block = nullptr;
    EXPECT_EXIT(block = new char[huge], testing::ExitedWithCode(1),
                "\\[Fatal error\\] Failed to alloc memory \\(4026531840\\)");
    delete[] block;
#endif
}

} // namespace
