#include "http_transfer.h"

#include "buffer.h"
#include "http_request.h"
#include "tcp_connection.h"
#include "text_parse.h"
#include "text_tokens.h"
#include "tick.h"
#include "url.h"

S_http_transfer::S_http_transfer()
    : remaining(0), port(0), secure(0), redirects(0), expected(100), received(0), chunk_remaining(0),
      minor_version(0), header_bytes(0), time_limit(0), begin_tick(0), failure(HTTP_FAILURE_NONE), user(nullptr),
      state(HTTP_IDLE) {
    ResetHttpResponse(response);
}

S_http_transfer::~S_http_transfer() {
    DiscardDownload(download);
    connection = nullptr;
}

// The bound of the owner's time limit on the connection, with a bound of its own when given
// (ms; 0 = none); nothing without either.
static void LimitConnection(S_http_transfer &t, int32_t own) {
    int32_t ms = own;
    if (t.time_limit > 0) {
        int32_t left = t.time_limit - int32_t(GetTickMs() - t.begin_tick);
        if (left < 1)
            left = 1;
        if (!ms || left < ms)
            ms = left;
    }
    t.connection->SetDeadline(ms);
}

static bool StartRequest(C_net_application &application, S_http_transfer &t, const char *url, const char16_t *log,
                         void *user) {
    t.state = HTTP_READY;
    S_http_target target;
    if (!ParseHttpUrl(url, target))
        return false;
    SplitUrlBase(Cstr_c(url), t.base);
    t.secure = target.secure;
    t.credentials = target.credentials;
    t.port = target.port;
    t.path = target.path;
    if (user)
        t.user = user;
    const char16_t *log_name = nullptr;
    if (application.IsConnectionLogOn())
        log_name = log ? log : u"\\ConnectLog.txt";
    C_connection *connection = CreateTcpConnection(application.GetNetManager(), t.user, target.secure, false, log_name);
    t.connection = connection;
    connection->Release();   // the transfer's holder keeps it
    t.state = HTTP_CONNECTING;
    t.host = target.host;
    t.received = 0;
    t.expected = 1;
    t.header_bytes = 0;
    t.error_text.Clear();
    ResetHttpResponse(t.response);
    LimitConnection(t, 0);
    connection->Connect(target.host.Chars(), target.port, 0);
    return true;
}

bool HttpBegin(C_net_application &application, S_http_transfer &transfer, const char *url, const char16_t *log,
               void *user) {
    transfer.redirects = 0;
    transfer.begin_tick = GetTickMs();
    transfer.failure = HTTP_FAILURE_NONE;
    return StartRequest(application, transfer, url, log, user);
}

// Every failure ends the same way: no connection and no partial file.
static int32_t Fail(S_http_transfer &t, bool &redraw, E_http_failure why) {
    DiscardDownload(t.download);
    t.connection = nullptr;
    t.failure = why;
    redraw = true;
    return HTTP_RESULT_ERROR;
}

// The connection goes with the body's end too: later events of it then find nothing to do.
static int32_t Complete(S_http_transfer &t, bool &redraw) {
    if (!FinishDownload(t.download))
        return Fail(t, redraw, HTTP_FAILURE_FILE);
    t.connection = nullptr;
    redraw = true;
    return HTTP_RESULT_COMPLETE;
}

static int32_t StatusNotTaken(S_http_transfer &t, bool &redraw, E_http_failure why) {
    DiscardDownload(t.download);
    t.connection = nullptr;
    t.failure = why;
    redraw = true;
    return HTTP_RESULT_STATUS;
}

static bool IsFollowedRedirect(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A link that names a scheme of its own ("ftp:", "mailto:"): letters, then letters, digits, '+',
// '-' or '.', then ':' before any '/', '?' or '#'.
static bool HasScheme(const char *link) {
    const char *p = link;
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
        return false;
    for (++p; *p && *p != ':'; ++p) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return false;
    }
    return *p == ':';
}

