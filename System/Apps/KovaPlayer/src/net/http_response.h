// The parsed headers of an HTTP response or a mail part, media types and charsets.
#pragma once

#include <cstdint>

#include "cstr.h"

enum E_media_type : int32_t {
    MEDIA_TEXT = 0,
    MEDIA_IMAGE = 1,
    MEDIA_AUDIO = 2,
    MEDIA_VIDEO = 3,
    MEDIA_APPLICATION = 4,
    MEDIA_MESSAGE = 5,
    MEDIA_MULTIPART = 6,
};

enum E_transfer_encoding : int32_t {
    TRANSFER_7BIT = 0,
    TRANSFER_8BIT = 1,   // also "utf-8"
    TRANSFER_BINARY = 2,
    TRANSFER_QUOTED_PRINTABLE = 3,
    TRANSFER_BASE64 = 4,
};

// flags: the server offers Basic authentication; the body has a content coding other than
// identity (the client asks for none); a Content-Length was given.
const uint32_t HTTP_AUTH_BASIC = 4;
const uint32_t HTTP_CONTENT_CODED = 8;
const uint32_t HTTP_LENGTH_GIVEN = 16;

struct S_http_response {
    int32_t media_type;          // E_media_type
    Cstr_c subtype;              // lower case
    int32_t charset;             // E_charset code-page id; 0 = none given or unknown
    int32_t transfer_encoding;   // E_transfer_encoding; not set by the header parser
    uint32_t last_modified;      // seconds since 1980, local time
    uint32_t reserved1;
    int32_t content_length;      // 0 when absent, -1 when not one length (negative, too large,
                                 // or two different ones)
    uint8_t chunked;
    uint8_t close;
    Cstr_c location;
    Cstr_c spare_text;           // no parser writes it, and a reset keeps it
    int32_t version;             // major x 256 + minor
    int32_t status;
    int32_t reserved2;
    uint32_t flags;              // HTTP_AUTH_BASIC, HTTP_CONTENT_CODED, HTTP_LENGTH_GIVEN
};

// Every field 0 or empty, except the spare text.
void ResetHttpResponse(S_http_response &response);

// Header names matched at the start of a line, ignoring case (see the enum below).
extern const char HTTP_HEADER_NAMES[];
enum {
    HTTP_HEADER_STATUS = 0,
    HTTP_HEADER_LAST_MODIFIED = 2,
    HTTP_HEADER_CONTENT_TYPE = 3,
    HTTP_HEADER_CONTENT_TYPE_SPACED = 4,
    HTTP_HEADER_CONTENT_LENGTH = 5,
    HTTP_HEADER_TRANSFER_ENCODING = 6,
    HTTP_HEADER_CONNECTION = 7,
    HTTP_HEADER_CONNECTION_MISSPELT = 8,
    HTTP_HEADER_LOCATION = 14,
    HTTP_HEADER_CONTENT_ENCODING = 18,
    HTTP_HEADER_WWW_AUTHENTICATE = 26,
};

// Every line of the text (lines end at LF) into the record; always true.
bool ParseHttpHeaderLine(S_http_response &response, const char *text);

// "type/subtype" into the media type and the lower-case subtype.
bool ParseMediaType(const char *&cursor, S_http_response &response);
// A media type and its parameters; a charset parameter gives charset (0 otherwise).
bool ParseContentType(const char *&cursor, S_http_response &response, int32_t &charset);
// The code-page id of a lower-case charset name; an unknown name leaves id unchanged.
void CharsetId(const char *name, int32_t &id);
// "7bit", "8bit"/"utf-8", "binary", "quoted-printable", "base64"; others leave encoding unchanged.
bool ParseTransferEncoding(const char *&cursor, int32_t &encoding);
