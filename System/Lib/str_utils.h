// Zero-terminated text primitives for 8-bit and 16-bit (UTF-16) characters.
// Header only: the string template and the decoder library's copy of it use them too.
#pragma once

#include <cstdint>
#include <type_traits>

// Characters before the terminator.
template <class T>
inline uint32_t TextLength(const T *text)
{
    const T *p = text;
    while (*p)
        ++p;
    return uint32_t(p - text);
}

// Copies the text with its terminator (no bound: callers check the room); returns the length.
template <class T>
inline uint32_t TextCopy(T *dst, const T *src)
{
    uint32_t n = 0;
    while ((dst[n] = src[n]) != 0)
        ++n;
    return n;
}

// -1, 0 or 1, comparing unsigned character values; a prefix sorts first.
template <class T>
inline int TextCompare(const T *a, const T *b)
{
    typedef typename std::conditional<sizeof(T) == 1, uint8_t, uint16_t>::type U;
    for (;; ++a, ++b) {
        U ca = U(*a), cb = U(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

inline uint32_t StrLen(const char *text) { return TextLength(text); }
inline uint32_t StrLenW(const char16_t *text) { return TextLength(text); }
inline uint32_t StrCopy(char *dst, const char *src) { return TextCopy(dst, src); }
inline uint32_t StrCopyW(char16_t *dst, const char16_t *src) { return TextCopy(dst, src); }
inline int StrCompare(const char *a, const char *b) { return TextCompare(a, b); }
inline int StrCompareW(const char16_t *a, const char16_t *b) { return TextCompare(a, b); }
