// The HTTP client against servers that are hostile or merely broken, all scripted on 127.0.0.1:
// each bad one ends with the failure result and its reason, within its bound (the connection's
// time-out for what never comes, the line and header bounds for what never ends), with no file
// and with a bounded queue; the good ones next to them still succeed. The connection time-out is
// short here, so that the time-outs are reached at once.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include "http_test_support.h"

#include <memory>

using namespace http_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_http_hostile_server");

const int32_t TIMEOUT_MS = 3000;
// What one poll may read beyond a bound before the client sees it (16 KB and one recv).
const uint32_t ONE_POLL = 16384 + 1007;

enum E_server { PLAIN, SECURE, NEVER_ACCEPTS };

struct S_case {
    const char *name;
    E_server server;
    std::vector<std::string> connections;   // the steps of each connection the server takes
    int32_t result;
    int32_t failure;
    const char *error_text;                 // of a connection failure
    const char *body;                       // the file of a good case
};

void PrintTo(const S_case &c, std::ostream *os)
{
    *os << c.name;
}

// The request, then the response's text as it is, then a close.
std::string Sends(const std::string &response)
{
    return Reply({response});
}

// The request, the response's start, then the text again and again, ms apart, until the client goes.
std::string Endless(const std::string &start, const std::string &again, int ms)
{
    return "[[\"recv_until\", \"\\r\\n\\r\\n\"], [\"send\", " + Json(start) + "], [\"send_endless\", " + Json(again) +
           ", " + std::to_string(ms) + "]]";
}

const std::string OK = "HTTP/1.1 200 OK\r\n";
const std::string CHUNKED = OK + "Transfer-Encoding: chunked\r\n\r\n";

