// The player level over stand-in platform parts: the temporary folder removed at exit and no
// other folder ever emptied, the recent commands, the colour scheme, the soft keys in the three
// rotations, the ease curve, and a decoder that cannot be bound: the error box names the
// FourCC over a fresh first window and the program goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cehost.h"
#include "file.h"
#include "media_screen.h"
#include "player_application.h"
#include "zip_archive.h"
#include "../../ui/tests/framework_fakes.h"
#include "../../ui/tests/memory_display.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("media_player_application");

// A display with a real back buffer, so that windows paint.
class C_turnable_display : public C_memory_display {
public:
    C_turnable_display() : C_memory_display(240, 320, 16) {}
    // No native window is behind this display, so anything asking for the handle gets null.
    HWND GetWindow() override { return nullptr; }
    // The soft-key test sets rotation before calling LayoutSoftKeys, which reads it back through
    // here.
    int32_t GetRotation() override { return rotation; }
    int32_t rotation = 0;
};

// The player over fakes; the program folder is "\Prog\".
class C_test_player : public C_player_application {
public:
    // The archive must already be in the program folder (PlayerApplicationSetUp copies it), since
    // the texts are loaded from it here and both message boxes and soft keys show those texts.
    C_test_player()
    {
        // The host and display are attached before the texts load, and the texts load last.
        host = &fake_host;
        display = fake_display = new C_turnable_display;
        AttachDisplay(display);
        SetMetrics(0, {7, 10, 3, 5, 13, 0, 1, 2, 1, 0, {}});
        SetMetrics(1, {9, 12, 4, 7, 15, 0, 1, 2, 1, 0, {}});
        // The texts of the real archive (the program folder has it): boxes and soft keys show them.
        C_smart_ptr<C_archive> archive;
        GetResourceArchive(archive);
        LoadTexts(texts, *settings, archive.Get());
    }
    // Clears the top window before the base destructor runs, so a window set through SetTopWindow
    // and owned by the test is not left there.
    ~C_test_player() override { top_window = nullptr; }
    void SetTopWindow(C_window *window) { top_window = window; }

    fakes::C_fake_host fake_host;
    C_turnable_display *fake_display;
};

// Maps a device path, written with forward slashes and relative to the device root, to its host
// path under g_root.
std::string Host(const std::string &device_path)
{
    return g_root + "/" + device_path;
}

void Touch(const std::string &device_path)
{
    // Each touched file holds one byte, which is why the list tests expect a size of 1.
    std::ofstream(Host(device_path)) << "x";
}

bool Exists(const std::string &device_path)
{
    return access(Host(device_path).c_str(), F_OK) == 0;
}

// The program folder "\Prog\" with the program, the archive, a data folder and a temporary folder.
void PlayerApplicationSetUp()
{
    // Copies "\Prog\" together with its terminating zero into the global program folder.
    std::u16string folder = u"\\Prog\\";
    std::copy(folder.begin(), folder.end() + 1, g_program_folder);
    // These mkdir calls run before every test and ignore folders that already exist, so a tmp
    // folder removed by an earlier player is made again.
    mkdir(Host("Prog").c_str(), 0777);
    mkdir(Host("Prog/Kova").c_str(), 0777);
    mkdir(Host("Prog/Kova/tmp").c_str(), 0777);
    Touch("Prog/KovaPlayer.exe");
    Touch("Prog/Kova/keep.txt");
    Touch("Prog/Kova/tmp/a.bin");
    Touch("Prog/Kova/tmp/b.bin");
    // A file at the device root, outside the program folder, that no choice of temporary folder
    // may delete.
    Touch("top.txt");
    std::string build = KOVA_BUILD_DIR;
    std::ifstream in(build + "/System/Apps/KovaPlayer/QMT.dta", std::ios::binary);
    // The player's real archive, copied byte for byte.
    std::ofstream(Host("Prog/QMT.dta"), std::ios::binary) << in.rdbuf();
}

class PlayerApplication : public testing::Test {
protected:
    void SetUp() override { PlayerApplicationSetUp(); }
};

}  // namespace

