// The canvas's surface, clip and dirty rectangle, fills, lines and frames.
#include "canvas.h"

#include "rect_ops.h"

namespace {

// Base colours of the scheme's ids; any id not listed is black.
struct S_scheme_colour {
    uint32_t id;
    uint32_t argb;
};
const S_scheme_colour BASE_SCHEME[] = {
    {1, 0xFF000000u},  {4, 0xFF000000u},  {7, 0xFF404040u},  {8, 0xFF808080u},
    {9, 0xFFC0C0C0u},  {10, 0xFFFFFFFFu}, {11, 0xFF808080u}, {12, 0xFFFFFFFFu},
};

}  // namespace

C_canvas::C_canvas() : display_(nullptr), width_(0), height_(0), format_(), clip_(), dirty_()
{
    ClearDirty();
}

void C_canvas::DimScreen()
{
    FillRect(MakeRect(0, 0, width_, height_), 0xC0404040u);
}

uint32_t C_canvas::GetColour(uint32_t id)
{
    for (const S_scheme_colour &c : BASE_SCHEME)
        if (c.id == id)
            return c.argb;
    return 0xFF000000u;
}

void C_canvas::SetClip(const S_rect &rect)
{
    clip_ = rect;
    if (display_)
        display_->SetClip(rect);
}

void C_canvas::AttachDisplay(C_display *display)
{
    display_ = display;
    width_ = display->GetWidth();
    height_ = display->GetHeight();
    format_ = display->GetPixelFormat();
    ResetClip();
}

void C_canvas::ResetClip()
{
    SetClip(MakeRect(0, 0, width_, height_));
}

void C_canvas::Invalidate(const S_rect &rect)
{
    // The cleared value would give the rectangle through wrapping edge sums; taking the
    // rectangle itself gives that result without the overflow, for any rectangle.
    if (dirty_.IsEmpty())
        dirty_ = rect;
    else
        UnionRect(dirty_, dirty_, rect);
}

void C_canvas::InvalidateAll()
{
    dirty_ = MakeRect(0, 0, width_, height_);
}

void C_canvas::ClearDirty()
{
    dirty_ = MakeRect(DIRTY_CLEARED_XY, DIRTY_CLEARED_XY, DIRTY_CLEARED_SIZE, DIRTY_CLEARED_SIZE);
}

void C_canvas::Flush()
{
    if (dirty_.width < 1 || dirty_.height < 1)
        return;
    if (display_)
        display_->Present(&dirty_, 1);
    ClearDirty();
}

void C_canvas::FillRect(const S_rect &rect, uint32_t argb)
{
    if (display_)
        display_->FillRect(rect, argb);
    Invalidate(rect);
}

void C_canvas::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    if (x0 == x1)
        FillRect(MakeRect(x0, y0 < y1 ? y0 : y1, 1, y1 > y0 ? y1 - y0 : y0 - y1), argb);
    else
        FillRect(MakeRect(x0 < x1 ? x0 : x1, y0, x1 > x0 ? x1 - x0 : x0 - x1, 1), argb);
}

void C_canvas::DrawFrame(const S_rect &r, uint32_t top_left, uint32_t bottom_right)
{
    DrawLine(r.x - 1, r.y - 1, r.x + r.width + 1, r.y - 1, top_left);
    DrawLine(r.x - 1, r.y, r.x - 1, r.y + r.height, top_left);
    DrawLine(r.x - 1, r.y + r.height, r.x + r.width + 1, r.y + r.height, bottom_right);
    DrawLine(r.x + r.width, r.y, r.x + r.width, r.y + r.height, bottom_right);
}

void C_canvas::DrawSeparator(int32_t x, int32_t width, int32_t y)
{
    FillRect(MakeRect(x, y, width, 1), 0x40000000u);
    FillRect(MakeRect(x, y + 1, 1, 1), 0x40000000u);
    FillRect(MakeRect(x + 1, y + 1, width - 1, 1), 0x80FFFFFFu);
    FillRect(MakeRect(x + width - 1, y, 1, 1), 0x80FFFFFFu);
}

void C_canvas::DrawShadow(const S_rect &r)
{
    for (int32_t k = 0; k < 3; ++k) {
        const uint32_t colour = uint32_t(0xC0 - 0x40 * k) << 24;
        FillRect(MakeRect(r.x + 2 + k, r.y + r.height + 1 + k, r.width, 1), colour);
        FillRect(MakeRect(r.x + r.width + 1 + k, r.y + 1 + k, 1, r.height), colour);
    }
}

void C_canvas::FillHighlight(const S_rect &rect, uint32_t colour_id)
{
    FillRect(GrowRect(rect, 1), GetColour(colour_id));
}

bool C_canvas::ClippedArea(const S_rect &rect, S_rect &out) const
{
    if (!display_ || !display_->GetBackBuffer())
        return false;
    IntersectRect(out, rect, clip_);
    IntersectRect(out, out, MakeRect(0, 0, width_, height_));
    return !out.IsEmpty();
}

uint8_t *C_canvas::PixelAddress(int32_t x, int32_t y) const
{
    const uint32_t bytes = format_.bytes_per_pixel;
    return static_cast<uint8_t *>(display_->GetBackBuffer()) + (size_t(y) * uint32_t(width_) + uint32_t(x)) * bytes;
}
