// The pending-format block of a Cstr: its parameter list and the formatter.
// Depends only on the allocator and the fatal-error box (the decoder library builds a copy).
#include "xstr.h"

#include <new>

#include "fatal_error.h"
#include "mem_alloc.h"
#include "str_utils.h"

template <class T>
C_xstr<T>::C_xstr(S_cstr_rep<T> *previous)
    : header_(0x80000000u), heap_capacity_(0), used_(0), current_(inline_area_), previous_(previous),
      format_(nullptr)
{
}

template <class T>
C_xstr<T> *C_xstr<T>::Attach(void *&rep)
{
    if (rep && (*static_cast<uint32_t *>(rep) & 0x80000000u))
        return static_cast<C_xstr *>(rep);
    C_xstr *x = new (MemAlloc(sizeof(C_xstr))) C_xstr(static_cast<S_cstr_rep<T> *>(rep));
    rep = x;
    return x;
}

template <class T>
void C_xstr<T>::Free()
{
    if (current_ != inline_area_)
        MemFree(current_);
    MemFree(format_);
    MemFree(this);
}

template <class T>
void C_xstr<T>::Discard(void *&rep)
{
    C_xstr *x = static_cast<C_xstr *>(rep);
    rep = x->previous_;
    x->Free();
}

template <class T>
void C_xstr<T>::SetFormat(const T *format)
{
    if (format_)
        FatalError("Cstr: format already set!", 0);
    if (!format)
        return;
    uint32_t n = TextLength(format);
    format_ = static_cast<T *>(MemAlloc((n + 1) * sizeof(T)));
    MemCopy(format_, format, (n + 1) * sizeof(T));
}

// --- parameter list -----------------------------------------------------------------------------

template <class T>
uint32_t C_xstr<T>::ParamSize(uint32_t type, const void *payload)
{
    switch (type) {
    case FMT_CHAR8:
    case FMT_CHAR16:
    case FMT_INT:
    case FMT_UINT:
    case FMT_WORD4:
        return 4;
    case FMT_WORD8:
        return 8;
    case FMT_TEXT8:
        return (TextLength(static_cast<const char *>(payload)) + 4) & ~3u;
    case FMT_TEXT16:
        return (2 * TextLength(static_cast<const char16_t *>(payload)) + 5) & ~3u;
    default:
        return 0;
    }
}

template <class T>
void C_xstr<T>::PushParam(uint32_t type, const void *payload)
{
    uint32_t b = ParamSize(type, payload);
    uint32_t d = b + 4;
    uint32_t capacity = heap_capacity_ ? heap_capacity_ : uint32_t(INLINE_AREA);
    if (uint64_t(used_) + d > capacity) {
        if (used_ + 4 <= capacity) {
            uint32_t mark = FMT_CONTINUED;
            MemCopy(current_ + used_, &mark, 4);
        }
        if (!heap_capacity_) {
            // The inline area keeps the entries it has; the list goes on in the heap area.
            heap_capacity_ = d > 96 ? d : 96;
            current_ = static_cast<uint8_t *>(MemAlloc(heap_capacity_));
            used_ = 0;
        } else {
            uint32_t grown = (capacity * 2 + 3) & ~3u;
            if (grown < used_ + d)
                grown = used_ + d;
            uint8_t *area = static_cast<uint8_t *>(MemAlloc(grown));
            MemCopy(area, current_, used_);
            MemFree(current_);
            current_ = area;
            heap_capacity_ = grown;
        }
    }
    uint8_t *entry = current_ + used_;
    MemCopy(entry, &type, 4);
    if (b) {
        // Texts are copied with their terminator; the padding after it is zeroed.
        uint32_t n = b;
        if (type == FMT_TEXT8)
            n = TextLength(static_cast<const char *>(payload)) + 1;
        else if (type == FMT_TEXT16)
            n = 2 * (TextLength(static_cast<const char16_t *>(payload)) + 1);
        MemCopy(entry + 4, payload, n);
        MemSet(entry + 4 + n, 0, b - n);
    }
    used_ += d;
}

template <class T>
const uint8_t *C_xstr<T>::NextParam(S_cursor &cursor) const
{
    for (;;) {
        bool in_inline = cursor.area == inline_area_;
        // The area being filled ends at used; a filled inline area at its size.
        uint32_t limit = cursor.area == current_ ? used_ : uint32_t(INLINE_AREA);
        uint32_t type = FMT_CONTINUED;
        if (cursor.offset + 4 <= limit)
            MemCopy(&type, cursor.area + cursor.offset, 4);
        if (type == FMT_CONTINUED) {
            if (!in_inline || current_ == inline_area_)
                return nullptr;
            cursor.area = current_;
            cursor.offset = 0;
            continue;
        }
        const uint8_t *entry = cursor.area + cursor.offset;
        cursor.offset += 4 + ParamSize(type, entry + 4);
        return entry;
    }
}

// --- formatter ----------------------------------------------------------------------------------

namespace {

// The formatter's output: grows geometrically and never beyond the string limit (the rest is cut).
template <class T>
struct S_format_output {
    T *chars;
    uint32_t length;
    uint32_t capacity;
    uint32_t limit;

    S_format_output(uint32_t initial, uint32_t max) : length(0), capacity(initial), limit(max)
    {
        chars = static_cast<T *>(MemAlloc(capacity * sizeof(T)));
    }
    ~S_format_output() { MemFree(chars); }