// The end of a redirect's headers: a new request for its Location, when it may be followed.
static int32_t FollowRedirect(C_net_application &application, S_http_transfer &t, bool &redraw) {
    Cstr_c location = t.response.location;
    if (!IsFollowedRedirect(t.response.status) || !location.Length() || t.redirects >= HTTP_MAX_REDIRECTS)
        return StatusNotTaken(t, redraw, HTTP_FAILURE_REDIRECT);
    const char *l = location.Chars();
    if (!MatchPrefix(l, "http://", true, false) && !MatchPrefix(l, "https://", true, false)) {
        // Another scheme is no place to follow to, not a path on this host.
        if (HasScheme(l))
            return StatusNotTaken(t, redraw, HTTP_FAILURE_REDIRECT);
        ResolveRelativeUrl(t.base, location);
    }
    // A secure download never continues in the clear.
    l = location.Chars();
    if (t.secure && !MatchPrefix(l, "https://", true, false))
        return StatusNotTaken(t, redraw, HTTP_FAILURE_REDIRECT);
    t.connection = nullptr;
    ++t.redirects;
    if (!StartRequest(application, t, location.Chars(), nullptr, nullptr))
        return StatusNotTaken(t, redraw, HTTP_FAILURE_REDIRECT);
    return HTTP_RESULT_CONTINUE;
}

// The end of the headers of the response taken: the output file and the body's form.
static int32_t StartBody(S_http_transfer &t, bool &redraw) {
    const S_http_response &r = t.response;
    // A length that is not one valid value is an error even beside chunks (RFC 9112 6.3).
    if (r.content_length < 0)
        return Fail(t, redraw, HTTP_FAILURE_FRAMING);
    // The request asks for no coding: a coded body would be saved as if it were the file.
    if (r.flags & HTTP_CONTENT_CODED)
        return Fail(t, redraw, HTTP_FAILURE_CODING);
    Cstr_w path = t.file_name;
    if (!path.Length() && !DeriveDownloadPath(t.path.Chars(), r.subtype, path))
        return Fail(t, redraw, HTTP_FAILURE_FILE);
    C_file::CreateFolders(path.Chars());
    if (!OpenDownload(t.download, path))
        return Fail(t, redraw, HTTP_FAILURE_FILE);
    // The header is in: only the owner's limit bounds the body.
    LimitConnection(t, 0);
    t.chunk_remaining = 0;
    t.state = r.chunked ? HTTP_CHUNK_SIZE : HTTP_BODY;
    int32_t length = r.chunked ? 0 : r.content_length;
    t.expected = length ? length : HTTP_UNKNOWN_LENGTH_PROGRESS;
    t.remaining = length;
    return HTTP_RESULT_CONTINUE;
}

// A chunk-size line: hexadecimal digits that fit a positive 32-bit size, then only blanks and an
// extension after ';'; false otherwise ("0x10" is no size 0, "5zz" no size 5).
static bool ParseChunkSize(const char *line, int32_t &size) {
    // Leading zeros do not count against the size's eight digits.
    const char *digits = line;
    while (*digits == '0')
        ++digits;
    const char *p = line;
    uint32_t value;
    if (!ParseHex(p, value) || p - digits > 8 || value > 0x7FFFFFFF)
        return false;
    SkipSpaces(p);
    if (*p && *p != ';')
        return false;
    size = int32_t(value);
    return true;
}

// State 4: "HTTP/1.0" or "HTTP/1.1" and the code.
static int32_t StatusLine(S_http_transfer &t, const char *line, bool &redraw) {
    const char *p = line;
    int32_t code;
    if (!MatchPrefix(p, "http/1.", true, true) || (*p != '0' && *p != '1'))
        return Fail(t, redraw, HTTP_FAILURE_STATUS_LINE);
    t.minor_version = *p++ - '0';
    if (!ParseInt(p, code))
        return Fail(t, redraw, HTTP_FAILURE_STATUS_LINE);
    // An interim response (100 Continue, 103 Early Hints) comes before the real one; a switch of
    // protocols was not asked for, so it is a status not taken like any other.
    if (code >= 100 && code < 200 && code != 101) {
        t.state = HTTP_INTERIM_HEADERS;
        return HTTP_RESULT_CONTINUE;
    }
    t.response.version = 0x100 + t.minor_version;
    t.response.status = code;
    if (code >= 200 && code < 300)
        t.state = HTTP_HEADERS;
    else if (code >= 300 && code < 400)
        t.state = HTTP_REDIRECT_HEADERS;
    else
        return StatusNotTaken(t, redraw, HTTP_FAILURE_STATUS);
    return HTTP_RESULT_CONTINUE;
}

