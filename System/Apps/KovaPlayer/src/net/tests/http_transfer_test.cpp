// Downloads through the HTTP client from the scripted server and from Python's http.server, all on
// 127.0.0.1, driven through the platform's message loop.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include "http_transfer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "empty_device.h"
#include "http_test_support.h"
#include "run_python.h"

using namespace http_test;

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_http_transfer");

// Each case starts from an empty device: a download left by the case before (\dl\out.bin) would
// stand for this one's.
class HttpTransfer : public testing::Test {
protected:
    void SetUp() override { empty_device::EmptyDevice(); }
};

}  // namespace

// Content-Length bodies in several segments: without close the last byte completes the body, with
// close only the server's close does.
TEST_F(HttpTransfer, ContentLengthInSegments) {
    for (bool close : {false, true}) {
        C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", std::string(close ? "Connection: close\r\n" : "") + "\r\nabcd",
                                              "efghij"},
                                             close)}));
        S_http_fixture f;
        EXPECT_EQ(f.Download(Url(server.Port(), "/file.bin")), HTTP_RESULT_COMPLETE) << close;
        EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "abcdefghij");
        EXPECT_EQ(f.transfer.received, 10);
        EXPECT_EQ(f.transfer.expected, 10);
        EXPECT_GT(f.redraws, 0);
        std::string result = server.Finish();
        // Without close the body ends at its last byte: the client hangs up while the server
        // still holds the connection open.
        if (!close) {
            EXPECT_EQ(ResultField(result, 0, "held"), "peer");
        }
        std::string request = ResultField(result, 0, "received");
        EXPECT_EQ(request, "GET /file.bin HTTP/1.1\r\nhost: 127.0.0.1:" + std::to_string(server.Port()) +
                               "\r\nConnection: close\r\n\r\n");
    }
}

// Chunked bodies with size lines split across segments, upper-case digits and extensions.
TEST_F(HttpTransfer, ChunkedBodies) {
    C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nhel", "lo\r\n0",
                                          "00A;name=x\r\n0123456789\r", "\n3\r\nabc\r\n0\r\nTrailer: x\r\n\r\n"})}));
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.Port(), "/c")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "hello0123456789abc");
}

TEST_F(HttpTransfer, StatusLines) {
    struct S_case {
        const char *response;
        int32_t result;
        int32_t status;
    };
    const S_case cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", HTTP_RESULT_STATUS, 404},
        {"HTTP/1.2 200 OK\r\nContent-Length: 2\r\n\r\nok", HTTP_RESULT_ERROR, 0},
        {"ICY 200 OK\r\n\r\nok", HTTP_RESULT_ERROR, 0},
        // HTTP/1.0 without a length: the close ends the body.
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nold style", HTTP_RESULT_COMPLETE, 200},
        {"HTTP/1.1 304 Not Modified\r\nLocation: /other\r\n\r\n", HTTP_RESULT_STATUS, 304},
        {"HTTP/1.1 302 Found\r\n\r\n", HTTP_RESULT_STATUS, 302},           // no Location
        {"HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", HTTP_RESULT_STATUS, 302},
    };
    for (const S_case &c : cases) {
        C_script_server server(Script({Reply({c.response})}));
        S_http_fixture f;
        EXPECT_EQ(f.Download(Url(server.Port(), "/s")), c.result) << c.response;
        if (c.status) {
            EXPECT_EQ(f.transfer.response.status, c.status) << c.response;
        }
        EXPECT_EQ(DeviceFileExists(u"\\dl\\out.bin"), c.result == HTTP_RESULT_COMPLETE) << c.response;
        if (c.result == HTTP_RESULT_COMPLETE) {
            EXPECT_EQ(f.transfer.minor_version, 0);
            EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "old style");
            C_file::Delete(u"\\dl\\out.bin");
        }
        server.Finish();
    }
}

// Every body that ends early fails, and its partial file is gone.
TEST_F(HttpTransfer, EarlyEndsFail) {
    const char *responses[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd",                        // cut by the close
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabcd",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\nabc",            // inside a chunk
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",         // no last chunk
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2",
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n",                                  // inside the headers
        "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc",                          // a negative length
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\nabc",     // a size beyond 32 bits
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nabc",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc",
    };
    for (const char *response : responses) {
        C_script_server server(Script({Reply({response})}));
        S_http_fixture f;
        EXPECT_EQ(f.Download(Url(server.Port(), "/e")), HTTP_RESULT_ERROR) << response;
        EXPECT_FALSE(DeviceFileExists(u"\\dl\\out.bin")) << response;
        EXPECT_TRUE(f.transfer.connection.IsNull());
        server.Finish();
    }
}