const S_case CASES[] = {
    // What never comes: the connection's time-out ends it.
    {"never_accepting_listener", NEVER_ACCEPTS, {}, HTTP_RESULT_ERROR, HTTP_FAILURE_CONNECTION, "Time-out", nullptr},
    {"silent_tls_server", SECURE, {"[[\"no_tls\"], [\"hold\", 20000]]"}, HTTP_RESULT_ERROR, HTTP_FAILURE_CONNECTION,
     "Time-out", nullptr},
    {"header_trickle", PLAIN, {Endless(OK + "X-Slow: ", "x", 200)}, HTTP_RESULT_ERROR, HTTP_FAILURE_CONNECTION,
     "Time-out", nullptr},
    // What never ends: the bounds of a line and of the header.
    {"endless_header_line", PLAIN, {Endless(OK + "X-Long: ", std::string(1000, 'a'), 0)}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_LINE_TOO_LONG, "", nullptr},
    {"endless_header_lines", PLAIN, {Endless(OK, "X-Pad: 0123456789abcdef\r\n", 0)}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_HEADER_TOO_LONG, "", nullptr},
    {"endless_chunk_line", PLAIN, {Endless(CHUNKED + "5;", std::string(1000, 'e'), 0)}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_LINE_TOO_LONG, "", nullptr},
    // Framing that lies.
    {"chunk_size_0x10", PLAIN, {Sends(CHUNKED + "0x10\r\n0123456789abcdef\r\n0\r\n\r\n")}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_FRAMING, "", nullptr},
    {"chunk_size_5zz", PLAIN, {Sends(CHUNKED + "5zz\r\nhello\r\n0\r\n\r\n")}, HTTP_RESULT_ERROR, HTTP_FAILURE_FRAMING,
     "", nullptr},
    {"chunk_longer_than_its_size", PLAIN, {Sends(CHUNKED + "3\r\nhello\r\n0\r\n\r\n")}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_FRAMING, "", nullptr},
    {"chunk_cut_short", PLAIN, {Sends(CHUNKED + "8\r\nhello")}, HTTP_RESULT_ERROR, HTTP_FAILURE_FRAMING, "", nullptr},
    {"two_lengths", PLAIN, {Sends(OK + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!")}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_FRAMING, "", nullptr},
    {"two_lengths_in_a_list", PLAIN, {Sends(OK + "Content-Length: 6, 5\r\n\r\nhello!")}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_FRAMING, "", nullptr},
    // A body that fits one of the list's lengths exactly, the last or the first: only the list's
    // own refusal fails these (nothing is left over and nothing is cut short).
    {"two_lengths_in_a_list_the_last_fits", PLAIN, {Sends(OK + "Content-Length: 6, 5\r\n\r\nhello")},
     HTTP_RESULT_ERROR, HTTP_FAILURE_FRAMING, "", nullptr},
    {"two_lengths_in_a_list_the_first_fits", PLAIN, {Sends(OK + "Content-Length: 5, 6\r\n\r\nhello")},
     HTTP_RESULT_ERROR, HTTP_FAILURE_FRAMING, "", nullptr},
    {"continue_then_nothing", PLAIN, {Sends("HTTP/1.1 100 Continue\r\n\r\n")}, HTTP_RESULT_ERROR,
     HTTP_FAILURE_FRAMING, "", nullptr},
    {"switching_protocols", PLAIN, {Sends("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nhello")},
     HTTP_RESULT_STATUS, HTTP_FAILURE_STATUS, "", nullptr},
    // What was not asked for.
    {"gzip", PLAIN, {Sends(OK + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\n" + std::string("\x1f\x8b\x08\x00", 4))},
     HTTP_RESULT_ERROR, HTTP_FAILURE_CODING, "", nullptr},
    {"ftp_location", PLAIN, {Sends("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file.bin\r\n\r\n")},
     HTTP_RESULT_STATUS, HTTP_FAILURE_REDIRECT, "", nullptr},
    {"mailto_location", PLAIN, {Sends("HTTP/1.1 301 Moved\r\nLocation: mailto:a@b.c\r\n\r\n")}, HTTP_RESULT_STATUS,
     HTTP_FAILURE_REDIRECT, "", nullptr},
    // The good ones beside them.
    {"chunk_extension", PLAIN, {Sends(CHUNKED + "5 ;ext=1\r\nhello\r\n6\t\r\n world\r\n0\r\n\r\n")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "hello world"},
    {"chunked", PLAIN, {Reply({CHUNKED + "5\r\nhel", "lo\r\n0\r\n\r\n"})}, HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "",
     "hello"},
    {"http10_until_close", PLAIN, {Sends("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nold style")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "old style"},
    {"continue_then_ok", PLAIN,
     {Sends("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s>\r\n\r\n" + OK +
            "Content-Length: 2\r\n\r\nok")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "ok"},
    {"same_length_twice", PLAIN, {Sends(OK + "Content-Length: 2\r\nContent-Length: 2, 2\r\n\r\nok")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "ok"},
    {"identity_coding", PLAIN, {Sends(OK + "Content-Encoding: identity\r\nContent-Length: 2\r\n\r\nok")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "ok"},
    {"redirects", PLAIN,
     {Sends("HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\n"), Sends("HTTP/1.1 307 Again\r\nLocation: c\r\n\r\n"),
      Sends(OK + "Content-Length: 5\r\n\r\nthere")},
     HTTP_RESULT_COMPLETE, HTTP_FAILURE_NONE, "", "there"},
};

class HttpHostileServer : public testing::TestWithParam<S_case> {};

}  // namespace

TEST_P(HttpHostileServer, EndsWithinItsBound)
{
    const S_case &c = GetParam();
    std::unique_ptr<C_script_server> server;
    std::string certificates;
    if (c.server == NEVER_ACCEPTS) {
        server.reset(C_script_server::NeverAccepting());
    } else if (c.server == SECURE) {
        // The test CA is the trust store (the host's whole bundle is slow to load on a busy machine).
        certificates = MakeTestCertificates();
        cehost::SetTrustStore(certificates + "/ca.pem");
        server.reset(new C_script_server(Script(c.connections), certificates + "/good.pem", certificates + "/good.key"));
    } else {
        server.reset(new C_script_server(Script(c.connections)));
    }
    S_http_fixture f(TIMEOUT_MS);
    uint32_t start = GetTickMs();
    // The pump's bound is only a safety net: every case ends by the client's own bounds.
    int32_t result = f.Download(Url(server->Port(), "/a/file.bin", c.server == SECURE ? "https" : "http"),
                                u"\\dl\\out.bin", 60000);
    uint32_t took = GetTickMs() - start;
    std::string served = server->Finish();
    if (!certificates.empty()) {
        cehost::SetTrustStore("");
        RemoveFolder(certificates);
    }

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(f.transfer.failure, c.failure);
    EXPECT_EQ(Utf8(f.transfer.error_text), c.error_text);
    EXPECT_TRUE(f.transfer.connection.IsNull());
    if (c.body) {
        EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), c.body);
        C_file::Delete(u"\\dl\\out.bin");
    } else {
        EXPECT_FALSE(DeviceFileExists(u"\\dl\\out.bin"));
        EXPECT_EQ(f.transfer.download.path.Length(), 0u);
    }
    // A time-out is the connection's own: it came no sooner than its bound.
    if (!std::string(c.error_text).compare("Time-out")) {
        EXPECT_GE(took, uint32_t(TIMEOUT_MS) - 50);
    }
    // Memory and bytes taken stay within a line (or a header) and one poll's read.
    EXPECT_LE(f.most_queued, HTTP_MAX_LINE + ONE_POLL);
    EXPECT_LE(f.net.manager->GetBytesReceived(), HTTP_MAX_HEADER + ONE_POLL);
    // A redirect to another scheme is refused at once: no further request.
    if (c.failure == HTTP_FAILURE_REDIRECT) {
        EXPECT_EQ(f.transfer.redirects, 0);
    }
    // A good case took every connection the server offered.
    if (c.body) {
        EXPECT_NE(ResultField(served, int(c.connections.size()) - 1, "received"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpHostileServer, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<S_case> &info) { return std::string(info.param.name); });
