// The player level over stand-in platform parts: the temporary folder removed at exit and no
// other folder ever emptied, the recent commands, the colour scheme, the soft keys in the three
// rotations, the ease curve, and a decoder that cannot be bound: the error box names the
// FourCC over a fresh first window and the program goes on.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES kova_resources Codec_Kova_PPC: the program folder's archive and decoder library.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "build_product.h"
#include "cehost.h"
#include "file.h"
#include "media_screen.h"
#include "playback_rules.h"
#include "player_application.h"
#include "player_window.h"
#include "avi_index.h"
#include "file_browser.h"
#include "media_screen.h"
#include "run_command.h"
#include "settings_screen.h"
#include "text_tokens.h"
#include "video_setup.h"
#include "zip_archive.h"
#include "framework_fakes.h"
#include "memory_display.h"
#include "test_player.h"

namespace {

// The player's file list holds these entries, in order.
void ListFiles(C_player_application &player, std::initializer_list<const char16_t *> paths)
{
    for (const char16_t *path : paths) {
        S_file_entry entry;
        entry.path = path;
        player.file_list.PushBack(entry);
    }
}

class PlayerApplication : public testing::Test {
protected:
    void SetUp() override { PlayerApplicationSetUp(); }
};

}  // namespace

TEST_F(PlayerApplication, RemovesOnlyItsTemporaryFolder)
{
    {
        C_test_player player;
    }
    EXPECT_FALSE(Exists("Prog/Kova/tmp"));
    EXPECT_TRUE(Exists("Prog/Kova/keep.txt"));
    EXPECT_TRUE(Exists("Prog/KovaPlayer.exe"));
    // The state files of the exit went to their places.
    EXPECT_TRUE(Exists("Prog/Kova/config.txt"));
    EXPECT_TRUE(Exists("Prog/Kova/FileList.ini"));
}

TEST_F(PlayerApplication, ATemporaryFolderNameThatLeadsToTheProgramDeletesNothing)
{
    const char16_t *names[] = {u"", nullptr, u"\\Prog\\", u"\\PROG", u"..\\", u"\\", u"Kova\\..\\", u".\\",
                               u"Kova\\tmp\\..\\..\\"};
    for (const char16_t *name : names) {
        {
            C_test_player player;
            player.temp_folder = name;
        }
        EXPECT_TRUE(Exists("Prog/KovaPlayer.exe"));
        EXPECT_TRUE(Exists("Prog/Kova/keep.txt"));
        EXPECT_TRUE(Exists("Prog/Kova/tmp/a.bin"));
        EXPECT_TRUE(Exists("top.txt"));
    }
}

TEST_F(PlayerApplication, ARecentCommandPlaysItsEntryOnlyWhenListed)
{
    C_test_player player;
    ListFiles(player, {u"\\a.avi", u"\\b.avi", u"\\c.avi"});
    player.recent_list.PushBack(Cstr_w(u"\\c.avi"));
    player.recent_list.PushBack(Cstr_w(u"\\gone.avi"));
    player.current_index = 0;
    player.HandleCommand(COMMAND_RECENT + 1);   // not in the file list
    EXPECT_EQ(player.current_index, 0);
    player.HandleCommand(COMMAND_RECENT + 2);   // past the recent list
    EXPECT_EQ(player.current_index, 0);
    player.HandleCommand(COMMAND_RECENT + 0);
    EXPECT_EQ(player.current_index, 2);
    player.HandleCommand(COMMAND_ABOUT);
    ASSERT_NE(player.GetTopWindow(), nullptr);
}

TEST_F(PlayerApplication, SchemeColoursAndEaseCurve)
{
    C_test_player player;
    struct {
        uint32_t id, argb;
    } colours[] = {{0, 0xff80b0d0}, {1, 0xff4040ff}, {3, 0xffffffff}, {4, 0xff78a8c0}, {15, 0xff000000}};
    for (auto &c : colours)
        EXPECT_EQ(player.GetColour(c.id), c.argb) << c.id;
    EXPECT_EQ(player.GetColour(13), player.C_canvas::GetColour(13));
    const int32_t curve[4] = {0, 0, 0x10000, 0x10000};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(player.ease_curve.p[i].Raw(), curve[i]) << i;
}

TEST_F(PlayerApplication, SoftKeysFollowTheRotation)
{
    // 240 x 320, larger line height 15: T = (560 x 410 >> 16) + 1 = 4.
    struct {
        int32_t rotation;
        S_rect left, right;
    } cases[] = {
        {0, {5, 301, 80, 14}, {155, 301, 80, 14}},
        {1, {5, 1, 80, 14}, {5, 301, 80, 14}},
        {3, {155, 305, 80, 14}, {155, 1, 80, 14}},
        {2, {5, 301, 80, 14}, {155, 301, 80, 14}},
    };
    C_test_player player;
    for (auto &c : cases) {
        player.fake_display->rotation = c.rotation;
        player.LayoutSoftKeys();
        const S_rect &l = player.GetSoftKey(0).area, &r = player.GetSoftKey(1).area;
        EXPECT_EQ(std::make_tuple(l.x, l.y, l.width, l.height),
                  std::make_tuple(c.left.x, c.left.y, c.left.width, c.left.height)) << c.rotation;
        EXPECT_EQ(std::make_tuple(r.x, r.y, r.width, r.height),
                  std::make_tuple(c.right.x, c.right.y, c.right.width, c.right.height)) << c.rotation;
    }
}

TEST_F(PlayerApplication, AnUnboundDecoderIsReportedAndTheProgramGoesOn)
{
    C_test_player player;
    player.decoder_library = u"Codec_Missing.dll";
    EXPECT_EQ(player.BindVideoDecoder(176, 144, 'X' | 'V' << 8 | 'I' << 16 | uint32_t('D') << 24, true), nullptr);
    EXPECT_EQ(player.GetTopWindow(), nullptr);   // a picture-only open tells nothing
    EXPECT_EQ(player.BindVideoDecoder(176, 144, 'X' | 'V' << 8 | 'I' << 16 | uint32_t('D') << 24, false), nullptr);
    C_window *top = player.GetTopWindow();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);
    C_message_box *box = static_cast<C_message_box *>(top);
    EXPECT_EQ(box->title, 61);
    EXPECT_TRUE(bool(box->background_painter));   // the skin panel
    std::u16string text(box->text.wide_text.Chars());
    EXPECT_NE(text.find(u"\"XVID\""), std::u16string::npos);
    // Over the first window, and nothing quit.
    ASSERT_NE(top->parent.Get(), nullptr);
    EXPECT_EQ(top->parent->parent.Get(), nullptr);
    EXPECT_EQ(player.fake_host.quits, 0);
}

namespace {

std::u16string Paths(const C_media_application &app)
{
    std::u16string all;
    for (uint32_t i = 0; i < app.file_list.Size(); i++)
        all += std::u16string(app.file_list[i].path.Chars()) + u"|";
    return all;
}

}  // namespace

TEST_F(PlayerApplication, FileListLoadKeepsTheIndexOnItsFile)
{
    mkdir(Host("v").c_str(), 0777);
    for (const char *name : {"v/a.avi", "v/c.avi", "v/d.avi"})
        Touch(name);
    C_test_player player;
    // Entry 1 is gone since: index 3 moves to 2, still naming d.
    WriteFileList(3, u"\\v\\a.avi\n\\v\\b.avi\n\r\n\\v\\c.avi\n\\v\\d.avi\n");
    ASSERT_TRUE(player.LoadFileList());
    EXPECT_EQ(Paths(player), u"\\v\\a.avi|\\v\\c.avi|\\v\\d.avi|");
    EXPECT_EQ(player.current_index, 2);
    EXPECT_EQ(player.file_list[0].size, 1u);
    EXPECT_EQ(player.file_list[0].duration, -1);
    // The mark and the index alone: an empty list, index -1.
    WriteFileList(5, u"");
    ASSERT_TRUE(player.LoadFileList());
    EXPECT_EQ(player.file_list.Size(), 0u);
    EXPECT_EQ(player.current_index, -1);
    // No mark: not a list.
    std::ofstream(Host("Prog/Kova/FileList.ini"), std::ios::binary) << "ab";
    EXPECT_FALSE(player.LoadFileList());
}

TEST_F(PlayerApplication, FileListSavedAsItLoads)
{
    mkdir(Host("v").c_str(), 0777);
    Touch("v/a.avi");
    Touch("v/b.kova");
    {
        C_test_player player;
        ListFiles(player, {u"\\v\\b.kova", u"\\v\\a.avi"});
        player.current_index = 1;
    }
    C_test_player again;
    ASSERT_TRUE(again.LoadFileList());
    EXPECT_EQ(Paths(again), u"\\v\\b.kova|\\v\\a.avi|");
    EXPECT_EQ(again.current_index, 1);
}

