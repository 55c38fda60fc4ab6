/*
 * Lays out and draws canvas text. DrawTextRun renders one run glyph by glyph, either wide (UTF-16)
 * or narrow (code-page bytes with rich codes embedded). It applies style and link codes, inline
 * images, icons and rules, and stops with an ellipsis at a pixel limit. DrawText and its wrappers
 * build a style and call it; WrapTextForCaret splits plain wide text into lines and places a
 * caret. Every rich-document function walks lines through FitLine using byte offsets, two bytes
 * per character in wide documents. ScrollRichText keeps first_visible_offset, pixel_offset and
 * first_line_style in step, and DrawRichText paints from exactly that state.
 */
#include "text_layout.h"

#include <climits>

#include "pixel_converter.h"
#include "rect_ops.h"
#include "text_reader.h"

namespace {

const char16_t ELLIPSIS = 0x2026;
const char16_t ELLIPSIS_GLYPH_CODE = 0xffff;   // the bitmap fonts' ellipsis glyph

// Returns 0 when there is no display or no pixel converter.
uint32_t Pixel(C_display *display, uint32_t argb)
{
    C_pixel_converter *c = display ? display->GetConverter() : nullptr;
    return c ? c->ColourToPixel(argb) : 0;
}

}  // namespace

// limit works in three ways. A positive limit is a byte budget (two bytes per wide character). A
// negative limit is a pixel width measured from x. Zero means no limit. When bottom_y is set, y is
// the bottom of the line and glyphs are drawn from y minus the line height. The result is the
// pixels advanced minus the trailing one-pixel gap.
int32_t C_ui_canvas::DrawTextRun(const void *text, bool wide, bool bottom_y, int32_t x, int32_t y,
                                 E_charset code_page, S_text_style &style, int32_t limit,
                                 const S_line_info *line, C_rich_text *document)
{
    S_text_reader in(text, wide, document);
    int32_t f = StyleFont(style, run_default_font_);
    int32_t budget = limit > 0 ? limit : INT_MAX;
    if (style.flags & (TEXT_CENTRE | TEXT_RIGHT)) {
        int32_t w = MeasureText(text, wide, code_page, f, style.flags,
                                limit > 0 ? (wide ? limit / 2 : limit) : 0, document);
        if (limit < 0 && w > -limit)
            w = -limit;
        x -= style.flags & TEXT_RIGHT ? w : w / 2;
    }
    // Example: x 22 with limit -196 gives a right edge of 218. Without a negative limit there is
    // no edge and no ellipsis.
    const int32_t right = limit < 0 ? x - limit : INT_MAX;
    const int32_t start_x = x;
    uint32_t colour = 0, background = 0;
    // Called again after every style or link code. Inside a link that has a document, the
    // document's link colour replaces the style colour.
    auto refresh = [&] {
        f = StyleFont(style, run_default_font_);
        colour = style.in_link && document ? document->link_colour : style.colour;
        background = style.background ? Pixel(display_, style.background) : 0;
    };
    refresh();
    auto line_height = [&] { return line ? line->height : metrics_[f].line_height; };
    auto top = [&] { return bottom_y ? y - line_height() : y; };
    // With line info, the background first fills from the line's left edge up to x, and the block
    // after the loop fills from the end to the right edge, so the colour covers the whole line.
    if (style.background && line)
        FillRect16(MakeRect(line->rect.x, y - line->height, x - line->rect.x, line->height), background);
    const int32_t ellipsis = CharAdvance(ELLIPSIS, f, 0);
    const int32_t *selected = document ? &document->selected_link_id : nullptr;
    bool ended = false;
    while (budget > 0 && !in.AtEnd() && !ended) {
        const uint32_t unit = in.Peek();
        char16_t c;
        // Only narrow text can hold rich codes; every unit of wide text is drawn as a character.
        if (!wide && IsRichCode(unit)) {
            const char *code = in.Narrow();
            const int32_t length = int32_t(RichCodeLength(unit));
            // A code cut off at the end of the text stops the run instead of reading past End.
            if (!RichCodeComplete(code, in.End()))
                break;
            in.Skip(length);
            budget -= length;
            // Codes up to RICH_LINK_END only change the style. Without a document the whole run
            // returns 0 at once.
            if (unit <= RICH_LINK_END) {
                if (!document)
                    return 0;
                ReadRichCode(style, code, in.End(), selected);
                refresh();
                continue;
            }
            if (unit == RICH_NAV_STOP)
                continue;
            if (unit == RICH_IMAGE) {
                x += DrawInlineElement(document, RichCodeOperand16(code), style, line, x, y);
                continue;
            }
            // The rule is one pixel high at y-1, centred in the document area, and it ends the
            // run.
            if (unit == RICH_RULE) {
                if (document) {
                    const int32_t length_px = RichRuleLength(code, document->area.width);
                    FillRect(MakeRect(document->area.x + (document->area.width - length_px) / 2, y - 1, length_px, 1),
                             RichRuleColour(code));
                }
                break;
            }
            if (unit == RICH_ICON) {
                const S_inline_icon *icon = document ? document->IconAt(RichCodeOperand16(code)) : nullptr;
                if (icon) {
                    if (icon->draw)
                        (this->*icon->draw)(MakeRect(x, y - line_height(), icon->width, icon->height));
                    x += icon->width;
                }
                continue;
            }
            c = char16_t(RichCodeOperand16(code));   // 22
        } else {
            in.Skip(1);
            budget -= wide ? 2 : 1;
            // Units below 32, line feeds among them, use up budget but draw nothing.
            if (unit < 32)
                continue;
            c = CharsetByteToUnicode(unit, wide ? CHARSET_UNKNOWN : code_page);
        }
        const S_font_metrics &m = metrics_[f];
        const bool bold = style.flags & TEXT_BOLD;
        const int32_t bold_extra = bold ? m.bold_extra_advance : 0;
        const int32_t w = CharAdvance(c, f, style.flags) + bold_extra;
        int32_t need = x + w;
        const uint32_t next = budget > 0 && !in.AtEnd() ? in.Peek() : 0;
        // If more characters follow, room for an ellipsis after this one is reserved. Example: x
        // 100, w 4, extra_advance 0, average_width 4 and an ellipsis of 4 give need = 104 + 4 + 1
        // = 109.
        if (next && in.NextAfterCurrent() && budget > (wide ? 2 : 1)) {
            need += m.extra_advance + (m.average_width > ellipsis ? m.average_width : ellipsis) + 1 + bold_extra;
        }
        bool draw = need <= right;
        // When the reserved room does not fit, the character is still drawn if the next one fits
        // after it. base takes back only the average-width part of the reservation.
        if (!draw && next) {
            // The next character may still fit where an ellipsis would have gone.
            const int32_t base = need - m.extra_advance - m.average_width - 1;
            const char16_t n = wide ? char16_t(next) : char16_t(CharsetByteToUnicode(next, code_page));
            int32_t room;
            // The system font uses the next glyph's own advance. The bitmap fonts use space_width
            // for a space, and otherwise the larger of the glyph and the ellipsis plus the
            // one-pixel gap.
            if (system_font_.enabled)
                room = CharAdvance(n, f, style.flags);
            else if (n == ' ')
                room = m.space_width;
            else {
                const int32_t g = CharAdvance(n, f, style.flags);
                room = m.extra_advance + (g > ellipsis ? g : ellipsis) + 1;
            }
            draw = base + room <= right;
        }
        // The ellipsis takes this character's place, drawn without bold, and the run stops. A run
        // without a right edge never gets here.
        if (!draw && right != INT_MAX) {
            if (style.background)
                FillRect16(MakeRect(x, top(), m.average_width + m.extra_advance + 1, line_height()), background);
            DrawChar(x, top(), system_font_.enabled ? ELLIPSIS : ELLIPSIS_GLYPH_CODE, f,
                     style.flags & ~TEXT_BOLD, colour);
            x += m.average_width;
            ended = true;
            break;
        }
        if (style.background)
            FillRect16(MakeRect(x, top(), w + m.extra_advance + 1, line_height()), background);
        DrawChar(x, top(), c, f, style.flags, colour);
        // Each glyph is followed by extra_advance plus a one-pixel gap; the return value drops the
        // last gap.
        x += w + m.extra_advance + 1;
    }
    if (style.background && line)
        FillRect16(MakeRect(x, y - line->height, line->rect.Right() - x, line->height), background);
    return x - start_x - 1;
}

