// Cstr: the copy-on-write, reference-counted string of the whole system, for 8-bit text
// (Cstr_c: ASCII, Latin-1 or UTF-8) and 16-bit UTF-16 code units (Cstr_w).
//
// A string is one pointer: null (empty), a shared representation (S_cstr_rep), or a pending
// format block (C_xstr, first word with bit 31 set). Format, AppendFormat, AddParam and the
// operator<< family attach the block; the text is built at the next read. Without a format text
// the parameters are simply appended, which is also how strings are concatenated:
//     Cstr_w path; path << folder << u"config.txt";
//     Cstr_c name; name.Format("Font\\#02%x#02%.pcx") << 8 << 16;
// Strings and their shared representations belong to one thread (no atomic counts).
#pragma once

#include <cstdint>

// Longest string in characters.
const uint32_t CSTR_MAX_LENGTH = 0x7FFFFF;

// Parameter types of a pending format.
enum E_format_param {
    FMT_CHAR8 = 0,       // 8-bit character
    FMT_CHAR16 = 1,      // 16-bit character
    FMT_INT = 2,         // signed 32-bit
    FMT_UINT = 3,        // unsigned 32-bit
    FMT_WORD4 = 4,       // reserved: 4 bytes
    FMT_WORD8 = 5,       // reserved: 8 bytes
    FMT_TEXT8 = 6,       // 8-bit text, copied
    FMT_TEXT16 = 7,      // 16-bit text, copied
    FMT_END = 8,         // end of list
    FMT_CONTINUED = 9,   // rest of the list is in the heap area
};

// One shared representation: a header word, the characters, a zero terminator.
// Header: bits 0-7 reference count (1-255), bits 8-30 length, bit 31 always 0.
template <class T>
struct S_cstr_rep {
    uint32_t header;

    uint32_t Count() const { return header & 0xFFu; }
    void SetCount(uint32_t n) { header = (header & ~0xFFu) | (n & 0xFFu); }
    uint32_t Length() const { return (header >> 8) & CSTR_MAX_LENGTH; }
    void SetLength(uint32_t n) { header = (header & 0x800000FFu) | ((n & CSTR_MAX_LENGTH) << 8); }
    T *Chars() { return reinterpret_cast<T *>(this + 1); }
    const T *Chars() const { return reinterpret_cast<const T *>(this + 1); }

    // Room for length characters and the terminator (length at most CSTR_MAX_LENGTH).
    static S_cstr_rep *Allocate(uint32_t length);
    // Count 1, length n, terminator; the characters are left to the caller.
    void Init(uint32_t n);
    void InitCopy(const T *text, uint32_t n);
    void InitConcat(const T *a, uint32_t na, const T *b, uint32_t nb);
    // The 256th holder is the fatal error "Cstr rep overflow".
    void AddRef();
    // Null allowed; frees the block with the last reference.
    static void Release(S_cstr_rep *rep);
};

template <class T>
class C_xstr;

template <class T>
class Cstr {
public:
    typedef T char_type;

    Cstr() : rep_(nullptr) {}
    Cstr(const T *text);
    Cstr(const Cstr &other);
    ~Cstr();

    Cstr &operator=(const Cstr &other) { return Assign(other); }
    Cstr &operator=(const T *text) { return AssignText(text); }

    // Discards a pending format and becomes empty.
    void Clear();
    Cstr &Assign(const Cstr &other);
    // Null gives the empty string.
    Cstr &AssignText(const T *text);
    // count clamped to CSTR_MAX_LENGTH; with null chars the caller fills the count characters
    // through At. A part of this string itself may be assigned.
    void AssignChars(const T *chars, uint32_t count);
    // 8-bit strings only: units below 256 become that byte, others the replacement character.
    void AssignWide(const char16_t *text, char replacement);
    // 16-bit strings only: each byte widened as Latin-1.
    void AssignNarrow(const char *text);

    uint32_t Length() const
    {
        Applied();
        return rep_ ? Rep()->Length() : 0;
    }
    // Never null; the empty string gives a zero terminator.
    const T *Chars() const
    {
        Applied();
        return rep_ ? Rep()->Chars() : &empty_text_;
    }
    // index may be the length (the terminator); above it: fatal "Cstr[] bad pos".
    const T &operator[](uint32_t index) const;
    // Writable character (copies a shared text first); index above the length: fatal
    // "Cstr::At bad pos". Only a zero may be written at the terminator.
    T *At(uint32_t index);
    void MakeUnique();