TEST_F(PlayerApplication, MergeKeepsListedFilesDropsGoneOnesAndAddsNewOnes)
{
    mkdir(Host("v").c_str(), 0777);
    Touch("v/a.avi");
    Touch("v/new.AVI");
    std::ofstream(Host("v/empty.avi"));   // 0 bytes: never added
    C_test_player player;
    ListFiles(player, {u"\\v\\gone.avi", u"\\v\\a.avi"});
    player.file_list[1].duration = 1234;
    player.current_index = 1;
    EXPECT_TRUE(player.MergeFolderScan(VIDEO_EXTENSIONS));
    EXPECT_EQ(Paths(player), u"\\v\\a.avi|\\v\\new.AVI|");
    EXPECT_EQ(player.current_index, 0);   // it moved down with its entry
    EXPECT_EQ(player.file_list[0].duration, 1234);
    EXPECT_EQ(player.file_list[0].size, 1u);
    EXPECT_FALSE(player.MergeFolderScan(VIDEO_EXTENSIONS));
}

TEST_F(PlayerApplication, ExtensionsMatchWithoutCase)
{
    struct {
        const char16_t *extension;
        bool match;
    } cases[] = {{u"avi", true}, {u"AVI", true}, {u"Kova", true}, {u"av", false}, {u"avii", false},
                 {u"", false}, {u"txt", false}};
    for (auto &c : cases)
        EXPECT_EQ(MatchExtensionList(c.extension, VIDEO_EXTENSIONS), c.match);
}

TEST_F(PlayerApplication, SortOrders)
{
    C_test_player player;
    struct {
        const char16_t *path;
        uint32_t size, time;
        int32_t duration;
    } entries[] = {{u"\\x\\b.avi", 30, 5, 100}, {u"\\a.avi", 10, 7, -1}, {u"\\y\\D.avi", 20, 6, 300},
                   {u"\\c.avi", 20, 9, 200}};
    for (auto &e : entries) {
        S_file_entry entry;
        entry.path = e.path;
        entry.size = e.size;
        entry.time = e.time;
        entry.duration = e.duration;
        player.file_list.PushBack(entry);
    }
    player.recent_list.PushBack(Cstr_w(u"\\c.avi"));
    player.recent_list.PushBack(Cstr_w(u"\\a.avi"));
    struct {
        int32_t mode;
        const char16_t *order;
    } modes[] = {
        {0, u"\\a.avi|\\x\\b.avi|\\c.avi|\\y\\D.avi|"},
        {1, u"\\a.avi|\\c.avi|\\y\\D.avi|\\x\\b.avi|"},
        {2, u"\\c.avi|\\a.avi|\\x\\b.avi|\\y\\D.avi|"},
        {3, u"\\y\\D.avi|\\c.avi|\\x\\b.avi|\\a.avi|"},
        {4, u"\\c.avi|\\a.avi|\\y\\D.avi|\\x\\b.avi|"},
        {7, u"\\a.avi|\\x\\b.avi|\\c.avi|\\y\\D.avi|"},
    };
    for (auto &m : modes) {
        player.settings->flags = (player.settings->flags & ~(7 << 16)) | m.mode << 16;
        player.current_index = 3;
        player.SortFileList();
        EXPECT_EQ(Paths(player), m.order) << m.mode;
        EXPECT_EQ(player.current_index, 0);
    }
}

TEST_F(PlayerApplication, RecentListKeepsFilesThatOpenAndAnEmptyListDeletesItsFile)
{
    mkdir(Host("v").c_str(), 0777);
    Touch("v/a.avi");
    std::string bytes;
    for (char c : std::string("\\v\\gone.avi\n\\v\\a.avi\n"))
        bytes += std::string{c, '\0'};
    std::ofstream(Host("Prog/recent.txt"), std::ios::binary) << bytes;
    {
        C_test_player player;
        player.LoadRecentList();
        ASSERT_EQ(player.recent_list.Size(), 1u);
        EXPECT_TRUE(player.recent_list[0].EqualsText(u"\\v\\a.avi"));
    }
    std::ifstream in(Host("Prog/recent.txt"), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, std::string("\\\0v\0\\\0a\0.\0a\0v\0i\0\n\0", 18));
    {
        C_test_player player;   // nothing loaded: the empty list deletes the file
    }
    EXPECT_FALSE(Exists("Prog/recent.txt"));
}

