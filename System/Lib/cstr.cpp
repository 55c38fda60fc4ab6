// The string template: representations, copy-on-write, substrings and decimal parsing.
// Depends only on the allocator and the fatal-error box (the decoder library builds a copy).
#include "cstr.h"

#include "fatal_error.h"
#include "mem_alloc.h"
#include "str_utils.h"
#include "xstr.h"

// --- representation -----------------------------------------------------------------------------

template <class T>
S_cstr_rep<T> *S_cstr_rep<T>::Allocate(uint32_t length)
{
    if (length > CSTR_MAX_LENGTH)
        length = CSTR_MAX_LENGTH;
    // The header word, length characters and one more for the terminator: a 5-character Cstr_w
    // takes 4 + 6 * 2 = 16 bytes.
    return static_cast<S_cstr_rep *>(MemAlloc(sizeof(S_cstr_rep) + (length + 1) * sizeof(T)));
}

template <class T>
void S_cstr_rep<T>::Init(uint32_t n)
{
    // Zeroing the header clears bit 31, which IsBlock reads as the mark of a pending format block,
    // so a representation is never taken for one.
    header = 0;
    SetCount(1);
    SetLength(n);
    // The terminator goes at the stored length, which SetLength has masked to CSTR_MAX_LENGTH.
    Chars()[Length()] = 0;
}

template <class T>
void S_cstr_rep<T>::InitCopy(const T *text, uint32_t n)
{
    Init(n);
    MemCopy(Chars(), text, Length() * sizeof(T));
}

template <class T>
void S_cstr_rep<T>::InitConcat(const T *a, uint32_t na, const T *b, uint32_t nb)
{
    // Callers size the block for na + nb within the limit; cut rather than overrun.
    if (na > CSTR_MAX_LENGTH)
        na = CSTR_MAX_LENGTH;
    // Written as a difference so that na + nb cannot wrap: with na = 0x7FFFF0 and nb = 0x20, nb is
    // cut to 15.
    if (nb > CSTR_MAX_LENGTH - na)
        nb = CSTR_MAX_LENGTH - na;
    Init(na + nb);
    MemCopy(Chars(), a, na * sizeof(T));
    MemCopy(Chars() + na, b, nb * sizeof(T));
}

template <class T>
void S_cstr_rep<T>::AddRef()
{
    // The count has 8 bits, so a 256th holder would wrap it to 0 and the block would be freed
    // while still in use.
    if (Count() == 255)
        FatalError("Cstr rep overflow", 0);
    SetCount(Count() + 1);
}

template <class T>
void S_cstr_rep<T>::Release(S_cstr_rep *rep)
{
    if (!rep)
        return;
    // A count of 1 frees the block; a higher count just drops by one.
    uint32_t count = rep->Count() - 1;
    if (count == 0)
        MemFree(rep);
    else
        rep->SetCount(count);
}

// A new representation holding a copy of n characters (n > 0).
template <class T>
static S_cstr_rep<T> *NewRep(const T *chars, uint32_t n)
{
    // With null chars the characters stay unset for the caller to fill.
    S_cstr_rep<T> *rep = S_cstr_rep<T>::Allocate(n);
    if (chars)
        rep->InitCopy(chars, n);
    else
        rep->Init(n);
    return rep;
}

// --- construction and assignment ----------------------------------------------------------------

template <class T>
T Cstr<T>::empty_text_ = 0;

template <class T>
Cstr<T>::Cstr(const T *text) : rep_(nullptr)
{
    AssignText(text);
}

template <class T>
Cstr<T>::Cstr(const Cstr &other) : rep_(nullptr)
{
    // A pending format on other is built first, so the two strings share a representation and
    // never a format block.
    other.Applied();
    if (other.rep_)
        other.Rep()->AddRef();
    rep_ = other.rep_;
}

template <class T>
Cstr<T>::~Cstr()
{
    Clear();
}

