/*
 * Reads, skips and writes the inline codes of a rich-text stream. Each value code (16-19) carries
 * the old and the new operand between two copies of its code byte. A reader can therefore apply
 * the new value going forward, or restore the old value going backward, on one S_text_style. The
 * writers append to a C_rich_stream. WriteStyleChange emits codes only for the fields that differ
 * and then updates current, and WriteStyledRun wraps a run in a change there and back. Multi-byte
 * operands are little-endian: Bytes reads them, and WriteValueChange splits them.
 */
#include "rich_text_codes.h"

#include <cstring>

namespace {

// Code bytes 16-26 and their whole lengths.
const uint8_t CODE_LENGTHS[] = {4, 4, 8, 10, 4, 4, 4, 4, 4, 7, 4};

// Builds a little-endian value from n bytes by walking from the last byte to the first; the bytes
// 0x56, 0x34, 0x12 with n = 3 give 0x123456.
uint32_t Bytes(const char *p, uint32_t n)
{
    uint32_t v = 0;
    for (uint32_t i = n; i-- > 0;)
        v = v << 8 | uint8_t(p[i]);
    return v;
}

// Applies the new (forward) or the old (backward) operand of codes 16-19 at code.
void ApplyValueCode(S_text_style &style, const char *code, bool forward)
{
    // Layout is code, old operand, new operand, code, so the new byte of a 1-byte code sits at 2
    // and the old at 1; colour's new operand starts at 4 (1 + 3), background's at 5 (1 + 4).
    uint8_t c = uint8_t(code[0]);
    switch (c) {
    case RICH_STYLE:
        // TEXT_INVERSE survives because it comes from link selection, not from the style code;
        // int8_t sign-extends the byte.
        style.flags = (style.flags & TEXT_INVERSE) | int8_t(code[forward ? 2 : 1]);
        break;
    case RICH_FONT:
        style.font_index = int8_t(code[forward ? 2 : 1]);
        break;
    case RICH_COLOUR:
        // Colour operands hold 3 bytes only, so the alpha is forced opaque here.
        style.colour = 0xff000000u | Bytes(code + (forward ? 4 : 1), 3);
        break;
    case RICH_BACKGROUND:
        style.background = Bytes(code + (forward ? 5 : 1), 4);
        break;
    }
}

// A null selected_link means no link is selected, so the link is entered without inverse.
void EnterLink(S_text_style &style, const char *code, const int32_t *selected_link)
{
    style.in_link = 1;
    if (selected_link && int32_t(RichCodeOperand16(code)) == *selected_link)
        style.flags |= TEXT_INVERSE;
}

// Inverse is cleared with the link because EnterLink is the only place that sets it for a
// selection.
void LeaveLink(S_text_style &style)
{
    style.in_link = 0;
    style.flags &= ~TEXT_INVERSE;
}

}  // namespace

// Bytes outside 16-26 give 0; for example 19 indexes entry 3 and gives 10.
uint32_t RichCodeLength(uint32_t c)
{
    return c >= RICH_STYLE && c <= RICH_ICON ? CODE_LENGTHS[c - RICH_STYLE] : 0;
}

// The end bound is inclusive, so a cursor already at the stream's end still maps to that end.
// Outside the stream, strlen is used.
const char *RichStreamEnd(const char *text, const Cstr_c *stream)
{
    if (stream) {
        const char *begin = stream->Chars(), *end = begin + stream->Length();
        if (text >= begin && text <= end)
            return end;
    }
    return text + std::strlen(text);
}

uint32_t ReadRichCode(S_text_style &style, const char *&cursor, const char *end,
                      const int32_t *selected_link)
{
    const char *code = cursor;
    if (code >= end)
        return 0;
    // With 5 bytes left before end and a colour code needing 8, the rest is consumed and the style
    // stays as it was.
    if (!RichCodeComplete(code, end)) {
        cursor = end;
        return uint32_t(end - code);
    }
    // A byte that is not a code has length 0, passes the completeness check and falls through
    // ApplyValueCode unchanged. It therefore consumes one byte, as a plain character does. Codes
    // 22-26 change nothing and are stepped over whole.
    uint8_t c = uint8_t(*code);
    if (c == RICH_LINK_BEGIN)
        EnterLink(style, code, selected_link);
    else if (c == RICH_LINK_END)
        LeaveLink(style);
    else
        ApplyValueCode(style, code, true);
    uint32_t n = RichCodeLength(c);
    cursor += n ? n : 1;
    return n ? n : 1;
}

uint32_t ReadRichCodeBackward(S_text_style &style, const char *&cursor, const char *begin,
                              const int32_t *selected_link)
{
    if (cursor <= begin)
        return 0;
    uint8_t c = uint8_t(cursor[-1]);
    uint32_t n = RichCodeLength(c);
    // The span is accepted only if its first byte repeats the last, which tells a closing code
    // byte from an operand byte.
    if (!n || cursor - begin < int32_t(n) || uint8_t(cursor[-int32_t(n)]) != c)
        return 0;
    const char *code = cursor - n;
    // Read backward, a link begin leaves the link and a link end enters it, taking its id from the
    // end code's own operand.
    if (c == RICH_LINK_BEGIN)
        LeaveLink(style);
    else if (c == RICH_LINK_END)
        EnterLink(style, code, selected_link);
    else
        ApplyValueCode(style, code, false);
    cursor = code;
    return n;
}

