// The socket error texts and the masking of credentials in the connection log.
#include <gtest/gtest.h>

#include "cehost.h"
#include "credential_mask.h"
#include "socket_error_text.h"

namespace {

// Each known Winsock code maps to a phrase, then " Error number" and the code. An unknown code
// such as 10065, or 0, gets an empty phrase, so its text begins with the space.
TEST(ConnectionTexts, SocketErrorTexts)
{
    struct S_case {
        int32_t code;
        const char *text;
    } cases[] = {
        {10049, "The requested network address is not valid. Error number 10049"},
        {10050, "Network is down. Error number 10050"},
        {10051, "Network is unreachable. Error number 10051"},
        {10053, "Connection aborted. Error number 10053"},
        {10054, "Connection reset by peer. Error number 10054"},
        {10060, "Time-out. Error number 10060"},
        {10061, "Connection refused. Error number 10061"},
        {11001, "Host not found. Error number 11001"},
        {10065, " Error number 10065"},
        {0, " Error number 0"},
    };
    for (const S_case &k : cases)
        EXPECT_EQ(cehost::Utf8(SocketErrorText(k.code).Chars()), k.text);
}

// Only the value of an Authorization or Proxy-Authorization header is hidden, and the header name
// is matched in any case. A first word followed by more text, such as Basic or Digest, is kept
// along with the spacing and line ending; a lone token is hidden whole. An empty value, a longer
// header name, or the word inside a request line stays as it is.
TEST(ConnectionTexts, CredentialsAreMasked)
{
    struct S_case {
        const char *in;
        const char *out;
    } cases[] = {
        {"GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz\r\nHost: a\r\n\r\n",
         "GET / HTTP/1.1\r\nAuthorization: Basic <hidden>\r\nHost: a\r\n\r\n"},
        {"proxy-AUTHORIZATION:   Digest  username=\"u\", response=\"r\"\n",
         "proxy-AUTHORIZATION:   Digest  <hidden>\n"},
        {"Authorization: token123", "Authorization: <hidden>"},
        {"Authorization:", "Authorization:"},
        {"X-Authorization: kept\r\n", "X-Authorization: kept\r\n"},
        {"GET /?Authorization: x HTTP/1.1\r\n", "GET /?Authorization: x HTTP/1.1\r\n"},
        {"", ""},
        {"plain text", "plain text"},
    };
    for (const S_case &k : cases)
        EXPECT_STREQ(MaskCredentials(Cstr_c(k.in)).Chars(), k.out) << k.in;
}

}  // namespace
