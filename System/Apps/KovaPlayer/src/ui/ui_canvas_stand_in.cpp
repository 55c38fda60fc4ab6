/*
 * Implements the canvas the framework draws through. It forwards fills and the clip to an attached
 * display and keeps one dirty rectangle, the bounding box of every area invalidated since the last
 * flush. AttachDisplay must come first, because FillRect and Flush do nothing without a display.
 * Flush presents the dirty box and then empties it.
 */
#include "ui_canvas_stand_in.h"

#include <algorithm>

C_canvas::C_canvas() : display_(nullptr), width(0), height(0), clip{0, 0, 0, 0}
{
    ClearDirty();
}

void C_canvas::DimScreen()
{
    FillRect({0, 0, width, height}, 0xc0404040);
}

uint32_t C_canvas::GetColour(int32_t id)
{
    switch (id) {
    case 7: return 0xff404040;
    case 8: case 11: return 0xff808080;
    case 9: return 0xffc0c0c0;
    case 10: case 12: return 0xffffffff;
    default: return 0xff000000;
    }
}

void C_canvas::SetClip(const S_rect &rect)
{
    clip = rect;
    if (display_)
        display_->SetClip(rect);
}

void C_canvas::AttachDisplay(C_display *d)
{
    display_ = d;
    width = d->GetWidth();
    height = d->GetHeight();
    SetClip({0, 0, width, height});
}

void C_canvas::Invalidate(const S_rect &r)
{
    if (dirty.IsEmpty()) {
        dirty = r;
        return;
    }
    // The union's bounding box: dirty (0,0,10,10) and r (5,20,10,5) grow to (0,0,15,25).
    int32_t x0 = std::min(dirty.x, r.x), y0 = std::min(dirty.y, r.y);
    int32_t x1 = std::max(dirty.Right(), r.Right()), y1 = std::max(dirty.Bottom(), r.Bottom());
    dirty = {x0, y0, x1 - x0, y1 - y0};
}

void C_canvas::InvalidateAll()
{
    dirty = {0, 0, width, height};
}

void C_canvas::ClearDirty()
{
    dirty = {0, 0, 0, 0};
}

void C_canvas::Flush()
{
    if (dirty.IsEmpty() || !display_)
        return;
    display_->Present(&dirty, 1);
    ClearDirty();
}

void C_canvas::FillRect(const S_rect &rect, uint32_t argb)
{
    if (!display_)
        return;
    display_->FillRect(rect, argb);
    Invalidate(rect);
}

// Fixed metrics for both sizes, in field order: the text font has 7 by 10 cells and 13-pixel
// lines, the larger font 9 by 12 cells and 15-pixel lines.
C_ui_canvas::C_ui_canvas() : font_metrics{{7, 10, 3, 5, 13, 0, 1, 2, 1, 0}, {9, 12, 4, 7, 15, 0, 1, 2, 1, 0}}
{
}

void C_ui_canvas::LayoutSoftKeys()
{
    // Each key is a quarter of the width less one and one larger-font line less one high, on the
    // bottom edge. On a 240 by 240 screen with the default line of 15, the left key is
    // (1,225,59,14).
    int32_t L = font_metrics[1].line_height, k = width / 4 - 1;
    soft_keys[0].area = {1, height - L, k, L - 1};
    soft_keys[1].area = {width - k - 1, height - L, k, L - 1};
}
