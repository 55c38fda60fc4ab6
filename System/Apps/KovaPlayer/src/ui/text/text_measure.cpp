// Measuring a run of text and fitting text into one line, over 8-bit rich-text streams (with
// their inline codes) and UTF-16 texts.
#include <climits>

#include "rich_text.h"
#include "text_reader.h"
#include "ui_canvas.h"

// Measures and fits text over an S_text_reader, which reads an 8-bit rich stream and a UTF-16 text
// alike. MeasureText sums the advances of one run and applies style codes on the way. FitLine
// walks the same units, remembers the last place a break is allowed, and returns the bytes that
// fill one line together with the style and height at its end. Each character costs its advance,
// the font's extra advance, the bold extra when bold, and a one-pixel gap.
int32_t C_ui_canvas::MeasureText(const void *text, bool wide, E_charset code_page, int32_t font_index,
                                 int32_t flags, int32_t max_chars, const C_rich_text *document)
{
    S_text_style style;
    style.Reset();
    style.font_index = font_index;
    style.flags = flags;
    S_text_reader in(text, wide, document);
    // 0 or less means no limit; a whole code must fit in what is left of the budget, so no code is
    // ever split.
    int32_t budget = max_chars > 0 ? max_chars : INT_MAX;
    int32_t w = 0;
    bool gap = false, start = true;
    for (; budget > 0 && !in.AtEnd(); start = false) {
        // Line feed, carriage return and tab end the run.
        const uint32_t unit = in.Peek();
        if (unit == 10 || unit == 13 || unit == 9)
            break;
        char16_t c;
        if (!wide && IsRichCode(unit)) {
            const char *code = in.Narrow();
            const int32_t length = int32_t(RichCodeLength(unit));
            if (!RichCodeComplete(code, in.End()) || budget < length)
                break;
            if (unit <= RICH_LINK_END || unit == RICH_NAV_STOP) {
                ReadRichCode(style, code, in.End(), nullptr);
                in.Skip(length);
                budget -= length;
                continue;
            }
            // A rule counts as the area's full width only when it opens the run; after text it
            // just ends the run.
            if (unit == RICH_RULE) {
                if (start && document)
                    w = document->area.width;
                break;
            }
            // After an image or icon no gap is taken off at the end, since none was added.
            if (unit == RICH_IMAGE || unit == RICH_ICON) {
                w += in.ElementWidth(document);
                gap = false;
                in.Skip(length);
                budget -= length;
                continue;
            }
            // The operand is the character; the last of the code's bytes is skipped below,
            // together with plain bytes.
            c = char16_t(RichCodeOperand16(code));   // 22: a wide character
            in.Skip(length - 1);
            budget -= length - 1;
        } else if (wide && unit >= RICH_STYLE && unit <= RICH_LINK_END) {
            break;
        } else if (unit < 32) {
            in.Skip(1);
            --budget;
            continue;
        } else {
            c = CharsetByteToUnicode(unit, code_page);
        }
        in.Skip(1);
        --budget;
        const int32_t f = StyleFont(style, font_index);
        w += CharAdvance(c, f, style.flags) + metrics_[f].extra_advance + 1 +
             (style.flags & TEXT_BOLD ? metrics_[f].bold_extra_advance : 0);
        gap = true;
    }
    // The last character's one-pixel gap is dropped: two characters of advance 5 give 6 + 6 = 12,
    // returned as 11.
    return gap ? w - 1 : w;
}

namespace {

// A break may follow these characters, and any character in 0x2e00-0x9fff, so text in that range
// wraps between any two characters.
bool BreaksAfter(uint32_t p)
{
    return p == ' ' || p == ',' || p == '/' || p == ';' || p == '\\' || p == 0xff0c || (p >= 0x2e00 && p <= 0x9fff);
}

// FitLine takes these as break points only when a space, a control unit or the end follows.
bool BreaksAfterSentence(uint32_t p)
{
    return p == '.' || p == '!' || p == '?' || p == 0xff01 || p == 0xff0e || p == 0xff1f;
}

}  // namespace

