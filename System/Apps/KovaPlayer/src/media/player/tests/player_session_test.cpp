// The player on the emulated device: its start with the real "QMT.dta" (the first window at
// 240x320 and 480x640 against committed references, the scan of an empty file list), a wide
// screen, the fatal end without "QMT.dta", the state files written at exit in their order
// (seen in the emulator's system-call log), the temporary folder removed, and the command-line
// open. KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (look at them).
// KOVA_TEST_CPU_QUARTERS 2: the sessions wait on the device's clock most of their time.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the device of player_device.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "run_command.h"
#include "snapshot_compare.h"
#include "player_device.h"

namespace {

class PlayerStart : public testing::TestWithParam<const char *> {};

}  // namespace

// The first window lists what the scan found (sorted by name, without case): the ".avi" in any
// case and the ".kova", nothing from a dot folder or a system folder, no ".avi.txt".
TEST_P(PlayerStart, FirstWindowShowsTheScannedVideos)
{
    std::string screen = GetParam();
    S_device device("start-" + screen);
    std::string log;
    ASSERT_EQ(device.Run(FirstWindowScript(device.out), screen, "", "", &log), 0) << log;
    CompareWithReference(device.out + "/first.png", "player_" + screen + "_first.png");
    CompareWithReference(device.out + "/menu.png", "player_" + screen + "_menu.png");
    std::string list = Read(device.State("Kova/FileList.ini"));
    ASSERT_GE(list.size(), 6u);
    EXPECT_EQ(list.substr(0, 6), std::string("\xff\xfe\0\0\0\0", 6));   // the mark, index 0 after the sort
    EXPECT_EQ(Narrow(list.substr(6)), "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n");
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerStart, testing::Values("240x320", "480x640"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// At exit: "FileList.ini", "recent.txt" and "config.txt" in that order, each through its
// temporary file (flushed to the medium, the old one moved aside first), then the temporary folder emptied and removed; the resume list was never
// read, so "SaveFilePos.bin" is not written. A wide screen starts with the rotation 0.
TEST(PlayerExit, WritesTheStateFilesInOrderAndRemovesTheTemporaryFolder)
{
    S_device device("exit");
    // A recent entry that still opens is kept and written again; a rotation that a wide screen resets.
    std::string recent = "\\Videos\\Clip.AVI\n", wide;
    for (char c : recent)
        wide += std::string(1, c) + '\0';
    std::ofstream(device.State("recent.txt"), std::ios::binary) << wide;
    std::ofstream(device.State("Kova/config.txt")) << "play_rotation=1\n";
    std::string log;
    ASSERT_EQ(device.Run("@3000 key press ESCAPE\n+3000 quit\n", "320x240", "", "QEMU_STRACE=1", &log), 0);
    std::vector<std::string> order;
    std::istringstream lines(log);
    // The temporary files by descriptor, and those whose data was flushed to the medium.
    std::map<std::string, std::string> temporary;
    std::set<std::string> flushed;
    for (std::string line; std::getline(lines, line);) {
        size_t result = line.rfind(" = ");
        if (line.find(" openat(") != std::string::npos && line.find(PROGRAM_FOLDER) != std::string::npos &&
            line.find(".tmp\"") != std::string::npos && result != std::string::npos) {
            size_t end = line.find(".tmp\"") + 4;
            temporary[line.substr(result + 3)] = line.substr(line.rfind('/', end) + 1, end - line.rfind('/', end) - 1);
        } else if (line.find(" fsync(") != std::string::npos && line.find("= 0") != std::string::npos) {
            size_t at = line.find(" fsync(") + 7;
            auto t = temporary.find(line.substr(at, line.find(')', at) - at));
            if (t != temporary.end())
                flushed.insert(t->second);
        } else if (line.find(" close(") != std::string::npos) {
            size_t at = line.find(" close(") + 7;
            temporary.erase(line.substr(at, line.find(')', at) - at));
        }
        if (line.find(PROGRAM_FOLDER) == std::string::npos || line.find("= 0") == std::string::npos)
            continue;
        if (line.find(" rename(") != std::string::npos) {
            size_t to = line.rfind("/");
            std::string name = line.substr(to + 1, line.find('"', to) - to - 1);
            // A new file takes the old one's place only once its data is on the medium.
            if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".old") != 0) {
                EXPECT_EQ(flushed.count(name + ".tmp"), 1u) << name;
            }
            // The old file moved aside for the new one belongs to the same write.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0)
                continue;
            order.push_back("write " + name);
        } else if (line.find(" unlink(") != std::string::npos && line.find("/Kova/tmp/") != std::string::npos) {
            order.push_back("delete tmp file");
        } else if (line.find(" rmdir(") != std::string::npos) {
            order.push_back("remove tmp folder");
        }
    }
    std::vector<std::string> expected = {"write FileList.ini", "write recent.txt", "write config.txt",
                                         "delete tmp file", "remove tmp folder"};
    // Before the exit only "config.txt" is written: thumbnails off while the browser makes its
    // pictures, then on again.
    ASSERT_GE(order.size(), expected.size()) << log.substr(0, 2000);
    std::vector<std::string> at_exit(order.end() - long(expected.size()), order.end());
    EXPECT_EQ(at_exit, expected) << log.substr(0, 2000);
    for (size_t i = 0; i + expected.size() < order.size(); i++)
        EXPECT_EQ(order[i], "write config.txt");
    EXPECT_NE(Read(device.State("Kova/config.txt")).find("show_thumbnails=1\n"), std::string::npos);
    EXPECT_EQ(Read(device.State("recent.txt")), wide);
    EXPECT_NE(Read(device.State("Kova/config.txt")).find("play_rotation=0\n"), std::string::npos);
    EXPECT_FALSE(Exists(device.State("Kova/tmp")));
    EXPECT_TRUE(Exists(device.State("Kova")));
    EXPECT_FALSE(Exists(device.State("Kova/SaveFilePos.bin")));
    EXPECT_TRUE(Exists(device.State("KovaPlayer.exe")));
}