namespace {

std::string ReadHost(const std::string &device_path)
{
    std::ifstream in(Host(device_path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Dword(std::string &bytes, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        bytes += char(v >> (8 * i) & 0xFF);
}

// A "SaveFilePos.bin" entry: the length word, the units and the position.
void ResumeEntry(std::string &bytes, uint32_t length_word, const std::string &path, int32_t position)
{
    Dword(bytes, length_word);
    for (char c : path)
        bytes += std::string{c, '\0'};
    Dword(bytes, uint32_t(position));
}

std::u16string Recent(const C_player_application &app)
{
    std::u16string all;
    for (uint32_t i = 0; i < app.recent_list.Size(); i++)
        all += std::u16string(app.recent_list[i].Chars()) + u"|";
    return all;
}

}  // namespace

TEST_F(PlayerApplication, RecentListHoldsEachPathOnceNewestFirstAtMostEight)
{
    C_test_player player;
    for (const char16_t *p : {u"A", u"B", u"A"})
        player.AddRecent(Cstr_w(p));
    EXPECT_EQ(Recent(player), u"A|B|");
    // The path may be the list's own entry.
    player.AddRecent(player.recent_list[1]);
    EXPECT_EQ(Recent(player), u"B|A|");
    player.recent_list.Clear();
    for (char16_t c = u'0'; c <= u'9'; c++)
        player.AddRecent(Cstr_w(std::u16string(1, c).c_str()));
    EXPECT_EQ(Recent(player), u"9|8|7|6|5|4|3|2|");
    player.recent_list.Clear();
}

// A damaged or hand-made "recent.txt" may name a path twice; the reader keeps both. Adding or
// removing the path takes its last entry off, the first one stays.
TEST_F(PlayerApplication, RecentListNamingAPathTwiceLosesItsLastEntry)
{
    mkdir(Host("r").c_str(), 0777);
    Touch("r/a.avi");
    Touch("r/b.avi");
    std::string bytes;   // UTF-16 lines, each ended by a line feed
    for (std::string line : {"\\r\\a.avi", "\\r\\b.avi", "\\r\\a.avi"})
        for (char c : line + "\n")
            bytes += std::string{c, '\0'};
    std::ofstream(Host("Prog/recent.txt"), std::ios::binary) << bytes;
    C_test_player player;
    player.LoadRecentList();
    ASSERT_EQ(Recent(player), u"\\r\\a.avi|\\r\\b.avi|\\r\\a.avi|");
    player.AddRecent(Cstr_w(u"\\r\\a.avi"));
    EXPECT_EQ(Recent(player), u"\\r\\a.avi|\\r\\a.avi|\\r\\b.avi|");
    player.RemoveRecent(Cstr_w(u"\\r\\a.avi"));
    EXPECT_EQ(Recent(player), u"\\r\\a.avi|\\r\\b.avi|");
    player.recent_list.Clear();
    unlink(Host("r/a.avi").c_str());
    unlink(Host("r/b.avi").c_str());
    rmdir(Host("r").c_str());
}

TEST_F(PlayerApplication, ResumePositionsFoundWithoutCaseEvictedOldestFirstAndKeptAcrossRuns)
{
    unlink(Host("Prog/Kova/SaveFilePos.bin").c_str());
    {
        S_resume_list list;
        // No file and nothing stored: nothing to write.
        list.Update(0, Cstr_w(u"\\V\\x.avi"));
        EXPECT_FALSE(list.valid);
        list.Update(120000, Cstr_w(u"\\V\\Clip.AVI"));
        EXPECT_EQ(list.Find(Cstr_w(u"\\v\\clip.avi")), 120000);
        list.Update(0, Cstr_w(u"\\v\\clip.avi"));
        EXPECT_EQ(list.Find(Cstr_w(u"\\V\\Clip.AVI")), 0);
        for (int i = 0; i < 11; i++)
            list.Update(1000 + i, Cstr_w((std::u16string(u"\\f") + char16_t(u'a' + i)).c_str()));
        ASSERT_EQ(list.entries.Size(), 10u);
        EXPECT_EQ(list.Find(Cstr_w(u"\\fa")), 0);   // the oldest went
        list.Update(5, Cstr_w(u"\\fb"));            // moves to the newest end
        EXPECT_TRUE(list.entries.Back()->path.EqualsText(u"\\fb"));
        list.Save();
    }
    S_resume_list next_run;
    EXPECT_EQ(next_run.Find(Cstr_w(u"\\FB")), 5);
    EXPECT_EQ(next_run.Find(Cstr_w(u"\\fk")), 1010);
    EXPECT_TRUE(next_run.valid);
    EXPECT_EQ(next_run.entries.Size(), 10u);
    next_run.entries.Clear();
}

TEST_F(PlayerApplication, DamagedResumeFilesGiveAnEmptyListThatIsNotWritten)
{
    std::string head;
    Dword(head, 1);
    std::string good_entry;
    ResumeEntry(good_entry, 0x80000003, "\\ab", 700);
    struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"second length word without bit 31", [&] {
             std::string b = head;
             Dword(b, 2);
             ResumeEntry(b, 0x80000003, "\\ab", 700);
             ResumeEntry(b, 5, "\\abcd", 900);
             return b;
         }()},
        {"a count of a million", [&] {
             std::string b = head;
             Dword(b, 1000000);
             return b + good_entry;
         }()},
        {"eleven entries", [&] {
             std::string b = head;
             Dword(b, 11);
             for (int i = 0; i < 11; i++)
                 b += good_entry;
             return b;
         }()},
        {"cut inside an entry", [&] {
             std::string b = head;
             Dword(b, 1);
             return b + good_entry.substr(0, 9);
         }()},
        {"length beyond the file", [&] {
             std::string b = head;
             Dword(b, 1);
             ResumeEntry(b, 0x80000000 | 600, "\\ab", 1);
             return b;
         }()},
        {"version 2", [&] {
             std::string b;
             Dword(b, 2);
             Dword(b, 1);
             return b + good_entry;
         }()},
        {"three bytes", std::string("\x01\0\0", 3)},
    };
    for (auto &c : cases) {
        std::ofstream(Host("Prog/Kova/SaveFilePos.bin"), std::ios::binary) << c.bytes;
        S_resume_list list;
        EXPECT_EQ(list.Find(Cstr_w(u"\\ab")), 0) << c.name;
        EXPECT_FALSE(list.valid) << c.name;
        EXPECT_EQ(list.entries.Size(), 0u) << c.name;
        list.Save();
        EXPECT_EQ(ReadHost("Prog/Kova/SaveFilePos.bin"), c.bytes) << c.name << ": rewritten";
    }
    // Sound: its entry is found.
    std::string sound = head;
    Dword(sound, 1);
    std::ofstream(Host("Prog/Kova/SaveFilePos.bin"), std::ios::binary) << sound + good_entry;
    S_resume_list list;
    EXPECT_EQ(list.Find(Cstr_w(u"\\AB")), 700);
    list.entries.Clear();
}

// One run's exit writes the list, its order, the recent files and the resume positions; the next
// run's start reads them back, and each damaged file is ignored without losing the others.
TEST_F(PlayerApplication, StateFilesReadBackByTheNextRunEachDamagedOneAlone)
{
    mkdir(Host("v").c_str(), 0777);
    for (const char *name : {"v/a.avi", "v/b.avi", "v/c.avi"})
        Touch(name);
    auto first_run = [] {
        C_test_player player;
        ListFiles(player, {u"\\v\\c.avi", u"\\v\\a.avi", u"\\v\\b.avi"});
        player.current_index = 2;
        player.AddRecent(Cstr_w(u"\\v\\a.avi"));
        player.AddRecent(Cstr_w(u"\\v\\c.avi"));
        player.resume_list.Update(4500, Cstr_w(u"\\v\\B.avi"));
    };
    const std::string damage[] = {"", "Prog/Kova/FileList.ini", "Prog/recent.txt", "Prog/Kova/SaveFilePos.bin"};
    for (const std::string &damaged : damage) {
        unlink(Host("Prog/Kova/SaveFilePos.bin").c_str());
        first_run();
        if (!damaged.empty()) {
            std::string bytes = ReadHost(damaged);
            // A line of 600 units at the front (read as two lines that name no file, each of
            // which moves the stored index down as a vanished file would); the resume file's
            // count becomes a million.
            if (damaged == "Prog/Kova/SaveFilePos.bin")
                bytes.replace(4, 4, std::string("\x40\x42\x0f\x00", 4));
            else
                bytes.insert(damaged == "Prog/recent.txt" ? 0 : 6, std::string(1200, 'x') + std::string("\n\0", 2));
            std::ofstream(Host(damaged), std::ios::binary) << bytes;
        }
        C_test_player player;
        bool listed = player.LoadFileList();
        player.LoadRecentList();
        EXPECT_TRUE(listed) << damaged;
        EXPECT_EQ(Paths(player), u"\\v\\c.avi|\\v\\a.avi|\\v\\b.avi|") << damaged;
        EXPECT_EQ(player.current_index, damaged == "Prog/Kova/FileList.ini" ? 0 : 2) << damaged;
        EXPECT_EQ(Recent(player), u"\\v\\c.avi|\\v\\a.avi|") << damaged;
        int32_t expected = damaged == "Prog/Kova/SaveFilePos.bin" ? 0 : 4500;
        EXPECT_EQ(player.resume_list.Find(Cstr_w(u"\\v\\b.avi")), expected) << damaged;
        player.resume_list.Update(4500, Cstr_w(u"\\v\\b.avi"));
    }
    // The damaged resume file was rewritten sound at the last exit.
    S_resume_list list;
    EXPECT_EQ(list.Find(Cstr_w(u"\\v\\b.avi")), 4500);
    list.entries.Clear();
}

namespace {

// The four state files as the next start reads them: the file list, the recent files, the volume
// setting and the resume positions of b and a; "+tmp" after each whose temporary copy is still
// beside it once read (not taken).
const char *const STATE_FILES[] = {"Prog/Kova/FileList.ini", "Prog/recent.txt", "Prog/Kova/config.txt",
                                   "Prog/Kova/SaveFilePos.bin"};

std::string StartSees()
{
    C_test_player player;
    std::string seen[4];
    seen[0] = player.LoadFileList() ? cehost::Utf8(Paths(player)) : "none";
    player.LoadRecentList();
    seen[1] = cehost::Utf8(Recent(player));
    seen[2] = player.LoadSettings() ? std::to_string(player.settings_record.media.volume) : "none";
    seen[3] = std::to_string(player.resume_list.Find(Cstr_w(u"\\v\\b.avi"))) + "," +
              std::to_string(player.resume_list.Find(Cstr_w(u"\\v\\a.avi")));
    std::string all;
    for (int i = 0; i < 4; i++) {
        all += (i ? " / " : "") + seen[i];
        if (Exists(std::string(STATE_FILES[i]) + ".tmp"))
            all += " +tmp";
    }
    return all;
}

}  // namespace

// A run's exit stopped (the end of power) inside the replacement of each state file in turn, or
// a state file found with a temporary copy cut short beside it or alone: the next start reads
// every file as the old run or the new run left it, never none, and takes no copy cut short.
TEST_F(PlayerApplication, StateFilesSurviveAnExitStoppedInTheirReplacement)
{
    mkdir(Host("v").c_str(), 0777);
    for (const char *name : {"v/a.avi", "v/b.avi"})
        Touch(name);
    const char *const *files = STATE_FILES;   // in the order the exit writes them
    const char *old_seen[] = {"\\v\\a.avi|", "\\v\\a.avi|", "5", "0,1000"};
    const char *new_seen[] = {"\\v\\b.avi|\\v\\a.avi|", "\\v\\b.avi|\\v\\a.avi|", "9", "2000,1000"};
    const char *none_seen[] = {"none", "", "none", "0,0"};
    auto clean = [&] {
        for (const char *file : STATE_FILES)
            for (const char *side : {"", ".tmp", ".old"})
                unlink(Host(std::string(file) + side).c_str());
    };
    auto old_run = [] {
        C_test_player player;
        ListFiles(player, {u"\\v\\a.avi"});
        player.current_index = 0;
        player.AddRecent(Cstr_w(u"\\v\\a.avi"));
        player.settings_record.media.volume = 5;
        player.resume_list.Update(1000, Cstr_w(u"\\v\\a.avi"));
    };
    auto new_run = [] {
        C_test_player player;
        ListFiles(player, {u"\\v\\b.avi", u"\\v\\a.avi"});
        player.current_index = 1;
        player.AddRecent(Cstr_w(u"\\v\\a.avi"));
        player.AddRecent(Cstr_w(u"\\v\\b.avi"));
        player.settings_record.media.volume = 9;
        player.resume_list.Update(2000, Cstr_w(u"\\v\\b.avi"));
    };
    auto expect = [&](const char *const (&which)[4], int with_copy) {
        std::string all;
        for (int i = 0; i < 4; i++)
            all += std::string(i ? " / " : "") + which[i] + (i == with_copy ? " +tmp" : "");
        return all;
    };
    // The new run's files as a whole exit leaves them, for the copies cut short.
    clean();
    new_run();
    std::string new_bytes[4];
    for (int i = 0; i < 4; i++)
        new_bytes[i] = ReadHost(files[i]);

    enum E_layout { STOPPED, CUT_BESIDE_FILE, CUT_ALONE, NEITHER };
    for (E_layout layout : {STOPPED, CUT_BESIDE_FILE, CUT_ALONE, NEITHER}) {
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << ", " << files[k]);
            clean();
            old_run();
            const char *seen[4];
            for (int i = 0; i < 4; i++)
                seen[i] = old_seen[i];
            if (layout == STOPPED) {
                // Stopped with the old file aside and the new one not yet in its place; the files
                // before it are new, those after it old.
                std::string name = files[k];
                std::string stop = name.substr(name.rfind('/') + 1) + ".tmp";
                EXPECT_EXIT(
                    {
                        cehost::SetFault("file-step-stop", stop.c_str());
                        new_run();
                        _exit(0);   // (no exit handlers: they would remove the device)
                    },
                    ::testing::KilledBySignal(SIGKILL), "");
                for (int i = 0; i <= k; i++)
                    seen[i] = new_seen[i];
            } else {
                if (layout != CUT_BESIDE_FILE) {
                    unlink(Host(files[k]).c_str());
                    seen[k] = none_seen[k];
                }
                if (layout != NEITHER) {
                    const std::string &bytes = new_bytes[k];
                    std::ofstream(Host(std::string(files[k]) + ".tmp"), std::ios::binary)
                        << bytes.substr(0, bytes.size() - 3);
                }
            }
            EXPECT_EQ(StartSees(), expect(seen, layout == CUT_BESIDE_FILE || layout == CUT_ALONE ? k : -1));
        }
    }
}