int32_t C_ui_canvas::FitLine(const void *text, bool wide, int32_t max_width, const C_rich_text *document,
                             S_text_style &style, int32_t &line_height, int32_t default_font)
{
    S_text_reader in(text, wide, document);
    const E_charset code_page = document ? document->code_page : CHARSET_UNKNOWN;
    line_height = metrics_[StyleFont(style, default_font)].line_height;
    // The caller's style comes back when nothing fits, and break_style and break_height bring back
    // the state at the last allowed break.
    const S_text_style start_style = style;
    S_text_style break_style = style;
    int32_t break_at = -1, break_height = line_height, remaining = max_width;
    uint32_t previous = 0;   // 0: nothing before the current unit
    int32_t last_unit = 0;   // where the unit being fitted starts
    int32_t last_height = line_height;   // the line's height before it
    while (true) {
        if (in.AtEnd())
            return in.Offset();
        const uint32_t unit = in.Peek();
        const int32_t here = in.Offset();
        if (unit == 10) {
            in.Skip(1);
            return in.Offset();
        }
        if (unit == 13) {
            in.Skip(1);
            continue;
        }
        const bool code = !wide && IsRichCode(unit);
        if (code && !RichCodeComplete(in.Narrow(), in.End()))
            return here;   // a cut-off code ends the text
        const bool style_code = unit >= RICH_STYLE && unit <= RICH_LINK_END && (code || wide);
        // Without a document, or in UTF-16 text, a style code is not applied: the line ends just
        // before it.
        if (style_code && (wide || !document)) {
            last_unit = here;
            last_height = line_height;
            break;
        }
        if (style_code || (code && unit == RICH_NAV_STOP)) {
            const char *p = in.Narrow();
            ReadRichCode(style, p, in.End(), nullptr);
            in.Skip(int32_t(RichCodeLength(unit)));
            continue;
        }
        // A rule that opens the line is a line of its own, 1 pixel high; otherwise the line ends
        // before the rule.
        if (code && unit == RICH_RULE) {
            if (here == 0) {
                line_height = 1;
                return int32_t(RichCodeLength(RICH_RULE));
            }
            return here;
        }
        // A break is allowed before this unit after what came before it.
        const bool element = code && (unit == RICH_IMAGE || unit == RICH_ICON);
        const uint32_t before = element && previous ? ' ' : previous;
        // Example: in "ab cd" overflowing at 'd', break_at is set to 3 at 'c', so the line is "ab
        // ".
        if (previous && (BreaksAfter(before) || (BreaksAfterSentence(before) && in.NextAfterCurrent() <= 32))) {
            break_at = here;
            break_style = style;
            break_height = line_height;
        }
        last_unit = here;
        last_height = line_height;
        if (element) {
            int32_t h = 0;
            remaining -= in.ElementWidth(document, &h);
            if (h > line_height)
                line_height = h;
            in.Skip(int32_t(RichCodeLength(unit)));
            previous = ' ';   // a break is allowed after an image or icon
        } else {
            char16_t c;
            if (code) {
                if (unit != RICH_WIDE_CHAR) {
                    in.Skip(int32_t(RichCodeLength(unit)));
                    continue;
                }
                c = char16_t(RichCodeOperand16(in.Narrow()));
                in.Skip(int32_t(RichCodeLength(unit)));
            } else {
                c = unit < 32 ? char16_t(unit) : CharsetByteToUnicode(unit, code_page);
                in.Skip(1);
            }
            previous = c;
            // Control characters still count as the previous unit for breaking, but they take no
            // width.
            if (unit < 32 && !code)
                continue;
            const int32_t f = StyleFont(style, default_font);
            const S_font_metrics &m = metrics_[f];
            if (m.line_height > line_height)
                line_height = m.line_height;
            remaining -= m.extra_advance + CharAdvance(c, f, style.flags) +
                         (style.flags & TEXT_BOLD ? m.bold_extra_advance : 0) + 1;
        }
        if (remaining < 0)
            break;
    }
    // The line is full (or a style code cannot be applied here).
    if (break_at > 0) {
        style = break_style;
        line_height = break_height;
        return break_at;
    }
    int32_t end = last_unit;
    line_height = last_height;
    // A first unit wider than max_width gives 0, and the style is left unchanged.
    if (end <= 0) {
        style = start_style;
        return 0;
    }
    if (!wide) {
        // A style code just before the unit that did not fit goes to the next line.
        const char *begin = static_cast<const char *>(text), *p = begin + end;
        // Each style code read backward is undone in style, so the style returned is the one the
        // next line starts with.
        while (p > begin && RichCodeLength(uint8_t(p[-1])) &&
               uint8_t(p[-1]) >= RICH_STYLE && uint8_t(p[-1]) <= RICH_LINK_END &&
               ReadRichCodeBackward(style, p, begin, nullptr))
            end = int32_t(p - begin);
    }
    return end;
}
