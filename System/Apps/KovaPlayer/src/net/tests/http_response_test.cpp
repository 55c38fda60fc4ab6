/*
 * Tests the response header parser. ResetHttpResponse clears the parsed fields, but spare_text is
 * checked to keep its value. ParseHttpHeaderLine accepts one or several lines and fills in status,
 * version, length, the chunked and close flags, location, the flag bits, the date and the media
 * type. ParseContentType, CharsetId and ParseTransferEncoding are also tested on their own.
 */
#include "http_response.h"

#include <gtest/gtest.h>

#include <string>

// Sets spare_text before the reset, so every parsed response also shows that the reset kept it.
// Each text must parse successfully.
static S_http_response Parsed(const char *text) {
    S_http_response r;
    r.spare_text = "kept";
    ResetHttpResponse(r);
    EXPECT_TRUE(ParseHttpHeaderLine(r, text));
    return r;
}

TEST(HttpResponse, ResetKeepsSpareText) {
    S_http_response r = Parsed("HTTP/1.1 301 Moved\r\nLocation: /x\r\nContent-Length: 5\r\nConnection: close\r\n");
    EXPECT_EQ(r.status, 301);
    // Every field set by the parse goes back to zero or empty.
    ResetHttpResponse(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.content_length, 0);
    EXPECT_EQ(r.close, 0);
    EXPECT_STREQ(r.location.Chars(), "");
    EXPECT_STREQ(r.spare_text.Chars(), "kept");
}

