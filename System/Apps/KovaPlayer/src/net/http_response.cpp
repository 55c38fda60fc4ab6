/*
 * Reads the header block of an HTTP response into an S_http_response, and parses media types,
 * charsets and transfer encodings. ParseHttpHeaderLine walks the text line by line, matches the
 * start of each line against HTTP_HEADER_NAMES with MatchPrefixList and dispatches on the index.
 * ResetHttpResponse sets the defaults that the lines then overwrite or add to: location is
 * appended to and flags are or-ed.
 */
#include "http_response.h"

#include "http_date.h"
#include "str_utils.h"
#include "text_parse.h"
#include "text_tokens.h"

// The misspelt "conection:" some servers send carries its colon like every other name.
const char HTTP_HEADER_NAMES[] =
    "http/\0date:\0last-modified:\0content-type:\0content type:\0content-length:\0"
    "transfer-encoding:\0connection:\0conection:\0cache-control:\0pragma:\0trailer:\0"
    "upgrade:\0warning:\0location:\0set-cookie:\0expires:\0content-language:\0"
    "content-encoding:\0content-location:\0p3p:\0vary:\0etag:\0accept-ranges:\0tcn:\0"
    "mime-version:\0www-authenticate:\0";

// The defaults before the first header line: text with no subtype, no length given and no flags.
void ResetHttpResponse(S_http_response &r) {
    r.media_type = MEDIA_TEXT;
    r.subtype.Clear();
    r.charset = 0;
    r.transfer_encoding = TRANSFER_7BIT;
    r.last_modified = 0;
    r.reserved1 = 0;
    r.content_length = 0;
    r.chunked = 0;
    r.close = 0;
    r.location.Clear();
    r.version = 0;
    r.status = 0;
    r.reserved2 = 0;
    r.flags = 0;
}

// One decimal length that fits a non-negative 32-bit value, then only blanks; the list form
// "5, 5" (a header repeated by a proxy) when every element is the same. -1 for anything else (a
// sign, an overflow, no digits, trailing text, different values), so that a body of unusable
// length fails instead of waiting or being cut.
static int32_t ParseContentLength(const char *p) {
    // length stays -1 until the first element. "5, 5" gives 5, "5, 6" gives -1 at the second
    // element, "2147483648" gives -1 on overflow, and "12 x" gives -1 at the trailing text.
    int64_t length = -1;
    for (;;) {
        SkipSpaces(p);
        if (*p < '0' || *p > '9')
            return -1;
        int64_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            // Checked at each digit, so value stays far from a 64-bit overflow.
            if (value > 0x7FFFFFFF)
                return -1;
        }
        if (length >= 0 && value != length)
            return -1;
        length = value;
        SkipSpaces(p);
        if (*p != ',')
            break;
        ++p;
    }
    // Only the end of the text or the end of the line may follow.
    return *p && *p != '\r' && *p != '\n' ? -1 : int32_t(length);
}

// Content codings, comma-separated; "identity" is none.
static bool HasContentCoding(const char *p) {
    Cstr_c word;
    // "identity, gzip" returns true at "gzip"; an empty list, or one holding only "identity",
    // returns false when no word is left.
    for (;;) {
        SkipSpaces(p);
        if (*p == ',') {
            ++p;
            continue;
        }
        if (!ReadWord(p, word, ATOM_DELIMITERS))
            return false;
        word.ToLower();
        if (!word.EqualsText("identity"))
            return true;
    }
}

bool ParseHttpHeaderLine(S_http_response &r, const char *text) {
    const char *p = text;
    // Each pass handles one line of the text and then skips to just after its '\n'.
    while (*p) {
        // The index of the matched name, or a negative value when the line starts with none of
        // them; the switch ignores that case.
        int header = MatchPrefixList(p, HTTP_HEADER_NAMES);
        SkipSpaces(p);
        Cstr_c word;
        switch (header) {
        case HTTP_HEADER_STATUS: {
            int32_t major = 0, minor = 0, status = 0;
            ParseInt(p, major);
            if (*p == '.') {
                ++p;
                ParseInt(p, minor);
            }
            // The version is stored as major * 256 + minor, so "HTTP/1.1 200" gives 257 with
            // status 200.
            r.version = major * 256 + minor;
            ParseInt(p, status);
            r.status = status;
            break;
        }
        case HTTP_HEADER_LAST_MODIFIED: {
            S_date_time date;
            // A date that does not parse leaves last_modified as it was.
            if (ParseDate(p, date))
                r.last_modified = date.total_seconds;
            break;
        }
        case HTTP_HEADER_CONTENT_TYPE:
        case HTTP_HEADER_CONTENT_TYPE_SPACED:
            ParseContentType(p, r, r.charset);
            break;
        case HTTP_HEADER_CONTENT_LENGTH: {
            // A second, different length makes the body's end unknowable: not "the last wins".
            int32_t length = ParseContentLength(p);
            // A repeat with the same value keeps it, and a different one sets -1. The -1 then
            // stays, because later lines compare against -1.
            if ((r.flags & HTTP_LENGTH_GIVEN) && length != r.content_length)
                length = -1;
            r.content_length = length;
            r.flags |= HTTP_LENGTH_GIVEN;
            break;
        }
        case HTTP_HEADER_CONTENT_ENCODING:
            if (HasContentCoding(p))
                r.flags |= HTTP_CONTENT_CODED;
            break;
        case HTTP_HEADER_TRANSFER_ENCODING:
            if (ReadWord(p, word, ATOM_DELIMITERS) && word.EqualsText("chunked"))
                r.chunked = 1;
            break;
        case HTTP_HEADER_CONNECTION:
        case HTTP_HEADER_CONNECTION_MISSPELT:
            if (ReadWord(p, word, ATOM_DELIMITERS)) {
                word.ToLower();
                if (word.EqualsText("close"))
                    r.close = 1;
            }
            break;
        case HTTP_HEADER_LOCATION:
            // Words are appended without the blanks between them, onto whatever location already
            // holds.
            while (ReadWord(p, word, LOCATION_DELIMITERS)) {
                r.location << word;
                SkipSpaces(p);
            }
            break;
        case HTTP_HEADER_WWW_AUTHENTICATE:
            // Only the scheme at the start of the value is checked.
            if (MatchPrefix(p, "basic", true, false))
                r.flags |= HTTP_AUTH_BASIC;
            break;
        default:
            break;
        }
        // Whatever a case left unread of the line is skipped, together with the '\n'.
        while (*p && *p != '\n')
            ++p;
        if (*p)
            ++p;
    }
    return true;
}

