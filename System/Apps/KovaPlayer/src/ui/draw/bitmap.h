// C_bitmap: a whole PCX picture in the display's format, with an optional 8-bit mask from a
// second PCX file; copied onto the display without blending. The font sheets load through it.
#pragma once

#include <cstdint>

#include "pcx_decoder.h"
#include "ref_object.h"

class C_display;

class C_bitmap_base : public C_ref_object {
public:
    // flags: PCX_LOAD_DITHER. Any failure leaves the bitmap empty.
    virtual bool Load(const char16_t *path, uint32_t flags, const char16_t *mask_path, T_stream_opener opener,
                      void *argument) = 0;
    virtual bool Create(int32_t width, int32_t height) = 0;
    virtual void Free() = 0;
    // Copies the rows into the back buffer at (x, y), cut to the display's clip.
    virtual void Draw(int32_t x, int32_t y) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual uint8_t *GetPixels() const = 0;
    virtual int32_t GetStride() const = 0;
    virtual uint8_t *GetMask() const = 0;
};

class C_bitmap : public C_bitmap_base {
public:
    explicit C_bitmap(C_display *display)
        : display_(display), pixels_(nullptr), mask_(nullptr), width_(0), height_(0)
    {
    }
    ~C_bitmap() override { Free(); }

    bool Load(const char16_t *path, uint32_t flags, const char16_t *mask_path, T_stream_opener opener,
              void *argument) override;
    bool Create(int32_t width, int32_t height) override;
    void Free() override;
    void Draw(int32_t x, int32_t y) override;
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    uint8_t *GetPixels() const override { return pixels_; }
    int32_t GetStride() const override;
    uint8_t *GetMask() const override { return mask_; }

private:
    uint32_t BytesPerPixel() const;

    C_display *display_;
    uint8_t *pixels_;   // rows without gaps, in the display's format
    uint8_t *mask_;     // 8 bits per pixel, or null
    int32_t width_, height_;
};

// A new empty bitmap (count 1) for the display.
C_bitmap *CreateBitmap(C_display *display);
