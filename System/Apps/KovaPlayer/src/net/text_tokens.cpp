#include "text_tokens.h"

#include "char_case.h"
#include "str_utils.h"

const char ATOM_DELIMITERS[] = " ()<>@,;:\\\".[]\x7F";
const char MIME_TOKEN_DELIMITERS[] = " ()<>@,;:\\\"/[]?=";
const char LOCATION_DELIMITERS[] = "()<>\x7F";
const char ATTRIBUTE_DELIMITERS[] = " \t\n=()<>@,;\\\".[]\x7F";
const char ENTITY_DELIMITERS[] = " =()<>@,;:\\\".[]\x7F";

void SkipSpaces(const char *&cursor) {
    while (*cursor == ' ' || *cursor == '\t')
        ++cursor;
}

void SkipWhitespace(const char *&cursor) {
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n')
        ++cursor;
}

bool MatchPrefix(const char *&cursor, const char *text, bool ignore_case, bool advance) {
    const char *p = cursor;
    for (; *text; ++text, ++p) {
        char c = ignore_case ? ToLowerAscii(*p) : *p;
        if (c != *text)
            return false;
    }
    if (advance)
        cursor = p;
    return true;
}

bool MatchKeyword(const char *&cursor, const char *text, bool ignore_case, bool advance) {
    if (!MatchPrefix(cursor, text, ignore_case, advance))
        return false;
    SkipSpaces(cursor);
    return true;
}

int MatchPrefixList(const char *&cursor, const char *list) {
    for (int i = 0; *list; ++i) {
        if (MatchPrefix(cursor, list, true, true))
            return i;
        list += StrLen(list) + 1;
    }
    return -1;
}

bool ReadQuoted(const char *&cursor, Cstr_c &out, char quote) {
    if (*cursor != quote)
        return false;
    const char *start = cursor + 1, *end = start;
    while (*end && *end != quote)
        ++end;
    out.AssignChars(start, uint32_t(end - start));
    cursor = *end ? end + 1 : end;
    return true;
}

static bool IsDelimiter(uint8_t c, const char *delimiters) {
    if (c < 32)
        return true;
    for (; *delimiters; ++delimiters)
        if (uint8_t(*delimiters) == c)
            return true;
    return false;
}

bool ReadToken(const char *&cursor, Cstr_c &out, const char *delimiters) {
    const char *end = cursor;
    while (!IsDelimiter(uint8_t(*end), delimiters))
        ++end;
    if (end == cursor)
        return false;
    out.AssignChars(cursor, uint32_t(end - cursor));
    cursor = end;
    return true;
}

bool ReadWord(const char *&cursor, Cstr_c &out, const char *delimiters) {
    return ReadQuoted(cursor, out, '"') || ReadToken(cursor, out, delimiters);
}

bool ReadAtom(const char *&cursor, Cstr_c &out) {
    if (*cursor == '[')
        return false;
    return ReadWord(cursor, out, ATOM_DELIMITERS);
}

int CompareNoCase(const char16_t *a, const char16_t *b) {
    for (;; ++a, ++b) {
        char16_t x = ToLowerChar(*a), y = ToLowerChar(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

int CompareNoCaseAscii(const char *a, const char *b) {
    for (;; ++a, ++b) {
        uint8_t x = uint8_t(ToLowerAscii(*a)), y = uint8_t(ToLowerAscii(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}
