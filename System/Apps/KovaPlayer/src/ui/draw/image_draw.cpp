// C_image::Draw: onto the back buffer in quarter turns, with the picture's alpha.
#include "display.h"
#include "image.h"
#include "pixel_blend.h"
#include "rect_ops.h"

void C_image::Draw(int32_t x, int32_t y, uint32_t orientation)
{
    // Only the low two bits count, so orientation 5 draws like 1. Odd turns swap the sides: a 40 x
    // 30 picture covers 30 x 40 on screen.
    const uint32_t turns = orientation & 3;
    const int32_t dw = (turns & 1) ? height_ : width_, dh = (turns & 1) ? width_ : height_;
    S_rect area;
    // area is the visible part of the turned rectangle. Nothing is drawn without pixels, without a
    // display, or when DisplayDrawArea refuses.
    if (!pixels_ || !display_ || !DisplayDrawArea(*display_, MakeRect(x, y, dw, dh), area))
        return;
    uint8_t *back = static_cast<uint8_t *>(display_->GetBackBuffer());
    const uint32_t bytes = BytesPerPixel();
    const E_blend_kind kind = BlendKind(display_->GetPixelFormat());
    const size_t screen_stride = size_t(display_->GetWidth()) * bytes;
    for (int32_t sy = area.y; sy < area.Bottom(); ++sy) {
        const int32_t r = sy - y;
        uint8_t *d = back + size_t(sy) * screen_stride + size_t(area.x) * bytes;
        // Unturned opaque rows are a single copy of the visible span, taken from the stored row at
        // the same horizontal offset.
        if (turns == 0 && !has_alpha_) {
            MemCopy(d, pixels_ + (size_t(r) * uint32_t(width_) + uint32_t(area.x - x)) * bytes,
                    uint32_t(area.width) * bytes);
            continue;
        }
        for (int32_t sx = area.x; sx < area.Right(); ++sx, d += bytes) {
            const int32_t c = sx - x;
            int32_t ix = c, iy = r;
            // Maps the screen offset (c, r) back to the stored pixel. For turn 1, screen row 0
            // reads stored column width_ - 1, walking down the stored rows as c grows.
            switch (turns) {
            case 1: ix = width_ - 1 - r, iy = c; break;
            case 2: ix = width_ - 1 - c, iy = height_ - 1 - r; break;
            case 3: ix = r, iy = height_ - 1 - c; break;
            default: break;
            }
            const size_t at = size_t(iy) * uint32_t(width_) + uint32_t(ix);
            const uint8_t *s = pixels_ + at * bytes;
            if (!has_alpha_) {
                MemCopy(d, s, bytes);
                continue;
            }
            const uint32_t sp = LoadPixel(s, bytes);
            // Alpha comes from the top byte in 4-byte formats, otherwise from the separate alpha_
            // plane, otherwise it is fully opaque.
            const uint32_t a = bytes == 4 ? sp >> 24 : alpha_ ? alpha_[at] : 255;
            if (a == 0)
                continue;
            // Fully opaque pixels, and depths the blend cannot handle, are copied unchanged.
            if (a == 255 || kind == BLEND_NONE)
                MemCopy(d, s, bytes);
            else
                StorePixel(d, bytes, BlendPixel(kind, sp, LoadPixel(d, bytes), a));
        }
    }
}