int32_t C_ui_canvas::DrawText(const void *text, bool wide, int32_t x, int32_t y, E_charset code_page,
                              int32_t font_index, int32_t flags, uint32_t argb, int32_t limit)
{
    S_text_style style;
    style.Reset();
    style.flags = flags;
    style.font_index = font_index;
    style.colour = argb;
    // With the bitmap fonts, a shadow is drawn first in black, offset down and right by
    // extra_advance+1. Its alpha is shadow × alpha / 256: for example, shadow 128 on alpha 255
    // gives 127.
    const uint32_t shadow = uint32_t(flags & TEXT_SHADOW_MASK) >> TEXT_SHADOW_SHIFT;
    if (shadow && !system_font_.enabled) {
        S_text_style dark = style;
        dark.colour = (shadow * (argb >> 24) / 256) << 24;
        const int32_t offset = metrics_[StyleFont(style, 0)].extra_advance + 1;
        DrawTextRun(text, wide, false, x + offset, y + offset, code_page, dark, limit, nullptr, nullptr);
    }
    return DrawTextRun(text, wide, false, x, y, code_page, style, limit, nullptr, nullptr);
}

int32_t MeasureWideText(C_ui_canvas &canvas, const char16_t *text, int32_t font_index, int32_t flags,
                        int32_t max_chars)
{
    return canvas.MeasureText(text, true, CHARSET_UNKNOWN, font_index, flags, max_chars, nullptr);
}