void SkipRichCode(const char *&cursor, const char *end)
{
    if (cursor >= end)
        return;
    uint32_t n = RichCodeLength(uint8_t(*cursor));
    // A plain byte moves by 1, a whole code by its length, and a cut-off code jumps to end.
    cursor = n && end - cursor < int32_t(n) ? end : cursor + (n ? n : 1);
}

uint32_t RichRuleColour(const char *p) { return Bytes(p + 1, 4); }

// Byte 5 is in 128ths of the width; a width of 240 and a byte of 64 give 120 pixels.
int32_t RichRuleLength(const char *p, int32_t document_width)
{
    return document_width * int32_t(uint8_t(p[5])) / 128;
}

// Writes 2n + 2 bytes, matching RichCodeLength for 16-19: n = 1 gives 4, 3 gives 8 and 4 gives 10.
void WriteRichCode(uint8_t code, const void *old_bytes, const void *new_bytes, uint32_t n,
                   C_rich_stream &out)
{
    out.PushBack(char(code));
    for (uint32_t i = 0; i < n; ++i)
        out.PushBack(static_cast<const char *>(old_bytes)[i]);
    for (uint32_t i = 0; i < n; ++i)
        out.PushBack(static_cast<const char *>(new_bytes)[i]);
    out.PushBack(char(code));
}

namespace {

// Splits both values into little-endian bytes, and only the first n are written; a colour with n =
// 3 loses its alpha, which the reader restores as opaque.
void WriteValueChange(uint8_t code, uint32_t old_value, uint32_t new_value, uint32_t n,
                      C_rich_stream &out)
{
    uint8_t o[4], w[4];
    for (uint32_t i = 0; i < 4; ++i) {
        o[i] = uint8_t(old_value >> 8 * i);
        w[i] = uint8_t(new_value >> 8 * i);
    }
    WriteRichCode(code, o, w, n, out);
}

}  // namespace

// in_link is neither compared nor written, so links are left to their own codes.
void WriteStyleChange(S_text_style &current, const S_text_style &wanted, C_rich_stream &out)
{
    if (current.flags != wanted.flags)
        WriteValueChange(RICH_STYLE, uint32_t(current.flags), uint32_t(wanted.flags), 1, out);
    if (current.font_index != wanted.font_index)
        WriteValueChange(RICH_FONT, uint32_t(current.font_index), uint32_t(wanted.font_index), 1, out);
    if (current.colour != wanted.colour)
        WriteValueChange(RICH_COLOUR, current.colour, wanted.colour, 3, out);
    if (current.background != wanted.background)
        WriteValueChange(RICH_BACKGROUND, current.background, wanted.background, 4, out);
    current.flags = wanted.flags;
    current.font_index = wanted.font_index;
    current.colour = wanted.colour;
    current.background = wanted.background;
}

void WriteRichChar(C_rich_stream &out, char16_t c)
{
    // A raw 0 would end the text and a raw 16-26 would read as a code.
    if (c < 256 && c != 0 && !IsRichCode(c)) {
        out.PushBack(char(c));
        return;
    }
    // Escaped as code, low byte, high byte, code; U+20AC becomes 22, 0xAC, 0x20, 22.
    out.PushBack(char(RICH_WIDE_CHAR));
    out.PushBack(char(c & 0xff));
    out.PushBack(char(c >> 8));
    out.PushBack(char(RICH_WIDE_CHAR));
}

void WriteStyledRun(S_text_style &current, C_rich_stream &out, const char16_t *text,
                    int32_t style_byte, uint32_t colour)
{
    // The copy kept in saved is what the second WriteStyleChange switches back to, so current ends
    // as it began.
    S_text_style saved = current, wanted = current;
    if (style_byte != -1)
        wanted.flags = int8_t(style_byte);
    if (colour)
        wanted.colour = colour;
    WriteStyleChange(current, wanted, out);
    for (; *text; ++text)
        WriteRichChar(out, *text);
    WriteStyleChange(current, saved, out);
}

void WriteRule(C_rich_stream &out, uint32_t argb, uint32_t percent)
{
    out.PushBack(char(RICH_RULE));
    for (uint32_t i = 0; i < 4; ++i)
        out.PushBack(char(argb >> 8 * i));
    // Percent is rescaled to 128ths: 50 gives 64.
    out.PushBack(char(percent * 128 / 100));
    out.PushBack(char(RICH_RULE));
}

void AssignRichStream(const C_rich_stream &stream, Cstr_c &text)
{
    // Copies by size, not to a zero, so zero operand bytes stay in the text.
    text.AssignChars(stream.Data(), stream.Size());
}
