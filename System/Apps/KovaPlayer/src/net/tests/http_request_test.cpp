/*
 * Tests that ParseHttpUrl splits a URL into its secure flag, credentials, host, port and escaped
 * path, and rejects malformed URLs. They also check that BuildHttpRequest writes the GET request
 * text from the parsed target. The request-line tests compare exact strings. The Authorization
 * check compares against base64 computed by a Python child process through RunPython.
 */
#include "http_request.h"

#include <gtest/gtest.h>

#include <string>

#include "run_python.h"

using run_python::RunPython;

TEST(HttpRequest, Urls) {
    struct S_case {
        const char *url;
        bool secure;
        const char *credentials, *host;
        uint16_t port;
        const char *path;
    };
    // The accepted cases show several rules. The scheme is matched case-insensitively. The default
    // port follows the scheme: 80 for http, 443 for https. Blanks become %20, backslashes become
    // '/', and an empty path becomes "/". An '@' after the host is not taken as credentials. The
    // last '@' before the host ends the credentials: "a@b@h" gives "a@b".
    const S_case cases[] = {
        {"http://example.com", false, "", "example.com", 80, "/"},
        {"HTTP://example.com/", false, "", "example.com", 80, "/"},
        {"https://h:8443/a b.txt", true, "", "h", 8443, "/a%20b.txt"},
        {"http://user:pw@h/x", false, "user:pw", "h", 80, "/x"},
        {"http://user:1234@h:81/x", false, "user:1234", "h", 81, "/x"},   // digits in a password
        {"http://h/q?mail=a@b.c", false, "", "h", 80, "/q?mail=a@b.c"},    // '@' only in the query
        {"http://h?mail=a@b.c", false, "", "h", 80, "/?mail=a@b.c"},
        {"http://a@b@h/", false, "a@b", "h", 80, "/"},
        {"http://h\\dir\\f.zip", false, "", "h", 80, "/dir/f.zip"},
        {"http://h:/x", false, "", "h", 80, "/x"},                         // ':' without digits
        {"https://h:443", true, "", "h", 443, "/"},
        {"http://h:65535/", false, "", "h", 65535, "/"},
    };
    for (const S_case &c : cases) {
        S_http_target t;
        // ASSERT stops the test at the first rejected URL, and the streamed URL names the case
        // that failed.
        ASSERT_TRUE(ParseHttpUrl(c.url, t)) << c.url;
        EXPECT_EQ(t.secure, c.secure) << c.url;
        EXPECT_STREQ(t.credentials.Chars(), c.credentials) << c.url;
        EXPECT_STREQ(t.host.Chars(), c.host) << c.url;
        EXPECT_EQ(t.port, c.port) << c.url;
        EXPECT_STREQ(t.path.Chars(), c.path) << c.url;
    }
    // These must be rejected: other schemes, a missing host, credentials with no host, ports
    // outside 1..65535 or with non-digits, and control bytes (CR LF, DEL) in the path, so no extra
    // header line can reach the request.
    const char *bad[] = {
        "ftp://h/x", "http:/h", "http://", "http:///x", "http://user@/x",
        "http://h:65536/", "http://h:0/", "http://h:99999999999/", "http://h:-1/", "http://h:8o/",
        "http://h/a\r\nX-Injected: 1", "http://h/\x7F",
    };
    for (const char *url : bad) {
        S_http_target t;
        EXPECT_FALSE(ParseHttpUrl(url, t)) << url;
    }
}

TEST(HttpRequest, RequestText) {
    S_http_target t;
    ASSERT_TRUE(ParseHttpUrl("http://h/a b", t));
    Cstr_c request;
    BuildHttpRequest(t, Cstr_c(), request);
    // The header order is fixed: request line, then host, then Connection: close, then the blank
    // line.
    EXPECT_STREQ(request.Chars(), "GET /a%20b HTTP/1.1\r\nhost: h\r\nConnection: close\r\n\r\n");

    // A port other than the scheme's goes into the host header.
    ASSERT_TRUE(ParseHttpUrl("https://h:8443/", t));
    // Extra headers are passed without a final CRLF, so one is appended. They go after the
    // Connection line.
    BuildHttpRequest(t, Cstr_c("X-A: 1\r\nX-B: 2"), request);
    EXPECT_STREQ(request.Chars(), "GET / HTTP/1.1\r\nhost: h:8443\r\nConnection: close\r\nX-A: 1\r\nX-B: 2\r\n\r\n");
    // Port 80 on https differs from that scheme's default of 443, so it still goes into the host
    // header.
    ASSERT_TRUE(ParseHttpUrl("https://h:80/", t));
    BuildHttpRequest(t, Cstr_c(), request);
    EXPECT_NE(std::string(request.Chars()).find("host: h:80\r\n"), std::string::npos);
}

// The Authorization line carries the standard base64 of user:password, as Python writes it.
TEST(HttpRequest, CredentialsAgainstPython) {
    // The cases cover an empty password, '@' and ':' inside the password, and non-ASCII bytes.
    const char *users[] = {"user:pw", "a:", "name:p@ss:w0rd~", "\xC3\xA9t\xC3\xA9:\xE2\x82\xAC"};
    for (const char *credentials : users) {
        S_http_target t;
        ASSERT_TRUE(ParseHttpUrl((std::string("http://") + credentials + "@h/").c_str(), t));
        EXPECT_STREQ(t.credentials.Chars(), credentials);
        Cstr_c request;
        BuildHttpRequest(t, Cstr_c(), request);
        // Python receives the bytes as hex through bytes.fromhex, so non-ASCII bytes reach it
        // unchanged, whatever the source encoding.
        std::string expected = RunPython(std::string("import base64\nprint(base64.b64encode(bytes.fromhex('") +
                                         [&] {
                                             std::string hex;
                                             char b[3];
                                             for (const char *c = credentials; *c; ++c) {
                                                 // The cast to uint8_t keeps bytes at 0x80 or above
                                                 // from sign-extending. A negative char would print
                                                 // as ffffffxx and be cut to "ff" by the three-byte
                                                 // buffer.
                                                 snprintf(b, sizeof b, "%02x", uint8_t(*c));
                                                 hex += b;
                                             }
                                             return hex;
                                         }() + "')).decode())\n");
        // Drops the newline that print adds.
        expected.pop_back();
        // Requiring the blank line right after it means Authorization must be the last header.
        EXPECT_NE(std::string(request.Chars()).find("\r\nAuthorization: Basic " + expected + "\r\n\r\n"), std::string::npos)
            << request.Chars();
    }
}
