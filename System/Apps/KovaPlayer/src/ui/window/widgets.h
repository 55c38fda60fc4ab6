// The small records screens are built from, and their pen and key rules: soft keys and tool-bar
// buttons, scroll bars with paging and dragging, list views. Drawing them is the canvas's job
// (widgets_draw.cpp); these functions only track input and keep positions in range.
#pragma once

#include <cstdint>

#include "button.h"
#include "canvas.h"
#include "cstr.h"
#include "display_rect.h"
#include "input_event.h"

struct S_date_time;

bool PointInRect(const S_input_event &event, const S_rect &rect);

// Pen tracking of the two soft keys (left, right). A release on a pressed key turns the event
// into key 3 (left) or 4 (right) and returns true.
bool HandleSoftKeyPen(S_button keys[2], S_input_event &event, uint8_t &redraw);

const int32_t TOOLBAR_BUTTONS = 4;
// Pen tracking of the tool bar; enabled: bit i for button i. The index of the button released on,
// or -1. now: the tick count.
int32_t TrackToolbarButtons(S_button buttons[TOOLBAR_BUTTONS], S_input_event &event, uint8_t &redraw,
                            uint32_t enabled, uint32_t now);

// Scroll bars (S_scroll_bar, canvas.h): shown when the page is smaller than the total; vertical
// unless wider than high.
inline void UpdateShown(S_scroll_bar &bar) { bar.shown = bar.page < bar.total ? 1 : 0; }
inline bool IsVerticalBar(const S_scroll_bar &bar) { return bar.area.width <= bar.area.height; }

enum E_track_result {
    TRACK_NOT_MINE = 0,
    TRACK_HANDLED = 1,
    TRACK_MOVED = 2,
};

// Pen input on a scroll bar: taps in the track page at once and repeat after 350 ms, then every
// 75 ms while pen events keep coming; the thumb drags. now: the tick count.
E_track_result TrackScrollBar(S_scroll_bar &bar, const S_input_event &event, uint32_t now);
E_track_result TrackScrollBar(S_scroll_bar &bar, const S_input_event &event);

// A list's selection and its visible rows; the first visible row is the bar's position.
struct S_list_view {
    int32_t selected = 0;
    S_scroll_bar bar = {};   // total = rows, page = visible rows, position = first visible row

    int32_t &First() { return bar.position; }
};

// Scrolls so that the selection is visible, with one row of look-ahead above and below.
void KeepSelectionVisible(S_list_view &list);
// Moves the selection into the visible rows.
void ClampSelectionToView(S_list_view &list);

// "5.3.'07" (day and month counted from 1, year modulo 100), or "5.3." when short.
void FormatShortOrLongDate(const S_date_time &date, Cstr_w &out, bool short_form);