// One line of the status, header or chunk states; HTTP_RESULT_CONTINUE keeps the loop going.
static int32_t HandleLine(C_net_application &application, S_http_transfer &t, const char *line, bool &redraw,
                          bool &again) {
    again = true;
    switch (t.state) {
    case HTTP_STATUS_LINE:
        return StatusLine(t, line, redraw);
    case HTTP_INTERIM_HEADERS:
        if (!*line)
            t.state = HTTP_STATUS_LINE;
        return HTTP_RESULT_CONTINUE;
    case HTTP_HEADERS:
    case HTTP_REDIRECT_HEADERS:
        if (*line) {
            ParseHttpHeaderLine(t.response, line);
            return HTTP_RESULT_CONTINUE;
        }
        if (t.state == HTTP_REDIRECT_HEADERS) {
            again = false;   // a new connection continues, or none does
            return FollowRedirect(application, t, redraw);
        }
        return StartBody(t, redraw);
    case HTTP_CHUNK_END:
        // The chunk's data ends exactly at its line break: anything else means the size lied.
        if (*line)
            return Fail(t, redraw, HTTP_FAILURE_FRAMING);
        t.state = HTTP_CHUNK_SIZE;
        return HTTP_RESULT_CONTINUE;
    case HTTP_CHUNK_SIZE: {
        if (!*line)
            return HTTP_RESULT_CONTINUE;
        int32_t size;
        if (!ParseChunkSize(line, size))
            return Fail(t, redraw, HTTP_FAILURE_FRAMING);
        if (!size)
            return Complete(t, redraw);   // trailer lines are not read
        t.chunk_remaining = size;
        t.state = HTTP_CHUNK_DATA;
        return HTTP_RESULT_CONTINUE;
    }
    default:
        return Fail(t, redraw, HTTP_FAILURE_FRAMING);
    }
}

// Body bytes of states 7 and 9.
static int32_t ReadBody(S_http_transfer &t, C_buffer<uint8_t> &bytes, bool &redraw, bool &again) {
    C_connection &c = *t.connection.Get();
    const bool by_length = t.state == HTTP_BODY && t.response.content_length > 0;
    const bool closed = c.GetStatus() == CONNECTION_CLOSED;
    again = false;
    if (by_length && t.remaining == 0) {
        // The whole length is in; a response that said close ends with the close.
        return closed ? Complete(t, redraw) : HTTP_RESULT_CONTINUE;
    }
    uint32_t limit = uint32_t(t.state == HTTP_BODY ? t.remaining : t.chunk_remaining);
    if (!c.Read(bytes, 1, limit)) {
        if (!closed)
            return HTTP_RESULT_CONTINUE;
        // The server closed: only a body without length or chunks ends that way.
        if (t.state == HTTP_BODY && !by_length)
            return Complete(t, redraw);
        return Fail(t, redraw, HTTP_FAILURE_FRAMING);
    }
    uint32_t n = bytes.Count();
    if (t.download.file.Write(bytes.Data(), n) != FILE_OK)
        return Fail(t, redraw, HTTP_FAILURE_FILE);
    t.received += int32_t(n);
    if (t.response.chunked && t.received >= t.expected)
        t.received = 0;
    redraw = true;
    again = true;
    if (t.state == HTTP_BODY) {
        if (by_length) {
            t.remaining -= int32_t(n);
            if (t.remaining == 0 && !t.response.close)
                return Complete(t, redraw);
        }
    } else {
        t.chunk_remaining -= int32_t(n);
        if (t.chunk_remaining <= 0)
            t.state = HTTP_CHUNK_END;
    }
    return HTTP_RESULT_CONTINUE;
}

static bool InHeader(int32_t state) {
    return state == HTTP_STATUS_LINE || state == HTTP_HEADERS || state == HTTP_REDIRECT_HEADERS ||
           state == HTTP_INTERIM_HEADERS;
}

// The next line of the status, header or chunk states; false (with the step's result) when
// there is none yet or the response broke a bound. A line never grows past HTTP_MAX_LINE in the
// queue: what a poll adds is checked at the next step.
static bool ReadResponseLine(S_http_transfer &t, C_buffer<uint8_t> &bytes, bool &redraw, int32_t &result) {
    C_connection &c = *t.connection.Get();
    uint32_t queued = c.GetBytesAvailable();
    if (!c.ReadLine(bytes)) {
        if (c.GetBytesAvailable() >= HTTP_MAX_LINE)
            result = Fail(t, redraw, HTTP_FAILURE_LINE_TOO_LONG);
        // A server that closes inside the headers or the chunk lines cut the body short.
        else if (c.GetStatus() == CONNECTION_CLOSED)
            result = Fail(t, redraw, HTTP_FAILURE_FRAMING);
        else
            result = HTTP_RESULT_CONTINUE;
        return false;
    }
    uint32_t length = queued - c.GetBytesAvailable();   // its line break included
    if (length > HTTP_MAX_LINE) {
        result = Fail(t, redraw, HTTP_FAILURE_LINE_TOO_LONG);
        return false;
    }
    if (InHeader(t.state)) {
        t.header_bytes += int32_t(length);
        if (uint32_t(t.header_bytes) > HTTP_MAX_HEADER) {
            result = Fail(t, redraw, HTTP_FAILURE_HEADER_TOO_LONG);
            return false;
        }
    }
    return true;
}