    void Add(const T *text, uint32_t n)
    {
        if (n > limit - length)
            n = limit - length;
        if (!n)
            return;
        uint32_t needed = length + n;
        if (needed > capacity) {
            capacity = (needed * 2 + 3) & ~3u;
            T *grown = static_cast<T *>(MemAlloc(capacity * sizeof(T)));
            MemCopy(grown, chars, length * sizeof(T));
            MemFree(chars);
            chars = grown;
        }
        MemCopy(chars + length, text, n * sizeof(T));
        length = needed;
    }
    void Add(T c) { Add(&c, 1); }
};

// Characters of the other width: units keep their low 8 bits, bytes widen as Latin-1.
template <class T, class U>
void AddText(S_format_output<T> &out, const U *text)
{
    T buf[64];
    uint32_t n = 0;
    for (; *text; ++text) {
        buf[n++] = T(sizeof(U) == 1 ? uint8_t(*text) : *text);
        if (n == 64) {
            out.Add(buf, n);
            n = 0;
        }
    }
    out.Add(buf, n);
}

template <class T>
void AddText(S_format_output<T> &out, const T *text)
{
    out.Add(text, TextLength(text));
}

// Sign, padding between sign and digits, digits; at most 512 characters.
template <class T>
void AddNumber(S_format_output<T> &out, uint32_t value, bool is_signed, const char *options,
               uint32_t n_options)
{
    const uint32_t max = C_xstr<T>::MAX_NUMBER;
    T pad = T(' ');
    uint32_t width = 0;
    for (uint32_t i = 0; i < n_options; ++i) {
        char o = options[i];
        if (o == ' ' || o == '0')
            pad = T(o);
        else if (o >= '1' && o <= '9') {
            width = width * 10 + uint32_t(o - '0');
            if (width > max)
                width = max;
        }
    }
    T text[max];
    uint32_t n = 0;
    uint32_t magnitude = value;
    if (is_signed && int32_t(value) < 0) {
        text[n++] = T('-');
        magnitude = 0u - value;
        if (width)
            --width;
    }
    T digits[10];
    uint32_t n_digits = 0;
    do {
        digits[n_digits++] = T('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (width > n_digits) {
        text[n++] = pad;
        --width;
    }
    while (n_digits)
        text[n++] = digits[--n_digits];
    out.Add(text, n);
}

template <class T>
void AddParam(S_format_output<T> &out, const uint8_t *entry, const char *options, uint32_t n_options)
{
    uint32_t type, value;
    MemCopy(&type, entry, 4);
    MemCopy(&value, entry + 4, 4);
    const void *payload = entry + 4;
    switch (type) {
    case FMT_CHAR8:
        // A 16-bit string widens the byte with its sign, as the character type does.
        out.Add(T(int8_t(value)));
        break;
    case FMT_CHAR16:
    case FMT_WORD4:
    case FMT_WORD8:
        // The reserved types show their low bits as one character.
        out.Add(T(value));
        break;
    case FMT_INT:
    case FMT_UINT:
        AddNumber(out, value, type == FMT_INT, options, n_options);
        break;
    case FMT_TEXT8:
        AddText(out, static_cast<const char *>(payload));
        break;
    case FMT_TEXT16:
        AddText(out, static_cast<const char16_t *>(payload));
        break;
    default:
        break;
    }
}

} // namespace

template <class T>
void C_xstr<T>::Apply(void *&rep)
{
    C_xstr *x = static_cast<C_xstr *>(rep);
    x->PushParam(FMT_END, nullptr);

    S_cstr_rep<T> *previous = x->previous_;
    uint32_t prev_length = previous ? previous->Length() : 0;
    const T *f = x->format_;
    uint32_t initial = f ? ((TextLength(f) + 100) & ~3u) : 100;
    S_format_output<T> out(initial, CSTR_MAX_LENGTH - prev_length);

    S_cursor cursor = x->FirstParam();
    bool ended = false;
    while (f && *f && !ended) {
        T c = *f++;
        if (c != T('%') && c != T('#')) {
            out.Add(c);
            continue;
        }
        if (*f == c) {
            out.Add(c);
            ++f;
            continue;
        }
        const uint8_t *entry = x->NextParam(cursor);
        uint32_t type = FMT_END;
        if (entry)
            MemCopy(&type, entry, 4);
        if (type == FMT_END) {
            // No parameter for the placeholder: the rest of the format is dropped.
            ended = true;
            break;
        }
        char options[MAX_OPTIONS];
        uint32_t n_options = 0;
        if (c == T('#')) {
            for (;;) {
                T o = *f;
                if (!o)
                    FatalError("C_xstr: # without matching % in format string", 0);
                ++f;
                if (o == T('%'))
                    break;
                if (n_options == MAX_OPTIONS)
                    FatalError("C_xstr: format params too long", 0);
                options[n_options++] = char(o & 0xFF);
            }
        }
        AddParam(out, entry, options, n_options);
    }
    if (!ended) {
        // Parameters beyond the format (or all of them without one) are appended in order.
        for (;;) {
            const uint8_t *entry = x->NextParam(cursor);
            uint32_t type = FMT_END;
            if (entry)
                MemCopy(&type, entry, 4);
            if (type == FMT_END)
                break;
            AddParam(out, entry, nullptr, 0);
        }
    }

    S_cstr_rep<T> *result = previous;
    if (out.length) {
        result = S_cstr_rep<T>::Allocate(prev_length + out.length);
        if (previous)
            result->InitConcat(previous->Chars(), prev_length, out.chars, out.length);
        else
            result->InitCopy(out.chars, out.length);
        S_cstr_rep<T>::Release(previous);
    }
    // The block's reference to the previous text passed to the result (or was released).
    x->previous_ = nullptr;
    rep = result;
    x->Free();
}

template class C_xstr<char>;
template class C_xstr<char16_t>;