    bool Equals(const Cstr &other) const;
    // Null equals the empty string only.
    bool EqualsText(const T *text) const;

    Cstr Left(uint32_t n) const;
    Cstr Right(uint32_t n) const;
    Cstr From(uint32_t n) const;
    // Empty when pos + n exceeds the length.
    Cstr Mid(uint32_t pos, uint32_t n) const;
    // ASCII letters only.
    void ToLower();
    void ToUpper();
    // Index of the first (last) character c, -1 when none.
    int Find(T c) const;
    int FindLast(T c) const;
    bool ToInt(int32_t &out) const;
    bool ToUint(uint32_t &out) const;

    // The string becomes the expansion of the format with the parameters added afterwards.
    Cstr &Format(const T *format);
    // The expansion is appended to the current text; null = parameters only.
    Cstr &AppendFormat(const T *format);
    // Appends one parameter (E_format_param) to the pending format, attaching one if needed.
    // Characters are read in their own width, numbers as 32 bits, texts up to their terminator.
    Cstr &AddParam(uint32_t type, const void *value);
    Cstr &AddTextParam(const char *text) { return AddParam(FMT_TEXT8, text); }
    Cstr &AddWideTextParam(const char16_t *text) { return AddParam(FMT_TEXT16, text); }

    Cstr &operator<<(char c) { return AddParam(FMT_CHAR8, &c); }
    Cstr &operator<<(char16_t c) { return AddParam(FMT_CHAR16, &c); }
    Cstr &operator<<(int32_t v) { return AddParam(FMT_INT, &v); }
    Cstr &operator<<(uint32_t v) { return AddParam(FMT_UINT, &v); }
    Cstr &operator<<(const Cstr<char> &s) { return AddTextParam(s.Chars()); }
    Cstr &operator<<(const Cstr<char16_t> &s) { return AddWideTextParam(s.Chars()); }

    // Drops a pending format unread and restores the text held before it.
    void DiscardFormat();

private:
    friend class C_xstr<T>;

    static bool IsBlock(const void *p) { return p && (*static_cast<const uint32_t *>(p) & 0x80000000u); }
    void Applied() const
    {
        if (IsBlock(rep_))
            ApplyFormat();
    }
    void ApplyFormat() const;
    S_cstr_rep<T> *Rep() const { return static_cast<S_cstr_rep<T> *>(rep_); }
    void SetRep(S_cstr_rep<T> *rep);
    Cstr Sub(uint32_t pos, uint32_t n) const;
    // Each character replaced by map(character), after MakeUnique.
    void MapChars(T (*map)(T));

    // null, S_cstr_rep<T>* or C_xstr<T>*; reads turn a block into one of the other two.
    mutable void *rep_;

    // Terminator handed out for the empty string; only a zero is ever written to it.
    static T empty_text_;
};

typedef Cstr<char> Cstr_c;
typedef Cstr<char16_t> Cstr_w;

template <>
void Cstr<char>::AssignWide(const char16_t *text, char replacement);
template <>
void Cstr<char16_t>::AssignNarrow(const char *text);

extern template class Cstr<char>;
extern template class Cstr<char16_t>;
extern template struct S_cstr_rep<char>;
extern template struct S_cstr_rep<char16_t>;

// Decimal text to a 32-bit value. Digits accumulate; one '-' is accepted anywhere, and only when
// signed ("5-" gives -5). Any other character, overflow (unsigned beyond 32 bits, signed beyond
// 2147483647) or a text without digits fail, leaving the value read so far (0 without digits).
bool ParseDecimal(const char *text, uint32_t &out, bool is_signed);
bool ParseDecimal(const char16_t *text, uint32_t &out, bool is_signed);

// Only 'a'-'z' (or 'A'-'Z') change; 16-bit forms compare the whole unit.
template <class T>
inline T ToUpperAscii(T c) { return (c >= T('a') && c <= T('z')) ? T(c - 32) : c; }
template <class T>
inline T ToLowerAscii(T c) { return (c >= T('A') && c <= T('Z')) ? T(c + 32) : c; }
