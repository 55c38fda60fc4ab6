/*
 * Splits an http or https URL into its scheme, credentials, host, port and path, and writes the
 * GET request for them. ParseHttpUrl fills an S_http_target, which BuildHttpRequest then turns
 * into the request text.
 */
#include "http_request.h"

#include "base64.h"
#include "text_tokens.h"

static uint16_t DefaultPort(bool secure) {
    return secure ? 443 : 80;
}

bool ParseHttpUrl(const char *url, S_http_target &target) {
    for (const char *c = url; *c; ++c)
        if (uint8_t(*c) < 32 || *c == 0x7F)
            return false;
    const char *p = url;
    if (MatchPrefix(p, "https://", true, true))
        target.secure = true;
    else if (MatchPrefix(p, "http://", true, true))
        target.secure = false;
    else
        return false;
    // Credentials: an '@' in the host part, which ends at the path or the query (an '@' in a
    // query is no credentials).
    target.credentials.Clear();
    const char *end = p;
    while (*end && *end != '/' && *end != '\\' && *end != '?')
        ++end;
    // The search runs backwards from the end of the host part, so the last '@' ends the
    // credentials: "a@b:pw@host" gives "a@b:pw".
    for (const char *at = end; at > p;) {
        if (*--at == '@') {
            target.credentials.AssignChars(p, uint32_t(at - p));
            p = at + 1;
            break;
        }
    }
    if (!ReadToken(p, target.host, "/\\:?"))
        return false;
    target.port = DefaultPort(target.secure);
    if (*p == ':') {
        ++p;
        if (*p >= '0' && *p <= '9') {
            uint32_t port = 0;
            for (; *p >= '0' && *p <= '9'; ++p) {
                port = port * 10 + uint32_t(*p - '0');
                // The limit is checked at each digit, so a long run of digits cannot overflow.
                // ":0" fails as well, while a ':' with no digits keeps the default port.
                if (port > 65535)
                    return false;
            }
            if (!port)
                return false;
            target.port = uint16_t(port);
        }
        // The port ends the host part: what follows is the path.
        if (*p && *p != '/' && *p != '\\' && *p != '?')
            return false;
    }
    target.path.Clear();
    if (*p != '/' && *p != '\\')
        target.path << '/';
    for (; *p; ++p) {
        if (*p == ' ')
            target.path << "%20";
        else
            target.path << (*p == '\\' ? '/' : *p);
    }
    return true;
}

void BuildHttpRequest(const S_http_target &target, const Cstr_c &extra_headers, Cstr_c &request) {
    request.Clear();
    request << "GET " << target.path << " HTTP/1.1\r\nhost: " << target.host;
    // The scheme's own port is left out of the host line; "h:8080" is written only when the port
    // differs.
    if (target.port != DefaultPort(target.secure))
        request << ':' << uint32_t(target.port);
    request << "\r\nConnection: close\r\n";
    if (target.credentials.Length()) {
        Cstr_c encoded;
        Base64EncodeString(encoded, target.credentials);
        request << "Authorization: Basic " << encoded << "\r\n";
    }
    if (extra_headers.Length())
        request << extra_headers << "\r\n";
    request << "\r\n";
}
