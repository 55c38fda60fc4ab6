// Bounded mutation runs over the parsers that read what servers send: header lines, dates, content
// types, URLs, encodings. Every run must end without a fault (the sanitizer build checks memory)
// and leave the results in their ranges.
#include "base64.h"
#include "html_colour.h"
#include "http_date.h"
#include "http_request.h"
#include "http_response.h"
#include "mail_header.h"
#include "modified_utf7.h"
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One sample per parser family, so that mutations start near valid syntax and reach deeper paths
// than random bytes would.
const char *const SEEDS[] = {
    "HTTP/1.1 200 OK\r\nContent-Type: Text/HTML; Charset=\"ISO-8859-2\"\r\nContent-Length: 1234\r\n"
    "Transfer-Encoding: chunked\r\nConnection: close\r\nLocation: http://h/x (y)\r\n"
    "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nWWW-Authenticate: Basic realm=\"r\"\r\n",
    "Sunday, 06-Nov-94 08:49:37 GMT",
    "06 Nov 1994 09:49:37 +0100",
    "6.12.2099 12:00 pm",
    "multipart/mixed; boundary=\"a b\"; charset=big5",
    "http://user:pw@host:8080/a b\\c?x=@y",
    "\"john doe\"@mail.example.com",
    "~peter/mail/&U,BTFw-/&ZeVnLIqe-",
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
    "YWJjZGVmZ2g=",
    "dark#ff8000",
};

// Makes 1 to 6 edits, each picked by rnd() % 5: overwrite a byte with a random value, overwrite it
// with an interesting byte, insert an interesting byte, erase 1 to 4 bytes, or copy a slice of up
// to 12 bytes elsewhere. On an empty string the overwrites are skipped and at stays 0.
std::string Mutate(const std::string &seed, std::mt19937 &rnd) {
    // These are zero, line ends, separators and quotes of the header, URL and address grammars,
    // plus a UTF-8 continuation byte (0x80), a lead byte (0xC3) and 0xFF, which never occurs in
    // UTF-8.
    static const char interesting[] = {0, '\n', '\r', ':', ';', '"', '=', '-', '+', '.', '@', '/', '\\',
                                       '&', '9', char(0x80), char(0xC3), char(0xFF), ' ', '('};
    std::string s = seed;
    for (int k = 1 + int(rnd() % 6); k > 0; --k) {
        size_t at = s.empty() ? 0 : rnd() % s.size();
        switch (rnd() % 5) {
        case 0:
            if (!s.empty())
                s[at] = char(rnd());
            break;
        case 1:
            if (!s.empty())
                s[at] = interesting[rnd() % sizeof interesting];
            break;
        case 2:
            s.insert(at, 1, interesting[rnd() % sizeof interesting]);
            break;
        case 3:
            s.erase(at, 1 + rnd() % 4);
            break;
        default:
            // The start is taken modulo size + 1, so it is at most size and substr never throws; a
            // start equal to size copies nothing.
            s.insert(at, s.substr(rnd() % (s.size() + 1), 1 + rnd() % 12));
            break;
        }
    }
    return s;
}

// Gives the same text to every parser, resetting p each time so that each one starts at the
// beginning, and checks the ranges that their results must keep.
void Exercise(const std::string &input) {
    // The text ends at its first zero, as a received line does.
    const char *text = input.c_str();

    S_http_response r;
    ResetHttpResponse(r);
    // The header-line parser must accept any line, and it must leave content_length at -1 or more
    // and the subtype in lower case.
    EXPECT_TRUE(ParseHttpHeaderLine(r, text));
    EXPECT_GE(r.content_length, -1);
    EXPECT_LE(r.media_type, MEDIA_MULTIPART);
    for (const char *p = r.subtype.Chars(); *p; ++p)
        EXPECT_FALSE(*p >= 'A' && *p <= 'Z');

    S_date_time date;
    const char *p = text;
    // The date fields are checked only when the parse succeeds.
    if (ParseDate(p, date)) {
        EXPECT_GE(date.year, 1980);
        EXPECT_LE(date.month, 11);
        EXPECT_LE(date.day, 30);
        EXPECT_LE(date.hour, 23);
    }
    p = text;
    int32_t charset = 0;
    ParseContentType(p, r, charset);
    EXPECT_LE(charset, 16);

    S_http_target target;
    if (ParseHttpUrl(text, target)) {
        EXPECT_NE(target.port, 0);
        EXPECT_EQ(target.path[0], '/');
        Cstr_c request;
        BuildHttpRequest(target, Cstr_c(), request);
        // One request line, the host line, Connection, at most an Authorization line.
        int lines = 0;
        for (const char *c = request.Chars(); *c; ++c)
            lines += *c == '\n';
        EXPECT_LE(lines, 5);
    }

    p = text;
    Cstr_c out;
    ParseAddrSpec(p, out);
    p = text;
    ReadPhrase(p, out);
    p = text;
    Cstr_w wide;
    DecodeModifiedUtf7(p, wide);
    Cstr_c encoded;
    EncodeModifiedUtf7(wide.Chars(), encoded, true);
    C_vector<uint8_t> word;
    EncodeHeaderWord(wide.Chars(), wide.Length(), word, true, false);
    p = text;
    C_vector<char16_t> units;
    DecodeUtf8Text(p, units);
    // DecodeUtf8Text must stop exactly at the terminating zero, and not before it or past it.
    EXPECT_EQ(*p, 0);
    p = text;
    // This loop ends only if every call moves p forward, even on a malformed byte.
    while (*p)
        DecodeUtf8Char(p);
    C_vector<uint8_t> bytes;
    // The length stops at the first zero, matching the text that the other parsers see.
    Base64Decode(text, uint32_t(input.find('\0') == std::string::npos ? input.size() : input.find('\0')), bytes);
    uint32_t colour = 0;
    ParseHtmlColour(Cstr_c(text), colour);
}

}  // namespace

TEST(InternetFormatsHostile, RandomMutations) {
    // A fixed seed replays the same 3000 inputs on every run, so a failure reproduces.
    std::mt19937 rnd(27);
    for (int round = 0; round < 3000; ++round) {
        const char *seed = SEEDS[rnd() % (sizeof SEEDS / sizeof SEEDS[0])];
        Exercise(Mutate(seed, rnd));
    }
}

// Every prefix, including the empty one, cuts each seed in the middle of a token.
TEST(InternetFormatsHostile, EveryTruncation) {
    for (const char *seed : SEEDS) {
        std::string s = seed;
        for (size_t n = 0; n <= s.size(); ++n)
            Exercise(s.substr(0, n));
    }
}