int32_t DrawWideText(C_ui_canvas &canvas, const char16_t *text, int32_t x, int32_t y, int32_t font_index,
                     int32_t flags, uint32_t argb, int32_t limit)
{
    return canvas.DrawText(text, true, x, y, CHARSET_UNKNOWN, font_index, flags, argb, limit);
}

int32_t DrawNarrowText(C_ui_canvas &canvas, const Cstr_c &text, int32_t x, int32_t y, E_charset code_page,
                       int32_t font_index, int32_t flags, uint32_t argb, int32_t limit)
{
    return canvas.DrawText(text.Chars(), false, x, y, code_page, font_index, flags, argb, limit);
}

void DrawTextTail(C_ui_canvas &canvas, const char *text, int32_t x, int32_t y, int32_t font_index,
                  uint32_t argb, int32_t box_width)
{
    // Clips to a one-line box. Text wider than the box starts left of x, so its tail sits at the
    // right edge and its head is clipped. Example: box 50 and width 80 put it at x-30. Narrower
    // text stays at x.
    canvas.SetClip(MakeRect(x, y, box_width, canvas.GetMetrics(font_index & 1).line_height));
    const int32_t w = canvas.MeasureText(text, false, CHARSET_UNKNOWN, font_index, 0, 0, nullptr);
    const int32_t at = x + box_width - w;
    canvas.DrawText(text, false, at < x ? at : x, y, CHARSET_UNKNOWN, font_index, 0, argb, 0);
    canvas.ResetClip();
}

