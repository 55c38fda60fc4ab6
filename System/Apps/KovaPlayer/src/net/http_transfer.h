// The HTTP download client: one GET of an http or https URL into a file, advanced by the owner
// on every network event of its connection. Redirects are followed, bodies come by length, in
// chunks or until the server closes.
#pragma once

#include <cstdint>

#include "connection.h"
#include "net_manager.h"
#include "cstr.h"
#include "http_download.h"
#include "http_response.h"
#include "smart_ptr.h"
#include "vector.h"

// What a transfer needs of the application framework.
class C_net_application {
public:
    virtual ~C_net_application() {}
    // The one network manager, created on first use.
    virtual C_socket_manager *GetNetManager() = 0;
    // The framework's connection-log switch.
    virtual bool IsConnectionLogOn() = 0;
    // A language text.
    virtual const char16_t *GetText(uint32_t id) = 0;
};

enum E_http_state : int32_t {
    HTTP_IDLE = 0,
    HTTP_READY = 1,
    HTTP_CONNECTING = 2,
    HTTP_REQUEST_SENT = 3,
    HTTP_STATUS_LINE = 4,
    HTTP_HEADERS = 5,
    HTTP_REDIRECT_HEADERS = 6,
    HTTP_BODY = 7,           // by length, or until the server closes
    HTTP_CHUNK_SIZE = 8,
    HTTP_CHUNK_DATA = 9,
    HTTP_CHUNK_END = 10,     // the line break after chunk data
    HTTP_INTERIM_HEADERS = 11,   // the headers of a 1xx response, skipped
};

enum E_http_result : int32_t {
    HTTP_RESULT_IDLE = 0,
    HTTP_RESULT_CONTINUE = 1,
    HTTP_RESULT_ERROR = 2,     // error text set when the connection failed; the partial file is gone
    HTTP_RESULT_STATUS = 3,    // a status other than 2xx, or a redirect that is not followed
    HTTP_RESULT_COMPLETE = 4,
};

// Why a transfer ended with HTTP_RESULT_ERROR or HTTP_RESULT_STATUS.
enum E_http_failure : int32_t {
    HTTP_FAILURE_NONE = 0,
    HTTP_FAILURE_CONNECTION = 1,      // the connection failed (its time-outs among it): error text
    HTTP_FAILURE_STATUS_LINE = 2,     // not an HTTP/1.0 or HTTP/1.1 status line
    HTTP_FAILURE_LINE_TOO_LONG = 3,   // a status, header or chunk line beyond HTTP_MAX_LINE
    HTTP_FAILURE_HEADER_TOO_LONG = 4, // a response header beyond HTTP_MAX_HEADER
    HTTP_FAILURE_FRAMING = 5,         // no usable length, a bad chunk line, a body cut short
    HTTP_FAILURE_CODING = 6,          // a content coding that the client did not ask for
    HTTP_FAILURE_FILE = 7,            // the output file could not be made or written
    HTTP_FAILURE_STATUS = 8,          // a status other than 2xx or 3xx
    HTTP_FAILURE_REDIRECT = 9,        // a redirect that is not followed
};

// Redirects followed for one request at most.
const int32_t HTTP_MAX_REDIRECTS = 5;
// One line of a response (status, header, chunk size), its line break included.
const uint32_t HTTP_MAX_LINE = 8192;
// The status line and header lines of one response, 1xx responses before it included. They
// must also arrive within the connection's default time-out of the request.
const uint32_t HTTP_MAX_HEADER = 65536;
// Progress total when the length is unknown.
const int32_t HTTP_UNKNOWN_LENGTH_PROGRESS = 20000;
// Language text of a failed download.
const uint32_t TXT_DOWNLOAD_FAILED = 109;

struct S_http_transfer {
    Cstr_c base;                          // folder URL of the current request, for relative redirects
    Cstr_w file_name;                     // output path chosen by the owner; empty = derived
    C_smart_ptr<C_connection> connection;
    Cstr_w error_text;                    // of the last connection failure
    Cstr_c host;
    Cstr_c credentials;                   // user:password from the URL
    Cstr_c path;                          // request target
    S_http_response response;
    int32_t remaining;                    // body bytes still expected (bodies by length)
    Cstr_c extra_headers;                 // further request lines, sent when not empty
    S_http_download download;
    uint16_t port;
    uint8_t secure;
    int32_t redirects;                    // followed since the owner's HttpBegin
    int32_t expected;                     // progress total
    int32_t received;                     // progress count
    int32_t chunk_remaining;
    int32_t minor_version;
    int32_t header_bytes;                 // of the current response
    int32_t time_limit;                   // ms the whole transfer may take (0: no limit); owner's
    uint32_t begin_tick;                  // of the owner's HttpBegin
    int32_t failure;                      // E_http_failure of the last result 2 or 3
    void *user;                           // handed to the connection for its events
    int32_t state;                        // E_http_state

    S_http_transfer();
    ~S_http_transfer();
    S_http_transfer(const S_http_transfer &) = delete;
    S_http_transfer &operator=(const S_http_transfer &) = delete;
};

// The queue variant: URLs fetched one after the other.
struct S_http_queue_transfer : S_http_transfer {
    C_vector<Cstr_c> urls;
    int32_t finished;

    S_http_queue_transfer() : finished(0) {}
};

// Starts a request; false (state ready) for a URL that is not http or https, has no host, or a
// bad port. log: connection log name, used only when the framework's switch is on (null:
// "\ConnectLog.txt"). user: the connection's user value (null: the stored one).
bool HttpBegin(C_net_application &application, S_http_transfer &transfer, const char *url, const char16_t *log,
               void *user);
// Advances the transfer; redraw is set when the progress display changed. E_http_result.
int32_t HttpStep(C_net_application &application, S_http_transfer &transfer, bool &redraw);

int32_t HttpRun(C_net_application &application, S_http_queue_transfer &transfer, bool &redraw);
void HttpEndTransfer(S_http_queue_transfer &transfer);
void HttpCancel(S_http_transfer &transfer);
// Language text 109, then "\n(detail)" when there is a detail.
void HttpErrorText(C_net_application &application, Cstr_w &out, const Cstr_w &detail);