// A final write that fails on a full device fails the download and removes the file.
TEST_F(HttpTransfer, FullDevice) {
    for (int size : {10, 20000}) {
        std::string body(size_t(size), 'x');
        C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n", body})}));
        S_http_fixture f;
        f.net.owner.on_event = [&f](const S_event &e) {
            // The device fills up once the request is out, before any of the body is written
            // (on a busy host the headers and the body may come in one read).
            if (f.transfer.state >= HTTP_REQUEST_SENT)
                cehost::SetFault("disk-full", "");
            bool redraw = false;
            int32_t r = HttpStep(f.app, f.transfer, redraw);
            (void)e;
            if (r >= HTTP_RESULT_ERROR)
                f.result = r;
        };
        EXPECT_EQ(f.Download(Url(server.Port(), "/full")), HTTP_RESULT_ERROR) << size;
        cehost::SetFault("disk-full", nullptr);
        EXPECT_FALSE(DeviceFileExists(u"\\dl\\out.bin")) << size;
        server.Finish();
    }
}

// Credentials in the URL become the Authorization line (Python's base64 the oracle); an '@' only
// in the query sends none; blanks in the path are escaped.
TEST_F(HttpTransfer, RequestLines) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    C_script_server server(Script({Reply({ok}), Reply({ok}), Reply({ok})}));
    S_http_fixture f;
    std::string port = std::to_string(server.Port());
    EXPECT_EQ(f.Download("http://us%20er:p@ss:12@127.0.0.1:" + port + "/x"), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(f.Download("http://127.0.0.1:" + port + "/find?mail=a@b.c"), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(f.Download("http://127.0.0.1:" + port + "/a b\\c.txt"), HTTP_RESULT_COMPLETE);
    std::string result = server.Finish();
    std::string expected = run_python::RunPython("import base64\nprint(base64.b64encode(b'us%20er:p@ss:12').decode())\n");
    expected.pop_back();
    std::string host = "host: 127.0.0.1:" + port + "\r\n";
    EXPECT_EQ(ResultField(result, 0, "received"),
              "GET /x HTTP/1.1\r\n" + host + "Connection: close\r\nAuthorization: Basic " + expected + "\r\n\r\n");
    EXPECT_EQ(ResultField(result, 1, "received"), "GET /find?mail=a@b.c HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(ResultField(result, 2, "received"), "GET /a%20b/c.txt HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
}

// Relative and absolute redirects; the port of the first URL is kept for a relative one.
TEST_F(HttpTransfer, Redirects) {
    C_script_server other(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal"})}));
    std::string absolute = Url(other.Port(), "/there/f.txt");
    C_script_server server(Script({Reply({"HTTP/1.1 302 Found\r\nLocation: /moved/x.bin\r\nContent-Length: 0\r\n\r\n"}),
                                   Reply({"HTTP/1.1 301 Moved\r\nLocation: ../y\r\n\r\n"}),
                                   Reply({"HTTP/1.1 307 Temporary\r\nLocation: " + absolute + "\r\n\r\n"})}));
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.Port(), "/start/index.html")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "final");
    EXPECT_EQ(f.transfer.redirects, 3);
    std::string result = server.Finish();
    std::string host = "\r\nhost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    EXPECT_EQ(ResultField(result, 0, "received").substr(0, 27), "GET /start/index.html HTTP/");
    EXPECT_EQ(ResultField(result, 1, "received"), "GET /moved/x.bin HTTP/1.1" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(ResultField(result, 2, "received"), "GET /y HTTP/1.1" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(ResultField(other.Finish(), 0, "received").substr(0, 27), "GET /there/f.txt HTTP/1.1\r\n");
}

// A server that redirects for ever is given up after a few.
TEST_F(HttpTransfer, RedirectLimit) {
    std::vector<std::string> loop(HTTP_MAX_REDIRECTS + 1, Reply({"HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n"}));
    C_script_server server(Script(loop));
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.Port(), "/again")), HTTP_RESULT_STATUS);
    EXPECT_EQ(f.transfer.redirects, HTTP_MAX_REDIRECTS);
    EXPECT_EQ(f.transfer.response.status, 302);
    server.Finish();
}

