/*
 * Drives a scrolling rich-text view. TextViewKey and TextViewPen turn input into either a scroll
 * step dy for the caller or a link selection in the document. Shift and control keys instead load
 * scroll_remainder, which TextViewTick spends over time through ScrollRichText, and then
 * EnsureLinkVisible pulls the link selection back into view. Selecting a link starts its target's
 * tooltip, whose remaining time the tick counts down.
 */
#include "text_view.h"

#include "char_case.h"
#include "display_keys.h"
#include "text_layout.h"

namespace {

const int32_t TOOLTIP_MS = 2000;
const int32_t SMOOTH_SPEED = 200;   // 1/256 pixel per ms

// Compares byte by byte after ToLowerChar; a text shorter than the prefix does not match.
bool StartsWithNoCase(const char *text, const char *prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (!*text || ToLowerChar(char16_t(uint8_t(*text))) != ToLowerChar(char16_t(uint8_t(*prefix))))
            return false;
    return true;
}

// The top of the line holding the byte offset, from the top of the text.
int32_t LineTop(C_ui_canvas &canvas, const S_text_view &view, int32_t offset)
{
    return RichTextHeightBefore(canvas, view.document, offset, view.default_font);
}

}  // namespace

void ShowLinkTarget(S_text_view &view)
{
    const Cstr_c *target = GetSelectedLinkTarget(view.document);
    if (!target) {
        view.tooltip_time = 0;
        return;
    }
    const char *t = target->Chars();
    if (StartsWithNoCase(t, "mailto:"))
        t += 7;
    else if (StartsWithNoCase(t, "http://"))
        t += 7;
    while (*t == ' ')
        ++t;
    // tooltip_y keeps whatever TextViewPen last set.
    view.tooltip_text = t;
    view.tooltip_time = TOOLTIP_MS;
}

namespace {

// The link (its begin code's offset and id) under x on the line [start, end), or -1.
int32_t LinkAt(C_ui_canvas &canvas, S_text_view &view, int32_t start, int32_t end, const S_text_style &line_style,
               int32_t pen_x, int32_t &id)
{
    C_rich_text &d = view.document;
    const char *begin = d.Begin(), *stop = d.End();
    // A link open at the line's start began on an earlier line: find its begin code backwards.
    int32_t open_at = -1, open_id = -1;
    // A link already open at the line start began earlier. The walk goes back one byte where
    // ReadRichCodeBackward fails, and otherwise to the code it read, until a link begin code gives
    // the link's offset and id.
    if (line_style.in_link) {
        for (const char *p = begin + start; p > begin;) {
            S_text_style scratch = line_style;
            const char *q = p;
            if (!ReadRichCodeBackward(scratch, q, begin, nullptr)) {
                --p;
                continue;
            }
            if (uint8_t(*q) == RICH_LINK_BEGIN) {
                open_at = int32_t(q - begin);
                open_id = int32_t(RichCodeOperand16(q));
                break;
            }
            p = q;
        }
    }
    S_text_style style = line_style;
    // Centre and right alignment shift the line's start, so the line's width is needed before the
    // walk.
    const int32_t line_width = canvas.MeasureText(begin + start, false, d.code_page, canvas.StyleFont(style, view.default_font),
                                                  style.flags, end - start, &d);
    int32_t x = d.area.x;
    if (style.flags & TEXT_CENTRE)
        x += (d.area.width - line_width) / 2;
    else if (style.flags & TEXT_RIGHT)
        x += d.area.width - line_width;
    for (const char *p = begin + start; p < begin + end && p < stop;) {
        const uint8_t c = uint8_t(*p);
        const uint32_t length = RichCodeLength(c);
        if (length && !RichCodeComplete(p, stop))
            break;
        int32_t w = 0;
        if (c == RICH_LINK_BEGIN) {
            open_at = int32_t(p - begin);
            open_id = int32_t(RichCodeOperand16(p));
        } else if (c == RICH_LINK_END) {
            open_at = open_id = -1;
        }
        // Style and link codes change the style but take no width.
        if (c >= RICH_STYLE && c <= RICH_LINK_END) {
            ReadRichCode(style, p, stop, nullptr);
            continue;
        }
        const int32_t f = canvas.StyleFont(style, view.default_font);
        const S_font_metrics &m = canvas.GetMetrics(f);
        if (c == RICH_IMAGE) {
            const S_inline_image *image = d.ImageAt(RichCodeOperand16(p));
            w = image ? image->width + (image->framed ? 2 : 0) : 0;
        } else if (c == RICH_ICON) {
            const S_inline_icon *icon = d.IconAt(RichCodeOperand16(p));
            w = icon ? icon->width : 0;
        } else if (c == RICH_WIDE_CHAR || c >= 32) {
            const char16_t u = c == RICH_WIDE_CHAR ? char16_t(RichCodeOperand16(p)) : CharsetByteToUnicode(c, d.code_page);
            w = canvas.CharAdvance(u, f, style.flags) + m.extra_advance + 1 +
                (style.flags & TEXT_BOLD ? m.bold_extra_advance : 0);
        }
        // Zero-width units are never hit; a hit on a unit outside any link returns -1 through
        // open_at.
        if (w && pen_x >= x && pen_x < x + w) {
            id = open_id;
            return open_at;
        }
        x += w;
        p += length ? length : 1;
    }
    id = -1;
    return -1;
}

}  // namespace

