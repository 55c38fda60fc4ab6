/*
 * Reads pieces of mail headers from a cursor and writes header words into a byte vector.
 * ReadPhrase collects words, and ReadDottedAtoms does the parsing for both domains and addresses.
 * Both ReadDottedAtoms and ParseAddrSpec work on a copy of the cursor and write back only on
 * success. EncodeHeaderWord writes ASCII text as it stands, or UTF-8 text as one Q-encoded word.
 */
#include "mail_header.h"

#include "text_parse.h"
#include "text_tokens.h"
#include "utf8.h"

bool ReadPhrase(const char *&cursor, Cstr_c &out) {
    Cstr_c word;
    bool any = false;
    while (ReadWord(cursor, word, LOCATION_DELIMITERS)) {
        // Each word is appended with nothing between words, because the blanks after a word are
        // skipped and not copied.
        out << word;
        SkipSpaces(cursor);
        any = true;
    }
    return any;
}

// Atoms joined by '.' after a first one; false with the cursor restored when a '.' has no atom.
static bool ReadDottedAtoms(const char *&cursor, Cstr_c &out) {
    const char *p = cursor;
    Cstr_c text, atom;
    if (!ReadAtom(p, text))
        return false;
    // For "a.b." the last '.' has no atom, so the whole read fails and neither the cursor nor out
    // is changed.
    while (*p == '.') {
        ++p;
        if (!ReadAtom(p, atom))
            return false;
        text << '.' << atom;
    }
    out = text;
    cursor = p;
    return true;
}

bool ParseDomain(const char *&cursor, Cstr_c &out) {
    return ReadDottedAtoms(cursor, out);
}

bool ParseAddrSpec(const char *&cursor, Cstr_c &out) {
    const char *p = cursor;
    Cstr_c local, domain;
    // The local part follows the same dotted-atom rule as a domain, and the '@' must come directly
    // after it.
    if (!ReadDottedAtoms(p, local) || *p != '@')
        return false;
    ++p;
    if (!ParseDomain(p, domain))
        return false;
    // out is cleared only once both halves have parsed, so a failure leaves its old contents.
    out.Clear();
    out << local << '@' << domain;
    cursor = p;
    return true;
}

static void PushText(C_vector<uint8_t> &out, const char *text) {
    for (; *text; ++text)
        out.PushBack(uint8_t(*text));
}

void EncodeHeaderWord(const char16_t *text, uint32_t count, C_vector<uint8_t> &out, bool quote_spaces,
                      bool always_quote) {
    bool ascii = true, space = false;
    // Any unit of 127 or above, DEL included, forces the encoded form. Control units below 32
    // alone keep the plain form.
    for (uint32_t i = 0; i < count; ++i) {
        if (text[i] >= 127)
            ascii = false;
        if (text[i] == ' ')
            space = true;
    }
    if (ascii) {
        bool quote = always_quote || (quote_spaces && space);
        if (quote)
            out.PushBack('"');
        for (uint32_t i = 0; i < count; ++i)
            out.PushBack(uint8_t(text[i]));
        if (quote)
            out.PushBack('"');
        return;
    }
    // Each unit is converted to UTF-8 on its own. For example, 'é' gives the bytes C3 A9, and each
    // byte becomes '=' and two hex digits.
    PushText(out, "=?utf-8?q?");
    for (uint32_t i = 0; i < count; ++i) {
        char bytes[4];
        uint32_t n = EncodeUtf8Char(text[i], bytes);
        for (uint32_t j = 0; j < n; ++j) {
            uint8_t b = uint8_t(bytes[j]);
            if (b == ' ') {
                out.PushBack('_');
            } else if (b <= 32 || b > 126 || b == '=' || b == '?' || b == '_') {
                uint16_t pair = HexDigitPair(b, true);
                out.PushBack('=');
                // The pair's low byte holds the first hex digit, so it is pushed first.
                out.PushBack(uint8_t(pair));
                out.PushBack(uint8_t(pair >> 8));
            } else {
                out.PushBack(b);
            }
        }
    }
    PushText(out, "?=");
}

void TrimTrailingBlanks(C_vector<uint8_t> &text) {
    while (text.Size() && (*text.Back() == ' ' || *text.Back() == '\t'))
        text.PopBack();
}