TEST_F(PlayerApplication, SortingAnEmptyListKeepsNoIndex)
{
    C_test_player player;
    player.current_index = -1;
    player.SortFileList();
    EXPECT_EQ(player.current_index, -1);
}

TEST_F(PlayerApplication, TheDurationOrderProbesTheAviHeaders)
{
    mkdir(Host("d").c_str(), 0777);
    for (auto &m : {std::make_pair("d/long.avi", "3"), std::make_pair("d/short.avi", "1")}) {
        std::string command = std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=10 -t ") +
                              m.second + " -vtag XVID -c:v mpeg4 '" + Host(m.first) + "' 2>&1";
        ASSERT_EQ(run_command::RunCommand(command), "") << command;
    }
    Touch("d/text.avi");   // not RIFF
    C_test_player player;
    ListFiles(player, {u"\\d\\text.avi", u"\\d\\short.avi", u"\\d\\long.avi", u"\\d\\gone.avi"});
    player.file_list[3].duration = 1500;   // known already: not probed again
    player.settings->flags = (player.settings->flags & ~(7 << 16)) | 3 << 16;
    player.SortFileList();
    EXPECT_EQ(Paths(player), u"\\d\\long.avi|\\d\\gone.avi|\\d\\short.avi|\\d\\text.avi|");
    EXPECT_EQ(player.file_list[0].duration, 3000);
    EXPECT_EQ(player.file_list[2].duration, 1000);
    EXPECT_EQ(player.file_list[3].duration, 0);
    player.settings->flags &= ~(7 << 16);
}

namespace {

// Presses a key on the settings screen with the item of that id selected.
// A made-up 32x16 picture in colour (the hue runs across, the lightness down) for a screen to show.
struct S_test_picture {
    static const int32_t W = 32, H = 16;
    uint8_t y[W * H], u[W * H / 4], v[W * H / 4];

    S_test_picture()
    {
        for (int32_t r = 0; r < H; r++)
            for (int32_t c = 0; c < W; c++)
                y[r * W + c] = uint8_t(40 + 10 * r + c);
        for (int32_t i = 0; i < W * H / 4; i++) {
            u[i] = uint8_t(60 + 8 * (i % (W / 2)));
            v[i] = uint8_t(200 - 8 * (i % (W / 2)));
        }
    }
    S_video_frame Frame() { return {y, u, v, W, 1, 1}; }
};

// The bytes of the destination rectangle of an output, row by row.
std::vector<uint8_t> RectBytes(const S_video_output &out, const uint8_t *buffer, int32_t canvas_width,
                               int32_t bytes_per_pixel)
{
    std::vector<uint8_t> bytes;
    for (int32_t row = out.dst_y; row < out.dst_y + out.dst_height; row++) {
        const uint8_t *at = buffer + (row * canvas_width + out.dst_x) * bytes_per_pixel;
        bytes.insert(bytes.end(), at, at + out.dst_width * bytes_per_pixel);
    }
    return bytes;
}

// The screen's picture as the back buffer holds it.
std::vector<uint8_t> ShownPicture(C_test_player &player, const C_media_screen &screen)
{
    return RectBytes(screen.video_output, static_cast<const uint8_t *>(player.fake_display->GetBackBuffer()),
                     player.GetWidth(), int32_t(player.fake_display->GetPixelFormat().bytes_per_pixel));
}

// What the conversion gives for the picture at the player's settings: an output of its own, set
// up for the screen's rotation and area, converting into a canvas of its own.
std::vector<uint8_t> ConvertedPicture(C_test_player &player, const C_media_screen &screen, S_video_frame frame)
{
    const S_media_settings &settings = player.settings_record.media;
    S_video_output out;
    out.rotation = screen.rotation;
    out.frame_width = screen.frame_width;
    out.frame_height = screen.frame_height;
    out.has_wmmx = player.wireless_mmx;
    out.area = screen.video_area;
    const S_pixel_format format = player.fake_display->GetPixelFormat();
    std::vector<uint8_t> buffer(size_t(player.GetWidth() * player.GetHeight()) * format.bytes_per_pixel);
    const S_video_canvas canvas = {format, player.GetWidth(), player.GetHeight(), buffer.data()};
    BuildColourTables(out, settings, format);
    EXPECT_TRUE(SetUpVideoOutput(out, canvas, settings, nullptr, nullptr, 0));
    S_frame_view view = {frame.y, frame.u, frame.v, frame.stride, screen.frame_width, screen.frame_height, 1, 1};
    S_frame_drop drop = {0, 0};
    EXPECT_TRUE(BlitFrame(out, canvas, view, drop));
    return RectBytes(out, buffer.data(), player.GetWidth(), int32_t(format.bytes_per_pixel));
}

void PressOn(C_test_player &player, C_settings_screen &screen, int32_t id, int32_t key)
{
    for (uint32_t i = 0; i < screen.items.Size(); i++)
        if (screen.items[i] == id)
            screen.view.selected = int32_t(i);
    S_input_event event;
    event.key = key;
    uint8_t redraw = 0;
    player.OnSettingsInput(screen, event, redraw);
}

C_settings_screen &OpenedSettings(C_test_player &player)
{
    player.OpenSettings();
    EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_SETTINGS);
    return *static_cast<C_settings_screen *>(player.GetTopWindow());
}

}  // namespace

TEST_F(PlayerApplication, SettingsStepWithinTheirRangesAndAreSavedAtOnce)
{
    C_test_player player;
    C_settings_screen &screen = OpenedSettings(player);
    ASSERT_EQ(screen.items.Size(), 12u);
    S_media_settings &media = player.settings_record.media;
    struct {
        int32_t id, key;
        int32_t *value;
        int32_t before, after;
    } steps[] = {
        {26, KEY_ENTER, &media.brightness, 190, 50},  {26, KEY_ENTER, &media.brightness, 180, 190},
        {26, KEY_RIGHT, &media.brightness, 300, 300}, {26, KEY_RIGHT, &media.brightness, 295, 300},
        {26, KEY_LEFT, &media.brightness, 20, 20},    {28, KEY_LEFT, &media.contrast, 100, 90},
        {30, KEY_SPACE, &media.saturation, 250, 50},  {46, KEY_ENTER, &media.audio_preroll, 2400, -2400},
        {46, KEY_RIGHT, &media.audio_preroll, 2400, 2400}, {46, KEY_LEFT, &media.audio_preroll, -2380, -2400},
        {46, KEY_ENTER, &media.audio_preroll, -100, -50},
    };
    for (auto &s : steps) {
        *s.value = s.before;
        unlink(Host("Prog/Kova/config.txt").c_str());
        PressOn(player, screen, s.id, s.key);
        EXPECT_EQ(*s.value, s.after) << s.id << " key " << s.key << " from " << s.before;
        // Written at once when it changed.
        EXPECT_EQ(Exists("Prog/Kova/config.txt"), s.before != s.after) << s.id << " from " << s.before;
    }
    std::string config = ReadHost("Prog/Kova/config.txt");
    EXPECT_NE(config.find("audio_preroll=-50"), std::string::npos) << config;
    Cstr_w row;
    player.SettingsRowText(46, row);
    EXPECT_TRUE(row.EqualsText((std::u16string(player.Text(46)) + u" -0.05 sec").c_str()));
    media.audio_preroll = 2400;
    player.SettingsRowText(46, row);
    EXPECT_TRUE(row.EqualsText((std::u16string(player.Text(46)) + u"  2.40 sec").c_str()));
    player.SettingsRowText(26, row);
    EXPECT_TRUE(row.EqualsText((std::u16string(player.Text(26)) + u" 20%").c_str()));
    // Toggles and cycles.
    int8_t rotations[] = {1, -1, 0};
    media.play_rotation = 0;
    for (int8_t r : rotations) {
        PressOn(player, screen, 24, KEY_ENTER);
        EXPECT_EQ(media.play_rotation, r);
    }
    player.SettingsRowText(24, row);
    EXPECT_TRUE(row.EqualsText((std::u16string(player.Text(24)) + u" " + player.Text(74)).c_str()));
    media.play_rotation = 2;   // only from an edited file: no value text
    player.SettingsRowText(24, row);
    EXPECT_TRUE(row.EqualsText(player.Text(24)));
    for (uint8_t mode : {1, 2, 0}) {
        PressOn(player, screen, 52, KEY_ENTER);
        EXPECT_EQ(player.settings_record.play_mode, mode);
    }
    uint8_t thumbnails = player.settings_record.show_thumbnails;
    PressOn(player, screen, 56, KEY_ENTER);
    EXPECT_EQ(player.settings_record.show_thumbnails, thumbnails ? 0 : 1);
    PressOn(player, screen, 56, KEY_LEFT);   // left and right do nothing here
    EXPECT_EQ(player.settings_record.show_thumbnails, thumbnails ? 0 : 1);
    // Up from the first row wraps to the last; the right soft key closes the screen.
    PressOn(player, screen, 56, KEY_UP);
    EXPECT_EQ(screen.view.selected, 11);
    PressOn(player, screen, 46, KEY_DOWN);
    EXPECT_EQ(screen.view.selected, 0);
    C_smart_ptr<C_window> hold(&screen);
    PressOn(player, screen, 56, KEY_SOFT_RIGHT);
    EXPECT_NE(player.GetTopWindow(), &screen);
}

