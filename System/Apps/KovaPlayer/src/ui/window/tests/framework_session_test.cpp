// The framework's test application on the emulated device, driven by an input script through the
// list, its scroll bar, the menu and a submenu, a question box (dragged, then answered), the about
// window and an error box; each screen's snapshot is compared with its committed reference. The
// sanitizer build runs the session too (HostileFrameworkSession): callbacks there close and
// replace their own windows. KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (look at them).
// KOVA_TEST_CPU_QUARTERS 3: about half the session waits on the device's clock.
// KOVA_TEST_USES ui_framework_demo kova_resources
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "build_product.h"
#include "run_command.h"
#include "session_snapshots.h"

namespace {

struct S_mode {
    const char *name;
    int width, height, rotation;   // the panel, and the turn of the device
    int bits;
};

// Test names show the mode's name.
void PrintTo(const S_mode &m, std::ostream *os)
{
    *os << m.name;
}

// The screen as the program sees it: a turned panel swaps its sides.
void ScreenSize(const S_mode &m, int &w, int &h)
{
    bool turned = m.rotation == 90 || m.rotation == 270;
    w = turned ? m.height : m.width;
    h = turned ? m.width : m.height;
}

const char *const SNAPSHOTS[] = {"list", "paged", "menu", "submenu", "question", "dragged", "deleted",
                                 "about", "error"};

// The session; every position is taken from the screen size.
std::string Script(const S_mode &m, const std::string &out)
{
    int w = 0, h = 0;
    ScreenSize(m, w, h);
    std::ostringstream s;
    auto snap = [&](const char *name) { s << "+400 snapshot " << out << "/" << name << ".png\n"; };
    s << "@2500 key press DOWN\nkey press DOWN\nkey press DOWN\n";
    snap("list");
    // A tap in the scroll bar's track below its thumb pages forward.
    s << "pen down " << w - 4 << " " << h * 3 / 4 << "\n+50 pen up " << w - 4 << " " << h * 3 / 4 << "\n";
    snap("paged");
    // The left soft key by the pen opens the menu; digit 3 opens its submenu "Sort by".
    s << "pen down " << w / 8 << " " << h - 3 << "\n+50 pen up " << w / 8 << " " << h - 3 << "\n";
    snap("menu");
    s << "key press 3\n";
    snap("submenu");
    // Back to the menu, down to "Delete": a question.
    s << "key press LEFT\nkey press DOWN\nkey press ENTER\n";
    snap("question");
    // Dragged by its title bar, then answered yes by its soft key.
    int title_y = h / 2 - h / 14;
    s << "pen down " << w / 2 << " " << title_y << "\n+50 pen move " << w / 2 - w / 32 << " " << title_y - h / 16
      << "\n+50 pen move " << w / 2 - w / 16 << " " << title_y - h / 8 << "\n+50 pen up " << w / 2 - w / 16 << " "
      << title_y - h / 8 << "\n";
    snap("dragged");
    s << "key press SOFT1\n";
    snap("deleted");
    // The menu again: digit 6 is "About" (separators are not counted).
    s << "key press SOFT1\nkey press 6\n";
    snap("about");
    // Closed by Enter; then "Refresh" (digit 2) shows an error box.
    s << "key press ENTER\nkey press SOFT1\nkey press 2\n";
    snap("error");
    // Closed; a pen down outside an open menu closes it; the right soft key ends the program.
    s << "key press ENTER\nkey press SOFT1\n+200 pen down 2 2\n+50 pen up 2 2\n+200 key press SOFT2\n";
    return s.str();
}

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the session; its work folder (the snapshots in out/).
std::string RunSession(const S_mode &m, const char *suite)
{
    std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kova-framework-" +
                       suite + "-" + m.name + "." + std::to_string(getpid());
    std::string device = base + "/device", out = base + "/out", program = device + "/Program Files/Demo";
    std::string source = KOVA_SOURCE_DIR;
    run_command::RunCommand("rm -rf '" + base + "' && mkdir -p '" + program + "' '" + out + "' && cp '"
                            KOVA_PRODUCT(ui_framework_demo) "' '" + program + "/demo.exe' && cp '" KOVA_PRODUCT(kova_resources)
                            "' '" + program + "/'");
    std::ofstream(base + "/script.txt") << Script(m, out);
    std::ostringstream cmd;
    cmd << "cd '" << base << "' && KOVA_SCREEN_ROTATION=" << m.rotation << " " << run_command::DEVICE_RUN_GUARD << "'" << source
        << "/scripts/device-run' --device '" << device << "' --screen " << m.width << "x" << m.height << "x" << m.bits
        << " --script script.txt '" << program << "/demo.exe' 2>&1";
    int status = 0;
    std::string log = run_command::RunCommand(cmd.str(), &status);
    EXPECT_EQ(status, 0) << log;
    // Closing the last window quit the program, which saved its settings.
    std::string config = Read(program + "/Kova/config.txt");
    EXPECT_NE(config.find("last_scrn_px_cm="), std::string::npos) << config;
    return base;
}

void CompareWithReferences(const S_mode &m, const std::string &base)
{
    session_snapshots::CompareWithReferences(base + "/out", std::string("framework_") + m.name + "_", SNAPSHOTS);
    session_snapshots::RemoveWhenPassed(base);
}

const S_mode MODES[] = {
    {"240x320", 240, 320, 0, 16},
    {"480x640", 480, 640, 0, 16},
    {"240x320_turned", 240, 320, 90, 16},
    {"480x640_turned", 480, 640, 90, 16},
    {"240x320x32", 240, 320, 0, 32},
};

}  // namespace

class FrameworkSession : public testing::TestWithParam<S_mode> {};

TEST_P(FrameworkSession, ScreensMatchTheirReferences)
{
    const S_mode &m = GetParam();
    CompareWithReferences(m, RunSession(m, "session"));
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameworkSession, testing::ValuesIn(MODES),
                         [](const testing::TestParamInfo<S_mode> &info) { return std::string(info.param.name); });

// The same session in the sanitizer build: no use of a released window, menu or box.
TEST(HostileFrameworkSession, ScriptedSessionRunsClean)
{
    CompareWithReferences(MODES[0], RunSession(MODES[0], "hostile"));
}