// Without a usable archive the program ends at once with the fatal box and code 1, and writes
// nothing: no settings, no file list, the temporary folder left as it was.
TEST(PlayerFatal, AMissingEmptyOrDamagedArchiveEndsWithoutSaving)
{
    struct S_case {
        const char *name, *make;
    } cases[] = {
        {"missing", "rm -f QMT.dta"},
        {"empty", ": > QMT.dta"},
        {"damaged", "head -c 3000 QMT.dta > cut && mv cut QMT.dta && printf 'PK\\005\\006garbage' >> QMT.dta"},
    };
    for (const S_case &c : cases) {
        S_device device(std::string("fatal-") + c.name);
        run_command::RunCommand("cd '" + device.program + "' && " + c.make);
        std::string log;
        EXPECT_EQ(device.Run("@5000 quit\n", "240x320", "", "", &log), 1) << c.name << log;
        EXPECT_NE(log.find("cannot open data file"), std::string::npos) << c.name << log;
        EXPECT_FALSE(Exists(device.State("Kova/config.txt"))) << c.name;
        EXPECT_FALSE(Exists(device.State("Kova/FileList.ini"))) << c.name;
        EXPECT_FALSE(Exists(device.State("recent.txt"))) << c.name;
        EXPECT_TRUE(Exists(device.State("Kova/tmp/junk.bin"))) << c.name;
    }
}