TEST_F(PlayerApplication, TheLanguageItemSwitchesTheTexts)
{
    C_test_player player;
    C_settings_screen &screen = OpenedSettings(player);
    std::u16string before = player.Text(11);
    std::string language = player.settings_record.media.app.app_language;
    PressOn(player, screen, 50, KEY_RIGHT);
    EXPECT_NE(std::string(player.settings_record.media.app.app_language), language);
    EXPECT_NE(std::u16string(player.Text(11)), before);
    PressOn(player, screen, 50, KEY_LEFT);
    EXPECT_EQ(std::string(player.settings_record.media.app.app_language), language);
    EXPECT_EQ(std::u16string(player.Text(11)), before);
}

TEST_F(PlayerApplication, ASmallScreenScrollsTheSettingsAndKeepsTheSelectionVisible)
{
    C_test_player player;
    player.SetMetrics(1, {9, 12, 4, 7, 40, 0, 1, 2, 1, 0, {}});   // tall rows: few fit
    C_settings_screen &screen = OpenedSettings(player);
    S_scroll_bar &bar = screen.view.bar;
    ASSERT_LT(bar.page, 12);
    EXPECT_TRUE(bar.shown);
    for (int i = 0; i < 13; i++) {
        PressOn(player, screen, screen.items[uint32_t(screen.view.selected)], KEY_UP);
        EXPECT_GE(screen.view.selected, bar.position);
        EXPECT_LT(screen.view.selected, bar.position + bar.page);
    }
}

TEST_F(PlayerApplication, ARotationChangeLaysOutTheFullScreenScreenUnderTheSettings)
{
    C_test_player player;
    int laid_out = 0;
    C_playback_screen *playing = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    playing->layout = [&laid_out](C_window &) { laid_out++; };
    player.PushWindow(playing, false);
    C_settings_screen &screen = OpenedSettings(player);
    player.settings_record.media.play_rotation = 0;
    laid_out = 0;
    PressOn(player, screen, 24, KEY_ENTER);
    EXPECT_EQ(playing->rotation, 1);
    EXPECT_EQ(laid_out, 1);
}

// Brightness, contrast and saturation changed in the settings reach the playing screen under
// them: full screen, in the player window (where '0' opens them) and in the window that waits
// under the browser. Its next picture is converted with them (as a conversion of its own at the
// new settings gives it); other settings leave the picture as it was.
TEST_F(PlayerApplication, PictureSettingsReachThePlayingScreenUnderTheSettings)
{
    S_test_picture picture;
    for (const char *place : {"full screen", "player window", "window under the browser"}) {
        SCOPED_TRACE(place);
        C_test_player player;
        C_playback_screen *playing = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
        C_smart_ptr<C_window> hold(playing);
        playing->Release();
        playing->frame_width = S_test_picture::W;
        playing->frame_height = S_test_picture::H;
        if (place[0] == 'f') {
            player.SetTopWindow(playing);
        } else {
            C_player_window *window = new C_player_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            window->kind = WINDOW_PLAYER;
            window->screen = playing;
            player.SetTopWindow(window);
            window->Release();
            if (place[0] == 'w')
                player.OpenBrowser();
        }
        C_settings_screen &screen = OpenedSettings(player);
        struct {
            int32_t id, key;
            bool rebuilds;
        } presses[] = {{26, KEY_RIGHT, true}, {28, KEY_LEFT, true}, {30, KEY_ENTER, true}, {18, KEY_ENTER, false}};
        for (const auto &p : presses) {
            S_video_frame frame = picture.Frame();
            player.ShowFrame(*playing, frame);
            ASSERT_TRUE(playing->output_ready);
            const std::vector<uint8_t> before = ShownPicture(player, *playing);
            PressOn(player, screen, p.id, p.key);
            player.ShowFrame(*playing, frame);
            const std::vector<uint8_t> after = ShownPicture(player, *playing);
            EXPECT_EQ(after != before, p.rebuilds) << p.id;
            EXPECT_TRUE(after == ConvertedPicture(player, *playing, frame)) << p.id;
        }
    }
}

namespace {

// An index over made-up entries: (time in frames, size, key frame).
class C_table_index : public C_avi_index {
public:
    struct S_entry {
        uint32_t frame, size;
        bool key;
    };
    C_table_index(C_file &file, std::vector<S_entry> entries) : C_avi_index(file), entries_(std::move(entries))
    {
        entry_number = entries_.empty() ? 0 : int32_t(entries_[0].frame);
    }
    uint32_t GetOffset() override { return 1000 + uint32_t(at_) * 16; }
    uint32_t GetSize() override { return entries_[at_].size; }
    bool IsKeyFrame() override { return entries_[at_].key; }
    bool AtFirst() override { return at_ == 0; }
    bool AtEnd() override { return at_ >= entries_.size(); }
    void Next() override
    {
        if (++at_ < entries_.size())
            entry_number = int32_t(entries_[at_].frame);
    }
    uint32_t Previous() override { return 0; }

private:
    std::vector<S_entry> entries_;
    size_t at_ = 0;
};

// Files named in the device's "\v\" folder as the file list, and the browser opened over it.
C_file_browser &BrowserOver(C_test_player &player, const std::vector<std::string> &names)
{
    mkdir(Host("v").c_str(), 0777);
    player.file_list.Clear();
    for (const std::string &name : names) {
        Touch("v/" + name);
        S_file_entry entry;
        std::u16string path = u"\\v\\";
        for (char ch : name)
            path += char16_t(ch);
        entry.path = path.c_str();
        player.file_list.PushBack(entry);
    }
    player.current_index = names.empty() ? -1 : 0;
    player.OpenBrowser();
    EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_PLAIN);
    return *static_cast<C_file_browser *>(player.GetTopWindow());
}

int32_t Press(C_test_player &player, C_file_browser &browser, int32_t key)
{
    S_input_event event;
    event.key = key;
    uint8_t redraw = 0;
    return player.OnBrowserInput(browser, event, redraw);
}

}  // namespace

TEST_F(PlayerApplication, TheThumbnailFrameIsTheLargestKeyFrameNearAQuarterOfTheTime)
{
    C_file file;
    // 100 s at one frame a second; key frames at 0, 10, 20, 30 s: scores 0, 1600, 4800, 2400.
    std::vector<C_table_index::S_entry> entries = {{0, 5000, true}, {5, 9000, false}, {10, 4000, true},
                                                   {20, 6000, true}, {30, 3000, true}, {60, 99999, true}};
    C_table_index index(file, entries);
    EXPECT_EQ(ChooseThumbnailFrame(index, 100000, 16000), 1000u + 3 * 16);
    // A zero duration takes the first entry; equal scores keep the first.
    C_table_index first(file, entries);
    EXPECT_EQ(ChooseThumbnailFrame(first, 0, 16000), 1000u);
    C_table_index equal(file, {{10, 4000, true}, {30, 4000, true}});
    EXPECT_EQ(ChooseThumbnailFrame(equal, 80000, 16000), 1000u);
}

