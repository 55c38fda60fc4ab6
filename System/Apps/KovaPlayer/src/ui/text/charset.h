// The program's 8-bit code pages: bytes to Unicode for drawing, and back for sending.
#pragma once

#include <cstdint>

#include "cstr.h"

// Code-page ids; CharsetId (internet formats) turns names into them. 11 is never produced.
enum E_charset : int32_t {
    CHARSET_UNKNOWN = 0,
    CHARSET_LATIN1 = 1,         // ISO-8859-1, Windows-1252, US-ASCII
    CHARSET_ISO_8859_2 = 2,
    CHARSET_WINDOWS_1250 = 3,
    CHARSET_WINDOWS_1251 = 4,
    CHARSET_ISO_8859_9 = 5,     // also Windows-1254
    CHARSET_ISO_8859_7 = 6,     // also Windows-1253
    CHARSET_UTF8 = 7,
    CHARSET_KOI8_R = 8,
    CHARSET_ISO_8859_5 = 9,
    CHARSET_ISO_8859_13 = 10,
    CHARSET_BIG5 = 12,
    CHARSET_GB2312 = 13,
    CHARSET_SHIFT_JIS = 14,
    CHARSET_ISO_2022_JP = 15,
    CHARSET_EUC_KR = 16,        // also ks_c_5601-1987
};

// One byte (or 16-bit unit) of the code page as a UTF-16 unit; values outside 0x80-0xFF pass.
char16_t CharsetByteToUnicode(uint32_t c, E_charset charset);

// True for the ids whose text is not one byte per character.
bool IsMultiByteCharset(E_charset charset);

// UTF-16 unit to an 8-bit code and the family of code pages it belongs to (0 ASCII or '?',
// 1 Latin-1, 2 ISO-8859-2, 4 Windows-1251). The second argument is not used.
uint8_t UnicodeToEightBit(char16_t c, uint32_t unused, int *family);

// A zero-terminated 8-bit text converted byte by byte (out has the same length).
void ConvertSingleByteText(const char *text, E_charset charset, Cstr_w &out);

// The framework's ConvertToUnicode: UTF-8 decoded, every other id byte by byte. Applications
// that know further multi-byte pages override the operation and fall back on this.
void ConvertToUnicodeDefault(const char *text, E_charset charset, Cstr_w &out);

// A whole 8-bit text in the page: multi-byte pages through the application's ConvertToUnicode
// (its virtual operation), the others byte by byte.
template <class T_application>
void ConvertCharsetText(T_application &application, const char *text, E_charset charset,
                        Cstr_w &out)
{
    if (IsMultiByteCharset(charset))
        application.ConvertToUnicode(text, charset, out);
    else
        ConvertSingleByteText(text, charset, out);
}
