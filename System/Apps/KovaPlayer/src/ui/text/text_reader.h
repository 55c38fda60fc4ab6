// S_text_reader: walks a text unit by unit for measuring, fitting and drawing: an 8-bit stream
// (inline codes read whole, never past the document's stream) or a UTF-16 text.
#pragma once

#include <cstdint>

#include "rich_text.h"
#include "rich_text_codes.h"

struct S_text_reader {
    S_text_reader(const void *text, bool is_wide, const C_rich_text *document)
        : wide(is_wide), start(static_cast<const char *>(text))
    {
        if (wide) {
            const char16_t *w = static_cast<const char16_t *>(text);
            while (*w)
                ++w;
            end = reinterpret_cast<const char *>(w);
        } else {
            end = RichStreamEnd(start, document ? &document->narrow_text : nullptr);
        }
        at = start;
    }

    // The end of the stream or a terminating 0 (where a character would be).
    bool AtEnd() const { return at >= end || Peek() == 0; }
    uint32_t Peek() const { return UnitAt(at); }
    const char *Narrow() const { return at; }
    const char *End() const { return end; }
    // Bytes from the start (2 per unit of wide text).
    int32_t Offset() const { return int32_t(at - start); }
    // n units further (bytes of 8-bit text), never past the end.
    void Skip(int32_t n)
    {
        at += wide ? 2 * n : n;
        if (at > end)
            at = end;
    }
    // The unit after the current unit (after the whole code in 8-bit text); 0 at the end.
    uint32_t NextAfterCurrent() const
    {
        const char *next = at + (wide ? 2 : (RichCodeLength(Peek()) ? RichCodeLength(Peek()) : 1));
        return next < end ? UnitAt(next) : 0;
    }
    // Advance (and height) of the image (23) or icon (26) at the cursor; 0 when outside text
    // named an element that the document does not have.
    int32_t ElementWidth(const C_rich_text *document, int32_t *height = nullptr) const
    {
        int32_t w = 0, h = 0;
        const uint32_t index = RichCodeOperand16(at);
        if (document && Peek() == RICH_IMAGE) {
            if (const S_inline_image *image = document->ImageAt(index)) {
                w = image->width + (image->framed ? 2 : 0);
                h = image->height + (image->framed ? 2 : 0);
            }
        } else if (document && Peek() == RICH_ICON) {
            if (const S_inline_icon *icon = document->IconAt(index)) {
                w = icon->width;
                h = icon->height;
            }
        }
        if (height)
            *height = h;
        return w;
    }

    bool wide;
    const char *start, *at, *end;

private:
    uint32_t UnitAt(const char *p) const
    {
        return wide ? uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 : uint8_t(*p);
    }
};