// A stream may give no picture up to and including its second key frame, and never longer than
// the packets of 3 s of video.
TEST_F(PlayerApplication, TheFirstPictureIsWaitedForUpToTheSecondKeyFrame)
{
    C_file file;
    const bool K = true, o = false;
    struct {
        std::vector<bool> keys;
        int32_t most, want;
    } cases[] = {
        {{K, o, o, o, o, K, o}, 75, 6},
        {{K, K, o}, 75, 2},
        {{o, o, K, o, K}, 75, 5},    // a stream that starts between key frames
        {{K, o, o}, 75, 75},         // a single key frame: the 3 s
        {{}, 75, 75},
        {{K, o, o, o, o, K}, 4, 4},  // the second key frame lies beyond the 3 s
    };
    for (const auto &c : cases) {
        std::vector<C_table_index::S_entry> entries;
        for (size_t i = 0; i < c.keys.size(); i++)
            entries.push_back({uint32_t(i), 100, c.keys[i]});
        C_table_index index(file, entries);
        EXPECT_EQ(CountToSecondKeyFrame(index, c.most), c.want) << c.keys.size() << " " << c.most;
    }
    // Empty entries (dropped frames, some flagged as key frames) give the decoder nothing and
    // count for nothing; a run of them ends the walk.
    C_table_index dropped(file, {{0, 900, true}, {1, 0, true}, {2, 0, false}, {3, 300, false}, {4, 0, true},
                                 {5, 800, true}});
    EXPECT_EQ(CountToSecondKeyFrame(dropped, 75), 3);
    std::vector<C_table_index::S_entry> empty_run = {{0, 900, true}};
    for (uint32_t i = 1; i < 400; i++)
        empty_run.push_back({i, 0, true});
    empty_run.push_back({400, 800, true});
    C_table_index long_run(file, empty_run);
    EXPECT_EQ(CountToSecondKeyFrame(long_run, 75), 75);
    struct {
        uint32_t ms, frame_time;   // 1/16 ms a frame
        int32_t packets;
    } lengths[] = {{3000, 640, 75}, {3000, 0, 75}, {3000, 16000, 3}, {3000, 533, 91}, {1, 640, 1}, {0, 640, 1},
                   {3000, 1, 48000}};
    for (const auto &l : lengths)
        EXPECT_EQ(PacketsOfVideo(l.ms, l.frame_time), l.packets) << l.ms << " " << l.frame_time;

    // While the file plays, its packets count down to that limit, those with a body only (a
    // dropped frame gives the decoder nothing). H.264 under "h264", which the decoder library
    // takes and shows nothing of, a key frame every 5 pictures, behind three dropped frames: the
    // box comes with the sixth picture, the ninth chunk, due at 320 ms (counting the dropped
    // frames, it would come with the sixth chunk, at 200 ms).
    // The files and the library go again at the end: the other cases scan the device and bind
    // no decoder.
    mkdir(Host("watch").c_str(), 0777);
    const std::string made = run_command::RunCommand(
        "cp '" KOVA_PRODUCT(Codec_Kova_PPC) "' '" + Host("Prog") + "/' && ffmpeg -nostdin -v error -y -f lavfi "
        "-i testsrc2=size=160x120:rate=25 -t 1 -threads 1 -c:v libx264 -g 5 -bf 0 -vtag h264 -an '" + Host("watch/keys.avi") +
        "' && python3 '" KOVA_SOURCE_DIR "/tests/fixtures/avi_rewrite.py' '" + Host("watch/keys.avi") + "' '" +
        Host("watch/dropped.avi") + "' dropped:3 2>&1");
    ASSERT_EQ(made, "");
    C_test_player player;
    player.settings_record.start_in_fullscreen = 1;
    player.file_list.Clear();
    S_file_entry entry;
    entry.path = u"\\watch\\dropped.avi";
    player.file_list.PushBack(entry);
    player.current_index = 0;
    player.PlayListEntry(false);
    int32_t told_at = -1;
    for (uint32_t t = 0; t < 3000 && told_at < 0; t += 10) {
        C_media_screen *screen = player.FindPlayingScreen();
        if (!screen) {
            C_window *top = player.GetTopWindow();
            if (top && top->kind == WINDOW_MESSAGE_BOX)
                told_at = int32_t(t);
            break;
        }
        C_smart_ptr<C_window> hold(screen);
        const int32_t clock = int32_t(player.GetPlaybackClock(*screen));
        uint8_t redraw = 0;
        player.OnPlaybackTick(*screen, 10, redraw);
        C_window *top = player.GetTopWindow();
        if (top && top->kind == WINDOW_MESSAGE_BOX)
            told_at = clock;
    }
    EXPECT_GE(told_at, 280) << "the no-decoder box came at " << told_at << " ms";
    EXPECT_LT(told_at, 360);
    run_command::RunCommand("rm -rf '" + Host("watch") + "' '" + Host("Prog/Codec_Kova_PPC.dll") + "'");
}

TEST_F(PlayerApplication, TheBrowserWrapsItsSelectionAndAnEmptyListIgnoresTheListKeys)
{
    C_test_player player;
    std::vector<std::string> names;
    for (int i = 0; i < 10; i++)
        names.push_back(std::string(1, char('a' + i)) + ".avi");
    C_file_browser &browser = BrowserOver(player, names);
    EXPECT_EQ(browser.view.selected, 0);
    Press(player, browser, KEY_UP);
    EXPECT_EQ(browser.view.selected, 9);
    EXPECT_GE(browser.view.selected, browser.view.First());
    Press(player, browser, KEY_DOWN);
    EXPECT_EQ(browser.view.selected, 0);

    C_test_player empty_player;
    C_file_browser &empty = BrowserOver(empty_player, {});
    for (int32_t key : {KEY_SOFT_LEFT, KEY_DELETE, KEY_ENTER, KEY_UP, KEY_DOWN, KEY_SPACE}) {
        Press(empty_player, empty, key);
        EXPECT_EQ(empty_player.GetTopWindow(), &empty) << key;
        EXPECT_TRUE(empty.menu.IsNull()) << key;
    }
    Press(empty_player, empty, KEY_SOFT_RIGHT);
    ASSERT_FALSE(empty.menu.IsNull());
    // No play and no delete: refresh comes first.
    EXPECT_EQ(empty.menu->items[0].text_id, 80);
    EXPECT_EQ(empty.menu->items[empty.menu->item_count - 1].text_id, 7);   // the root's exit
}

TEST_F(PlayerApplication, DeletingTheCurrentFileFromTheRootBrowser)
{
    C_test_player player;
    C_file_browser &browser = BrowserOver(player, {"a.avi", "b.avi", "c.avi"});
    C_smart_ptr<C_window> hold(&browser);
    browser.view.selected = 2;
    player.current_index = 2;
    // The browser has no parent: nothing to close before the file goes.
    player.DeleteSelectedFile();
    EXPECT_FALSE(Exists("v/c.avi"));
    EXPECT_EQ(Paths(player), u"\\v\\a.avi|\\v\\b.avi|");
    EXPECT_EQ(player.current_index, 1);
    EXPECT_EQ(browser.view.selected, 1);
    EXPECT_EQ(browser.view.bar.total, 2);
    EXPECT_EQ(browser.thumbnails.Size(), 2u);
    // A file that cannot be deleted: the list is refreshed and an error box tells.
    unlink(Host("v/b.avi").c_str());
    player.DeleteSelectedFile();
    EXPECT_EQ(player.GetTopWindow()->kind, WINDOW_MESSAGE_BOX);
}

TEST_F(PlayerApplication, DeletingTheFilePlayingUnderTheBrowserClosesItsScreenFirst)
{
    C_test_player player;
    C_playback_screen *playing = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    C_smart_ptr<C_window> watch(playing);
    player.PushWindow(playing, false);
    C_file_browser &browser = BrowserOver(player, {"a.avi", "b.avi"});
    C_smart_ptr<C_window> hold(&browser);
    ASSERT_EQ(browser.parent.Get(), playing);
    browser.view.selected = 0;
    player.current_index = 0;
    player.DeleteSelectedFile();
    EXPECT_TRUE(browser.parent.IsNull());
    EXPECT_FALSE(Exists("v/a.avi"));
}