template <class T>
void Cstr<T>::SetRep(S_cstr_rep<T> *rep)
{
    // The new representation is in hand before the old one goes, so a string may be built from
    // its own characters.
    S_cstr_rep<T> *old = Rep();
    rep_ = rep;
    S_cstr_rep<T>::Release(old);
}

template <class T>
void Cstr<T>::Clear()
{
    DiscardFormat();
    SetRep(nullptr);
}

template <class T>
Cstr<T> &Cstr<T>::Assign(const Cstr &other)
{
    // Self-assignment only builds a pending format; going on would let DiscardFormat drop the very
    // format being copied.
    if (&other == this) {
        Applied();
        return *this;
    }
    DiscardFormat();
    other.Applied();
    if (other.rep_)
        other.Rep()->AddRef();
    SetRep(other.Rep());
    return *this;
}

template <class T>
Cstr<T> &Cstr<T>::AssignText(const T *text)
{
    DiscardFormat();
    if (!text) {
        SetRep(nullptr);
        return *this;
    }
    // A text longer than the limit is cut, not refused.
    uint32_t n = TextLength(text);
    if (n > CSTR_MAX_LENGTH)
        n = CSTR_MAX_LENGTH;
    // An empty text still gets a representation: it equals the null one.
    S_cstr_rep<T> *rep = S_cstr_rep<T>::Allocate(n);
    rep->InitCopy(text, n);
    SetRep(rep);
    return *this;
}

template <class T>
void Cstr<T>::AssignChars(const T *chars, uint32_t count)
{
    DiscardFormat();
    if (count > CSTR_MAX_LENGTH)
        count = CSTR_MAX_LENGTH;
    // A count of 0 gives the null representation, so NewRep never sees n = 0.
    SetRep(count ? NewRep(chars, count) : nullptr);
}

// The text converted character by character into a string of the other width (null clears).
template <class T, class U, class F>
static void AssignConverted(Cstr<T> &s, const U *text, F convert)
{
    if (!text) {
        s.Clear();
        return;
    }
    // Allocates an unfilled representation of the text's length, clamped as in AssignChars; At(0)
    // then finds the count at 1, so nothing is copied before filling.
    s.AssignChars(nullptr, TextLength(text));
    uint32_t n = s.Length();
    if (!n)
        return;
    T *dst = s.At(0);
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = convert(text[i]);
}

template <>
void Cstr<char>::AssignWide(const char16_t *text, char replacement)
{
    // Units 0-255 keep their value as a byte; 0x100 and above become the replacement.
    AssignConverted(*this, text, [replacement](char16_t c) { return c < 256 ? char(c) : replacement; });
}

template <>
void Cstr<char16_t>::AssignNarrow(const char *text)
{
    // Going through uint8_t keeps bytes 128-255 from being sign-extended where char is signed.
    AssignConverted(*this, text, [](char c) { return char16_t(uint8_t(c)); });
}

// --- access -------------------------------------------------------------------------------------

template <class T>
void Cstr<T>::ApplyFormat() const
{
    // Reached from const reads; rep_ is mutable so the block can be turned into text in place.
    C_xstr<T>::Apply(rep_);
}

template <class T>
const T &Cstr<T>::operator[](uint32_t index) const
{
    uint32_t n = Length();
    // The length itself is a valid index, that of the terminator.
    if (index > n)
        FatalError("Cstr[] bad pos", index);
    return Chars()[index];
}

template <class T>
T *Cstr<T>::At(uint32_t index)
{
    uint32_t n = Length();
    if (index > n)
        FatalError("Cstr::At bad pos", index);
    // An empty string is never copied: the caller gets a shared zero terminator, so only a zero
    // may be written there.
    if (n == 0)
        return rep_ ? Rep()->Chars() : &empty_text_;
    // A shared text is copied before a writable pointer is handed out, so other holders keep their
    // characters.
    MakeUnique();
    return Rep()->Chars() + index;
}

template <class T>
void Cstr<T>::MakeUnique()
{
    Applied();
    S_cstr_rep<T> *rep = Rep();
    // A count of 1 means this string alone holds the text, which can then be written in place.
    if (rep && rep->Count() != 1)
        SetRep(NewRep(rep->Chars(), rep->Length()));
}

