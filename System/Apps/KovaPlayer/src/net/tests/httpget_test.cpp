// The httpget tool downloads through the client on the emulated device and reports the outcome.
// KOVA_TEST_USES httpget
#include <sys/stat.h>
#include <unistd.h>

#include "build_product.h"
#include "net_test_support.h"

using namespace net_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_httpget");

struct S_run {
    std::string out;
    int status;
};

S_run HttpGet(const std::string &url, const std::string &out, const std::string &options = "") {
    S_run run;
    run.out = run_command::RunCommand(Quote(std::string(KOVA_SOURCE_DIR) + "/scripts/qemu-run") + " " +
                                          Quote(KOVA_PRODUCT(httpget)) + " " + options +
                                          " " + Quote(url) + " " + Quote(out) + " 2>&1",
                                      &run.status);
    return run;
}

// The file's bytes, or "<none>" when there is no file.
std::string HostFile(const std::string &path) {
    return access(path.c_str(), F_OK) == 0 ? ReadHostFile(path) : "<none>";
}

}  // namespace

TEST(HttpGet, DownloadsAndReports) {
    C_script_server server(R"([[["recv_until", "\r\n\r\n"], ["send", "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 7\r\n\r\nPK\u0003\u0004abc"], ["close"]],
        [["recv_until", "\r\n\r\n"], ["send", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"], ["close"]],
        [["recv_until", "\r\n\r\n"], ["send", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"], ["close"]]])");
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    std::string out = g_root + "/../httpget-out." + std::to_string(getpid());

    S_run ok = HttpGet(base + "/dl/get.php?id=5", out);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(ok.out, "status 200\nname get.zip\nsize 7\n");
    EXPECT_EQ(HostFile(out), std::string("PK\x03\x04" "abc"));
    unlink(out.c_str());

    S_run missing = HttpGet(base + "/missing", out);
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("status 404\n"), std::string::npos) << missing.out;
    EXPECT_EQ(HostFile(out), "<none>");

    S_run cut = HttpGet(base + "/cut", out);
    EXPECT_NE(cut.status, 0);
    EXPECT_NE(cut.out.find("Download failed: the answer's body is cut short or badly framed\n"), std::string::npos)
        << cut.out;
    EXPECT_EQ(HostFile(out), "<none>");
    server.Finish();

    S_run refused = HttpGet(base + "/gone", out);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.out.find("Download failed: the connection failed: Connection refused. Error number 10061\n"),
              std::string::npos)
        << refused.out;

    S_run bad = HttpGet("ftp://127.0.0.1/x", out);
    EXPECT_NE(bad.status, 0);
}

// The tool gives up on a transfer that stops moving, not on one that is slow: a body that takes
// longer than the time without progress, in steps well within it, arrives whole; a server that
// goes silent is left after that time, and the tool says so.
TEST(HttpGet, GivesUpOnlyWithoutProgress) {
    std::string slow = R"([["recv_until", "\r\n\r\n"], ["send", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"])";
    for (int i = 0; i < 10; ++i)
        slow += R"(, ["sleep", 500], ["send", ")" + std::to_string(i) + "\"]";
    slow += R"(, ["close"]])";
    std::string stalled_steps =
        R"([["recv_until", "\r\n\r\n"], ["send", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"], ["hold", 15000]])";
    C_script_server server("[" + slow + ", " + stalled_steps + "]");
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    std::string out = g_root + "/../httpget-slow." + std::to_string(getpid());

    S_run ok = HttpGet(base + "/slow.bin", out, "--idle-ms 3000");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(HostFile(out), "0123456789");
    unlink(out.c_str());

    S_run stalled = HttpGet(base + "/stalled.bin", out, "--idle-ms 1000");
    EXPECT_NE(stalled.status, 0);
    EXPECT_NE(stalled.out.find("Download failed: no progress for 1000 ms\n"), std::string::npos) << stalled.out;
    EXPECT_EQ(HostFile(out), "<none>");
    server.Finish();
}
