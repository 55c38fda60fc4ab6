// UTF-8 <-> UTF-16 conversions of the strings.
#include "utf8.h"

#include "str_utils.h"
#include "vector.h"

uint32_t EncodeUtf8Char(char16_t unit, char *out)
{
    uint32_t n;
    if (unit < 0x80) {
        out[0] = char(unit);
        n = 1;
    } else if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        n = 2;
    } else {
        out[0] = char(0xE0 | (unit >> 12));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        n = 3;
    }
    out[n] = 0;
    return n;
}

void EncodeUtf8(Cstr_c &out, const char16_t *text)
{
    if (!text)
        text = u"";
    uint32_t n = TextLength(text);
    C_vector<char> bytes;
    bytes.Reserve(n < 0x80000000u ? n * 2 : n);
    char seq[4];
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = EncodeUtf8Char(text[i], seq);
        for (uint32_t j = 0; j < k; ++j)
            bytes.PushBack(seq[j]);
    }
    out.AssignChars(bytes.Data(), bytes.Size());
}

// The lead byte b's bits that belong to the value once k continuation bytes are in.
static uint32_t LeadBits(uint32_t b, uint32_t k)
{
    return k >= 6 ? 0 : (b & ((1u << (6 - k)) - 1)) << (6 * k);
}

bool DecodeUtf8(Cstr_w &out, const char *text)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text ? text : "");
    C_vector<char16_t> units;
    units.Reserve(TextLength(p));
    bool ok = true;
    while (*p) {
        uint32_t b = *p++;
        if (b < 0xC0) {
            // ASCII, and a stray continuation byte, stand for themselves.
            units.PushBack(char16_t(b));
            continue;
        }
        uint32_t value = 0, k = 1;
        bool at_end = false;
        for (;; ++k) {
            if (k > 5) {
                // Five continuation bytes: the lead byte contributes nothing.
                units.PushBack(char16_t(value));
                break;
            }
            uint32_t c = *p;
            if (!c) {
                // The text ends inside the sequence: keep what was read and stop.
                units.PushBack(char16_t(value | LeadBits(b, k)));
                at_end = true;
                break;
            }
            ++p;
            if ((c & 0xC0) != 0x80) {
                // Not a continuation byte: consumed with the sequence, which ends here.
                ok = false;
                units.PushBack(char16_t(value | LeadBits(b, k)));
                break;
            }
            value = value << 6 | (c & 0x3F);
            if (!(b & (1u << (6 - k)))) {
                units.PushBack(char16_t(value | LeadBits(b, k)));
                break;
            }
        }
        if (at_end)
            break;
    }
    out.AssignChars(units.Data(), units.Size());
    return ok;
}
