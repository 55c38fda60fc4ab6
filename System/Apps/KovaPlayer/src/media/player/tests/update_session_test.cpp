// The update dialog on the emulated device: the test application starts the check against a
// scripted server on 127.0.0.1, whose first answer lists versions with their notes and whose
// second is the service's error line; both screens are compared with their committed references,
// and the settings file holds the time of the check afterwards. KOVA_UPDATE_SNAPSHOTS=1 rewrites
// the references (look at them).
// KOVA_TEST_CPU_QUARTERS 2: the sessions wait on the device's clock most of their time.
// KOVA_TEST_USES media_update_demo kova_resources
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "build_product.h"
#include "run_command.h"
#include "script_server.h"
#include "session_snapshots.h"

namespace {

using script_server::C_script_server;

struct S_mode {
    const char *name;
    int width, height;
};

void PrintTo(const S_mode &m, std::ostream *os)
{
    *os << m.name;
}

const char VERSIONS[] =
    "; the update list\n"
    "0.90 The first public version.\n"
    "0.93 Faster seeking in long AVI files.\n"
    "1.00 Play lists, and a brighter skin for the browser.\n"
    "1.02 The sound comes back at once after a pause.\n";
const char ERROR_LINE[] = "err: database maintenance\n";

std::string Response(const std::string &body)
{
    return "HTTP/1.1 200 OK\\r\\nContent-Type: text/plain\\r\\nConnection: close\\r\\n\\r\\n" + body;
}

std::string Escaped(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++)
        out += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    return out;
}

// Two connections: the list of versions, then the error line.
std::string ServerScript()
{
    std::string s = "[";
    for (const char *body : {VERSIONS, ERROR_LINE}) {
        if (s.size() > 1)
            s += ", ";
        s += "[[\"recv_until\", \"\\r\\n\\r\\n\"], [\"send\", \"" + Response(Escaped(body)) + "\"], [\"close\"]]";
    }
    return s + "]";
}

std::string Script(const std::string &out)
{
    std::ostringstream s;
    // The action key starts a check; its answer is shown, then Back closes the dialog.
    s << "@2500 key press ENTER\n+2500 snapshot " << out << "/versions.png\n";
    s << "key press SOFT2\n+300 key press ENTER\n+2500 snapshot " << out << "/error.png\n";
    // The error box closes, then the dialog, then the program.
    s << "key press ENTER\n+300 key press SOFT2\n+300 key press SOFT2\n";
    return s.str();
}

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the demo program on a fresh device whose update host is the server's port, with the
// input script that script(out) makes; its work folder (the snapshots in out/).
std::string RunDemo(const S_mode &m, uint16_t port, const std::function<std::string(const std::string &)> &script,
                    std::string &config)
{
    std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kova-update-" +
                       m.name + "." + std::to_string(getpid());
    std::string device = base + "/device", out = base + "/out", program = device + "/Program Files/Demo";
    std::string source = KOVA_SOURCE_DIR;
    run_command::RunCommand("rm -rf '" + base + "' && mkdir -p '" + program + "/Kova' '" + out + "' && cp '"
                            KOVA_PRODUCT(media_update_demo) "' '" + program + "/demo.exe' && cp '" KOVA_PRODUCT(kova_resources)
                            "' '" + program + "/'");
    std::ofstream(program + "/Kova/config.txt") << "update_host=127.0.0.1:" << port << "\n";
    std::ofstream(base + "/script.txt") << script(out);
    std::ostringstream cmd;
    cmd << "cd '" << base << "' && " << run_command::DEVICE_RUN_GUARD << "'" << source << "/scripts/device-run' --device '" << device
        << "' --screen " << m.width << "x" << m.height << "x16 --script script.txt '" << program << "/demo.exe' 2>&1";
    int status = 0;
    std::string log = run_command::RunCommand(cmd.str(), &status);
    EXPECT_EQ(status, 0) << log;
    config = Read(program + "/Kova/config.txt");
    return base;
}

std::string RunSession(const S_mode &m)
{
    C_script_server server(ServerScript());
    std::string config;
    std::string base = RunDemo(m, server.Port(), Script, config);
    std::string result = server.Finish();
    EXPECT_NE(result.find("GET /internal/check_update.php?app=kova&pl=ppc HTTP/1.1"), std::string::npos) << result;
    // The check time was saved with the settings; the host setting stays.
    EXPECT_EQ(config.find("last_auto_update=-1"), std::string::npos) << config;
    EXPECT_NE(config.find("last_auto_update="), std::string::npos) << config;
    EXPECT_NE(config.find("update_host=127.0.0.1:"), std::string::npos) << config;
    return base;
}

template <size_t N>
void CompareWithReferences(const S_mode &m, const std::string &base, const char *const (&names)[N])
{
    session_snapshots::CompareWithReferences(base + "/out", std::string("update_") + m.name + "_", names);
    session_snapshots::RemoveWhenPassed(base);
}

const S_mode MODES[] = {
    {"240x320", 240, 320},
    {"480x640", 480, 640},
};

}  // namespace

class UpdateSession : public testing::TestWithParam<S_mode> {};

TEST_P(UpdateSession, ScreensMatchTheirReferences)
{
    const S_mode &m = GetParam();
    CompareWithReferences(m, RunSession(m), {"versions", "error"});
}

// A server that never accepts: while the dialog connects the program goes on with its messages,
// the dialog is painted over the screen, and Back closes it at once (dropping the connect).
TEST(UpdateSessionConnecting, BackClosesTheDialogWhileItConnects)
{
    const S_mode m = {"240x320", 240, 320};
    std::unique_ptr<C_script_server> server(C_script_server::NeverAccepting());
    std::string config;
    std::string base = RunDemo(m, server->Port(), [](const std::string &out) {
        return "@2500 key press ENTER\n+1500 snapshot " + out + "/connecting.png\nkey press SOFT2\n+800 snapshot " +
               out + "/closed.png\n+300 key press SOFT2\n";
    }, config);
    server->Finish();
    // No answer came: the check time is not stored.
    EXPECT_NE(config.find("last_auto_update=-1"), std::string::npos) << config;
    CompareWithReferences(m, base, {"connecting", "closed"});
}

INSTANTIATE_TEST_SUITE_P(Screens, UpdateSession, testing::ValuesIn(MODES),
                         [](const testing::TestParamInfo<S_mode> &info) { return std::string(info.param.name); });
