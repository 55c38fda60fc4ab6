// Shared by the tests of the HTTP client: the framework as far as a transfer needs it, a
// transfer stepped on every network event as its owner's window does, and the scripted server's
// replies.
#pragma once

#include "http_transfer.h"
#include "net_test_support.h"

namespace http_test {

using namespace net_test;

// The application framework as far as a transfer needs it.
class C_test_application : public C_net_application {
public:
    C_socket_manager *manager = nullptr;
    bool log_on = false;
    C_socket_manager *GetNetManager() override { return manager; }
    bool IsConnectionLogOn() override { return log_on; }
    const char16_t *GetText(uint32_t id) override { return id == TXT_DOWNLOAD_FAILED ? u"Download failed" : u"?"; }
};

// A transfer stepped on every network event, as its owner's window does. It notes the most bytes
// that its connection held queued at any event.
struct S_http_fixture {
    S_net_fixture net;
    C_test_application app;
    S_http_transfer transfer;
    int32_t result = HTTP_RESULT_CONTINUE;
    int redraws = 0;
    uint32_t most_queued = 0;

    explicit S_http_fixture(int32_t timeout = 5000) : net(u"", timeout) {
        app.manager = net.manager;
        net.owner.on_event = [this](const S_event &e) {
            if (e.connection && e.connection->GetBytesAvailable() > most_queued)
                most_queued = e.connection->GetBytesAvailable();
            bool redraw = false;
            int32_t r = HttpStep(app, transfer, redraw);
            redraws += redraw;
            if (r >= HTTP_RESULT_ERROR)
                result = r;
        };
    }

    // Begins and pumps until a final result (or max_ms); the result.
    int32_t Download(const std::string &url, const char16_t *file = u"\\dl\\out.bin", uint32_t max_ms = 10000) {
        transfer.file_name = file;
        result = HTTP_RESULT_CONTINUE;
        if (!HttpBegin(app, transfer, url.c_str(), nullptr, nullptr))
            return -1;
        PumpUntil([this] { return result != HTTP_RESULT_CONTINUE; }, max_ms);
        return result;
    }
};

inline std::string Url(uint16_t port, const std::string &path, const char *scheme = "http", const char *host = "127.0.0.1") {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
}

inline bool DeviceFileExists(const char16_t *name) {
    C_file f;
    return f.Open(name, FILE_READ);
}

inline std::string DeviceFile(const Cstr_w &name) {
    Cstr_w full;
    C_file::GetFullPath(name.Chars(), full);
    return ReadDeviceFile(Utf8(full).c_str());
}

// A text as a JSON string (latin-1 bytes as \u00xx), for the scripted server's steps.
inline std::string Json(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c >= 127) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// One connection of the scripted server: the request, then the response's segments with a pause
// between them, then a close (or silence until the client closes, 20 s at most).
inline std::string Reply(const std::vector<std::string> &segments, bool close = true, int pause_ms = 120) {
    std::string steps = "[[\"recv_until\", \"\\r\\n\\r\\n\"]";
    for (size_t i = 0; i < segments.size(); ++i) {
        steps += ", [\"send\", " + Json(segments[i]) + "]";
        if (i + 1 < segments.size())
            steps += ", [\"sleep\", " + std::to_string(pause_ms) + "]";
    }
    steps += close ? ", [\"sleep\", 100], [\"close\"]]" : ", [\"hold\", 20000]]";
    return steps;
}

inline std::string Script(const std::vector<std::string> &connections) {
    std::string s = "[";
    for (size_t i = 0; i < connections.size(); ++i)
        s += (i ? ", " : "") + connections[i];
    return s + "]";
}

}  // namespace http_test
