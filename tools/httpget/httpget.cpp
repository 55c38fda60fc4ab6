// httpget URL OUT: downloads the URL through the player's HTTP client on an emulated device of its
// own, copies the finished download to the host path OUT and prints the HTTP status, the name the
// client gave the download and its size. Exits with 1 when the download failed.
#include <cstdio>
#include <string>

#include "ce.h"
#include "cehost.h"
#include "http_transfer.h"
#include "tick.h"

namespace {

// Long enough for the connection's own time-outs to end any transfer first.
const uint32_t MAX_RUN_MS = 120000;
const int32_t CONNECTION_TIMEOUT_MS = 20000;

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

}    // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: httpget URL OUT\n");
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
            uint32_t start = GetTickMs();
            MSG msg;
            while (app.result == HTTP_RESULT_CONTINUE && GetTickMs() - start < MAX_RUN_MS &&
                   GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            if (app.transfer.response.status)
                printf("status %d\n", int(app.transfer.response.status));
            long size = 0;
            if (app.result != HTTP_RESULT_COMPLETE) {
                Cstr_w text;
                HttpErrorText(app, text, app.transfer.error_text);
                fprintf(stderr, "httpget: %s\n", cehost::Utf8(text.Chars()).c_str());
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
