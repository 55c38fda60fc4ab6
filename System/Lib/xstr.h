// C_xstr: the pending-format block of a Cstr and its formatter. Only Cstr uses it.
//
// Format text: other characters are copied; "%%" and "##" give '%' and '#'; any other '%' or '#'
// takes the next parameter. After '#' every character up to the next '%' is an option: ' ' or
// '0' sets the pad character, '1'-'9' form the width ("#02%" pads numbers to 2 with zeros).
// A placeholder without a parameter ends the output; parameters left over are appended.
#pragma once

#include <cstdint>

#include "cstr.h"

template <class T>
class C_xstr {
public:
    enum { INLINE_AREA = 48, MAX_OPTIONS = 58, MAX_NUMBER = 512 };

    // Position in the parameter list.
    struct S_cursor {
        const uint8_t *area;
        uint32_t offset;
    };

    // The block of a pending string, created (holding the string's representation as its
    // previous one) when the string has none.
    static C_xstr *Attach(void *&rep);
    // Builds the text and leaves the string plain or empty.
    static void Apply(void *&rep);
    // Drops the block and restores the previous representation.
    static void Discard(void *&rep);

    // A second format text on one block is the fatal error "Cstr: format already set!".
    void SetFormat(const T *format);
    // payload: the 32-bit value, the 8 bytes, or the zero-terminated text.
    void PushParam(uint32_t type, const void *payload);
    static uint32_t ParamSize(uint32_t type, const void *payload);
    // The next entry (type word, then payload), null at the end of the list.
    const uint8_t *NextParam(S_cursor &cursor) const;
    S_cursor FirstParam() const { return S_cursor{inline_area_, 0}; }

private:
    C_xstr(S_cstr_rep<T> *previous);
    void Free();

    uint32_t header_;                     // 0x80000000: a block, not a representation
    alignas(4) uint8_t inline_area_[INLINE_AREA];
    uint32_t heap_capacity_;              // 0 = no heap area yet
    uint32_t used_;                       // bytes used in the current area
    uint8_t *current_;                    // the inline area until it overflows
    S_cstr_rep<T> *previous_;             // owned reference, null for an empty string
    T *format_;                           // heap copy, null = no format text
};

extern template class C_xstr<char>;
extern template class C_xstr<char16_t>;
