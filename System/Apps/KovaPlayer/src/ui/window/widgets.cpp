// Pen and key rules of the soft keys, tool bar, scroll bars and list views.
#include "widgets.h"

#include <algorithm>

#include "date_time.h"
#include "tick.h"

// Half-open test: a point on the left or top edge is inside, and one at x + width or y + height is
// outside. For example, with x 10 and width 4, pen x 10 to 13 hits and 14 misses; a rect of zero
// width or height holds no point.
bool PointInRect(const S_input_event &event, const S_rect &rect)
{
    return event.x >= rect.x && event.y >= rect.y && event.x < rect.x + rect.width &&
           event.y < rect.y + rect.height;
}

// Only a pen-down inside a key arms it. Later moves then press and unpress it as the pen leaves
// and comes back, so a drag that starts elsewhere never presses a key.
bool HandleSoftKeyPen(S_button keys[2], S_input_event &event, uint8_t &redraw)
{
    if (event.IsPenDown() || event.IsPenMove()) {
        for (int i = 0; i < 2; i++) {
            S_button &key = keys[i];
            bool inside = PointInRect(event, key.area);
            if (event.IsPenDown() && inside)
                key.armed = 1;
            // redraw is only ever set, and only when pressed changes, so repeated moves inside a
            // key cause no repaint.
            if (key.armed && key.pressed != uint8_t(inside)) {
                key.pressed = inside;
                redraw = 1;
            }
        }
        // Down and move events are used for tracking and never reported as a key.
        return false;
    }
    if (event.IsPenUp()) {
        for (int i = 0; i < 2; i++) {
            S_button &key = keys[i];
            if (!key.armed)
                continue;
            // An armed key released away from it (not pressed) is only disarmed and yields no key.
            key.armed = 0;
            if (key.pressed) {
                key.pressed = 0;
                redraw = 1;
                // The event is rewritten in place, so the caller can pass it on as a soft-key
                // press.
                event.key = i == 0 ? KEY_SOFT_LEFT : KEY_SOFT_RIGHT;
                return true;
            }
        }
    }
    return false;
}

int32_t TrackToolbarButtons(S_button buttons[TOOLBAR_BUTTONS], S_input_event &event, uint8_t &redraw,
                            uint32_t enabled, uint32_t now)
{
    // Example: pressed at tick 1000, a call at 1700 gives held 700 and long_hold 1; at 4000 held
    // is 3000, past the window, and long_hold drops back to 0.
    const uint32_t LONG_HOLD_FROM = 500, LONG_HOLD_TO = 2999;
    bool first_pressed = true;
    for (int32_t i = 0; i < TOOLBAR_BUTTONS; i++) {
        S_button &b = buttons[i];
        // Clearing a disabled button's mask bit cancels a press in progress and asks for a
        // repaint.
        if (!(enabled & (1u << i)) && (b.armed || b.pressed)) {
            b.armed = b.pressed = 0;
            redraw = 1;
        }
        // Only the first pressed button by index has its hold time checked.
        if (b.pressed && first_pressed) {
            first_pressed = false;
            // Unsigned subtraction keeps held right across a wrap of the tick count.
            uint32_t held = now - uint32_t(b.press_tick);
            uint8_t hold = held >= LONG_HOLD_FROM && held <= LONG_HOLD_TO;
            if (hold != b.long_hold) {
                b.long_hold = hold;
                redraw = 1;
            }
        }
    }
    if (event.IsPenDown() || event.IsPenMove()) {
        for (int32_t i = 0; i < TOOLBAR_BUTTONS; i++) {
            S_button &b = buttons[i];
            // Disabled buttons are skipped, so they can neither arm nor press.
            if (!(enabled & (1u << i)))
                continue;
            bool inside = PointInRect(event, b.area);
            if (event.IsPenDown() && inside)
                b.armed = 1;
            if (b.armed && b.pressed != uint8_t(inside)) {
                b.pressed = inside;
                // press_tick restarts on every change of pressed, so after the pen leaves and
                // re-enters, the hold counts from the re-entry.
                b.press_tick = int32_t(now);
                redraw = 1;
            }
        }
        return -1;
    }
    // The first armed button by index decides the result. A release away from it returns -1 at
    // once and leaves later buttons as they are.
    if (event.IsPenUp()) {
        for (int32_t i = 0; i < TOOLBAR_BUTTONS; i++) {
            S_button &b = buttons[i];
            if (!b.armed)
                continue;
            b.armed = 0;
            if (!b.pressed)
                return -1;
            b.pressed = 0;
            redraw = 1;
            return i;
        }
    }
    return -1;
}

namespace {

// Position clamped to 0..total - page.
int32_t ClampPosition(int32_t position, const S_scroll_bar &bar)
{
    // min comes before max, so when page exceeds total the result is 0. With total 10 and page 4,
    // 9 becomes 6 and -2 becomes 0.
    return std::max(std::min(position, bar.total - bar.page), 0);
}

void EndPenHold(S_scroll_bar &bar)
{
    // grab -1 means no drag is in progress; clearing repeating stops the paging repeat.
    bar.grab = -1;
    bar.repeating = 0;
    bar.pressed = 0;
}

}  // namespace