// A path on the command line is opened at start: a file the scan does not reach joins the list
// in lower case; a path that does not open, or an empty command line, adds nothing.
TEST(PlayerCommandLine, ANamedFileJoinsTheListAndNothingElseDoes)
{
    struct S_case {
        const char *args, *list;
    } cases[] = {
        {"'\\.hidden\\X.avi'", "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n\\.hidden\\x.avi\n"},
        {"'\\Videos\\none.avi'", "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n"},
        {"", "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n"},
    };
    for (const S_case &c : cases) {
        S_device device("cmdline");
        std::string log;
        ASSERT_EQ(device.Run("@3000 key press ESCAPE\n+3000 quit\n", "240x320", c.args, "", &log), 0) << log;
        std::string list = Read(device.State("Kova/FileList.ini"));
        ASSERT_GE(list.size(), 6u) << c.args;
        EXPECT_EQ(Narrow(list.substr(6)), c.list) << c.args;
    }
}

namespace {

struct S_screen_case {
    const char *screen;
    const char *rotation;   // KOVA_SCREEN_ROTATION
    const char *name;
};

// Each screen session runs at both sizes, upright and turned.
const auto SCREEN_CASES = testing::Values(S_screen_case{"240x320", "0", "240x320"}, S_screen_case{"480x640", "0", "480x640"},
                                          S_screen_case{"240x320", "90", "240x320_turned"},
                                          S_screen_case{"480x640", "270", "480x640_turned"});

std::string ScreenCaseName(const testing::TestParamInfo<S_screen_case> &info)
{
    return info.param.name;
}

std::string ScreenEnv(const S_screen_case &c)
{
    return std::string("KOVA_SCREEN_ROTATION=") + c.rotation;
}

class PlayerSettingsScreen : public testing::TestWithParam<S_screen_case> {};

}  // namespace

// The settings screen from the first window's menu; the language switched and the brightness
// raised, both kept in "config.txt" for the next run, which shows them.
TEST_P(PlayerSettingsScreen, ChangesAreKeptForTheNextRun)
{
    const S_screen_case &c = GetParam();
    S_device device(std::string("settings-") + c.name);
    std::string o = device.out, script = "@3000 key press 0\n+600 snapshot " + o +
                                         "/settings.png\n";
    for (int i = 0; i < 7; i++)
        script += "+150 key press DOWN\n";
    script += "+300 key press RIGHT\n+300 key press DOWN\n+200 key press RIGHT\n+600 snapshot " + o +
              "/changed.png\n+300 key press SOFT2\n+400 key press ESCAPE\n+3000 quit\n";
    std::string log;
    ASSERT_EQ(device.Run(script, c.screen, "", ScreenEnv(c), &log), 0) << log;
    CompareWithReference(o + "/settings.png", std::string("settings_") + c.name + ".png");
    CompareWithReference(o + "/changed.png", std::string("settings_") + c.name + "_changed.png");
    std::string config = Read(device.State("Kova/config.txt"));
    EXPECT_NE(config.find("brightness=110"), std::string::npos) << config;
    EXPECT_NE(config.find("app_language=Deutsch"), std::string::npos) << config;
    // The next run opens the settings in German with the raised brightness.
    ASSERT_EQ(device.Run("@3000 key press 0\n+600 snapshot " + o +
                             "/next.png\n+300 key press SOFT2\n+400 key press ESCAPE\n+3000 quit\n",
                         c.screen, "", ScreenEnv(c), &log),
              0)
        << log;
    CompareWithReference(o + "/next.png", std::string("settings_") + c.name + "_next.png");
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerSettingsScreen,
                         SCREEN_CASES, ScreenCaseName);

namespace {

class PlayerBrowser : public testing::TestWithParam<S_screen_case> {};

}  // namespace

