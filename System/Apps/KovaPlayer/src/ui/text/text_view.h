// A scrolling view of a rich-text document with link navigation: keys move through the links
// and scroll, the pen drags and taps links, ticks run smooth scrolling, and the selected link's
// target shows as a tooltip for a while.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "display_rect.h"
#include "rich_text.h"
#include "ui_canvas.h"

struct S_text_view {
    uint8_t pen_down = 0;
    S_rect area = {0, 0, 0, 0};
    C_rich_text document;
    int32_t scroll_remainder = 0;   // in 1/256 pixel
    int32_t view_height = 0;
    int32_t position = 0;           // the document's position after the last scroll
    int32_t tooltip_y = 0;
    Cstr_c tooltip_text;
    int32_t tooltip_time = 0;       // ms left
    int32_t last_pen_y = 0;
    int32_t default_font = 0;       // the document's font for a style font of -1
};

// The selected link's target without a leading "mailto:" (or else "http://") and the spaces
// after it, shown for 2000 ms; without a selected link the tooltip is hidden.
void ShowLinkTarget(S_text_view &view);
// Pen input (POINTER_DOWN, POINTER_MOVE, POINTER_UP): dragging reports dy for the owner to scroll
// by; a tap on a link selects it. Returns 1 when the tap was on the already selected link.
int32_t TextViewPen(C_ui_canvas &canvas, S_text_view &view, int32_t x, int32_t y, uint32_t pointer_flags,
                    int32_t &dy, bool &redraw);
// Up and down (with shift: one pixel, smoothly; with control: a page, smoothly; else a line,
// through the links first).
void TextViewKey(C_ui_canvas &canvas, S_text_view &view, int32_t key, uint32_t key_state, int32_t &dy,
                 bool &redraw);
// After scrolling: the link selection moves back into the view.
void EnsureLinkVisible(C_ui_canvas &canvas, S_text_view &view, bool upward);
// Smooth scrolling at 200/256 pixel per ms, and the tooltip's time.
void TextViewTick(C_ui_canvas &canvas, S_text_view &view, int32_t elapsed_ms, bool &redraw);
