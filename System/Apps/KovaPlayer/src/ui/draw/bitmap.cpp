#include "bitmap.h"

#include <cstdlib>

#include "display.h"
#include "mem_alloc.h"
#include "rect_ops.h"

C_bitmap *CreateBitmap(C_display *display)
{
    return new C_bitmap(display);
}

uint32_t C_bitmap::BytesPerPixel() const
{
    return display_->GetPixelFormat().bytes_per_pixel;
}

int32_t C_bitmap::GetStride() const
{
    return width_ * int32_t(BytesPerPixel());
}

bool C_bitmap::Load(const char16_t *path, uint32_t flags, const char16_t *mask_path, T_stream_opener opener,
                    void *argument)
{
    Free();
    if (!LoadPcxPixels(path, pixels_, width_, height_, display_->GetPixelFormat().bits_per_pixel, opener, argument,
                       flags)) {
        Free();
        return false;
    }
    if (mask_path) {
        int32_t w = 0, h = 0;
        // The mask must cover the picture: a smaller one would be read past its end.
        if (!LoadPcxPixels(mask_path, mask_, w, h, 8, opener, argument, flags) || w != width_ || h != height_) {
            Free();
            return false;
        }
    }
    return true;
}

bool C_bitmap::Create(int32_t width, int32_t height)
{
    Free();
    const uint64_t bytes = uint64_t(uint32_t(width)) * uint32_t(height) * BytesPerPixel();
    if (width <= 0 || height <= 0 || bytes > 0x7FFFFFFF)
        return false;
    pixels_ = static_cast<uint8_t *>(malloc(size_t(bytes)));
    if (!pixels_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void C_bitmap::Free()
{
    free(pixels_);
    free(mask_);
    pixels_ = mask_ = nullptr;
    width_ = height_ = 0;
}

void C_bitmap::Draw(int32_t x, int32_t y)
{
    S_rect area;
    if (!pixels_ || !DisplayDrawArea(*display_, MakeRect(x, y, width_, height_), area))
        return;
    uint8_t *back = static_cast<uint8_t *>(display_->GetBackBuffer());
    const uint32_t bytes = BytesPerPixel();
    const size_t screen_stride = size_t(display_->GetWidth()) * bytes;
    for (int32_t row = area.y; row < area.Bottom(); ++row)
        MemCopy(back + size_t(row) * screen_stride + size_t(area.x) * bytes,
                pixels_ + (size_t(row - y) * uint32_t(width_) + uint32_t(area.x - x)) * bytes,
                uint32_t(area.width) * bytes);
}