TEST(HttpResponse, HeaderLines) {
    S_http_response r = Parsed("HTTP/1.1 404 Not Found\r\n");
    // The version packs the major number in the high byte and the minor in the low byte: 1.1 gives
    // 0x101 and 1.0 gives 0x100. The status line is matched without regard to case, and a bare LF
    // also ends a line.
    EXPECT_EQ(r.version, 0x101);
    EXPECT_EQ(r.status, 404);
    r = Parsed("http/1.0 200 OK\n");
    EXPECT_EQ(r.version, 0x100);
    EXPECT_EQ(r.status, 200);

    EXPECT_EQ(Parsed("Content-Length: 1234\r\n").content_length, 1234);
    EXPECT_EQ(Parsed("content-length:0\r\n").content_length, 0);
    // A length that is not one is marked, so the body fails instead of waiting for bytes.
    EXPECT_EQ(Parsed("Content-Length: -5\r\n").content_length, -1);
    // 4294967301 is 2^32 + 5, so it would turn into 5 if cut to 32 bits. 2147483648 is one past
    // the int32_t maximum, which is accepted just below.
    EXPECT_EQ(Parsed("Content-Length: 4294967301\r\n").content_length, -1);
    EXPECT_EQ(Parsed("Content-Length: 2147483648\r\n").content_length, -1);
    EXPECT_EQ(Parsed("Content-Length: 2147483647\r\n").content_length, 2147483647);
    EXPECT_EQ(Parsed("Content-Length: x\r\n").content_length, -1);

    EXPECT_EQ(Parsed("Transfer-Encoding: chunked\r\n").chunked, 1);
    // Only the exact lowercase value sets chunked.
    EXPECT_EQ(Parsed("Transfer-Encoding: Chunked\r\n").chunked, 0);   // exact comparison
    EXPECT_EQ(Parsed("Transfer-Encoding: gzip\r\n").chunked, 0);

    EXPECT_EQ(Parsed("Connection: close\r\n").close, 1);
    EXPECT_EQ(Parsed("Connection: Close\r\n").close, 1);
    EXPECT_EQ(Parsed("CONNECTION:close\r\n").close, 1);
    // The header name matches with either spelling and in any case, and the value "close" matches
    // in any case.
    EXPECT_EQ(Parsed("Conection: close\r\n").close, 1);   // the misspelt header
    EXPECT_EQ(Parsed("Connection: keep-alive\r\n").close, 0);

    // The value ends at '('. The blank before it is kept.
    EXPECT_STREQ(Parsed("Location: http://h/x (y)\r\n").location.Chars(), "http://h/x ");
    EXPECT_STREQ(Parsed("Location: /a?b=1\r\n").location.Chars(), "/a?b=1");
    EXPECT_STREQ(Parsed("Location:\r\n").location.Chars(), "");

    EXPECT_EQ(Parsed("WWW-Authenticate: Basic realm=\"x\"\r\n").flags, HTTP_AUTH_BASIC);
    // Only the Basic scheme sets HTTP_AUTH_BASIC; Digest leaves flags at 0.
    EXPECT_EQ(Parsed("WWW-Authenticate: Digest realm=\"x\"\r\n").flags, 0u);

    EXPECT_EQ(Parsed("Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n").last_modified != 0, true);
    // A date that does not parse leaves last_modified at 0.
    EXPECT_EQ(Parsed("Last-Modified: yesterday\r\n").last_modified, 0u);

    // Several lines in one text; unknown and ignored headers change nothing.
    r = Parsed("HTTP/1.1 200 OK\r\nServer: x\r\nETag: \"1\"\r\nContent-Type: image/png\r\n"
               "Content-Length: 7\r\nX-Content-Length: 9\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.media_type, MEDIA_IMAGE);
    EXPECT_STREQ(r.subtype.Chars(), "png");
    EXPECT_EQ(r.content_length, 7);
}

// One length, said once or repeated the same; anything that leaves the body's end in doubt is
// marked as no length.
TEST(HttpResponse, LengthsThatAgree) {
    struct S_case {
        const char *lines;
        int32_t length;
    };
    // A trailing blank is allowed. Equal values, repeated on separate lines or in a comma list,
    // give one length. Any disagreement, bad value, trailing junk or trailing comma gives -1. The
    // -1 sticks even when later lines agree ("x" then 12). The case 0 then 5 shows that a length
    // of 0 is not taken as unset.
    const S_case cases[] = {
        {"Content-Length: 12 \r\n", 12},
        {"Content-Length: 12\r\nContent-Length: 12\r\n", 12},
        {"Content-Length: 12, 12,12\r\n", 12},
        {"Content-Length: 12\r\nContent-Length: 13\r\n", -1},
        {"Content-Length: 13\r\nContent-Length: 12\r\nContent-Length: 12\r\n", -1},
        {"Content-Length: x\r\nContent-Length: 12\r\n", -1},
        {"Content-Length: 12, 13\r\n", -1},
        {"Content-Length: 12abc\r\n", -1},
        {"Content-Length: 12,\r\n", -1},
        {"Content-Length: 0\r\nContent-Length: 5\r\n", -1},
    };
    for (const S_case &c : cases) {
        S_http_response r = Parsed(c.lines);
        EXPECT_EQ(r.content_length, c.length) << c.lines;
        // HTTP_LENGTH_GIVEN is set whenever a Content-Length line appeared, valid or not. This
        // tells -1 apart from no header at all.
        EXPECT_TRUE(r.flags & HTTP_LENGTH_GIVEN) << c.lines;
    }
    EXPECT_FALSE(Parsed("Server: x\r\n").flags & HTTP_LENGTH_GIVEN);
}

// Content codings: any but identity marks the body as coded (the client asks for none).
TEST(HttpResponse, ContentCodings) {
    struct S_case {
        const char *value;
        bool coded;
    };
    // Coding names are matched in any case. Empty list elements and identity elements do not mark
    // the body. Any other element marks it.
    const S_case cases[] = {
        {"gzip", true}, {"GZip", true}, {"identity", false}, {"Identity", false}, {"", false},
        {"identity, gzip", true}, {"br", true}, {"x-compress", true}, {" , identity", false},
    };
    for (const S_case &c : cases) {
        std::string line = std::string("Content-Encoding: ") + c.value + "\r\n";
        EXPECT_EQ((Parsed(line.c_str()).flags & HTTP_CONTENT_CODED) != 0, c.coded) << c.value;
    }
}

TEST(HttpResponse, ContentTypes) {
    struct S_case {
        const char *line;
        bool ok;
        int32_t media_type;
        const char *subtype;
        int32_t charset;
    };
    // Type and parameter names match in any case, and quotes around the charset are dropped.
    // Subtypes are lowercased. A subtype ends at '.'. An unknown top-level type or an empty
    // subtype fails, leaving media_type at 0 and subtype empty.
    const S_case cases[] = {
        {"Text/HTML; Charset=\"ISO-8859-2\"", true, MEDIA_TEXT, "html", 2},
        {"text/plain; charset=utf-8", true, MEDIA_TEXT, "plain", 7},
        {"text/plain ; format=flowed; charset=KOI8-R", true, MEDIA_TEXT, "plain", 8},
        {"text/plain; charset=x-unknown", true, MEDIA_TEXT, "plain", 0},
        {"text/plain; charset", true, MEDIA_TEXT, "plain", 0},        // a broken parameter ends the list
        {"application/zip", true, MEDIA_APPLICATION, "zip", 0},
        {"application/vnd.ms-excel", true, MEDIA_APPLICATION, "vnd", 0},   // '.' ends the subtype
        {"audio/mpeg", true, MEDIA_AUDIO, "mpeg", 0},
        {"video/x-msvideo", true, MEDIA_VIDEO, "x-msvideo", 0},
        {"multipart/mixed; boundary=\"a b\"; charset=big5", true, MEDIA_MULTIPART, "mixed", 12},
        {"message/rfc822", true, MEDIA_MESSAGE, "rfc822", 0},
        {"IMAGE/GIF", true, MEDIA_IMAGE, "gif", 0},
        {"font/woff", false, 0, "", 0},
        {"image/", false, 0, "", 0},
    };
    for (const S_case &c : cases) {
        S_http_response r;
        ResetHttpResponse(r);
        // Starting at 99 shows that every case writes charset, failures included, since the
        // expected value is never 99.
        int32_t charset = 99;
        const char *p = c.line;
        EXPECT_EQ(ParseContentType(p, r, charset), c.ok) << c.line;
        EXPECT_EQ(r.media_type, c.media_type) << c.line;
        EXPECT_STREQ(r.subtype.Chars(), c.subtype) << c.line;
        EXPECT_EQ(charset, c.charset) << c.line;
        // The header line gives the same.
        S_http_response h = Parsed((std::string("Content-Type: ") + c.line + "\r\n").c_str());
        EXPECT_EQ(h.charset, c.charset) << c.line;
        EXPECT_STREQ(h.subtype.Chars(), c.subtype) << c.line;
    }
}

TEST(HttpResponse, CharsetsAndTransferEncodings) {
    struct S_case {
        const char *name;
        int32_t id;
    };
    // The lookup is exact and lowercase: "UTF-8", "utf8" and "" leave the 42 unchanged. Aliases
    // share ids, as windows-1252 and us-ascii do with iso-8859-1. The uppercase ISO-8859-2
    // reaching 2 in ContentTypes therefore rests on ParseContentType, not on this lookup.
    const S_case charsets[] = {
        {"iso-8859-1", 1}, {"windows-1252", 1}, {"us-ascii", 1}, {"iso-8859-2", 2}, {"windows-1250", 3},
        {"windows-1251", 4}, {"iso-8859-5", 9}, {"iso-8859-13", 10}, {"iso-8859-7", 6}, {"windows-1253", 6},
        {"iso-8859-9", 5}, {"windows-1254", 5}, {"utf-8", 7}, {"koi8-r", 8}, {"big5", 12}, {"gb2312", 13},
        {"shift_jis", 14}, {"iso-2022-jp", 15}, {"euc-kr", 16}, {"ks_c_5601-1987", 16},
        {"UTF-8", 42}, {"utf8", 42}, {"", 42},
    };
    for (const S_case &c : charsets) {
        int32_t id = 42;
        CharsetId(c.name, id);
        EXPECT_EQ(id, c.id) << c.name;
    }
    // Names match in any case, and "utf-8" counts as 8bit (1). An unknown name such as x-uue still
    // returns true but leaves the encoding unchanged.
    const S_case encodings[] = {
        {"7bit", 0}, {"8BIT", 1}, {"utf-8", 1}, {"binary", 2}, {"Quoted-Printable", 3}, {"base64", 4}, {"x-uue", 42},
    };
    for (const S_case &c : encodings) {
        int32_t encoding = 42;
        const char *p = c.name;
        EXPECT_TRUE(ParseTransferEncoding(p, encoding));
        EXPECT_EQ(encoding, c.id) << c.name;
    }
}