int32_t TextViewPen(C_ui_canvas &canvas, S_text_view &view, int32_t x, int32_t y, uint32_t pointer_flags,
                    int32_t &dy, bool &redraw)
{
    dy = 0;
    if (view.pen_down) {
        if (pointer_flags & POINTER_MOVE) {
            // Example: moving the pen from y 100 to 90 gives dy 10. A drag also hides the tooltip.
            dy = view.last_pen_y - y;
            view.tooltip_time = 0;
            view.last_pen_y = y;
        }
        if (pointer_flags & POINTER_UP)
            view.pen_down = 0;
        return 0;
    }
    const S_rect &a = view.area;
    if (!(pointer_flags & POINTER_DOWN) || x < a.x || y < a.y || x >= a.Right() || y >= a.Bottom())
        return 0;
    C_rich_text &d = view.document;
    int32_t result = 0;
    if (!d.wide && d.link_targets.Size()) {
        // The wrapped line under the pen, from the first visible line.
        S_text_style style = d.first_line_style;
        // The walk starts at the first visible line, whose top may lie pixel_offset above the
        // area.
        int32_t top = d.area.y - d.pixel_offset;
        for (int32_t at = d.first_visible_offset; top <= y;) {
            S_text_style after = style;
            int32_t height;
            // after carries each line's ending style into the next, so LinkAt gets each line's
            // starting style; 0 bytes (end of text, or nothing fits) ends the walk.
            const int32_t n = canvas.FitLine(d.Begin() + at, false, d.area.width, &d, after, height, view.default_font);
            if (!n)
                break;
            if (y < top + height) {
                int32_t id;
                const int32_t link = LinkAt(canvas, view, at, at + n, style, x, id);
                if (link >= 0 && link == d.selected_link_offset) {
                    result = 1;
                } else if (link >= 0) {
                    d.selected_link_offset = link;
                    SelectLinkState(d, RICH_LINK_BEGIN, id);
                    // A link that began above the first visible line gets TEXT_INVERSE in the
                    // style that line starts with.
                    if (link < d.first_visible_offset)
                        d.first_line_style.flags |= TEXT_INVERSE;
                    view.tooltip_y = y - 20;
                    ShowLinkTarget(view);
                    redraw = true;
                }
                break;
            }
            top += height;
            at += n;
            style = after;
        }
    }
    // A tap also starts a drag, whether or not it hit a link.
    view.pen_down = 1;
    view.last_pen_y = y;
    return result;
}

