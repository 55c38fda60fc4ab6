// The player's sessions on the emulated device: a device with the player installed and videos in
// plain, dot and system folders, the first window's script, and the snapshots' comparison. A test
// that includes it names "KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "player_program.h"
#include "run_command.h"
#include "snapshot_compare.h"

namespace {

const std::string PROGRAM_FOLDER = "Program Files/Kova Player";

inline std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The UTF-16 text of a file as 8-bit characters (the paths here are ASCII).
inline std::string Narrow(const std::string &utf16)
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
        run_command::RunCommand(
            "rm -rf '" + base + "' && mkdir -p '" + program + "/Kova/tmp' '" + out + "' '" + root + "/Videos' '" +
            root + "/.hidden' '" + root + "/Sys' '" + root + "/.cehost' && " + player_program::InstallCommand(program) +
            " && ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 5 -c:v mpeg4 -threads 1 -vtag XVID '" +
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
        std::string cmd = "cd '" + base + "' && " + env + " " + run_command::DEVICE_RUN_GUARD + "'" + std::string(KOVA_SOURCE_DIR) +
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

// Takes the first window's snapshot once its thumbnails are made (and a file named at start has
// played), opens and closes the menu, then ends by the right soft key.
inline std::string FirstWindowScript(const std::string &out)
{
    return "wait-idle\nsnapshot " + out + "/first.png\n+300 key press SOFT2\n+400 snapshot " + out +
           "/menu.png\n+200 key press SOFT2\n+300 key press ESCAPE\n+3000 quit\n";
}

inline void CompareWithReference(const std::string &got, const std::string &name)
{
    std::string ref = std::string(KOVA_TEST_DIR) + "/snapshots/" + name;
    EXPECT_EQ(snapshot_compare::CompareWithReference(got, ref), "same\n") << got << " vs " << ref;
}

}  // namespace
