// Small parsers over zero-terminated 8-bit text.
#include "text_parse.h"

// 0-15, or -1 for a character that is no hexadecimal digit.
static int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Signs and blanks are skipped in any order, so " - +-12" reads as -12; the cursor is left alone
// on failure.
bool ParseInt(const char *&cursor, int32_t &value)
{
    const char *p = cursor;
    bool negative = false;
    for (;; ++p) {
        char c = *p;
        if (c == '-')
            negative = true;
        else if (c != ' ' && c != '\t' && c != '+')
            break;
    }
    if (*p < '0' || *p > '9') {
        value = 0;
        return false;
    }
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + uint32_t(*p - '0');
    // Negating in unsigned arithmetic avoids signed overflow: "-5" gives 0u - 5 = 0xFFFFFFFB,
    // which converts to -5.
    value = int32_t(negative ? 0u - v : v);
    cursor = p;
    return true;
}

bool ParseHex(const char *&cursor, uint32_t &value)
{
    const char *p = cursor;
    uint32_t v = 0;
    int d;
    while ((d = HexValue(*p)) >= 0) {
        v = v * 16 + uint32_t(d);
        ++p;
    }
    // The value is written even when no digit is read, as 0.
    value = v;
    if (p == cursor)
        return false;
    cursor = p;
    return true;
}

bool ParseHexByte(const char *&cursor, uint8_t &value)
{
    int hi = HexValue(cursor[0]);
    // Checking the first digit before reading the second keeps a terminator in cursor[0] from
    // leading to a read past it; "aF" gives 0xAF.
    if (hi < 0)
        return false;
    int lo = HexValue(cursor[1]);
    if (lo < 0)
        return false;
    value = uint8_t(hi << 4 | lo);
    cursor += 2;
    return true;
}

uint16_t HexDigitPair(uint8_t byte, bool upper_case)
{
    const char *digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    // For 0x3C in upper case, '3' (0x33) goes low and 'C' (0x43) goes high, giving 0x4333.
    return uint16_t(uint8_t(digits[byte >> 4]) | uint8_t(digits[byte & 15]) << 8);
}

uint32_t NextChar(S_text_cursor &cursor, bool wide)
{
    if (wide) {
        const char16_t *p = static_cast<const char16_t *>(cursor.pos);
        cursor.pos = p + 1;
        // There is no end test: at the terminator it returns 0 and still moves past it.
        return *p;
    }
    const uint8_t *p = static_cast<const uint8_t *>(cursor.pos);
    cursor.pos = p + 1;
    return *p;
}