void TextViewKey(C_ui_canvas &canvas, S_text_view &view, int32_t key, uint32_t key_state, int32_t &dy,
                 bool &redraw)
{
    dy = 0;
    if (key != KEY_UP && key != KEY_DOWN)
        return;
    const int32_t sign = key == KEY_UP ? -1 : 1;
    // default_font & 1 keeps the index within the two sizes.
    const int32_t line = canvas.GetMetrics(view.default_font & 1).line_height;
    if (key_state & KEY_STATE_SHIFT) {
        // Shift loads one pixel and control loads a page less a line, both in 1/256 pixel, for
        // TextViewTick to spend. For example, view_height 200 and a 16-pixel line give 184 × 256 =
        // 47104, about 236 ms at 200/256 pixel per ms.
        view.scroll_remainder = sign * 256;
        return;
    }
    if (key_state & KEY_STATE_CONTROL) {
        view.scroll_remainder = sign * (view.view_height - line) * 256;
        return;
    }
    dy = sign * line;
    C_rich_text &d = view.document;
    if (d.link_targets.Size()) {
        // The old selection and first-line flags are saved so that a move to a link out of view
        // can be undone.
        const int32_t offset = d.selected_link_offset, id = d.selected_link_id;
        const int32_t style_flags = d.first_line_style.flags;
        if (key == KEY_DOWN ? NextLink(d) : PreviousLink(d)) {
            bool visible;
            if (d.selected_link_offset < 0) {
                visible = true;   // the selection was cleared above the first link
            } else {
                const int32_t top = LineTop(canvas, view, d.selected_link_offset);
                // At the document's end a link further down counts as visible, since no scroll can
                // bring it nearer.
                const bool at_end = d.position >= d.total_height - d.area.height;
                // Down needs the link's line, one larger-font line high, to end inside the view;
                // up needs the link's top at or below position.
                visible = key == KEY_DOWN
                              ? top + canvas.GetMetrics(1).line_height < d.position + view.view_height || at_end
                              : top >= d.position;
            }
            if (visible) {
                ShowLinkTarget(view);
                dy = 0;
                redraw = true;
            } else {
                d.selected_link_offset = offset;
                d.selected_link_id = id;
                d.first_line_style.flags = style_flags;
            }
        }
    }
    // A plain key stops any smooth scroll.
    view.scroll_remainder = 0;
}

void EnsureLinkVisible(C_ui_canvas &canvas, S_text_view &view, bool upward)
{
    C_rich_text &d = view.document;
    bool moved = false;
    // guard caps the walk at 1000 links; the walk also ends when the selection clears or no
    // further link exists.
    for (int guard = 0; d.selected_link_offset >= 0 && guard < 1000; ++guard) {
        const int32_t top = LineTop(canvas, view, d.selected_link_offset);
        const int32_t bottom = top + canvas.GetMetrics(1).line_height;
        // Scrolling up can push the selection off the bottom, so it moves to earlier links;
        // scrolling down moves it to later links past the top.
        const bool out = upward ? bottom > d.position + view.view_height : top < d.position;
        if (!out || !(upward ? PreviousLink(d) : NextLink(d)))
            break;
        moved = true;
    }
    if (moved)
        ShowLinkTarget(view);
}

void TextViewTick(C_ui_canvas &canvas, S_text_view &view, int32_t elapsed_ms, bool &redraw)
{
    if (view.scroll_remainder) {
        const int32_t old = view.scroll_remainder, step = SMOOTH_SPEED * elapsed_ms;
        int32_t now = old > 0 ? old - step : old + step;
        if ((old > 0 && now < 0) || (old < 0 && now > 0))
            now = 0;
        view.scroll_remainder = now;
        // Whole pixels are taken from the 1/256 counts, so fractions carry over: 47104 less 10 ms
        // × 200 leaves 45104, and 184 - 176 gives 8 pixels.
        const int32_t pixels = old / 256 - now / 256;
        // When the view is already at that end, the remainder still runs down.
        if (pixels && ScrollRichText(canvas, view.document, pixels, view.default_font)) {
            view.position = view.document.position;
            redraw = true;
            EnsureLinkVisible(canvas, view, pixels < 0);
        }
    }
    if (view.tooltip_time > 0) {
        view.tooltip_time -= elapsed_ms;
        // Expiry asks for a redraw.
        if (view.tooltip_time <= 0) {
            view.tooltip_time = 0;
            redraw = true;
        }
    }
}