// The browser over real videos: thumbnails and times, the sort menu, the size and duration
// orders, a deletion asked and answered; the list, its order and the sort mode are there for
// the next run.
TEST_P(PlayerBrowser, SortsDeletesAndKeepsItsListForTheNextRun)
{
    const S_screen_case &c = GetParam();
    S_device device(std::string("browser-") + c.name);
    const std::string videos = device.root + "/Videos/";
    std::string made = run_command::RunCommand(
        "cd '" + videos + "' && ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 3 -c:v mpeg4 -threads 1 -vtag XVID "
        "Long.avi && ffmpeg -nostdin -v error -f lavfi -i mandelbrot=size=320x240:rate=10 -t 1 -c:v mpeg4 -threads 1 -q:v 2 "
        "-vtag XVID Big.avi && ffmpeg -nostdin -v error -f lavfi -i smptebars=size=1280x720:rate=10 -t 1 -c:v mpeg4 -threads 1 "
        "-vtag XVID Wide.avi 2>&1");
    ASSERT_EQ(made, "");
    const std::string o = device.out;
    std::string open_sort = "+300 key press SOFT2\n+300 key press DOWN\n+150 key press DOWN\n+150 key press DOWN\n"
                            "+200 key press RIGHT\n";
    // Each list is shot once its thumbnails are made (wait-idle).
    std::string script = "wait-idle\nsnapshot " + o + "/browser.png\n" + open_sort + "+500 snapshot " + o +
                         "/sort_menu.png\n+200 key press DOWN\n+200 key press ENTER\nwait-idle\nsnapshot " + o +
                         "/by_size.png\n" + open_sort + "+200 key press DOWN\n+150 key press DOWN\n+200 key press ENTER\n"
                         "wait-idle\nsnapshot " + o + "/by_duration.png\n+300 key press DELETE\n+500 snapshot " + o +
                         "/delete_question.png\n+300 key press SOFT1\nwait-idle\nsnapshot " + o +
                         "/deleted.png\n+300 key press ESCAPE\n+3000 quit\n";
    std::string log;
    ASSERT_EQ(device.Run(script, c.screen, "", ScreenEnv(c), &log), 0) << log;
    for (const char *shot : {"browser", "sort_menu", "by_size", "by_duration", "delete_question", "deleted"})
        CompareWithReference(o + "/" + shot + ".png", std::string("browser_") + c.name + "_" + shot + ".png");
    // The longest video was first in the duration order and is the one deleted.
    EXPECT_FALSE(Exists(videos + "Long.avi"));
    std::string list = Narrow(Read(device.State("Kova/FileList.ini")).substr(6));
    EXPECT_EQ(list.find("Long.avi"), std::string::npos) << list;
    EXPECT_NE(list.find("Wide.avi"), std::string::npos) << list;
    std::string config = Read(device.State("Kova/config.txt"));
    size_t flags = config.find("\nflags=");
    ASSERT_NE(flags, std::string::npos) << config;
    EXPECT_EQ((std::stol(config.substr(flags + 7)) >> 16) & 7, 3) << config;   // the duration order
    // The next run shows the same list in the duration order.
    ASSERT_EQ(device.Run("wait-idle\nsnapshot " + o + "/next.png\n+300 key press ESCAPE\n+3000 quit\n", c.screen, "",
                         ScreenEnv(c), &log),
              0)
        << log;
    CompareWithReference(o + "/next.png", std::string("browser_") + c.name + "_deleted.png");
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerBrowser,
                         SCREEN_CASES, ScreenCaseName);

namespace {

class PlayerResume : public testing::TestWithParam<S_screen_case> {};

// The position stored for "\videos\long.avi" in "SaveFilePos.bin" (-1 when none).
int32_t StoredPosition(const std::string &bytes)
{
    const std::string wanted = "\\videos\\long.avi";
    size_t at = 8;
    for (uint32_t n = bytes.size() >= 8 ? uint8_t(bytes[4]) : 0; n > 0 && at + 4 <= bytes.size(); n--) {
        uint32_t units = (uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) & 0x7FFF;
        std::string path = Narrow(bytes.substr(at + 4, units * 2));
        at += 4 + units * 2;
        if (at + 4 > bytes.size())
            break;
        int32_t position = int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                                   uint32_t(uint8_t(bytes[at + 3])) << 24);
        at += 4;
        if (path == wanted)
            return position;
    }
    return -1;
}

}  // namespace

