// The back buffer and presenting it: a copy onto the raw or the GAPI frame buffer, or a blit of
// the DIB section onto the window.
#include "display_window.h"

#include "ce_gapi.h"
#include "mem_alloc.h"
#include "tick.h"

namespace {

const uint32_t IDLE_KICK_MS = 4900;

}  // namespace

bool C_display_window::CreateBackBuffer()
{
    if (width_ <= 0 || height_ <= 0)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;   // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD((format_.bits_per_pixel + 7) & ~7u);
    info.bmiHeader.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {format_.red_mask, format_.green_mask, format_.blue_mask};
    MemCopy(info.bmiColors, masks, sizeof masks);
    memory_dc_ = CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    dib_ = memory_dc_ ? CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!dib_) {
        FreeBackBuffer();
        return false;
    }
    old_bitmap_ = SelectObject(memory_dc_, dib_);
    SetBkMode(memory_dc_, TRANSPARENT);
    back_buffer_ = static_cast<uint8_t *>(bits);
    return true;
}

void C_display_window::FreeBackBuffer()
{
    if (memory_dc_ && old_bitmap_)
        SelectObject(memory_dc_, old_bitmap_);
    if (dib_)
        DeleteObject(dib_);
    if (memory_dc_)
        DeleteDC(memory_dc_);
    memory_dc_ = nullptr;
    dib_ = nullptr;
    old_bitmap_ = nullptr;
    back_buffer_ = nullptr;
}

void C_display_window::BlitBackBuffer(const S_rect *rects, uint32_t count)
{
    if (!memory_dc_ || !window_)
        return;
    HDC dc = GetDC(window_);
    if (!count) {
        BitBlt(dc, 0, 0, width_, height_, memory_dc_, 0, 0, SRCCOPY);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const S_rect &r = rects[i];
            BitBlt(dc, r.x, r.y, r.width, r.height, memory_dc_, r.x, r.y, SRCCOPY);
        }
    }
    ReleaseDC(window_, dc);
}

// The whole back buffer onto the frame, whose surface pixel (x, y) lies at frame + x * x pitch +
// y * y pitch. Only the part the frame holds is copied: a surface wider or taller than the frame
// (a width rounded up from the window's size, or a window placed with its sides exchanged) must
// not write past it.
void C_display_window::CopyToFrame(uint8_t *frame)
{
    const int32_t bpp = int32_t(format_.bytes_per_pixel);
    const int32_t row_bytes = width_ * bpp;
    const int32_t w = width_ < frame_width_ ? width_ : frame_width_;
    const int32_t h = height_ < frame_height_ ? height_ : frame_height_;
    const uint8_t *src = back_buffer_;
    if (w <= 0 || h <= 0)
        return;
    if (x_pitch_ == bpp) {
        if (w == width_ && row_bytes == y_pitch_) {
            MemCopy(frame, src, uint32_t(row_bytes) * uint32_t(h));
            return;
        }
        for (int32_t y = 0; y < h; ++y, src += row_bytes, frame += y_pitch_)
            MemCopy(frame, src, uint32_t(w * bpp));
        return;
    }
    if (bpp == 2) {
        // Two pixels per 32-bit read, then the odd last one.
        for (int32_t y = 0; y < h; ++y, src += row_bytes, frame += y_pitch_) {
            const uint8_t *s = src;
            uint8_t *d = frame;
            for (int32_t x = 0; x + 1 < w; x += 2, s += 4, d += 2 * x_pitch_) {
                uint32_t pair;
                MemCopy(&pair, s, 4);
                uint16_t first = uint16_t(pair), second = uint16_t(pair >> 16);
                MemCopy(d, &first, 2);
                MemCopy(d + x_pitch_, &second, 2);
            }
            if (w & 1)
                MemCopy(frame + (w - 1) * x_pitch_, src + (w - 1) * 2, 2);
        }
        return;
    }
    for (int32_t y = 0; y < h; ++y, src += row_bytes, frame += y_pitch_) {
        const uint8_t *s = src;
        uint8_t *d = frame;
        for (int32_t x = 0; x < w; ++x, s += 4, d += x_pitch_)
            MemCopy(d, s, 4);
    }
}

void C_display_window::Present(const S_rect *rects, uint32_t count)
{
    if (!active_)
        return;
    state_ &= ~uint32_t(DISPLAY_STATE_FITTED_UNSHOWN);
    if (UsesGdi()) {
        BlitBackBuffer(rects, count);
    } else {
        uint8_t *frame = raw_frame_;
        bool gapi = false;
        if (!frame) {
            frame = static_cast<uint8_t *>(GXBeginDraw());
            gapi = frame != nullptr;
            if (frame)
                frame += frame_offset_;
        }
        if (!frame) {
            BlitBackBuffer(nullptr, 0);
        } else {
            if (back_buffer_)
                CopyToFrame(frame);
            if (gapi)
                GXEndDraw();
        }
    }
    if (keep_on_) {
        uint32_t now = GetTickMs();
        if (now - last_kick_ >= IDLE_KICK_MS) {
            last_kick_ = now;
            ResetIdleTimers();
        }
    }
}