TEST_F(HttpTransfer, RefusedConnectionAndBadUrls) {
    S_http_fixture f;
    // A port nobody listens on (the server's, after it ended).
    uint16_t port;
    {
        C_script_server server("[]");
        port = server.Port();
        server.Finish();
    }
    EXPECT_EQ(f.Download(Url(port, "/")), HTTP_RESULT_ERROR);
    EXPECT_NE(Utf8(f.transfer.error_text), "");
    Cstr_w text;
    HttpErrorText(f.app, text, f.transfer.error_text);
    EXPECT_EQ(Utf8(text), "Download failed\n(" + Utf8(f.transfer.error_text) + ")");
    HttpErrorText(f.app, text, Cstr_w());
    EXPECT_EQ(Utf8(text), "Download failed");

    for (const char *url : {"ftp://127.0.0.1/x", "http://", "http://h:70000/", "http://h/\r\nX: y"}) {
        EXPECT_EQ(f.Download(url), -1) << url;
        EXPECT_EQ(f.transfer.state, HTTP_READY);
    }
}

// Without a name from the owner, the file is named from the path, or from the content type.
TEST_F(HttpTransfer, DerivedNames) {
    C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 2\r\n\r\nPK"}),
                                   Reply({"HTTP/1.1 200 OK\r\nContent-Type: text/..\\..\\x\r\nContent-Length: 2\r\n\r\nhi"})}));
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.Port(), "/dl/get.php?id=5"), u""), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(Cstr_w(u"Kova\\tmp\\get.zip")), "PK");
    EXPECT_EQ(Utf8(f.transfer.download.finished), "Kova\\tmp\\get.zip");
    EXPECT_EQ(f.Download(Url(server.Port(), "/readme"), u""), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(Cstr_w(u"Kova\\tmp\\readme.att")), "hi");
    server.Finish();
}