template <class T>
bool Cstr<T>::Equals(const Cstr &other) const
{
    Applied();
    other.Applied();
    // Also true when both are null, that is both empty.
    if (rep_ == other.rep_)
        return true;
    // Different lengths decide at once; equal lengths go on to compare the characters.
    if (Length() != other.Length())
        return false;
    return EqualsText(other.Chars());
}

template <class T>
bool Cstr<T>::EqualsText(const T *text) const
{
    if (!text)
        return Length() == 0;
    return TextCompare(Chars(), text) == 0;
}

// --- substrings, case, search -------------------------------------------------------------------

template <class T>
Cstr<T> Cstr<T>::Sub(uint32_t pos, uint32_t n) const
{
    Cstr s;
    // The whole string shares the representation instead of copying it; callers keep pos + n
    // within the length.
    if (pos == 0 && n == Length())
        s.Assign(*this);
    else
        s.AssignChars(Chars() + pos, n);
    return s;
}

template <class T>
Cstr<T> Cstr<T>::Left(uint32_t n) const
{
    uint32_t len = Length();
    // "abc".Left(5) gives Sub(0, 3), the whole string, shared.
    return Sub(0, n < len ? n : len);
}

template <class T>
Cstr<T> Cstr<T>::Right(uint32_t n) const
{
    uint32_t len = Length();
    if (n > len)
        n = len;
    // "hello".Right(3) gives Sub(2, 3), "llo"; n beyond the length gives the whole string.
    return Sub(len - n, n);
}

template <class T>
Cstr<T> Cstr<T>::From(uint32_t n) const
{
    uint32_t len = Length();
    if (n > len)
        n = len;
    // "hello".From(2) gives Sub(2, 3), "llo"; n beyond the length gives the empty string.
    return Sub(n, len - n);
}

template <class T>
Cstr<T> Cstr<T>::Mid(uint32_t pos, uint32_t n) const
{
    uint32_t len = Length();
    // Testing n > len - pos avoids the overflow of pos + n: pos 2 and n 0xFFFFFFFF on "hello" give
    // the empty string.
    if (pos > len || n > len - pos)
        return Cstr();
    return Sub(pos, n);
}

template <class T>
void Cstr<T>::MapChars(T (*map)(T))
{
    MakeUnique();
    // An empty string has nothing to map.
    if (!rep_)
        return;
    T *p = Rep()->Chars();
    for (uint32_t i = 0, n = Rep()->Length(); i < n; ++i)
        p[i] = map(p[i]);
}

template <class T>
void Cstr<T>::ToLower()
{
    MapChars(ToLowerAscii<T>);
}

template <class T>
void Cstr<T>::ToUpper()
{
    MapChars(ToUpperAscii<T>);
}

template <class T>
int Cstr<T>::Find(T c) const
{
    // The length limit of 0x7FFFFF keeps every index within int.
    const T *p = Chars();
    for (uint32_t i = 0, n = Length(); i < n; ++i)
        if (p[i] == c)
            return int(i);
    return -1;
}

template <class T>
int Cstr<T>::FindLast(T c) const
{
    const T *p = Chars();
    // Counting down with i-- > 0 stops after index 0 and does nothing for an empty string.
    for (uint32_t i = Length(); i-- > 0;)
        if (p[i] == c)
            return int(i);
    return -1;
}

template <class T>
bool Cstr<T>::ToInt(int32_t &out) const
{
    uint32_t v = 0;
    // Parsed with the signed limit, then the bits are read as int32_t: "-5" leaves 0xFFFFFFFB,
    // which is -5, while "-2147483648" fails since 2147483648 exceeds the limit.
    bool ok = ParseDecimal(Chars(), v, true);
    out = int32_t(v);
    return ok;
}

template <class T>
bool Cstr<T>::ToUint(uint32_t &out) const
{
    return ParseDecimal(Chars(), out, false);
}

// --- formatting ---------------------------------------------------------------------------------

