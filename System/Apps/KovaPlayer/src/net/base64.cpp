/*
 * Converts bytes to Base64 text and back with the standard alphabet. The encoder turns each group
 * of up to three bytes into four digits, with '=' filling a short last group; the decoder sizes
 * its output from the padding.
 */
#include "base64.h"

bool Base64DigitValue(char c, uint32_t &value) {
    if (c >= 'A' && c <= 'Z')
        value = uint32_t(c - 'A');
    else if (c >= 'a' && c <= 'z')
        value = uint32_t(c - 'a') + 26;
    else if (c >= '0' && c <= '9')
        value = uint32_t(c - '0') + 52;
    else if (c == '+')
        value = 62;
    else if (c == '/')
        value = 63;
    else
        return false;
    return true;
}

char Base64DigitChar(uint32_t value) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return value < 64 ? digits[value] : 0;
}

void Base64Encode(const uint8_t *bytes, uint32_t length, C_vector<uint8_t> &out) {
    // Reserves four digits per started group: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.Reserve(out.Size() + (length + 2) / 3 * 4);
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t n = length - i < 3 ? length - i : 3;
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (n > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // Digit d is written while d <= n: the byte 'M' (0x4D) gives group 0x4D0000, digits 19 and
        // 16, so "TQ==".
        for (uint32_t d = 0; d < 4; ++d)
            out.PushBack(d <= n ? uint8_t(Base64DigitChar((group >> (18 - 6 * d)) & 63)) : uint8_t('='));
    }
}

void Base64EncodeString(Cstr_c &out, const Cstr_c &text) {
    C_vector<uint8_t> bytes;
    Base64Encode(reinterpret_cast<const uint8_t *>(text.Chars()), text.Length(), bytes);
    out.AssignChars(reinterpret_cast<const char *>(bytes.Data()), bytes.Size());
}

bool Base64Decode(const char *text, uint32_t length, C_vector<uint8_t> &out) {
    if (length == 0 || length % 4)
        return false;
    // "TQ==" gives 3 minus 2 for the two '=', so 1 byte; the length check guarantees that
    // text[length - 2] exists.
    uint32_t size = length / 4 * 3;
    if (text[length - 1] == '=') {
        --size;
        if (text[length - 2] == '=')
            --size;
    }
    out.Reserve(out.Size() + size);
    for (uint32_t i = 0, written = 0; written < size; i += 4) {
        uint32_t group = 0;
        for (uint32_t d = 0; d < 4; ++d) {
            uint32_t v = 0;
            // v starts at 0 and the result is not used, so '=' and any other character outside the
            // alphabet add six zero bits.
            Base64DigitValue(text[i + d], v);
            group = group << 6 | v;
        }
        for (uint32_t b = 0; b < 3 && written < size; ++b, ++written)
            out.PushBack(uint8_t(group >> (16 - 8 * b)));
    }
    return true;
}