E_track_result TrackScrollBar(S_scroll_bar &bar, const S_input_event &event, uint32_t now)
{
    if (!bar.shown)
        return TRACK_NOT_MINE;
    bool vertical = IsVerticalBar(bar);
    int32_t pen = vertical ? event.y : event.x;

    // During a drag every event belongs to the bar, even outside its area, until the pen is
    // lifted.
    if (bar.grab != -1) {
        if (event.IsPenUp()) {
            EndPenHold(bar);
            return TRACK_HANDLED;
        }
        // A bar of 2 pixels or less has no track to drag along.
        int32_t track = (vertical ? bar.area.height : bar.area.width) - 2;
        if (track <= 0)
            return TRACK_HANDLED;
        // Pen pixels along the track scale to units of total in 64 bits. Example: height 102 gives
        // track 100; with total 500, a 20 px move is 100 units, so a grab at 50 asks for 150,
        // which is then clamped.
        int64_t moved = int64_t(pen - bar.grab) * bar.total / track;
        int64_t wanted = std::max<int64_t>(std::min<int64_t>(bar.position_at_grab + moved, bar.total - bar.page), 0);
        // TRACK_MOVED only when the position really changes.
        if (int32_t(wanted) == bar.position)
            return TRACK_HANDLED;
        bar.position = int32_t(wanted);
        return TRACK_MOVED;
    }

    // Without a drag, events other than down and up concern the bar only while a repeat runs; they
    // act as its clock.
    if (!event.IsPenDown() && !event.IsPenUp() && !bar.repeating)
        return TRACK_NOT_MINE;
    const S_rect &a = bar.area;
    // The hit area reaches 3 px past each side across the bar and stops 1 px short of each end
    // along it.
    S_rect hit = vertical ? S_rect{a.x - 3, a.y + 1, a.width + 6, a.height - 2}
                          : S_rect{a.x + 1, a.y - 3, a.width - 2, a.height + 6};
    if (!PointInRect(event, hit))
        return TRACK_NOT_MINE;

    bool act = false;
    if (event.IsPenDown()) {
        bar.repeat_delay = 350;
        bar.repeating = 1;
        bar.last_tick = int32_t(now);
        act = true;
    } else if (event.IsPenUp()) {
        EndPenHold(bar);
    } else {
        // The delay counts down by the time between events. Example: 350 left, events 200 ms apart
        // leave 150, then -50, which pages and reloads 75.
        bar.repeat_delay -= int32_t(now - uint32_t(bar.last_tick));
        bar.last_tick = int32_t(now);
        if (bar.repeat_delay <= 0) {
            bar.repeat_delay = 75;
            act = true;
        }
    }
    if (!act)
        return TRACK_HANDLED;

    int32_t hit_start = vertical ? hit.y : hit.x;
    int32_t hit_length = vertical ? hit.height : hit.width;   // at least 1: the pen is inside
    // Maps the pen onto units of total: with hit length 100 and total 500, a pen 30 px in gives p
    // 150.
    int32_t p = int32_t(int64_t(pen - hit_start) * bar.total / hit_length);
    if (p < bar.position) {
        bar.position = std::max(bar.position - bar.page, 0);
        bar.pressed = bar.repeating ? 1 : 0;
        return TRACK_MOVED;
    }
    if (p >= bar.position + bar.page) {
        // Example: total 500, page 100, position 350 gives min(450, 400) = 400.
        bar.position = std::max(std::min(bar.position + bar.page, bar.total - bar.page), 0);
        bar.pressed = bar.repeating ? 2 : 0;
        return TRACK_MOVED;
    }
    // A press on the thumb starts a drag from the current position; later events take the drag
    // branch.
    bar.position_at_grab = bar.position;
    bar.grab = pen;
    bar.pressed = 0;
    return TRACK_HANDLED;
}

E_track_result TrackScrollBar(S_scroll_bar &bar, const S_input_event &event)
{
    return TrackScrollBar(bar, event, GetTickMs());
}

void KeepSelectionVisible(S_list_view &list)
{
    // first refers to bar.position, so every write to it moves the bar.
    int32_t &first = list.First();
    int32_t page = list.bar.page, total = list.bar.total, selected = list.selected;
    if (page <= 1) {
        // One visible row has no room for a look-ahead row: it shows the selection itself.
        first = selected;
    } else {
        if (selected < first)
            first = selected;
        else if (selected >= first + page)
            first = selected - page + 1;
        // Look-ahead nudge. Example: page 5, total 20, first 0, selected 4 is the last visible
        // row, so first becomes 1. At either end of the list no nudge happens.
        if (selected == first && first > 0)
            first--;
        else if (selected == first + page - 1 && first < total - page)
            first++;
    }
    // Clamping last keeps first in 0..total - page even when selected lies past the rows.
    first = ClampPosition(first, list.bar);
}

void ClampSelectionToView(S_list_view &list)
{
    // max then min: a selection above the view becomes the first visible row, and one below it
    // becomes the last.
    list.selected = std::max(list.selected, list.First());
    list.selected = std::min(list.selected, list.First() + list.bar.page - 1);
}

void FormatShortOrLongDate(const S_date_time &date, Cstr_w &out, bool short_form)
{
    // Day and month are stored counted from 0; the year keeps only its last two digits.
    uint32_t day = date.day + 1u, month = date.month + 1u;
    if (short_form)
        out.Format(u"%.%.") << day << month;
    else
        out.Format(u"%.%.'#02%") << day << month << uint32_t(date.year % 100);
}
