// Case mapping of 16-bit characters: ASCII, Latin-1, the Polish and Czech letters of Latin
// Extended-A, and the basic Cyrillic alphabet with Io. (The ASCII-only forms are in cstr.h.)
#pragma once

char16_t ToLowerChar(char16_t c);
char16_t ToUpperChar(char16_t c);