// A video left while it plays keeps its position; played again, in this run and in the next,
// the resume question comes, answered yes (it goes on from there) and no (from the start, so
// the position stored at its next stop is an earlier one).
TEST_P(PlayerResume, TheResumeQuestionAnsweredBothWaysAcrossRuns)
{
    const S_screen_case &c = GetParam();
    S_device device(std::string("resume-") + c.name);
    std::string made = run_command::RunCommand("cd '" + device.root + "/Videos' && ffmpeg -nostdin -v error -f lavfi -i "
                                               "testsrc=size=160x120:rate=10 -t 20 -c:v mpeg4 -threads 1 -g 10 -vtag XVID Long.avi 2>&1");
    ASSERT_EQ(made, "");
    const std::string o = device.out;
    std::ofstream(device.State("Kova/config.txt")) << "start_in_fullscreen=1\n";
    // The list is b.kova, Clip.AVI, Long.avi. Escape leaves full screen for the player window,
    // whose left soft key opens the browser (the file waits there, paused); escape in the window
    // keeps the position and ends the player.
    std::string script = "@4000 key press DOWN\n+200 key press DOWN\n+200 key press ENTER\n+3000 key press ESCAPE\n"
                         "+500 key press SOFT1\n+1000 key press ENTER\n+1500 snapshot " + o + "/question.png\n+300 key press SOFT1\n"
                         "+2500 key press ESCAPE\n+1500 key press ESCAPE\n+3000 quit\n";
    std::string log;
    ASSERT_EQ(device.Run(script, c.screen, "", ScreenEnv(c), &log), 0) << log;
    CompareWithReference(o + "/question.png", std::string("resume_") + c.name + "_question.png");
    int32_t first = StoredPosition(Read(device.State("Kova/SaveFilePos.bin")));
    // Went on from about 3 s and played 2.5 s more.
    EXPECT_GE(first, 4000) << log.substr(0, 3000);
    std::string again = "@4000 key press DOWN\n+200 key press DOWN\n+200 key press ENTER\n+1500 snapshot " + o +
                        "/question_next.png\n+300 key press SOFT2\n+2000 key press ESCAPE\n+1500 key press ESCAPE\n"
                        "+3000 quit\n";
    ASSERT_EQ(device.Run(again, c.screen, "", ScreenEnv(c), &log), 0) << log;
    CompareWithReference(o + "/question_next.png", std::string("resume_") + c.name + "_question.png");
    int32_t second = StoredPosition(Read(device.State("Kova/SaveFilePos.bin")));
    EXPECT_GT(second, 0);
    EXPECT_LT(second, first);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerResume,
                         SCREEN_CASES, ScreenCaseName);

namespace {

class PlayerWindowSession : public testing::TestWithParam<S_screen_case> {};

}  // namespace