TEST_F(PlayerApplication, ThumbnailTicksSaveTheSettingOncePerRunAndIdleWithoutRepaintWhenOff)
{
    C_test_player player;
    player.settings_record.show_thumbnails = 1;
    C_file_browser &browser = BrowserOver(player, {"a.avi", "b.avi", "c.avi"});   // not videos: placeholders
    player.settings_saves = 0;
    uint8_t redraw = 0;
    for (int i = 0; i < 3; i++) {
        redraw = 0;
        player.OnBrowserTick(browser, 50, redraw);
        EXPECT_TRUE(redraw);
        EXPECT_EQ(browser.thumbnails[uint32_t(i)].image.Get(), browser.placeholder.Get());
        EXPECT_EQ(browser.thumbnails[uint32_t(i)].duration, -1);
    }
    EXPECT_EQ(player.settings_saves, 1);   // off, once, while the pictures were made
    EXPECT_NE(ReadHost("Prog/Kova/config.txt").find("show_thumbnails=0"), std::string::npos);
    redraw = 0;
    player.OnBrowserTick(browser, 50, redraw);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(player.settings_saves, 2);   // on again when all are made
    EXPECT_NE(ReadHost("Prog/Kova/config.txt").find("show_thumbnails=1"), std::string::npos);
    EXPECT_FALSE(browser.periodic_timer);   // nothing left to make

    player.settings_record.show_thumbnails = 0;
    player.StartBrowserTimer(browser);
    browser.ResetThumbnails(3);
    for (int i = 0; i < 5; i++) {
        redraw = 0;
        player.OnBrowserTick(browser, 50, redraw);
        EXPECT_FALSE(redraw);
    }
    EXPECT_TRUE(browser.periodic_timer);   // the timer keeps running, without repaints
    EXPECT_TRUE(browser.thumbnails[0].image.IsNull());
    EXPECT_EQ(player.settings_saves, 2);
}

TEST_F(PlayerApplication, ChoosingASortOrderSortsAgainFromTheFirstRow)
{
    C_test_player player;
    C_file_browser &browser = BrowserOver(player, {"c.avi", "a.avi", "b.avi"});
    browser.view.selected = 2;
    for (int32_t command : {83, 82, 82}) {
        player.OnBrowserCommand(browser, command);
        EXPECT_EQ((uint32_t(player.settings->flags) >> 16) & 7, uint32_t(command - 82));
        EXPECT_EQ(browser.view.selected, 0);
        EXPECT_EQ(player.current_index, 0);
    }
    EXPECT_EQ(Paths(player), u"\\v\\a.avi|\\v\\b.avi|\\v\\c.avi|");
}

// A device with a few thousand files in nested folders: the scan and the sort (the time is
// printed, not tested).
TEST_F(PlayerApplication, ManyFilesScanAndSort)
{
    run_command::RunCommand("mkdir -p '" + Host("many") + "' && cd '" + Host("many") +
                            "' && for a in 0 1 2 3 4 5 6 7 8 9; do for b in 0 1 2 3 4 5 6 7 8 9; do mkdir -p f$a/g$b; "
                            "for c in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29; do "
                            "echo x > f$a/g$b/v$c$b$a.avi; done; done; done");
    C_test_player player;
    timespec t0, t1, t2;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    EXPECT_TRUE(player.MergeFolderScan(VIDEO_EXTENSIONS));
    clock_gettime(CLOCK_MONOTONIC, &t1);
    player.SortFileList();
    clock_gettime(CLOCK_MONOTONIC, &t2);
    EXPECT_GE(player.file_list.Size(), 3000u);
    auto ms = [](timespec a, timespec b) { return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000; };
    printf("scan of %u files: %ld ms, sort: %ld ms (emulated)\n", player.file_list.Size(), long(ms(t0, t1)),
           long(ms(t1, t2)));
    for (uint32_t i = 1; i < player.file_list.Size(); i++)
        ASSERT_LE(CompareNoCase(player.file_list[i - 1].path.Chars() + player.file_list[i - 1].path.FindLast('\\') + 1,
                                player.file_list[i].path.Chars() + player.file_list[i].path.FindLast('\\') + 1),
                  0);
    run_command::RunCommand("rm -rf '" + Host("many") + "'");
}

TEST_F(PlayerApplication, AFileThatIsNotAnAviIsRefusedWithItsName)
{
    C_test_player player;
    Touch("Prog/clip.avi");
    C_smart_ptr<C_window> held;
    C_avi_screen *screen = new C_avi_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    held = screen;
    screen->Release();
    screen->path = u"\\Prog\\clip.avi";
    ASSERT_TRUE(screen->file.Open(screen->path.Chars(), nullptr));
    player.SetTopWindow(screen);
    // Opened for its picture only: nothing is shown and the screen stays.
    EXPECT_FALSE(player.OpenContainer(*screen, true));
    EXPECT_EQ(player.GetTopWindow(), screen);
    screen->file.GetStream()->Seek(0);
    EXPECT_FALSE(player.OpenContainer(*screen, false));
    C_window *top = player.GetTopWindow();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);
    C_message_box *box = static_cast<C_message_box *>(top);
    EXPECT_EQ(box->title, 61);
    std::u16string text(box->text.wide_text.Chars());
    EXPECT_EQ(text, std::u16string(player.Text(64)) + u" clip.avi");
    // Over the browser, the screen gone from the stack.
    ASSERT_NE(top->parent.Get(), nullptr);
    EXPECT_NE(top->parent.Get(), screen);
    EXPECT_EQ(top->parent->parent.Get(), nullptr);
}

// The seek caption stands at the centre of the screen in every rotation (a half turn keeps the
// canvas's axes).
TEST_F(PlayerApplication, TheSeekCaptionIsCentredInEveryRotation)
{
    struct {
        int32_t rotation, x, y;
    } cases[] = {{0, 120, 160}, {1, 160, 120}, {-1, 160, 120}, {2, 120, 160}};
    for (auto &c : cases) {
        int32_t x = 0, y = 0;
        CaptionCentre(240, 320, c.rotation, x, y);
        EXPECT_EQ(x, c.x) << c.rotation;
        EXPECT_EQ(y, c.y) << c.rotation;
    }
}

namespace {

// A full-screen screen without a file, the top window of the player.
C_playback_screen &FullScreen(C_test_player &player)
{
    C_playback_screen *screen = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    player.SetTopWindow(screen);
    screen->Release();
    screen->info_overlay_time = 0;
    return *screen;
}

int32_t Press(C_test_player &player, C_media_screen &screen, int32_t key, uint32_t key_state = 0)
{
    S_input_event event;
    event.key = key;
    event.key_state = key_state;
    uint8_t redraw = 0;
    return player.OnPlaybackInput(screen, event, redraw);
}

int32_t Pen(C_test_player &player, C_media_screen &screen, uint32_t flags, int32_t x, int32_t y, int32_t dx = 0,
            int32_t dy = 0)
{
    S_input_event event;
    event.pointer_flags = flags;
    event.x = x, event.y = y, event.dx = dx, event.dy = dy;
    uint8_t redraw = 0;
    return player.OnPlaybackInput(screen, event, redraw);
}

}  // namespace

// '3' and '1' on a paused full-screen screen: no tick draws it, so its picture is converted
// again at once, as a conversion of its own at the new brightness gives it, and the brightness
// overlay is on (drawn over it: the overlay sessions' snapshots).
TEST_F(PlayerApplication, BrightnessKeysOnAPausedScreenShowTheirPictureAtOnce)
{
    S_test_picture picture;
    struct {
        int32_t key, presses, brightness;
    } cases[] = {{'3', 1, 110}, {'1', 1, 90}, {'3', 5, 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.key) << " x" << c.presses);
        C_test_player player;
        player.settings_record.media.brightness = 100;
        C_playback_screen &screen = FullScreen(player);
        screen.frame_width = S_test_picture::W;
        screen.frame_height = S_test_picture::H;
        S_video_frame frame = picture.Frame();
        player.ShowFrame(screen, frame);
        ASSERT_TRUE(screen.output_ready);
        screen.paused = 1;
        const std::vector<uint8_t> before = ShownPicture(player, screen);
        for (int32_t i = 0; i < c.presses; i++)
            EXPECT_EQ(Press(player, screen, c.key), 1);
        EXPECT_EQ(player.settings_record.media.brightness, c.brightness);
        EXPECT_EQ(screen.brightness_overlay_time, 2000);
        const std::vector<uint8_t> shown = ShownPicture(player, screen);
        EXPECT_TRUE(shown != before);
        EXPECT_TRUE(shown == ConvertedPicture(player, screen, frame));
    }
}