int32_t HttpStep(C_net_application &application, S_http_transfer &t, bool &redraw) {
    if (t.state == HTTP_IDLE || t.connection.IsNull())
        return HTTP_RESULT_IDLE;
    C_connection *c = t.connection.Get();
    switch (c->GetStatus()) {
    case CONNECTION_DONE:
        if (t.state == HTTP_CONNECTING) {
            S_http_target target;
            target.secure = t.secure;
            target.credentials = t.credentials;
            target.host = t.host;
            target.port = t.port;
            target.path = t.path;
            Cstr_c request;
            BuildHttpRequest(target, t.extra_headers, request);
            t.state = HTTP_REQUEST_SENT;
            // The whole header must be in within the time-out of the request: a trickle of bytes,
            // each of which restarts the time-out, cannot hold the transfer open.
            LimitConnection(t, application.GetNetManager()->GetDefaultTimeout());
            SendString(c, request, 0, false);
        } else if (t.state == HTTP_REQUEST_SENT) {
            t.state = HTTP_STATUS_LINE;
            c->Receive(0);
        }
        return HTTP_RESULT_CONTINUE;
    case CONNECTION_FAILED:
        t.error_text = c->GetErrorText();
        return Fail(t, redraw, HTTP_FAILURE_CONNECTION);
    default:
        break;
    }
    C_buffer<uint8_t> bytes;
    // Bounded: every pass consumes queued bytes or ends the step.
    while (!t.connection.IsNull() && t.connection->GetState() == CONNECTION_RECEIVING) {
        bool again;
        int32_t result;
        if (t.state == HTTP_BODY || t.state == HTTP_CHUNK_DATA) {
            result = ReadBody(t, bytes, redraw, again);
        } else {
            if (!ReadResponseLine(t, bytes, redraw, result))
                return result;
            result = HandleLine(application, t, reinterpret_cast<const char *>(bytes.Data()), redraw, again);
        }
        if (result != HTTP_RESULT_CONTINUE || !again)
            return result;
    }
    return HTTP_RESULT_CONTINUE;
}

static void EndQueuedUrl(S_http_queue_transfer &t, bool &redraw) {
    HttpEndTransfer(t);
    redraw = true;
}

int32_t HttpRun(C_net_application &application, S_http_queue_transfer &t, bool &redraw) {
    if (t.state == HTTP_READY || t.state == HTTP_IDLE) {
        if (!t.urls.Size())
            return HTTP_RESULT_IDLE;
        if (!HttpBegin(application, t, t.urls[0].Chars(), nullptr, nullptr))
            EndQueuedUrl(t, redraw);
        return HTTP_RESULT_CONTINUE;
    }
    int32_t result = HttpStep(application, t, redraw);
    if (result == HTTP_RESULT_ERROR)
        EndQueuedUrl(t, redraw);
    return result;
}

void HttpEndTransfer(S_http_queue_transfer &t) {
    if (t.urls.Size())
        t.urls.Erase(0, 1);
    ++t.finished;
    if (t.urls.Size()) {
        t.state = HTTP_READY;
    } else {
        t.connection = nullptr;
        t.state = HTTP_IDLE;
    }
}

void HttpCancel(S_http_transfer &t) {
    if (t.state == HTTP_IDLE || t.state == HTTP_READY)
        return;
    DiscardDownload(t.download);
    t.connection = nullptr;
    t.state = HTTP_READY;
    t.received = 0;
    t.expected = 1;
}

void HttpErrorText(C_net_application &application, Cstr_w &out, const Cstr_w &detail) {
    out = application.GetText(TXT_DOWNLOAD_FAILED);
    if (detail.Length())
        out << u"\n(" << detail << u')';
}