// The queue variant fetches its URLs one after the other; a URL that fails ends and the next one
// starts.
TEST_F(HttpTransfer, Queue) {
    C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1"}),
                                   Reply({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n2"})}));
    S_net_fixture net;
    C_test_application app;
    app.manager = net.manager;
    S_http_queue_transfer q;
    q.file_name = u"\\dl\\queued.bin";
    for (const std::string &u : {std::string("bad://x"), Url(server.Port(), "/1"), Url(server.Port(), "/2")})
        q.urls.PushBack(Cstr_c(u.c_str()));
    std::vector<int32_t> results;
    auto run = [&] {
        bool redraw = false;
        int32_t r = HttpRun(app, q, redraw);
        if (r >= HTTP_RESULT_ERROR)
            results.push_back(r);
        if (r == HTTP_RESULT_COMPLETE)
            HttpEndTransfer(q);
    };
    net.owner.on_event = [&](const S_event &) { run(); };
    run();                 // the bad URL ends at once
    EXPECT_EQ(q.finished, 1);
    // The owner runs the queue again when a URL has ended (here: whenever the queue is ready).
    PumpUntil([&] {
        if (q.state == HTTP_READY)
            run();
        return q.state == HTTP_IDLE;
    }, 10000);
    EXPECT_EQ(results, (std::vector<int32_t>{HTTP_RESULT_COMPLETE, HTTP_RESULT_ERROR}));
    EXPECT_EQ(q.finished, 3);
    EXPECT_EQ(q.urls.Size(), 0u);
    EXPECT_TRUE(q.connection.IsNull());
    server.Finish();
}

TEST_F(HttpTransfer, Cancel) {
    C_script_server server(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"}, false)}));
    S_http_fixture f;
    f.transfer.file_name = u"\\dl\\cancel.bin";
    ASSERT_TRUE(HttpBegin(f.app, f.transfer, Url(server.Port(), "/").c_str(), nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return f.transfer.received == 4; }, 5000));
    EXPECT_EQ(Utf8(f.transfer.download.path), "\\dl\\cancel.bin");
    HttpCancel(f.transfer);
    EXPECT_EQ(f.transfer.state, HTTP_READY);
    EXPECT_EQ(f.transfer.expected, 1);
    EXPECT_TRUE(f.transfer.connection.IsNull());
    EXPECT_FALSE(DeviceFileExists(u"\\dl\\cancel.bin"));
    server.Finish();
}

// The test CA is the device's trust store.
class HttpTransferSecure : public C_certificate_suite {
protected:
    void SetUp() override { empty_device::EmptyDevice(); }
};

// Over TLS: a relative redirect stays secure and on the port; one to http is not followed.
TEST_F(HttpTransferSecure, Redirects) {
    C_script_server plain(Script({}));   // nothing may reach it
    C_script_server other(Script({Reply({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nother"})}), Cert("good"),
                          Key("good"));
    C_script_server server(Script({Reply({"HTTP/1.1 302 Found\r\nLocation: next.bin\r\n\r\n"}),
                                   Reply({"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"}),
                                   Reply({"HTTP/1.1 301 Moved\r\nLocation: " + Url(plain.Port(), "/clear") + "\r\n\r\n"}),
                                   Reply({"HTTP/1.1 308 Permanent\r\nLocation: " + Url(other.Port(), "/o", "https") + "\r\n\r\n"})}),
                           Cert("good"), Key("good"));
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.Port(), "/a/first.bin", "https")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "secret");
    EXPECT_TRUE(f.transfer.connection.IsNull());
    EXPECT_EQ(f.Download(Url(server.Port(), "/down", "https")), HTTP_RESULT_STATUS);
    EXPECT_EQ(f.transfer.response.status, 301);
    // An absolute redirect to another secure server.
    EXPECT_EQ(f.Download(Url(server.Port(), "/abs", "https")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), "other");
    EXPECT_EQ(ResultField(other.Finish(), 0, "received").substr(0, 20), "GET /o HTTP/1.1\r\nhos");
    std::string result = server.Finish();
    EXPECT_EQ(ResultField(result, 1, "received"),
              "GET /a/next.bin HTTP/1.1\r\nhost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\nConnection: close\r\n\r\n");
}

namespace {

// python3 -m http.server on 127.0.0.1 over a folder, ended by its id (and by itself after 20 s).
struct S_python_http_server {
    FILE *pipe = nullptr;
    pid_t pid = 0;
    uint16_t port = 0;
    explicit S_python_http_server(const std::string &folder) {
        pipe = popen(("echo $$; exec timeout 20 python3 -u -m http.server 0 --bind 127.0.0.1 --directory " +
                      Quote(folder) + " 2>&1")
                         .c_str(),
                     "r");
        char line[256];
        if (pipe && fgets(line, sizeof line, pipe))
            pid = pid_t(atoi(line));
        while (pipe && fgets(line, sizeof line, pipe)) {
            const char *at = strstr(line, " port ");
            if (at) {
                port = uint16_t(atoi(at + 6));
                break;
            }
        }
        EXPECT_NE(port, 0);
    }
    ~S_python_http_server() {
        if (pid > 0)
            kill(pid, SIGTERM);
        if (pipe)
            pclose(pipe);
    }
};

}  // namespace

TEST_F(HttpTransfer, PythonHttpServer) {
    char pattern[] = "/tmp/kova-http-files.XXXXXX";
    std::string folder = mkdtemp(pattern);
    mkdir((folder + "/sub dir").c_str(), 0755);
    std::string big;
    for (int i = 0; i < 70000; ++i)
        big += char('a' + i * 7 % 26);
    std::ofstream(folder + "/sub dir/a b.txt") << big;
    std::ofstream(folder + "/clip.avi") << "RIFF";
    S_python_http_server server(folder);
    S_http_fixture f;
    EXPECT_EQ(f.Download(Url(server.port, "/sub dir/a b.txt")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(u"\\dl\\out.bin"), big);
    EXPECT_EQ(f.transfer.minor_version, 0);
    EXPECT_EQ(f.Download(Url(server.port, "/missing.txt")), HTTP_RESULT_STATUS);
    EXPECT_EQ(f.transfer.response.status, 404);
    // A folder without its '/' is redirected to the listing.
    EXPECT_EQ(f.Download(Url(server.port, "/sub%20dir")), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(f.transfer.redirects, 1);
    EXPECT_NE(DeviceFile(u"\\dl\\out.bin").find("a b.txt"), std::string::npos);
    EXPECT_EQ(f.Download(Url(server.port, "/clip.avi"), u""), HTTP_RESULT_COMPLETE);
    EXPECT_EQ(DeviceFile(Cstr_w(u"Kova\\tmp\\clip.avi")), "RIFF");
    unlink((folder + "/sub dir/a b.txt").c_str());
    unlink((folder + "/clip.avi").c_str());
    rmdir((folder + "/sub dir").c_str());
    rmdir(folder.c_str());
}