bool ParseMediaType(const char *&cursor, S_http_response &r) {
    struct S_type {
        const char *prefix;
        int32_t type;
    };
    // "text/" comes before "text", so the slash is consumed when it is present; the first matching
    // prefix wins.
    static const S_type types[] = {
        {"text/", MEDIA_TEXT},         {"text", MEDIA_TEXT},          {"image/", MEDIA_IMAGE},
        {"video/", MEDIA_VIDEO},       {"audio/", MEDIA_AUDIO},       {"application/", MEDIA_APPLICATION},
        {"multipart/", MEDIA_MULTIPART}, {"message/", MEDIA_MESSAGE},
    };
    const char *p = cursor;
    const S_type *found = nullptr;
    for (const S_type &t : types) {
        if (MatchPrefix(p, t.prefix, true, true)) {
            found = &t;
            break;
        }
    }
    Cstr_c subtype;
    if (!found || !ReadWord(p, subtype, ATOM_DELIMITERS))
        return false;
    subtype.ToLower();
    r.media_type = found->type;
    r.subtype = subtype;
    // The cursor moves only on success.
    cursor = p;
    return true;
}

bool ParseContentType(const char *&cursor, S_http_response &r, int32_t &charset) {
    charset = 0;
    if (!ParseMediaType(cursor, r))
        return false;
    for (;;) {
        // Each parameter is read on a copy of the cursor, which advances only after a complete
        // name=value. A malformed parameter ends the loop with the cursor after the last good one,
        // and the media type still counts as parsed.
        const char *p = cursor;
        SkipSpaces(p);
        if (*p != ';')
            break;
        ++p;
        SkipSpaces(p);
        Cstr_c name, value;
        if (!ReadToken(p, name, MIME_TOKEN_DELIMITERS))
            break;
        SkipSpaces(p);
        if (*p != '=')
            break;
        ++p;
        SkipSpaces(p);
        if (!ReadQuoted(p, value, '"') && !ReadToken(p, value, " ;"))
            break;
        cursor = p;
        name.ToLower();
        if (name.EqualsText("charset")) {
            value.ToLower();
            // "text/html; charset=UTF-8" gives 7, while an unknown name leaves charset at the 0
            // set above.
            CharsetId(value.Chars(), charset);
        }
    }
    return true;
}

void CharsetId(const char *name, int32_t &id) {
    struct S_charset {
        const char *name;
        int32_t id;
    };
    static const S_charset charsets[] = {
        {"iso-8859-1", 1}, {"windows-1252", 1}, {"us-ascii", 1}, {"iso-8859-2", 2},
        {"windows-1250", 3}, {"windows-1251", 4}, {"iso-8859-5", 9}, {"iso-8859-13", 10},
        {"iso-8859-7", 6}, {"windows-1253", 6}, {"iso-8859-9", 5}, {"windows-1254", 5},
        {"utf-8", 7}, {"koi8-r", 8}, {"big5", 12}, {"gb2312", 13}, {"shift_jis", 14},
        {"iso-2022-jp", 15}, {"euc-kr", 16}, {"ks_c_5601-1987", 16},
    };
    // ParseContentType lower-cases the name before this call; an unknown name leaves id as it was.
    for (const S_charset &c : charsets) {
        if (!StrCompare(name, c.name)) {
            id = c.id;
            return;
        }
    }
}

bool ParseTransferEncoding(const char *&cursor, int32_t &encoding) {
    static const char names[] = "7bit\0008bit\0utf-8\0binary\0quoted-printable\0base64\0";
    static const int32_t encodings[] = {TRANSFER_7BIT, TRANSFER_8BIT, TRANSFER_8BIT, TRANSFER_BINARY,
                                        TRANSFER_QUOTED_PRINTABLE, TRANSFER_BASE64};
    // The index into names picks the encoding, and "utf-8" counts as 8bit. An unrecognised name
    // leaves encoding as it was and still returns true.
    int i = MatchPrefixList(cursor, names);
    if (i >= 0)
        encoding = encodings[i];
    return true;
}
