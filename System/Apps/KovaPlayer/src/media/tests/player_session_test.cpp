// The player on the emulated device: its start with the real "QMT.dta" (the first window at
// 240x320 and 480x640 against committed references, the scan of an empty file list), a wide
// screen, the fatal end without "QMT.dta", the state files written at exit in their order
// (seen in the emulator's system-call log), the temporary folder removed, and the command-line
// open. KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (look at them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "run_command.h"
#include "../../ui/tests/snapshot_compare.h"

namespace {

const std::string PROGRAM_FOLDER = "Program Files/Kova Player";

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The UTF-16 text of a file as 8-bit characters (the paths here are ASCII).
std::string Narrow(const std::string &utf16)
{
    std::string out;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        out += utf16[i];
    return out;
}

// A device with the player installed, videos in a plain folder, one in a folder whose name
// begins with '.', one in a system folder, and a file left in the temporary folder.
struct S_device {
    std::string base, root, program, out;

    explicit S_device(const std::string &name)
    {
        base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kova-player-" + name + "." +
               std::to_string(getpid());
        root = base + "/device";
        program = root + "/" + PROGRAM_FOLDER;
        out = base + "/out";
        std::string build = std::string(KOVA_BUILD_DIR) + "/System/Apps/KovaPlayer";
        run_command::RunCommand(
            "rm -rf '" + base + "' && mkdir -p '" + program + "/Kova/tmp' '" + out + "' '" + root + "/Videos' '" +
            root + "/.hidden' '" + root + "/Sys' '" + root + "/.cehost' && cp '" + build + "/KovaPlayer' '" + program +
            "/KovaPlayer.exe' && cp '" + build + "/QMT.dta' '" + build + "/Decoder/Codec_Kova_PPC.dll' '" + program +
            "/' && ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 5 -c:v mpeg4 -vtag XVID '" +
            root + "/Videos/Clip.AVI' && echo k > '" + root + "/Videos/b.kova' && echo t > '" + root +
            "/Videos/c.avi.txt' && cp '" + root + "/Videos/Clip.AVI' '" + root + "/.hidden/x.avi' && cp '" + root +
            "/Videos/Clip.AVI' '" + root + "/Sys/y.avi' && echo j > '" + program + "/Kova/tmp/junk.bin'");
        std::ofstream(root + "/.cehost/attributes.txt") << "00000004\t/Sys\n";
    }
    ~S_device() { run_command::RunCommand("rm -rf '" + base + "'"); }

    // Runs the player with the script; its exit code. env goes before the command.
    int Run(const std::string &script, const std::string &screen, const std::string &args = "",
            const std::string &env = "", std::string *log = nullptr)
    {
        std::ofstream(base + "/script.txt") << script;
        std::string cmd = "cd '" + base + "' && " + env + " timeout 120 '" + std::string(KOVA_SOURCE_DIR) +
                          "/scripts/device-run' --device '" + root + "' --screen " + screen +
                          " --script script.txt '" + program + "/KovaPlayer.exe' " + args + " 2>&1";
        int status = 0;
        std::string text = run_command::RunCommand(cmd, &status);
        if (log)
            *log = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string State(const std::string &name) const { return program + "/" + name; }
};

// Takes the first window's snapshot, opens and closes the menu, then ends by the right soft key.
std::string FirstWindowScript(const std::string &out)
{
    return "@3000 snapshot " + out + "/first.png\n+300 key press SOFT1\n+400 snapshot " + out +
           "/menu.png\n+200 key press SOFT2\n+300 key press SOFT2\n+3000 quit\n";
}

void CompareWithReference(const std::string &got, const std::string &name)
{
    std::string ref = std::string(KOVA_SOURCE_DIR) + "/System/Apps/KovaPlayer/src/media/tests/snapshots/" + name;
    EXPECT_EQ(snapshot_compare::CompareWithReference(got, ref), "same\n") << got << " vs " << ref;
}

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

INSTANTIATE_TEST_SUITE_P(Screens, PlayerStart, testing::Values("240x320", "480x640"));

// At exit: "FileList.ini", "recent.txt" and "config.txt" in that order, each through its
// temporary file, then the temporary folder emptied and removed; the resume list was never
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
    ASSERT_EQ(device.Run("@3000 key press SOFT2\n+3000 quit\n", "320x240", "", "QEMU_STRACE=1", &log), 0);
    std::vector<std::string> order;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(PROGRAM_FOLDER) == std::string::npos || line.find("= 0") == std::string::npos)
            continue;
        if (line.find(" rename(") != std::string::npos) {
            size_t to = line.rfind("/");
            order.push_back("write " + line.substr(to + 1, line.find('"', to) - to - 1));
        } else if (line.find(" unlink(") != std::string::npos && line.find("/Kova/tmp/") != std::string::npos) {
            order.push_back("delete tmp file");
        } else if (line.find(" rmdir(") != std::string::npos) {
            order.push_back("remove tmp folder");
        }
    }
    std::vector<std::string> expected = {"write FileList.ini", "write recent.txt", "write config.txt",
                                         "delete tmp file", "remove tmp folder"};
    EXPECT_EQ(order, expected) << log.substr(0, 2000);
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
        ASSERT_EQ(device.Run("@3000 key press SOFT2\n+3000 quit\n", "240x320", c.args, "", &log), 0) << log;
        std::string list = Read(device.State("Kova/FileList.ini"));
        ASSERT_GE(list.size(), 6u) << c.args;
        EXPECT_EQ(Narrow(list.substr(6)), c.list) << c.args;
    }
}

// The start, a menu and the exit with a named file in the sanitizer build: no fault in Init,
// the first window or the saving destructor.
TEST(HostilePlayerSession, StartMenuAndExitRunClean)
{
    S_device device("hostile");
    std::string log;
    ASSERT_EQ(device.Run(FirstWindowScript(device.out), "240x320", "'\\.hidden\\X.avi'", "", &log), 0) << log;
    // The named file has played to its end by then: the browser is back, listing it too.
    CompareWithReference(device.out + "/first.png", "player_240x320_after_play.png");
    EXPECT_EQ(Narrow(Read(device.State("Kova/FileList.ini")).substr(6)),
              "\\Videos\\b.kova\n\\Videos\\Clip.AVI\n\\.hidden\\x.avi\n");
}
