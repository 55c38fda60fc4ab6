// The inline codes of rich-text streams: an 8-bit text in which codes 16-26 change the style,
// mark links and embed wide characters, images, icons and rules. Every code is written as the
// code byte, its operands and the code byte again, so a stream reads in both directions.
//
// Every reader, drawer and measurer of the codes takes a code's length from RichCodeLength, and
// every one of them is given the end of the stream: operands may hold any byte, 0 included, so a
// truncated code at the end is never read past the stream.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "vector.h"

enum E_rich_text_code : uint8_t {
    RICH_STYLE = 16,        // old style byte, new style byte
    RICH_FONT = 17,         // old font, new font (signed; -1 the document default)
    RICH_COLOUR = 18,       // old colour, new colour (3 bytes each: blue, green, red)
    RICH_BACKGROUND = 19,   // old background, new background (4 bytes each; 0 none)
    RICH_LINK_BEGIN = 20,   // link id (2 bytes)
    RICH_LINK_END = 21,     // link id (2 bytes)
    RICH_WIDE_CHAR = 22,    // one UTF-16 unit (2 bytes)
    RICH_IMAGE = 23,        // index of an inline image (2 bytes)
    RICH_NAV_STOP = 24,     // a navigation stop without a link (2 bytes)
    RICH_RULE = 25,         // colour (4 bytes), length in 1/128 of the document width
    RICH_ICON = 26,         // index of an inline icon (2 bytes)
};

// Text flags (the style's flags and the flags argument of text drawing).
enum {
    TEXT_CENTRE = 0x1,
    TEXT_RIGHT = 0x2,
    TEXT_BOLD = 0x4,
    TEXT_ITALIC = 0x8,
    TEXT_UNDERLINE = 0x10,
    TEXT_INVERSE = 0x20,
    TEXT_SHADOW_SHIFT = 16,
    TEXT_SHADOW_MASK = 0xff << 16,
    TEXT_TURN_SHIFT = 30,
};

// The flags argument of text drawing: the flag bits, a shadow's strength (0-255) and the text
// turned by quarter turns (-1 is three).
constexpr int32_t TextDrawFlags(uint32_t flags, uint32_t shadow, int32_t turns)
{
    return int32_t(flags | shadow << TEXT_SHADOW_SHIFT | uint32_t(turns) << TEXT_TURN_SHIFT);
}

struct S_text_style {
    int32_t flags;
    int32_t font_index;     // -1: the document default
    uint32_t colour;
    uint32_t background;    // 0: none
    uint8_t in_link;

    void Reset()
    {
        flags = 0;
        font_index = -1;
        colour = 0xff000000u;
        background = 0;
        in_link = 0;
    }
    bool operator==(const S_text_style &o) const
    {
        return flags == o.flags && font_index == o.font_index && colour == o.colour &&
               background == o.background && in_link == o.in_link;
    }
    bool operator!=(const S_text_style &o) const { return !(*this == o); }
};

// Bytes of the whole code whose first (or last) byte is c: 4, 8 for 18, 10 for 19, 7 for 25;
// 0 for a byte that is not a code.
uint32_t RichCodeLength(uint32_t c);
inline bool IsRichCode(uint32_t c) { return RichCodeLength(c) != 0; }

// True when the code starting at p lies whole before end (p[0] must be a code byte).
inline bool RichCodeComplete(const char *p, const char *end)
{
    return end - p >= int32_t(RichCodeLength(uint8_t(*p)));
}

// The end of the 8-bit text at text: the end of the document's stream when text lies in it,
// else the terminating zero (the text then holds no code operands).
const char *RichStreamEnd(const char *text, const Cstr_c *stream);

// Codes 16-21 applied to the style and code 24 consumed; the cursor ends after the closing byte.
// Returns the bytes consumed. A code cut off by the end consumes the rest and changes nothing.
uint32_t ReadRichCode(S_text_style &style, const char *&cursor, const char *end,
                      const int32_t *selected_link);
// The code that ends just before the cursor, read from its end: 16-19 restore the old operand,
// 20 leaves the link, 21 enters it. Returns the bytes consumed (the cursor ends at the code's
// first byte), or 0, cursor unchanged, when the bytes before the cursor are not a whole code.
uint32_t ReadRichCodeBackward(S_text_style &style, const char *&cursor, const char *begin,
                              const int32_t *selected_link);
// Past one character or one whole code, never past end.
void SkipRichCode(const char *&cursor, const char *end);

// The 16-bit operand of codes 20-24 and 26 (the code starts at p and is complete).
inline uint32_t RichCodeOperand16(const char *p)
{
    return uint32_t(uint8_t(p[1])) | uint32_t(uint8_t(p[2])) << 8;
}
// The rule of code 25 (complete, at p): its ARGB colour and its length in pixels.
uint32_t RichRuleColour(const char *p);
int32_t RichRuleLength(const char *p, int32_t document_width);

// Writer: appends to a byte vector.
typedef C_vector<char> C_rich_stream;
void WriteRichCode(uint8_t code, const void *old_bytes, const void *new_bytes, uint32_t n,
                   C_rich_stream &out);
// For flags, font, colour and background that differ, the code from the current to the wanted
// value; current becomes wanted in those fields.
void WriteStyleChange(S_text_style &current, const S_text_style &wanted, C_rich_stream &out);
// Units below 256 as one byte, except those that are codes or the terminator (0, 16-26): they
// and units above 255 are written as code 22.
void WriteRichChar(C_rich_stream &out, char16_t c);
// The text in the style byte (or -1: unchanged) and colour (or 0: unchanged); the style and
// colour are switched back after it, so current is unchanged.
void WriteStyledRun(S_text_style &current, C_rich_stream &out, const char16_t *text,
                    int32_t style_byte, uint32_t colour);
// A rule of the colour, percent of the document width long.
void WriteRule(C_rich_stream &out, uint32_t argb, uint32_t percent);
// The stream as the narrow text of a document.
void AssignRichStream(const C_rich_stream &stream, Cstr_c &text);
