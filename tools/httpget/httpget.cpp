// httpget [--idle-ms MS] URL OUT: downloads the URL through the player's HTTP client on an
// emulated device of its own, copies the finished download to the host path OUT and prints the
// HTTP status, the name the client gave the download and its size. A transfer that makes no
// progress for MS ms (default 120 s) is given up; a slow one that goes on is not. Exits with 1,
// saying why, when the download failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ce.h"
#include "cehost.h"
#include "http_transfer.h"
#include "tick.h"

namespace {

const uint32_t DEFAULT_IDLE_MS = 120000;
const int32_t CONNECTION_TIMEOUT_MS = 20000;

struct S_failure_text {
    int32_t failure;
    const char *text;
};

const S_failure_text FAILURE_TEXTS[] = {
    {HTTP_FAILURE_STATUS_LINE, "the answer is not an HTTP/1.0 or HTTP/1.1 response"},
    {HTTP_FAILURE_LINE_TOO_LONG, "a line of the answer is longer than 8192 bytes"},
    {HTTP_FAILURE_HEADER_TOO_LONG, "the answer's header is longer than 65536 bytes"},
    {HTTP_FAILURE_FRAMING, "the answer's body is cut short or badly framed"},
    {HTTP_FAILURE_CODING, "the answer has a content coding that was not asked for"},
    {HTTP_FAILURE_FILE, "the download could not be written"},
    {HTTP_FAILURE_STATUS, "the server's status is not a success"},
    {HTTP_FAILURE_REDIRECT, "a redirect that is not followed"},
};

class C_tool_application : public C_net_application, public C_net_listener {
public:
    C_socket_manager *manager = nullptr;
    S_http_transfer transfer;
    int32_t result = HTTP_RESULT_CONTINUE;

    C_socket_manager *GetNetManager() override { return manager; }
    bool IsConnectionLogOn() override { return false; }
    const char16_t *GetText(uint32_t) override { return u"Download failed"; }

    void OnNetEvent(E_net_event, C_connection *, void *) override
    {
        bool redraw = false;
        int32_t r = HttpStep(*this, transfer, redraw);
        if (r >= HTTP_RESULT_ERROR)
            result = r;
    }
};

// The download's name: its path after the last '\'.
std::string BaseName(const Cstr_w &path)
{
    std::string p = cehost::Utf8(path.Chars());
    size_t slash = p.rfind('\\');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool CopyOut(const Cstr_w &device_path, const std::string &out, long &size)
{
    Cstr_w full;
    C_file::GetFullPath(device_path.Chars(), full);
    std::string host;
    if (!cehost::HostPath(full.Chars(), host))
        return false;
    FILE *in = fopen(host.c_str(), "rb");
    FILE *to = in ? fopen(out.c_str(), "wb") : nullptr;
    bool ok = in && to;
    size = 0;
    char buffer[8192];
    size_t n;
    while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) {
        ok = fwrite(buffer, 1, n, to) == n;
        size += long(n);
    }
    if (to && fclose(to) != 0)
        ok = false;
    if (in)
        fclose(in);
    return ok;
}

// What the transfer has done so far: a change in any of it is progress.
struct S_progress {
    int32_t state, received, redirects;
    const void *connection;

    bool operator!=(const S_progress &o) const
    {
        return state != o.state || received != o.received || redirects != o.redirects ||
               connection != o.connection;
    }
};

S_progress ProgressOf(const S_http_transfer &t)
{
    return S_progress{t.state, t.received, t.redirects, t.connection.Get()};
}

// Why the transfer failed, in a few words.
std::string Reason(C_tool_application &app)
{
    const S_http_transfer &t = app.transfer;
    if (t.failure == HTTP_FAILURE_CONNECTION) {
        std::string detail = cehost::Utf8(t.error_text.Chars());
        return "the connection failed" + (detail.empty() ? std::string() : ": " + detail);
    }
    for (const S_failure_text &f : FAILURE_TEXTS)
        if (f.failure == t.failure)
            return f.text;
    return "unknown";
}

}    // namespace

int main(int argc, char **argv)
{
    uint32_t idle_ms = DEFAULT_IDLE_MS;
    if (argc == 5 && std::strcmp(argv[1], "--idle-ms") == 0) {
        idle_ms = uint32_t(std::strtoul(argv[2], nullptr, 10));
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || !idle_ms) {
        fprintf(stderr, "usage: httpget [--idle-ms MS] URL OUT\n");
        return 2;
    }
    // A device of its own, removed at exit: only OUT remains.
    cehost::UseFreshDevice("httpget");
    int exit_code = 1;
    {
        C_tool_application app;
        app.manager = CreateNetManager(&app, u"", CONNECTION_TIMEOUT_MS);
        if (!HttpBegin(app, app.transfer, argv[1], nullptr, nullptr)) {
            fprintf(stderr, "httpget: not an http or https URL: %s\n", argv[1]);
        } else {
            S_progress last = ProgressOf(app.transfer);
            uint32_t last_change = GetTickMs();
            bool stalled = false;
            MSG msg;
            // The manager's poll timer wakes the loop every 50 ms.
            while (app.result == HTTP_RESULT_CONTINUE && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                DispatchMessageW(&msg);
                S_progress now = ProgressOf(app.transfer);
                if (now != last) {
                    last = now;
                    last_change = GetTickMs();
                } else if (GetTickMs() - last_change >= idle_ms) {
                    stalled = true;
                    break;
                }
            }
            if (app.transfer.response.status)
                printf("status %d\n", int(app.transfer.response.status));
            long size = 0;
            if (stalled) {
                fprintf(stderr, "httpget: Download failed: no progress for %u ms\n", unsigned(idle_ms));
            } else if (app.result != HTTP_RESULT_COMPLETE) {
                Cstr_w text;
                HttpErrorText(app, text, Cstr_w());
                fprintf(stderr, "httpget: %s: %s\n", cehost::Utf8(text.Chars()).c_str(), Reason(app).c_str());
            } else if (!CopyOut(app.transfer.download.finished, argv[2], size)) {
                fprintf(stderr, "httpget: cannot write %s\n", argv[2]);
            } else {
                printf("name %s\nsize %ld\n", BaseName(app.transfer.download.finished).c_str(), size);
                exit_code = 0;
            }
        }
        app.transfer.connection = nullptr;
        app.manager->Release();
    }
    return exit_code;
}
