// Filling and lines on the back buffer: blended rectangles in quarters of opacity, the clip.
#include "display_window.h"

#include "mem_alloc.h"
#include "pixel_converter.h"

namespace {

// One blended pixel p with the colour c at a level of 1 to 3; per depth, the packed shift-and-mask
// forms (50 %: red and blue together, then green, each rounded upwards).
uint32_t Blend12(uint32_t p, uint32_t c, uint32_t level)
{
    switch (level) {
    case 1: return ((p & 0xCCC) >> 2) + ((p & 0xEEE) >> 1) + ((c >> 2) & 0x333);
    case 2: return ((((c & 0xF0F) + (p & 0xF0F) + 0x101) >> 1) & 0xF0F) |
                   ((((c & 0xF0) + (p & 0xF0) + 0x10) >> 1) & 0xF0);
    default: return ((c >> 1) & 0x777) + ((c >> 2) & 0x333) + ((p & 0xCCC) >> 2);
    }
}

uint32_t Blend16(uint32_t p, uint32_t c, uint32_t level)
{
    switch (level) {
    case 1: return ((p & 0xF7DF) >> 1) + ((p & 0xE79F) >> 2) + ((c >> 2) & 0x39E7);
    case 2: return ((((c & 0xF81F) + (p & 0xF81F) + 0x801) >> 1) & 0xF81F) |
                   ((((c & 0x7E0) + (p & 0x7E0) + 0x20) >> 1) & 0x7E0);
    default: return ((c >> 1) & 0x7BEF) + ((c >> 2) & 0x39E7) + ((p & 0xE79F) >> 2);
    }
}

uint32_t Blend32(uint32_t p, uint32_t c, uint32_t level)
{
    switch (level) {
    case 1: return ((p >> 1) & 0x7F7F7F) + ((p >> 2) & 0x3F3F3F) + ((c >> 2) & 0x3F3F3F);
    case 2: return ((c >> 1) & 0x7F7F7F) + ((p >> 1) & 0x7F7F7F);
    default: return ((c >> 1) & 0x7F7F7F) + ((c >> 2) & 0x3F3F3F) + ((p >> 2) & 0x3F3F3F);
    }
}

int32_t Clamp(int64_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : int32_t(v);
}

}  // namespace

void BlendFill(const S_pixel_format &format, uint8_t *pixels, int32_t stride, int32_t x0, int32_t y0,
               int32_t x1, int32_t y1, uint32_t c, uint32_t level)
{
    const uint32_t bits = format.bits_per_pixel;
    if (bits != 12 && bits != 15 && bits != 16 && bits != 32)
        return;
    // At 15 bits every visible level fills opaque.
    if (bits == 15)
        level = 4;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t *row = pixels + y * stride;
        for (int32_t x = x0; x < x1; ++x) {
            if (bits == 32) {
                uint32_t p;
                MemCopy(&p, row + x * 4, 4);
                p = level == 4 ? c : Blend32(p, c, level);
                MemCopy(row + x * 4, &p, 4);
            } else {
                uint16_t p;
                MemCopy(&p, row + x * 2, 2);
                p = uint16_t(level == 4 ? c : bits == 12 ? Blend12(p, c, level) : Blend16(p, c, level));
                MemCopy(row + x * 2, &p, 2);
            }
        }
    }
}

void C_display_window::FillRect(const S_rect &rect, uint32_t argb)
{
    if (!back_buffer_)
        return;
    uint32_t level = ((argb >> 24) + 32) >> 6;
    if (!level)
        return;
    uint32_t c = converter_->ColourToPixel(argb);
    int32_t x0 = rect.x > clip_left_ ? rect.x : clip_left_;
    int32_t y0 = rect.y > clip_top_ ? rect.y : clip_top_;
    int32_t x1 = Clamp(int64_t(rect.x) + rect.width, INT32_MIN, clip_right_);
    int32_t y1 = Clamp(int64_t(rect.y) + rect.height, INT32_MIN, clip_bottom_);
    if (x0 >= x1 || y0 >= y1)
        return;
    BlendFill(format_, back_buffer_, width_ * int32_t(format_.bytes_per_pixel), x0, y0, x1, y1, c, level);
}

void C_display_window::Clear(uint32_t argb)
{
    S_rect all = {0, 0, width_, height_};
    FillRect(all, argb | 0xFF000000u);
}

void C_display_window::SetClip(const S_rect &rect)
{
    clip_left_ = rect.x > 0 ? rect.x : 0;
    clip_top_ = rect.y > 0 ? rect.y : 0;
    clip_right_ = Clamp(int64_t(rect.x) + rect.width, INT32_MIN, width_);
    clip_bottom_ = Clamp(int64_t(rect.y) + rect.height, INT32_MIN, height_);
}

void C_display_window::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
{
    if (x0 == x1) {
        S_rect r = {x0, y0 < y1 ? y0 : y1, 1, y1 > y0 ? y1 - y0 : y0 - y1};
        FillRect(r, argb);
        return;
    }
    if (y0 == y1) {
        S_rect r = {x0 < x1 ? x0 : x1, y0, x1 > x0 ? x1 - x0 : x0 - x1, 1};
        FillRect(r, argb);
        return;
    }
    if (!memory_dc_)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(argb >> 16, argb >> 8, argb));
    HGDIOBJ old = SelectObject(memory_dc_, pen);
    POINT points[2] = {{x0, y0}, {x1, y1}};
    Polyline(memory_dc_, points, 2);
    SelectObject(memory_dc_, old);
    DeleteObject(pen);
}
