/*
 * Converts mailbox names between UTF-16 text and modified UTF-7. The encoder gathers units that
 * are not printable into a pending byte buffer, high byte first. FlushModifiedUtf7Run turns that
 * buffer into one base64 run before each printable unit and once at the end. The decoder reads one
 * word, splits out the runs between '&' and '-', and decodes each one with DecodeRun.
 */
#include "modified_utf7.h"

#include "base64.h"
#include "text_tokens.h"

void FlushModifiedUtf7Run(C_vector<uint8_t> &pending, C_vector<uint8_t> &out) {
    if (!pending.Size())
        return;
    out.PushBack('&');
    uint32_t start = out.Size();
    Base64Encode(pending.Data(), pending.Size(), out);
    // The '-' marks where a run ends, so the padding is dropped. For example, U+00E9 gives the
    // bytes 00 E9, which encode to "AOk=" and are written as "&AOk-".
    while (out.Size() > start && *out.Back() == '=')
        out.PopBack();
    for (uint32_t i = start; i < out.Size(); ++i)
        if (out[i] == '/')
            out[i] = ',';
    out.PushBack('-');
    pending.Clear();
}

void EncodeModifiedUtf7(const char16_t *text, Cstr_c &out, bool quote) {
    C_vector<uint8_t> pending, bytes;
    bool needs_quotes = false;
    for (; *text; ++text) {
        char16_t c = *text;
        // Units below 32 and from DEL upward go into the current run; printable units first close
        // that run.
        if (c < 32 || c > 126) {
            pending.PushBack(uint8_t(c >> 8));
            pending.PushBack(uint8_t(c));
            continue;
        }
        FlushModifiedUtf7Run(pending, bytes);
        bytes.PushBack(uint8_t(c));
        if (c == '\\')
            bytes.PushBack('\\');
        else if (c == '&')
            bytes.PushBack('-');
        if (c == ' ' || c == '\\')
            needs_quotes = true;
    }
    FlushModifiedUtf7Run(pending, bytes);
    if (quote && needs_quotes) {
        // The quotes are added only when the caller asks for them and the text holds a space or a
        // backslash.
        bytes.Insert(0, uint8_t('"'));
        bytes.PushBack('"');
    }
    out.AssignChars(reinterpret_cast<const char *>(bytes.Data()), bytes.Size());
}

// The units of one base64 run (',' standing for '/'), padded to whole groups.
static void DecodeRun(const char *run, uint32_t length, C_vector<char16_t> &units) {
    Cstr_c text;
    text.AssignChars(run, length);
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] == ',')
            *text.At(i) = '/';
    // The padding removed by the encoder is restored so the text decodes in whole groups, for
    // example "AOk" becomes "AOk=".
    while (text.Length() % 4)
        text << '=';
    C_vector<uint8_t> bytes;
    Base64Decode(text.Chars(), text.Length(), bytes);
    // An odd last byte makes no unit and is ignored.
    for (uint32_t i = 0; i + 1 < bytes.Size(); i += 2)
        units.PushBack(char16_t(bytes[i] << 8 | bytes[i + 1]));
}

void DecodeModifiedUtf7(const char *&cursor, Cstr_w &out) {
    Cstr_c word;
    ReadWord(cursor, word, " ");
    C_vector<char16_t> units;
    for (const char *p = word.Chars(); *p;) {
        uint8_t c = uint8_t(*p);
        if (c == '&') {
            if (p[1] == '-') {
                units.PushBack(u'&');
                p += 2;
                continue;
            }
            const char *end = p + 1;
            while (*end && *end != '-')
                ++end;
            // The run's length counts the characters between '&' and '-'. When the word ends
            // before any '-', the run is skipped and the loop stops.
            if (*end)
                DecodeRun(p + 1, uint32_t(end - p - 1), units);
            p = *end ? end + 1 : end;
            continue;
        }
        units.PushBack(char16_t(c));
        // A doubled backslash becomes one, which undoes the doubling done by the encoder.
        p += (c == '\\' && p[1] == '\\') ? 2 : 1;
    }
    out.AssignChars(units.Data(), units.Size());
}