template <class T>
Cstr<T> &Cstr<T>::Format(const T *format)
{
    // As Clear then AppendFormat, but the old text goes only after the format was copied: the
    // format may be this string's own text.
    DiscardFormat();
    S_cstr_rep<T> *old = Rep();
    // With rep_ null the new block starts from an empty text, so only the expansion remains once
    // old is released.
    rep_ = nullptr;
    AppendFormat(format);
    S_cstr_rep<T>::Release(old);
    return *this;
}

template <class T>
Cstr<T> &Cstr<T>::AppendFormat(const T *format)
{
    // A pending format is built first, so the new block is attached to plain text.
    Applied();
    C_xstr<T>::Attach(rep_)->SetFormat(format);
    return *this;
}

template <class T>
Cstr<T> &Cstr<T>::AddParam(uint32_t type, const void *value)
{
    // Characters are widened into the first word; payload points at word unless a text is given.
    uint32_t word[2] = {0, 0};
    const void *payload = word;
    switch (type) {
    case FMT_CHAR8:
        // Zero-extended, as in AssignNarrow.
        word[0] = uint8_t(*static_cast<const char *>(value));
        break;
    case FMT_CHAR16:
        word[0] = *static_cast<const char16_t *>(value);
        break;
    case FMT_INT:
    case FMT_UINT:
    case FMT_WORD4:
        MemCopy(word, value, 4);
        break;
    case FMT_WORD8:
        MemCopy(word, value, 8);
        break;
    case FMT_TEXT8:
    case FMT_TEXT16:
        // A null text is taken as an empty one.
        if (value)
            payload = value;
        break;
    default:
        // The end and continuation marks belong to the list itself.
        return *this;
    }
    // Attach gives the block to push onto, attaching one when rep_ holds none.
    C_xstr<T>::Attach(rep_)->PushParam(type, payload);
    return *this;
}

template <class T>
void Cstr<T>::DiscardFormat()
{
    // Only a block is discarded; a representation or null is left as it is.
    if (IsBlock(rep_))
        C_xstr<T>::Discard(rep_);
}

// --- decimal parsing ----------------------------------------------------------------------------

// Digits accumulate; one '-' is accepted anywhere, and only when signed. Any other character,
// overflow (unsigned beyond 32 bits, signed beyond 2147483647) or no digit at all fail, leaving
// the value read so far (0 when there was no digit).
template <class T>
static bool ParseDecimalText(const T *text, uint32_t &out, bool is_signed)
{
    // Held in 64 bits so the product below cannot wrap before the test: 0xFFFFFFFF * 10 + 9 still
    // fits.
    const uint64_t limit = is_signed ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    bool digit = false, minus = false;
    out = 0;
    for (; *text; ++text) {
        T c = *text;
        if (c >= T('0') && c <= T('9')) {
            // With out 429496729 and a '6', v is 4294967296, above the unsigned limit, so the call
            // fails with out still 429496729.
            uint64_t v = uint64_t(out) * 10 + uint32_t(c - T('0'));
            if (v > limit)
                return false;
            out = uint32_t(v);
            digit = true;
        } else if (c == T('-') && is_signed && !minus) {
            minus = true;
        } else {
            return false;
        }
    }
    if (!digit) {
        out = 0;
        return false;
    }
    // Two's complement negation; out is at most 0x7FFFFFFF here, so the result is a valid int32_t
    // when read as one.
    if (minus)
        out = 0u - out;
    return true;
}

bool ParseDecimal(const char *text, uint32_t &out, bool is_signed)
{
    return ParseDecimalText(text, out, is_signed);
}

bool ParseDecimal(const char16_t *text, uint32_t &out, bool is_signed)
{
    return ParseDecimalText(text, out, is_signed);
}

// The templates are defined only in this file; these instantiations supply the code that the
// extern template declarations in cstr.h send other files to.
template struct S_cstr_rep<char>;
template struct S_cstr_rep<char16_t>;
template class Cstr<char>;
template class Cstr<char16_t>;
