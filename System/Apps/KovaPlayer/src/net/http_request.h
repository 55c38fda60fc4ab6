// The parts of an http or https URL that a download needs, and the GET request built from them.
#pragma once

#include <cstdint>

#include "cstr.h"

struct S_http_target {
    bool secure;           // https
    Cstr_c credentials;    // "user:password" before an '@' of the host part, or empty
    Cstr_c host;
    uint16_t port;         // 80 or 443 unless the URL names one
    Cstr_c path;           // request target: path and query, blanks as "%20", '\' as '/'
};

// False for a scheme other than http or https, a missing host, a port outside 1-65535, or a
// control character anywhere (it would end the request line early).
bool ParseHttpUrl(const char *url, S_http_target &target);

// "GET path HTTP/1.1", the host (with a port that is not the scheme's), "Connection: close",
// Basic credentials, the extra header lines (CR LF between them; one more is added) and the
// empty line.
void BuildHttpRequest(const S_http_target &target, const Cstr_c &extra_headers, Cstr_c &request);
