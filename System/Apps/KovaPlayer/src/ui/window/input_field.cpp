// The input field's own logic: text and selection, the caret's blink, drawing, scrolling and the
// pen.
#include "input_field.h"

#include <algorithm>

#include "rect_ops.h"
#include "tick.h"
#include "ui_application.h"

namespace {

// All colours are ARGB with a full alpha byte.
const uint32_t BLACK = 0xff000000u, WHITE = 0xffffffffu;
const uint32_t SELECTION_COLOUR = 0xff0000ffu, CARET_COLOUR = 0xffff0000u;

// The units the field shows from first: its text, or as many '*' for a password.
struct S_shown_text {
    C_vector<char16_t> units;

    // A first at or past the end leaves only the closing 0, so Length is 0.
    S_shown_text(const C_input_field &field, int32_t first)
    {
        int32_t n = std::max(field.TextLength() - first, 0);
        for (int32_t i = 0; i < n; i++)
            units.PushBack(field.ShowsStars() ? u'*' : field.TextUnits()[first + i]);
        units.PushBack(0);
    }
    const char16_t *At(int32_t i) const { return units.Data() + i; }
    int32_t Length() const { return int32_t(units.Size()) - 1; }
};

// Width of count units from the start of the shown text (0 units: 0).
int32_t Width(C_ui_application &app, const C_input_field &field, const char16_t *units, int32_t count)
{
    // MeasureUiText passes 0 in this position to measure a whole string. The early return keeps an
    // empty prefix from reaching MeasureText.
    if (count <= 0)
        return 0;
    return app.MeasureText(units, true, CHARSET_UNKNOWN, field.font_index, field.text_flags, count, nullptr);
}

// Draws count units at x; the width drawn.
int32_t DrawUnits(C_ui_application &app, const C_input_field &field, const char16_t *units, int32_t count,
                  int32_t x, uint32_t argb)
{
    if (count <= 0)
        return 0;
    return app.DrawText(units, true, x, field.area.y, CHARSET_UNKNOWN, field.font_index, field.text_flags, argb,
                        count * 2);
}

// The index (from first visible) whose prefix width is closest to x; the first one on a tie.
int32_t IndexAtX(C_ui_application &app, const C_input_field &field, int32_t x)
{
    // Every prefix from 0 to the shown length is measured, and the strict comparison keeps the
    // earlier index on a tie. For example, prefix widths 0, 6, 12 with x 9 give distances 9, 3, 3,
    // so index 1 wins. The result is moved back into whole-text indices by adding first_visible.
    S_shown_text shown(field, field.first_visible);
    int32_t best = 0, best_distance = INT32_MAX;
    for (int32_t i = 0; i <= shown.Length(); i++) {
        int32_t distance = std::abs(Width(app, field, shown.At(0), i) - x);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return field.first_visible + best;
}

}  // namespace

C_input_field::C_input_field(C_ui_application *app, uint32_t field_flags, int32_t font, int32_t text_draw_flags)
    : application(app), flags(field_flags), font_index(font), text_flags(text_draw_flags)
{
    // A password field starts both flags set. The text holds its closing 0 before SetText runs.
    password = masked = (field_flags & FIELD_PASSWORD) ? 1 : 0;
    text.PushBack(0);
    RestartCaretBlink(*this);
    C_input_field::SetText(u"", 100);
}

uint32_t C_input_field::Now() const
{
    // An application clock, when set, replaces the system tick, so the caret's timing follows it.
    return application && application->clock ? application->clock() : GetTickMs();
}

void C_input_field::SetText(const char16_t *new_text, int32_t max_length)
{
    // New text is cut to the maximum length, and null or empty text gives an empty field. For
    // example, "hello" with a maximum of 3 stores "hel" with the caret at 3 and the anchor at 0.
    maximum_length = max_length ? max_length : 1000;
    text.Clear();
    for (int32_t i = 0; new_text && new_text[i] && i < maximum_length; i++)
        text.PushBack(new_text[i]);
    text.PushBack(0);
    caret = TextLength();
    anchor = 0;
    first_visible = 0;
}

void C_input_field::SetInputMode(int32_t value, int32_t kind)
{
    input_mode_value = value;
    input_mode_kind = kind;
}

void C_input_field::InsertText(const char16_t *insert, bool only_8bit)
{
    RestartCaretBlink(*this);
    // The new text is built as prefix, insertion, then the text after the selection. The insertion
    // stops while the whole would still stay within the maximum.
    const int32_t start = SelectionStart(), end = SelectionEnd(), length = TextLength();
    const int32_t after = length - end;
    C_vector<char16_t> result;
    for (int32_t i = 0; i < start; i++)
        result.PushBack(text[i]);
    int32_t inserted = 0;
    // For example, with a maximum of 10, text of 8 units, the selection 2 to 4 (4 units after) and
    // the insert "abcdef": four units fit, because 2+4+4 reaches 10. "ef" is dropped and the caret
    // lands at 6.
    for (; insert && insert[inserted] && start + inserted + after < maximum_length; inserted++) {
        char16_t c = insert[inserted];
        result.PushBack(only_8bit && c > 255 ? u'?' : c);
    }
    caret = anchor = start + inserted;
    // If the caret now lies before the first shown unit, the view starts at the caret.
    first_visible = std::min(first_visible, caret);
    // The tail is cut too, so text already over the maximum shrinks to it.
    for (int32_t i = end; i < length && int32_t(result.Size()) < maximum_length; i++)
        result.PushBack(text[i]);
    result.PushBack(0);
    text.Assign(result);
}

void C_input_field::SetSelection(int32_t new_caret, int32_t new_anchor)
{
    // Neither end is checked against the text's length.
    caret = new_caret;
    anchor = new_anchor;
    RestartCaretBlink(*this);
}

void RestartCaretBlink(C_input_field &field)
{
    field.activity_time = CARET_ACTIVITY_MS;
    field.blink_phase = CARET_BLINK_MS;
    field.caret_visible = 1;
    field.last_tick = field.Now();
}

bool CaretTick(C_input_field &field, uint32_t elapsed_ms)
{
    // Once the activity window has run out, ticks change nothing until RestartCaretBlink is called
    // again.
    if (field.activity_time <= 0)
        return false;
    uint32_t now = field.Now();
    if (!elapsed_ms)
        elapsed_ms = now - field.last_tick;
    field.last_tick = now;
    field.activity_time -= int32_t(elapsed_ms);
    if (field.activity_time <= 0) {
        // After a while without activity the caret stays on.
        RestartCaretBlink(field);
        // The caret is left visible with the activity at 0, so later ticks return false at once.
        field.activity_time = 0;
        return true;
    }
    if (!field.blinking)
        return false;
    // For example, at 50 ms a tick the caret flips every sixth tick, until the 10 s of activity
    // run out.
    field.blink_phase -= int32_t(elapsed_ms);
    if (field.blink_phase > 0)
        return false;
    field.blink_phase = CARET_BLINK_MS;
    field.caret_visible ^= 1;
    return true;
}

bool DeleteSelection(C_input_field &field)
{
    const int32_t start = field.SelectionStart(), end = field.SelectionEnd();
    if (start == end)
        return false;
    // The closing 0 lies past end, so it stays in place.
    field.text.Erase(uint32_t(start), uint32_t(end - start));
    field.caret = field.anchor = start;
    return true;
}

void DrawInputField(C_ui_application &app, C_input_field &field, bool with_frame)
{
    const S_rect &area = field.area;
    const S_font_metrics &font = app.GetMetrics(field.font_index ? 1 : 0);
    if (with_frame) {
        app.DrawFrame(area, BLACK, BLACK);
        app.FillRect(area, app.GetColour(10));
    }
    const int32_t first = field.first_visible;
    S_shown_text shown(field, first);
    const int32_t n = shown.Length();
    // The selection ends are clamped to the shown units, so a part scrolled out of view is drawn
    // as if absent.
    const int32_t sel_start = std::min(std::max(field.SelectionStart() - first, 0), n);
    const int32_t sel_end = std::min(std::max(field.SelectionEnd() - first, 0), n);
    int32_t x = area.x + 1, room = area.width - 2;

    int32_t w = DrawUnits(app, field, shown.At(0), sel_start, x, BLACK);
    // One pixel of gap follows the first part, and the room shrinks with it.
    x += w + 1;
    room -= w + 1;
    int32_t caret_x = x;
    if (sel_end > sel_start) {
        int32_t selected = Width(app, field, shown.At(sel_start), sel_end - sel_start);
        // The box is the selection's width plus 1, but never wider than the room left, and never
        // negative.
        int32_t box = std::min(selected + 1, std::max(room, 0));
        const S_rect box_rect = {x, area.y, box, font.cell_height + 1};
        app.FillRect(box_rect, SELECTION_COLOUR);
        // The selected text is cut to its box (and the gap column before it, where a glyph's
        // edge falls): a long selection must not run past the field.
        const S_rect outer_clip = app.GetClip();
        S_rect box_clip;
        IntersectRect(box_clip, outer_clip, {x - 1, area.y, box + 1, font.cell_height + 1});
        app.SetClip(box_clip);
        DrawUnits(app, field, shown.At(sel_start), sel_end - sel_start, x, WHITE);
        app.SetClip(outer_clip);
        // The caret sits at the box's right side when it follows the anchor, and at its left side
        // otherwise.
        if (field.anchor < field.caret)
            caret_x = x + box;
        x += box;
        room -= box;
    }
    // The rest, as many units as fit the room that is left.
    int32_t fit = 0;
    // Prefixes are measured one unit longer each time. For example, with 8-pixel glyphs and 30
    // pixels of room, 3 units are drawn.
    while (sel_end + fit < n && Width(app, field, shown.At(sel_end), fit + 1) <= room)
        fit++;
    DrawUnits(app, field, shown.At(sel_end), fit, x, BLACK);
    if (IsCaretShown(field))
        app.FillRect({caret_x - 1, area.y, 2 * (font.extra_advance + 1), font.cell_height + 1}, CARET_COLOUR);
    app.Invalidate(area);
}

void ScrollToCaret(C_ui_application &app, C_input_field &field)
{
    // When moving back, 4 units are kept before the caret where the text has them, and never fewer
    // than 0.
    field.first_visible = std::max(std::min(field.first_visible, field.caret - 4), 0);
    const int32_t average = app.GetMetrics(field.font_index ? 1 : 0).average_width;
    // Units are measured from whole-text indices, so stars and text scroll alike.
    S_shown_text shown(field, 0);
    // A field too narrow for two characters stops with the caret as the first unit shown.
    while (field.first_visible < field.caret &&
           Width(app, field, shown.At(field.first_visible), field.caret - field.first_visible) + 2 * average >=
               field.area.width)
        field.first_visible++;
}

bool FieldPen(C_ui_application &app, C_input_field &field, const S_input_event &event)
{
    // x is taken from the text's start and is never negative.
    const int32_t x = std::max(event.x - (field.area.x + 2), 0);
    // While dragging, only the caret follows the pen and the anchor stays put. Lifting the pen
    // ends the drag without using the event.
    if (field.pen_selecting) {
        if (event.IsPenUp()) {
            field.pen_selecting = 0;
            return false;
        }
        if (!event.IsPenMove())
            return false;
        field.SetSelection(IndexAtX(app, field, x), field.anchor);
    } else {
        if (!event.IsPenDown() || !PointInRect(event, field.area))
            return false;
        const int32_t index = IndexAtX(app, field, x);
        // A double tap selects from the space before the index to the space after it, plus that
        // one space, with the caret at the end.
        if (event.double_tap) {
            const char16_t *t = field.TextUnits();
            const int32_t length = field.TextLength();
            int32_t start = index, end = index;
            // For example, "ab cd ef" tapped at index 4 gives start 3 and end 6, which selects "cd
            // ".
            while (start > 0 && t[start - 1] != u' ')
                start--;
            while (end < length && t[end] != u' ')
                end++;
            if (end < length)
                end++;
            field.SetSelection(end, start);
        } else {
            field.pen_selecting = 1;
            field.SetSelection(index, index);
        }
    }
    // Every used event restarts the blink and scrolls the caret into view.
    RestartCaretBlink(field);
    ScrollToCaret(app, field);
    return true;
}