void WrapTextForCaret(C_ui_canvas &canvas, const char16_t *text, int32_t font_index, int32_t max_width,
                      int32_t caret_index, C_vector<S_text_line> &lines, int32_t &caret_line,
                      int32_t &caret_column, int32_t &caret_x)
{
    // FitLine returns bytes, so c is the line's length in characters. The caret belongs to the
    // first line whose length reaches caret_index, so a caret at a line's end stays on that line.
    // caret_index drops by each line's length, which keeps caret_column relative to its line and
    // lets no later line match. A negative caret_index places no caret.
    caret_line = caret_column = caret_x = 0;
    S_text_style style;
    style.Reset();
    while (true) {
        int32_t height;
        const int32_t n = canvas.FitLine(text, true, max_width, nullptr, style, height, font_index);
        const int32_t c = n / 2;
        if (caret_index >= 0 && c >= caret_index) {
            caret_line = int32_t(lines.Size());
            caret_column = caret_index;
            caret_x = 0;
            if (caret_index) {
                const int32_t w = canvas.MeasureText(text, true, CHARSET_UNKNOWN, font_index, 0, caret_index, nullptr) -
                                  canvas.GetMetrics(font_index & 1).average_width / 2;
                caret_x = w > 0 ? w : 0;
            }
        }
        lines.PushBack(S_text_line{text, c});
        // Text that ends in a line feed gets one more empty line, so the caret can sit after it.
        // The loop also stops when FitLine takes less than one character.
        if (n < 2 || (text[c] == 0 && text[c - 1] != '\n'))
            break;
        caret_index -= c;
        text += c;
    }
}

namespace {

// offset is in bytes for both kinds of text.
const void *TextAt(const C_rich_text &d, int32_t offset)
{
    return d.wide ? static_cast<const void *>(reinterpret_cast<const char *>(d.wide_text.Chars()) + offset)
                  : static_cast<const void *>(d.narrow_text.Chars() + offset);
}

int32_t TextBytes(const C_rich_text &d)
{
    return d.wide ? int32_t(2 * d.wide_text.Length()) : int32_t(d.narrow_text.Length());
}

}  // namespace

void LayoutRichText(C_ui_canvas &canvas, C_rich_text &document, int32_t default_font)
{
    document.line_count = document.total_height = 0;
    // Starts from first_line_style and offset 0, and counts every line until FitLine returns 0.
    S_text_style style = document.first_line_style;
    for (int32_t at = 0;;) {
        int32_t height;
        const int32_t n = canvas.FitLine(TextAt(document, at), document.wide, document.area.width, &document,
                                         style, height, default_font);
        if (!n)
            break;
        document.total_height += height;
        ++document.line_count;
        at += n;
    }
    // An empty document still counts as one line, with a total height of 0.
    if (!document.line_count)
        document.line_count = 1;
}

// Sums the heights of the lines that end at or before offset; the line that runs past offset is
// not counted.
int32_t RichTextHeightBefore(C_ui_canvas &canvas, const C_rich_text &document, int32_t offset,
                             int32_t default_font)
{
    S_text_style style = document.first_line_style;
    int32_t total = 0;
    for (int32_t at = 0;;) {
        int32_t height;
        const int32_t n = canvas.FitLine(TextAt(document, at), document.wide, document.area.width, &document,
                                         style, height, default_font);
        if (!n || at + n > offset)
            break;
        total += height;
        at += n;
    }
    return total;
}

namespace {

// The first byte of the paragraph holding the line that ends at offset, and the style there.
int32_t ParagraphStart(const C_rich_text &d, int32_t offset, S_text_style &style)
{
    const int32_t unit = d.wide ? 2 : 1;
    auto unit_before = [&](int32_t at) {
        return d.wide ? uint32_t(d.wide_text.Chars()[at / 2 - 1]) : uint32_t(uint8_t(d.narrow_text.Chars()[at - 1]));
    };
    int32_t at = offset;
    // An offset just after a line feed would stop the search at once, so it steps over that line
    // feed to reach the start of the paragraph before.
    if (at >= unit && unit_before(at) == '\n')
        at -= unit;   // the line feed ends the line before
    const char *begin = d.narrow_text.Chars();
    while (at >= unit && unit_before(at) != '\n') {
        if (!d.wide) {
            const char *p = begin + at;
            // In narrow text, a whole rich code is stepped over in one move, and style is updated
            // by it on the way back.
            if (ReadRichCodeBackward(style, p, begin, &d.selected_link_id)) {
                at = int32_t(p - begin);
                continue;
            }
        }
        at -= unit;
    }
    return at;
}

}  // namespace