TEST_F(PlayerApplication, TheFullScreenKeysChangeTheirSettingsAndSaveThemAtOnce)
{
    C_test_player player;
    C_playback_screen &screen = FullScreen(player);
    S_media_settings &media = player.settings_record.media;
    struct {
        int32_t key;
        int32_t *value;
        int32_t before, after;
    } steps[] = {
        {'3', &media.brightness, 100, 110}, {'3', &media.brightness, 295, 300}, {'3', &media.brightness, 300, 300},
        {'1', &media.brightness, 100, 90},  {'1', &media.brightness, 25, 20},   {'1', &media.brightness, 20, 20},
    };
    for (auto &s : steps) {
        *s.value = s.before;
        screen.brightness_overlay_time = 0;
        int32_t saves = player.settings_saves;
        EXPECT_EQ(Press(player, screen, s.key), 1);
        EXPECT_EQ(*s.value, s.after) << char(s.key) << " from " << s.before;
        EXPECT_EQ(screen.brightness_overlay_time, 2000);
        EXPECT_EQ(player.settings_saves, saves + 1);
    }
    struct {
        int32_t key;
        uint8_t *flag;
    } toggles[] = {{'2', &media.always_show_seek}, {'7', &media.always_show_time}, {'8', &media.time_remaining}};
    for (auto &t : toggles) {
        uint8_t before = *t.flag;
        int32_t saves = player.settings_saves;
        Press(player, screen, t.key);
        EXPECT_EQ(*t.flag, !before) << char(t.key);
        Press(player, screen, t.key);
        EXPECT_EQ(*t.flag, before) << char(t.key);
        EXPECT_EQ(player.settings_saves, saves + 2);
    }
    // '5' turns the picture through three orientations, the screen with it.
    media.play_rotation = 0;
    for (int32_t want : {1, -1, 0, 1}) {
        int32_t saves = player.settings_saves;
        Press(player, screen, '5');
        EXPECT_EQ(media.play_rotation, want);
        EXPECT_EQ(screen.rotation, want);
        EXPECT_EQ(player.settings_saves, saves + 1);
    }
    // The frame rate only with '0' held; it is no setting.
    int32_t saves = player.settings_saves;
    EXPECT_EQ(Press(player, screen, KEY_HASH), 0);
    EXPECT_EQ(screen.fps_shown, 0);
    Press(player, screen, KEY_HASH, KEY_STATE_DIGIT_0);
    EXPECT_EQ(screen.fps_shown, 1);
    EXPECT_EQ(player.settings_saves, saves);
}

TEST_F(PlayerApplication, TheFirstVolumeKeyShowsTheBarAndTheNextOnesChangeTheVolume)
{
    C_test_player player;
    C_playback_screen &screen = FullScreen(player);
    S_media_settings &media = player.settings_record.media;
    struct {
        int32_t rotation, louder, softer;
    } cases[] = {{0, KEY_UP, KEY_DOWN}, {1, KEY_LEFT, KEY_RIGHT}, {-1, KEY_RIGHT, KEY_LEFT}, {2, KEY_DOWN, KEY_UP}};
    for (auto &c : cases) {
        screen.rotation = c.rotation;
        media.volume = 20;
        screen.volume_overlay_time = 0;
        EXPECT_EQ(Press(player, screen, c.louder), 1);
        EXPECT_EQ(media.volume, 20) << c.rotation;
        EXPECT_EQ(screen.volume_overlay_time, 4000);
        Press(player, screen, c.louder);
        EXPECT_EQ(media.volume, 21) << c.rotation;
        Press(player, screen, c.softer);
        Press(player, screen, c.softer);
        EXPECT_EQ(media.volume, 19) << c.rotation;
    }
    screen.rotation = 0;
    media.volume = 30;
    Press(player, screen, KEY_UP);
    EXPECT_EQ(media.volume, 30);
    media.volume = 0;
    Press(player, screen, KEY_DOWN);
    EXPECT_EQ(media.volume, 0);
    // A volume key is no setting change: saved with the others later.
    int32_t saves = player.settings_saves;
    Press(player, screen, KEY_UP);
    EXPECT_EQ(player.settings_saves, saves);
}

TEST_F(PlayerApplication, TapsShowTheOverlaysResumeAndASecondTapLeavesFullScreen)
{
    C_test_player player;
    C_playback_screen &screen = FullScreen(player);
    C_smart_ptr<C_window> hold(&screen);
    // Paused (set directly: pausing shows the picture, and this screen has no file): the arrows
    // and a tap resume; other keys are not taken.
    screen.paused = 1;
    EXPECT_EQ(Press(player, screen, 'x'), 0);
    EXPECT_EQ(Press(player, screen, KEY_RIGHT), 1);
    EXPECT_EQ(screen.paused, 0);
    screen.paused = 1;
    Pen(player, screen, POINTER_DOWN, 120, 200);
    EXPECT_EQ(screen.paused, 0);
    // A tap shows the overlays; a second one while they show leaves full screen.
    screen.info_overlay_time = 0;
    screen.volume_overlay_time = 0;
    Pen(player, screen, POINTER_DOWN, 120, 200);
    EXPECT_EQ(screen.info_overlay_time, 4000);
    EXPECT_EQ(screen.volume_overlay_time, 4000);
    EXPECT_EQ(player.top_window.Get(), &screen);
    Pen(player, screen, POINTER_UP, 120, 200);
    Pen(player, screen, POINTER_DOWN, 120, 200);
    // The second tap moves the screen into a player window.
    ASSERT_NE(player.TopPlayerWindow(), nullptr);
    EXPECT_EQ(player.TopPlayerWindow()->screen.Get(), &screen);
    EXPECT_EQ(screen.in_window, 1);
}

TEST_F(PlayerApplication, AVolumeDragCountsFromWhereThePenWentDown)
{
    C_test_player player;
    C_playback_screen &screen = FullScreen(player);
    S_media_settings &media = player.settings_record.media;
    int32_t kw = 0, kh = 0;
    S_overlay_layout l = player.PlaybackOverlayLayout(screen, kw, kh);
    ASSERT_GT(l.bar_w, 0);
    const int32_t x = 240 - l.bar_w / 2, y = 200;
    media.volume = 10;
    Pen(player, screen, POINTER_DOWN, x, y);
    EXPECT_EQ(screen.drag_state, 2);
    int32_t k = kw < kh ? kw : kh;
    int32_t track = l.bar_h - 2 * (l.bar_h / 32) - k - 1;
    Pen(player, screen, POINTER_MOVE, x, y - track / 3, 0, -track / 3);
    EXPECT_EQ(media.volume, 10 + (track / 3) * 30 / track);
    Pen(player, screen, POINTER_MOVE, x, y + 2 * track, 0, 3 * track);
    EXPECT_EQ(media.volume, 0);
    Pen(player, screen, POINTER_UP, x, y + 2 * track);
    EXPECT_EQ(screen.drag_state, 0);
    EXPECT_EQ(screen.volume_overlay_time, 4000);
}

// The overlays' pictures are drawn on the back buffer only to be captured: the canvas is left
// black with nothing to present, and the pen's hit-tests take the knob the overlays draw.
TEST_F(PlayerApplication, LayingOutTheOverlaysLeavesABlackCanvasAndGivesThePenTheKnob)
{
    struct {
        int32_t rotation, line_height;
    } cases[] = {{0, 13}, {1, 15}, {-1, 15}, {2, 13}};
    for (auto &c : cases) {
        C_test_player player;
        C_playback_screen &screen = FullScreen(player);
        screen.rotation = c.rotation;
        player.InvalidateAll();
        player.LayOutControls(screen);
        EXPECT_LT(player.GetDirty().width, 1) << c.rotation;
        const uint16_t *pixels = static_cast<const uint16_t *>(player.fake_display->GetBackBuffer());
        EXPECT_TRUE(std::all_of(pixels, pixels + 240 * 320, [](uint16_t p) { return p == 0; })) << c.rotation;
        const C_image *knob = screen.overlay_painter.Knob();
        ASSERT_NE(knob, nullptr);
        const int32_t along = c.rotation & 1 ? knob->GetWidth() : knob->GetHeight();
        EXPECT_EQ(along, c.line_height) << c.rotation;
        int32_t kw = 0, kh = 0;
        player.PlaybackOverlayLayout(screen, kw, kh);
        EXPECT_EQ(kw, knob->GetWidth()) << c.rotation;
        EXPECT_EQ(kh, knob->GetHeight()) << c.rotation;
    }
}

TEST_F(PlayerApplication, ThePlayingScreenIsFoundFullScreenOrInAPlayerWindowUnderOtherWindows)
{
    C_test_player player;
    EXPECT_EQ(player.FindPlaybackScreen(), nullptr);
    EXPECT_EQ(player.FindFullscreenScreen(), nullptr);
    C_playback_screen &screen = FullScreen(player);
    C_smart_ptr<C_window> hold(&screen);
    EXPECT_EQ(player.FindPlayingScreen(), &screen);
    EXPECT_EQ(player.FindFullscreenScreen(), &screen);
    player.PushWindow(new C_window(player.top_window.Get(), nullptr, nullptr, nullptr, nullptr, nullptr), false);
    EXPECT_EQ(player.FindPlaybackScreen(), &screen);
    EXPECT_EQ(player.FindFullscreenScreen(), &screen);
    EXPECT_EQ(player.FindPlayingScreen(), nullptr);   // only the top window counts here

    // A player window holding the screen: found by the playback lookup only.
    C_player_window *window = new C_player_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    window->kind = WINDOW_PLAYER;
    window->screen = &screen;
    player.SetTopWindow(window);
    window->Release();
    EXPECT_EQ(player.FindPlayingScreen(), &screen);
    player.PushWindow(new C_window(player.top_window.Get(), nullptr, nullptr, nullptr, nullptr, nullptr), false);
    EXPECT_EQ(player.FindPlaybackScreen(), &screen);
    EXPECT_EQ(player.FindFullscreenScreen(), nullptr);
}
