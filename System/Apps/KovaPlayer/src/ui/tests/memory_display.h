// A display over a plain pixel block, for the drawing tests: the display window's blended fill
// and clip, a converter for its format, and a record of what was presented.
#pragma once

#include <cstdint>
#include <vector>

#include "display.h"
#include "display_window.h"
#include "pixel_converter.h"

class C_memory_display : public C_display {
public:
    // The buffer starts zeroed and the clip covers the whole display.
    C_memory_display(int32_t width, int32_t height, uint32_t bits)
        : width_(width), height_(height), converter_(new C_pixel_converter)
    {
        InitPixelFormat(format_, bits);
        converter_->Setup(format_, nullptr);
        pixels_.assign(size_t(width) * height * format_.bytes_per_pixel, 0);
        SetClip(S_rect{0, 0, width, height});
    }
    // The converter made with new in the constructor is released here.
    ~C_memory_display() override { converter_->Release(); }

    void Present(const S_rect *rects, uint32_t count) override
    {
        // Presenting zero rectangles is recorded as presenting the whole display.
        if (!count)
            presents.push_back(S_rect{0, 0, width_, height_});
        for (uint32_t i = 0; i < count; ++i)
            presents.push_back(rects[i]);
    }
    void FillRect(const S_rect &r, uint32_t argb) override
    {
        // Alpha is rounded to a level from 0 to 4: 0x1f gives 0 and draws nothing, 0x80 gives 2,
        // and 0xff gives 4.
        const uint32_t level = ((argb >> 24) + 32) >> 6;
        if (!level)
            return;
        // The edges are computed in 64 bits so that x + width cannot overflow, then cut to the
        // clip.
        int64_t x0 = r.x > clip_.x ? r.x : clip_.x, y0 = r.y > clip_.y ? r.y : clip_.y;
        int64_t x1 = int64_t(r.x) + r.width, y1 = int64_t(r.y) + r.height;
        x1 = x1 < clip_.Right() ? x1 : clip_.Right();
        y1 = y1 < clip_.Bottom() ? y1 : clip_.Bottom();
        // A rectangle with nothing left inside the clip draws nothing.
        if (x0 >= x1 || y0 >= y1)
            return;
        BlendFill(format_, pixels_.data(), width_ * int32_t(format_.bytes_per_pixel), int32_t(x0), int32_t(y0),
                  int32_t(x1), int32_t(y1), converter_->ColourToPixel(argb), level);
    }
    int32_t GetWidth() override { return width_; }
    int32_t GetHeight() override { return height_; }
    void SetClip(const S_rect &r) override
    {
        // The rectangle is cut to the display's bounds, and an empty result gets zero width and
        // height. On a 240 by 320 display, {-5, 10, 20, 400} becomes {0, 10, 15, 310}.
        int64_t x0 = r.x > 0 ? r.x : 0, y0 = r.y > 0 ? r.y : 0;
        int64_t x1 = int64_t(r.x) + r.width, y1 = int64_t(r.y) + r.height;
        x1 = x1 < width_ ? x1 : width_;
        y1 = y1 < height_ ? y1 : height_;
        clip_ = S_rect{int32_t(x0), int32_t(y0), int32_t(x1 > x0 ? x1 - x0 : 0), int32_t(y1 > y0 ? y1 - y0 : 0)};
    }
    S_rect GetClip() override { return clip_; }
    void *GetBackBuffer() override { return pixels_.data(); }
    C_pixel_converter *GetConverter() override { return converter_; }
    HWND GetWindow() override { return nullptr; }
    const S_pixel_format &GetPixelFormat() override { return format_; }

    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint32_t bytes = format_.bytes_per_pixel;
        uint32_t v = 0;
        // The bytes are assembled low first, in the same order SetPixel writes them.
        for (uint32_t i = 0; i < bytes; ++i)
            v |= uint32_t(pixels_[(size_t(y) * width_ + x) * bytes + i]) << (8 * i);
        return v;
    }
    void SetPixel(int32_t x, int32_t y, uint32_t v)
    {
        const uint32_t bytes = format_.bytes_per_pixel;
        for (uint32_t i = 0; i < bytes; ++i)
            pixels_[(size_t(y) * width_ + x) * bytes + i] = uint8_t(v >> (8 * i));
    }
    std::vector<uint32_t> AllPixels() const
    {
        std::vector<uint32_t> out;
        // Pixels are returned row by row, one value per pixel, whatever the byte depth.
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                out.push_back(Pixel(x, y));
        return out;
    }
    // Another layout of the same size (masks of a 32-bit display in another order).
    void SetFormat(const S_pixel_format &format)
    {
        // The buffer is not reallocated, so the pixels already in it are read in the new layout.
        format_ = format;
        converter_->Setup(format_, nullptr);
    }
    const S_rect &GetDisplayClip() const { return clip_; }

    // Each presented rectangle, in the order it was presented.
    std::vector<S_rect> presents;

private:
    int32_t width_, height_;
    S_pixel_format format_;
    C_pixel_converter *converter_;
    std::vector<uint8_t> pixels_;
    S_rect clip_;
};

// A canvas with nothing more, for tests.
#include "ui_canvas.h"
typedef C_ui_canvas C_test_canvas;   // (tests have RTTI, the system code not: no subclass here)