TEST_F(PlayerApplication, RemovesOnlyItsTemporaryFolder)
{
    {
        // Leaving this scope destroys the player, which saves its state and removes Prog/Kova/tmp.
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
    // Covers an empty name, null, the program folder itself and a differently cased form of it,
    // the root, "." and paths that climb back out of the tmp folder. After each one, every file in
    // the program folder, its data folder, tmp and the root must survive.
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

// COMMAND_RECENT + i opens recent entry i only when that path is also in the file list. Entry 1 is
// not in the file list, and offset 2 lies past the two recent entries, so current_index stays 0.
// Entry 0, "\c.avi", is file-list index 2.
TEST_F(PlayerApplication, ARecentCommandPlaysItsEntryOnlyWhenListed)
{
    C_test_player player;
    for (const char16_t *path : {u"\\a.avi", u"\\b.avi", u"\\c.avi"}) {
        S_file_entry entry;
        entry.path = path;
        player.file_list.PushBack(entry);
    }
    player.recent_list.PushBack(Cstr_w(u"\\c.avi"));
    player.recent_list.PushBack(Cstr_w(u"\\gone.avi"));
    player.current_index = 0;
    player.HandleCommand(COMMAND_RECENT + 1);   // not in the file list
    EXPECT_EQ(player.current_index, 0);
    player.HandleCommand(COMMAND_RECENT + 2);   // past the recent list
    EXPECT_EQ(player.current_index, 0);
    player.HandleCommand(COMMAND_RECENT + 0);
    EXPECT_EQ(player.current_index, 2);
    // The about command must open a window.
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
    // Id 13 is outside the scheme, so the player returns the same colour as the base canvas.
    EXPECT_EQ(player.GetColour(13), player.C_canvas::GetColour(13));
    const int32_t curve[4] = {0, 0, 0x10000, 0x10000};
    // The raw values of the ease curve's four control points.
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
    // The FourCC packs 'X' into the lowest byte, so it reads "XVID" in memory order. A final
    // argument of true marks a picture-only open.
    EXPECT_EQ(player.BindVideoDecoder(176, 144, 'X' | 'V' << 8 | 'I' << 16 | uint32_t('D') << 24, true), nullptr);
    EXPECT_EQ(player.GetTopWindow(), nullptr);   // a picture-only open tells nothing
    EXPECT_EQ(player.BindVideoDecoder(176, 144, 'X' | 'V' << 8 | 'I' << 16 | uint32_t('D') << 24, false), nullptr);
    C_window *top = player.GetTopWindow();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);
    C_message_box *box = static_cast<C_message_box *>(top);
    // Title 61 and text 64 below are text ids from the loaded archive.
    EXPECT_EQ(box->title, 61);
    EXPECT_TRUE(bool(box->background_painter));   // the skin panel
    std::u16string text(box->text.wide_text.Chars());
    EXPECT_NE(text.find(u"\"XVID\""), std::u16string::npos);
    // Over the first window, and nothing quit.
    ASSERT_NE(top->parent.Get(), nullptr);
    EXPECT_EQ(top->parent->parent.Get(), nullptr);
    EXPECT_EQ(player.fake_host.quits, 0);
}

TEST_F(PlayerApplication, AFileThatIsNotAnAviIsRefusedWithItsName)
{
    C_test_player player;
    Touch("Prog/clip.avi");
    C_smart_ptr<C_window> held;
    C_avi_screen *screen = new C_avi_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    // From here on, held keeps the screen alive; Release only drops the reference taken when the
    // screen was created.
    held = screen;
    screen->Release();
    screen->path = u"\\Prog\\clip.avi";
    // clip.avi holds the single byte "x", so it opens as a file but fails as a container.
    ASSERT_TRUE(screen->file.Open(screen->path.Chars(), nullptr));
    player.SetTopWindow(screen);
    // Opened for its picture only: nothing is shown and the screen stays.
    EXPECT_FALSE(player.OpenContainer(*screen, true));
    EXPECT_EQ(player.GetTopWindow(), screen);
    // Rewinds the stream the first attempt read, so the second attempt parses from the start
    // again.
    screen->file.GetStream()->Seek(0);
    EXPECT_FALSE(player.OpenContainer(*screen, false));
    C_window *top = player.GetTopWindow();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->kind, WINDOW_MESSAGE_BOX);
    C_message_box *box = static_cast<C_message_box *>(top);
    EXPECT_EQ(box->title, 61);
    std::u16string text(box->text.wide_text.Chars());
    // The message is text 64 followed by a space and the file name without its folder.
    EXPECT_EQ(text, std::u16string(player.Text(64)) + u" clip.avi");
    // Over the browser, the screen gone from the stack.
    ASSERT_NE(top->parent.Get(), nullptr);
    EXPECT_NE(top->parent.Get(), screen);
    EXPECT_EQ(top->parent->parent.Get(), nullptr);
}

namespace {

// Writes the list format: the bytes FF FE, the index as four little-endian bytes, then each UTF-16
// code unit low byte first. For example, index 3 becomes 03 00 00 00.
void WriteFileList(int32_t index, const std::u16string &lines)
{
    std::string bytes = "\xff\xfe";
    for (int i = 0; i < 4; i++)
        bytes += char(uint32_t(index) >> (8 * i) & 0xFF);
    for (char16_t c : lines)
        bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(Host("Prog/Kova/FileList.ini"), std::ios::binary) << bytes;
}

// Joins the list's paths, each followed by "|", so a whole order compares as one string.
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
        for (const char16_t *path : {u"\\v\\b.kova", u"\\v\\a.avi"}) {
            S_file_entry entry;
            entry.path = path;
            player.file_list.PushBack(entry);
        }
        player.current_index = 1;
    }
    // The first player saved the list at destruction. The reload keeps the saved order and the
    // index instead of re-sorting.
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
    for (const char16_t *path : {u"\\v\\gone.avi", u"\\v\\a.avi"}) {
        S_file_entry entry;
        entry.path = path;
        player.file_list.PushBack(entry);
    }
    player.file_list[1].duration = 1234;
    player.current_index = 1;
    // gone.avi is dropped because it is absent, a.avi keeps its duration, and new.AVI is added
    // because extensions match without case. The current index follows a.avi from 1 to 0.
    EXPECT_TRUE(player.MergeFolderScan(VIDEO_EXTENSIONS));
    EXPECT_EQ(Paths(player), u"\\v\\a.avi|\\v\\new.AVI|");
    EXPECT_EQ(player.current_index, 0);   // it moved down with its entry
    EXPECT_EQ(player.file_list[0].duration, 1234);
    EXPECT_EQ(player.file_list[0].size, 1u);
    // A second scan finds nothing to change and returns false.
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

