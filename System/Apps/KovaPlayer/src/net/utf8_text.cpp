#include "utf8_text.h"

// Number of continuation bytes a lead byte (top bits 11) asks for, at most 5.
static uint32_t ContinuationCount(uint8_t lead) {
    uint32_t n = 0;
    for (uint8_t bit = 0x40; (lead & bit) && n < 5; bit >>= 1)
        ++n;
    return n;
}

// The sequence of a lead byte at cursor[-1]; valid is cleared by a byte that is not a
// continuation byte (consumed). A zero byte ends the sequence early, unconsumed.
static uint32_t DecodeSequence(uint8_t lead, const char *&cursor, bool &valid) {
    uint32_t count = ContinuationCount(lead);
    uint32_t value = lead & (0x3Fu >> count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t c = uint8_t(*cursor);
        if (!c)
            break;
        ++cursor;
        if ((c & 0xC0) != 0x80) {
            valid = false;
            break;
        }
        value = value << 6 | (c & 0x3F);
    }
    return value & 0xFFFF;
}

static bool IsDroppedControl(uint8_t c) {
    return c < 32 && c != '\t' && c != '\n' && c != '\r';
}

bool DecodeUtf8Text(const char *&cursor, C_vector<char16_t> &out) {
    bool valid = true;
    while (*cursor) {
        uint8_t c = uint8_t(*cursor++);
        if ((c & 0xC0) != 0xC0) {
            if (!IsDroppedControl(c))
                out.PushBack(char16_t(c));
            continue;
        }
        uint32_t value = DecodeSequence(c, cursor, valid);
        if (value < 32) {
            value = ' ';
            valid = false;
        }
        out.PushBack(char16_t(value));
    }
    return valid;
}

char16_t DecodeUtf8Char(const char *&cursor) {
    uint8_t c = uint8_t(*cursor);
    if (!c)
        return 0;
    ++cursor;
    if (c < 0xC0)
        return char16_t(c);
    bool valid = true;
    uint32_t value = DecodeSequence(c, cursor, valid);
    return valid && value >= 32 ? char16_t(value) : 0;
}

void TrimTrailingBlanksW(C_vector<char16_t> &text) {
    while (text.Size() && (*text.Back() == ' ' || *text.Back() == '\t'))
        text.PopBack();
}