// A positive dy scrolls down, clamped so position never passes total_height - area.height; a
// negative dy is clamped at position 0. Returns 1 if it moved, otherwise 0. Example going down
// with 11-pixel lines, pixel_offset 0 and dy 25: two lines are passed over (25, then 14, then 3
// left), first_visible_offset moves past them, and pixel_offset becomes 3.
int32_t ScrollRichText(C_ui_canvas &canvas, C_rich_text &d, int32_t dy, int32_t default_font)
{
    if (dy > 0) {
        const int32_t most = d.total_height - d.area.height - d.position;
        if (dy > most)
            dy = most;
        if (dy <= 0)
            return 0;
        d.position += dy;
        while (dy > 0) {
            S_text_style style = d.first_line_style;
            int32_t height;
            const int32_t n = canvas.FitLine(TextAt(d, d.first_visible_offset), d.wide, d.area.width, &d, style,
                                             height, default_font);
            // If dy exactly equals what is left of the line, the line is passed over and
            // pixel_offset returns to 0.
            if (!n || dy < height - d.pixel_offset) {
                d.pixel_offset += dy;
                break;
            }
            dy -= height - d.pixel_offset;
            d.pixel_offset = 0;
            d.first_visible_offset += n;
            d.first_line_style = style;
        }
        return 1;
    }
    if (dy < -d.position)
        dy = -d.position;
    if (!dy)
        return 0;
    d.position += dy;
    int32_t m = -dy;
    // Going up, earlier lines are added on top while more pixels are needed than pixel_offset
    // hides. Example with 11-pixel lines, pixel_offset 3 and dy -20: after two lines it is 25, and
    // 25 - 20 leaves 5.
    while (m > d.pixel_offset && d.first_visible_offset > 0) {
        S_text_style style = d.first_line_style;
        int32_t at = ParagraphStart(d, d.first_visible_offset, style);
        // Re-wrap the paragraph up to the line that ends where the first visible one begins.
        while (true) {
            S_text_style after = style;
            int32_t height;
            const int32_t n = canvas.FitLine(TextAt(d, at), d.wide, d.area.width, &d, after, height, default_font);
            // The line that reaches first_visible_offset is the one just before it. Its starting
            // style becomes first_line_style.
            if (!n || at + n >= d.first_visible_offset) {
                d.first_visible_offset = at;
                d.first_line_style = style;
                d.pixel_offset += height;
                break;
            }
            at += n;
            style = after;
        }
    }
    d.pixel_offset -= m;
    // At the top of the document there may be no line left to add, so the result is floored at 0.
    if (d.pixel_offset < 0)
        d.pixel_offset = 0;
    return 1;
}

