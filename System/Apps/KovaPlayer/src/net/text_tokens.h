// A text cursor over zero-terminated 8-bit text, with prefix matching and token readers.
// Operations that match advance the cursor past what they consumed and leave it unchanged when
// they fail, unless said otherwise.
#pragma once

#include <cstdint>

#include "cstr.h"

// Delimiter sets (DEL is 0x7F).
extern const char ATOM_DELIMITERS[];        // header tokens, media subtypes, domain atoms
extern const char MIME_TOKEN_DELIMITERS[];  // parameter names of a content type
extern const char LOCATION_DELIMITERS[];    // the words of a Location value
extern const char ATTRIBUTE_DELIMITERS[];   // attribute names
extern const char ENTITY_DELIMITERS[];      // character-reference names

// Over spaces and tabs; SkipWhitespace also over CR and LF.
void SkipSpaces(const char *&cursor);
void SkipWhitespace(const char *&cursor);

// True when the input begins with text (given in lower case); with ignore_case the input's
// A-Z are folded first. Advances past it only when asked.
bool MatchPrefix(const char *&cursor, const char *text, bool ignore_case, bool advance);
// MatchPrefix, then SkipSpaces on a match.
bool MatchKeyword(const char *&cursor, const char *text, bool ignore_case, bool advance);
// list: lower-case texts one after the other, each ended by zero, the list by an empty text.
// The index of the first one the input begins with (ignoring case, advancing), or -1.
int MatchPrefixList(const char *&cursor, const char *list);

// At the quote: the text up to the next quote (or the end); the cursor moves past the closing
// quote when there is one. False when the cursor is not at the quote.
bool ReadQuoted(const char *&cursor, Cstr_c &out, char quote);
// The run of bytes that are neither delimiters nor below 32; false when it is empty.
bool ReadToken(const char *&cursor, Cstr_c &out, const char *delimiters);
// A quoted text, else a token.
bool ReadWord(const char *&cursor, Cstr_c &out, const char *delimiters);
// A word over ATOM_DELIMITERS; false at '['.
bool ReadAtom(const char *&cursor, Cstr_c &out);

// -1, 0 or 1: unit by unit after ToLowerChar, unsigned.
int CompareNoCase(const char16_t *a, const char16_t *b);
// The same with A-Z folded only.
int CompareNoCaseAscii(const char *a, const char *b);