// A file played in the player window (the default): paused, its menu, the volume raised, the slider
// dragged to the start and on by 20 pixels (seeking, then seeked), full screen and paused there,
// the picture turned, back to the window and dragged again, a held arrow, and escape, which keeps
// the position and ends the player; the next run asks the resume question over the window. The
// video shows its frame number and runs an hour at one picture a second. Each pause comes with
// the input that puts the file at a known place (the slider let go at the start or 20 pixels on,
// the way back to the window with the slider pressed), given at one time, which the program
// handles with no tick between: each paused picture, time and knob is the same in every run,
// however slow the host. The picture
// is zoomed into the window and onto the whole screen (the zoomed conversion is the same on both
// CPUs, the plain one is not bit for bit).
TEST_P(PlayerWindowSession, PlaysInTheWindowAndSwitchesToFullScreenAndBack)
{
    const S_screen_case &c = GetParam();
    S_device device(std::string("window-") + c.name);
    std::string made = run_command::RunCommand("cd '" + device.root + "/Videos' && ffmpeg -nostdin -v error -f lavfi -i "
                                               "testsrc=size=160x120:rate=1 -t 3600 -c:v mpeg4 -threads 1 -q:v 8 -g 10 -vtag XVID "
                                               "Long.avi 2>&1");
    ASSERT_EQ(made, "");
    const bool turned = std::string(c.rotation) != "0";
    // The canvas (turned screens are wide) and a point on the slider, below the picture.
    int32_t w = std::stoi(c.screen), h = std::stoi(std::string(c.screen).substr(4));
    if (turned)
        std::swap(w, h);
    const std::string y = std::to_string(h * 7 / 8 - 3), x = std::to_string(w / 4);
    const std::string o = device.out;
    auto drag = [&](int32_t dx) {
        return "pen down " + x + " " + y + "\n+100 pen move 0 " + y + "\n+100 pen move " + std::to_string(dx) + " " + y +
               "\n";
    };
    std::string script = "@4000 key press DOWN\n+200 key press DOWN\n+200 key press ENTER\n+1500 pen down " + x + " " +
                         y + "\npen move 0 " + y + "\npen up 0 " + y + "\nkey press ENTER\n+700 snapshot " + o + "/paused.png\n+200 key press SOFT2\n+400 snapshot " + o + "/menu.png\n"
                         "+200 key press SOFT2\n+200 key press UP\n+200 key press UP\n+200 key press UP\n"
                         "+300 snapshot " + o + "/volume.png\n+200 " + drag(20) + "+400 snapshot " + o + "/seeking.png\n"
                         "+100 pen up 20 " + y + "\nkey press STAR\nkey press ENTER\n+700 snapshot " + o +
                         "/fullscreen.png\n+200 key press 5\n+300 key press 9\n+700 snapshot " + o + "/turned.png\n"
                         "+200 key press ESCAPE\n" + drag(40) + "+400 snapshot " + o + "/back.png\n"
                         "+100 pen up 40 " + y + "\n+1000 key down RIGHT\n+700 key up RIGHT\n+1500 key press ESCAPE\n"
                         "+3000 quit\n";
    std::string log;
    ASSERT_EQ(device.Run(script, c.screen, "", ScreenEnv(c), &log), 0) << log;
    for (const char *shot : {"paused", "menu", "volume", "seeking", "fullscreen", "turned", "back"})
        CompareWithReference(o + "/" + shot + ".png", std::string("window_") + c.name + "_" + shot + ".png");
    std::string config = Read(device.State("Kova/config.txt"));
    EXPECT_NE(config.find("\nvolume=17\n"), std::string::npos) << config;
    // '5' stepped the picture's rotation once from where it was (1 on a tall screen, 0 on a wide one).
    EXPECT_NE(config.find(turned ? "\nplay_rotation=1\n" : "\nplay_rotation=255\n"), std::string::npos) << config;
    // Escape kept the place reached by the second drag and the held arrow: far beyond playing.
    const int32_t kept = StoredPosition(Read(device.State("Kova/SaveFilePos.bin")));
    EXPECT_GT(kept, 60000) << log.substr(0, 3000);
    // The next run asks over the window's first picture, and yes goes on from the kept place.
    ASSERT_EQ(device.Run("@4000 key press DOWN\n+200 key press DOWN\n+200 key press ENTER\n+1500 snapshot " + o +
                             "/question.png\n+300 key press SOFT1\n+1500 key press ESCAPE\n+3000 quit\n",
                         c.screen, "", ScreenEnv(c), &log),
              0)
        << log;
    CompareWithReference(o + "/question.png", std::string("window_") + c.name + "_question.png");
    EXPECT_GE(StoredPosition(Read(device.State("Kova/SaveFilePos.bin"))), kept) << log.substr(0, 3000);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayerWindowSession, SCREEN_CASES, ScreenCaseName);