// area only limits where the background is painted. Text is clipped to the document area cut to
// the screen. A background colour of 0xffffffff means no fill, and any other colour is drawn fully
// opaque.
void DrawRichText(C_ui_canvas &canvas, C_rich_text &d, const S_rect *area, int32_t default_font)
{
    S_rect visible;
    IntersectRect(visible, d.area, MakeRect(0, 0, canvas.GetWidth(), canvas.GetHeight()));
    if (visible.IsEmpty())
        return;
    const S_rect paint = area ? *area : d.area;
    const S_inline_image *tile = d.background_image != -1 ? d.ImageAt(uint32_t(d.background_image)) : nullptr;
    C_image *picture = tile ? tile->image.Get() : nullptr;
    if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
        canvas.SetClip(paint);
        if (picture->HasAlpha() && d.background_colour != 0xffffffffu)
            canvas.FillRect(paint, d.background_colour | 0xff000000u);
        // The image is tiled from the top-left corner of the painted rectangle. A background
        // colour goes under it only when the image has alpha.
        for (int32_t ty = paint.y; ty < paint.Bottom(); ty += picture->GetHeight())
            for (int32_t tx = paint.x; tx < paint.Right(); tx += picture->GetWidth())
                picture->Draw(tx, ty, 0);
        canvas.Invalidate(paint);
    } else if (d.background_colour != 0xffffffffu) {
        canvas.FillRect(paint, d.background_colour | 0xff000000u);
    }
    d.images_drawn.Clear();
    canvas.SetClip(visible);
    // The run default font is set for DrawTextRun and put back to 0 once all lines are drawn.
    canvas.SetRunDefaultFont(default_font);
    S_text_style style = d.first_line_style;
    const int32_t bytes = TextBytes(d), unit = d.wide ? 2 : 1;
    int32_t y = d.area.y - d.pixel_offset;
    // y starts pixel_offset above the top of the area, so a partly scrolled first line shows only
    // its lower part.
    for (int32_t at = d.first_visible_offset; y < d.area.Bottom() && at < bytes;) {
        S_text_style after = style;
        int32_t height;
        int32_t n = canvas.FitLine(TextAt(d, at), d.wide, d.area.width, &d, after, height, default_font);
        if (!n)
            break;
        const int32_t line_start = at, line_end = at + n;
        if (!d.wide) {
            // Style codes at the line's start first, so its alignment holds for the whole line.
            const char *p = d.narrow_text.Chars() + at, *end = d.End();
            // at moves past these codes, so the run is drawn from after them.
            while (at < line_end && uint8_t(*p) >= RICH_STYLE && uint8_t(*p) <= RICH_LINK_END &&
                   RichCodeComplete(p, end)) {
                ReadRichCode(style, p, end, &d.selected_link_id);
                at = int32_t(p - d.narrow_text.Chars());
            }
        }
        int32_t x = d.area.x;
        if (style.flags & TEXT_CENTRE)
            x += d.area.width / 2;
        else if (style.flags & TEXT_RIGHT)
            x += d.area.width;
        // y moves to the line's bottom before drawing, because the runs are drawn with bottom_y
        // set.
        y += height;
        S_line_info info = {&d, height, paint};
        // Byte offsets; a highlight_end of 0 turns highlighting off.
        const bool highlight = d.highlight_end && d.highlight_start < line_end && d.highlight_end > line_start;
        if (!highlight) {
            canvas.DrawTextRun(TextAt(d, at), d.wide, true, x, y, d.code_page, style, line_end - at, &info, &d);
        } else {
            // Before, inside and after the range, in turn from one starting point.
            const int32_t cuts[4] = {at, d.highlight_start > at ? d.highlight_start : at,
                                     d.highlight_end < line_end ? d.highlight_end : line_end, line_end};
            if (style.flags & (TEXT_CENTRE | TEXT_RIGHT)) {
                const int32_t w = canvas.MeasureText(TextAt(d, at), d.wide, d.code_page, canvas.StyleFont(style, default_font),
                                                     style.flags, (line_end - at) / unit, &d);
                x -= style.flags & TEXT_RIGHT ? w : w / 2;
            }
            const int32_t align = style.flags & (TEXT_CENTRE | TEXT_RIGHT);
            style.flags &= ~align;
            for (int part = 0; part < 3; ++part) {
                if (cuts[part + 1] <= cuts[part])
                    continue;
                const int32_t w = canvas.DrawTextRun(TextAt(d, cuts[part]), d.wide, true, x, y, d.code_page, style,
                                                     cuts[part + 1] - cuts[part], &info, &d);
                // The inversion covers one pixel to the left of the part, its width and the full
                // line height.
                if (part == 1)
                    canvas.InvertRect(MakeRect(x - 1, y - height, w + 1, height));
                // The +1 puts back the gap that DrawTextRun leaves out of its width.
                x += w + 1;
            }
        }
        // The next line starts with the style that FitLine reached at the end of this one.
        style = after;
        at = line_end;
        (void)unit;
    }
    canvas.SetRunDefaultFont(0);
    canvas.ResetClip();
}