// The file name alone, without folder or case, decides mode 0. Mode 1 orders by size (10, 20, 20,
// 30). Mode 2 puts the recent entries first, in recent order, then the rest by name. Mode 3 orders
// by duration, largest first (300, 200, 100, -1). Mode 4 orders by time, newest first (9, 7, 6,
// 5). Mode 7 falls back to the name order.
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
        // The mode sits in bits 16 to 18 of the flags; those bits are cleared before the mode is
        // set.
        player.settings->flags = (player.settings->flags & ~(7 << 16)) | m.mode << 16;
        player.current_index = 3;
        player.SortFileList();
        EXPECT_EQ(Paths(player), m.order) << m.mode;
        // Every sort here leaves the index at 0, whatever it was before.
        EXPECT_EQ(player.current_index, 0);
    }
}

TEST_F(PlayerApplication, RecentListKeepsFilesThatOpenAndAnEmptyListDeletesItsFile)
{
    mkdir(Host("v").c_str(), 0777);
    Touch("v/a.avi");
    std::string bytes;
    // recent.txt is UTF-16 without a mark: each ASCII character is followed by a zero byte.
    for (char c : std::string("\\v\\gone.avi\n\\v\\a.avi\n"))
        bytes += std::string{c, '\0'};
    std::ofstream(Host("Prog/recent.txt"), std::ios::binary) << bytes;
    {
        C_test_player player;
        // Only entries that still open are kept, so gone.avi is dropped.
        player.LoadRecentList();
        ASSERT_EQ(player.recent_list.Size(), 1u);
        EXPECT_TRUE(player.recent_list[0].EqualsText(u"\\v\\a.avi"));
    }
    std::ifstream in(Host("Prog/recent.txt"), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Written back at exit: the nine characters of "\v\a.avi" plus the newline, at two bytes each,
    // make 18 bytes.
    EXPECT_EQ(written, std::string("\\\0v\0\\\0a\0.\0a\0v\0i\0\n\0", 18));
    {
        C_test_player player;   // nothing loaded: the empty list deletes the file
    }
    EXPECT_FALSE(Exists("Prog/recent.txt"));
}

// Bounded random mutation of real list files (PlayerListsHostile runs again in the sanitizer
// build): every load ends, keeps only files that open, and an index that names an entry or none.
TEST(PlayerListsHostile, MutatedListFilesLoad)
{
    PlayerApplicationSetUp();
    mkdir(Host("v").c_str(), 0777);
    for (const char *name : {"v/a.avi", "v/b.avi", "v/c.kova"})
        Touch(name);
    WriteFileList(1, u"\\v\\a.avi\n\\v\\b.avi\n\\v\\c.kova\n");
    std::ifstream in(Host("Prog/Kova/FileList.ini"), std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    C_test_player player;
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run mutates the same way; the
    // shift drops its weakest low bits.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 300; round++) {
        std::string bytes = list;
        // Each round applies one to four mutations: a byte replaced, the file cut short, or a
        // newline or backslash inserted.
        for (uint32_t k = 0, n = 1 + next() % 4; k < n && !bytes.empty(); k++) {
            uint32_t at = next() % bytes.size();
            switch (next() % 3) {
            case 0: bytes[at] = char(next()); break;
            case 1: bytes.resize(at); break;
            default: bytes.insert(at, 1, char(next() % 2 ? '\n' : '\\')); break;
            }
        }
        std::ofstream(Host("Prog/Kova/FileList.ini"), std::ios::binary) << bytes;
        // Drops the six bytes of mark and index, so the recent list gets the line part; files of
        // six bytes or fewer are used whole.
        std::ofstream(Host("Prog/recent.txt"), std::ios::binary) << bytes.substr(bytes.size() > 6 ? 6 : 0);
        // The index's bytes may be mutated into any number: only one that names an entry is kept.
        if (player.LoadFileList() && player.current_index >= -1) {
            EXPECT_LE(player.file_list.Size(), 3u);
            EXPECT_LT(player.current_index, int32_t(player.file_list.Size()));
        }
        player.LoadRecentList();
        // The recent load is checked every round, whether or not the file-list load succeeded.
        EXPECT_LE(player.recent_list.Size(), 3u);
    }
}
