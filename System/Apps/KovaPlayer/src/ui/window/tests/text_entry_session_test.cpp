// Scripted typing on the emulated device through the text-entry dialog of a small framework
// application: insertion, deletion, selection with shift, cut, paste and undo, the length limit, a
// password field (stored and typed text shown as stars, copy refused) and a multi-line field; each
// screen's snapshot is compared with its committed reference, and the application's log shows the
// accepted texts. Also the dialog as the only window: accepting and cancelling end the program.
// KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (look at them).
// KOVA_TEST_CPU_QUARTERS 2: the sessions wait on the device's clock most of their time.
// KOVA_TEST_USES ui_text_entry_demo kova_resources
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
    int width, height, bits;
};

void PrintTo(const S_mode &m, std::ostream *os)
{
    *os << m.name;
}

const char *const SNAPSHOTS[] = {"opened", "selected", "edited", "limit", "accepted", "password_stored",
                                 "password_typed", "multiline", "multiline_accepted"};

std::string Keys(const std::string &letters)
{
    std::string s;
    for (char c : letters)
        s += std::string("key press ") + c + "\n";
    return s;
}

std::string Script(const std::string &out)
{
    std::ostringstream s;
    // Selections reach the field at its 50 ms poll: each snapshot waits well beyond it.
    auto snap = [&](const char *name) { s << "+800 snapshot " << out << "/" << name << ".png\n"; };
    s << "@2500 key press 1\n";
    snap("opened");
    // "Kova" is selected: typing replaces it; back deletes before the caret.
    s << Keys("PLAY") << "key press LEFT\nkey press LEFT\nkey press BACK\n";
    // "pay", caret after "p": shift with right selects "ay".
    s << "key down SHIFT\nkey press RIGHT\nkey press RIGHT\nkey up SHIFT\n";
    snap("selected");
    // Cut "ay", paste it twice at the end, undo the second paste: "payay"... then "pay" + "ay".
    s << "key down CONTROL\nkey press X\nkey up CONTROL\n";
    s << "key down CONTROL\nkey press V\nkey press V\nkey press Z\nkey up CONTROL\n";
    snap("edited");
    // At most 12 units.
    s << Keys("ABCDEFGHIJKLMN");
    snap("limit");
    s << "key press ENTER\n+1000 snapshot " << out << "/accepted.png\n";
    // The password field: the stored text as stars; delete empties it, typed text stays hidden.
    s << "key press 2\n";
    snap("password_stored");
    s << "key press DELETE\n" << Keys("NEW") << "key down SHIFT\nkey press LEFT\nkey up SHIFT\n";
    s << "key down CONTROL\nkey press C\nkey press X\nkey up CONTROL\n";
    snap("password_typed");
    s << "key press SOFT2\n+200 key press 3\n" << Keys("AB") << "key press ENTER\n" << Keys("CD");
    snap("multiline");
    s << "key press SOFT1\n+1000 snapshot " << out << "/multiline_accepted.png\n";
    s << "key press SOFT2\n";
    return s.str();
}

std::string TempBase(const std::string &what)
{
    return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kova-text-entry-" + what + "." +
           std::to_string(getpid());
}

// Runs the demo with the script (and the command line); its output.
std::string RunDemo(const S_mode &m, const std::string &base, const std::string &script, const std::string &args,
                int &status)
{
    std::string device = base + "/device", program = device + "/Program Files/Demo";
    std::string source = KOVA_SOURCE_DIR;
    run_command::RunCommand("rm -rf '" + base + "' && mkdir -p '" + program + "' '" + base + "/out' && cp '"
                            KOVA_PRODUCT(ui_text_entry_demo) "' '" + program + "/demo.exe' && cp '" KOVA_PRODUCT(kova_resources)
                            "' '" + program + "/'");
    std::ofstream(base + "/script.txt") << script;
    std::ostringstream cmd;
    cmd << "cd '" << base << "' && " << run_command::DEVICE_RUN_GUARD << "'" << source << "/scripts/device-run' --device '" << device
        << "' --screen " << m.width << "x" << m.height << "x" << m.bits << " --script script.txt '" << program
        << "/demo.exe' " << args << " 2>&1";
    return run_command::RunCommand(cmd.str(), &status);
}

const S_mode MODES[] = {
    {"240x320", 240, 320, 16},
    {"480x640", 480, 640, 16},
    {"240x320x32", 240, 320, 32},
};

}  // namespace

class TextEntrySession : public testing::TestWithParam<S_mode> {};

static void RunSession(const S_mode &m, const std::string &suite)
{
    std::string base = TempBase(suite + "-" + m.name);
    int status = 0;
    std::string log = RunDemo(m, base, Script(base + "/out"), "", status);
    EXPECT_EQ(status, 0) << log;
    // The texts the dialog handed over: the edited name cut at 12 units, the note with its line
    // feed; the password was cancelled and never shown.
    EXPECT_NE(log.find("payabcdefghi\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("payabcdefghij"), std::string::npos) << log;
    EXPECT_NE(log.find("ab\ncd"), std::string::npos) << log;
    EXPECT_EQ(log.find("new"), std::string::npos) << log;
    session_snapshots::CompareWithReferences(base + "/out", std::string("text_entry_") + m.name + "_", SNAPSHOTS);
    session_snapshots::RemoveWhenPassed(base);
}

TEST_P(TextEntrySession, TypedTextAndScreensMatch)
{
    RunSession(GetParam(), "session");
}

// The same session in the sanitizer build: the dialog and its field go while their own window
// procedures and callbacks run; nothing of them may be used afterwards.
TEST(HostileTextEntrySession, ScriptedSessionRunsClean)
{
    RunSession(MODES[0], "hostile");
}

INSTANTIATE_TEST_SUITE_P(Screens, TextEntrySession, testing::ValuesIn(MODES),
                         [](const testing::TestParamInfo<S_mode> &info) { return std::string(info.param.name); });

struct S_only_case {
    const char *name;
    const char *keys;
    const char *logged;
};

void PrintTo(const S_only_case &c, std::ostream *os)
{
    *os << c.name;
}

const S_only_case ONLY_CASES[] = {
    {"accepted_by_enter", "key press X\nkey press ENTER\n", "accepted"},
    {"accepted_by_soft_key", "key press X\nkey press SOFT1\n", "accepted"},
    {"cancelled", "key press X\nkey press SOFT2\n", "cancelled"},
};

class TextEntryOnlyWindow : public testing::TestWithParam<S_only_case> {};

// No quit in the script: the answer itself must end the program.
TEST_P(TextEntryOnlyWindow, AnswerEndsTheProgram)
{
    const S_only_case &c = GetParam();
    int status = 0;
    const std::string base = TempBase(std::string("only-") + c.name);
    std::string log = RunDemo(MODES[0], base, std::string("@2500 ") + c.keys, "only", status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    if (std::string(c.logged) == "accepted") {
        EXPECT_NE(log.find("] x"), std::string::npos) << log;
    }
    session_snapshots::RemoveWhenPassed(base);
}

INSTANTIATE_TEST_SUITE_P(Answers, TextEntryOnlyWindow, testing::ValuesIn(ONLY_CASES),
                         [](const testing::TestParamInfo<S_only_case> &info) { return std::string(info.param.name); });
