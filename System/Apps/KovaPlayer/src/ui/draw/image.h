// C_image: a picture in the display's pixel format, loaded from PNG or PCX (through the resource
// archive or from disk), fitted into a box, reduced, resampled and dithered into the display's
// masks; or a copy of a screen area. On 2-byte formats the transparency is a separate 8-bit
// alpha plane, on 4-byte formats the top byte of each ARGB pixel.
#pragma once

#include <cstdint>

#include "image_base.h"

class C_display;
class C_image_reader;

class C_image : public C_image_base {
public:
    explicit C_image(C_display *display);
    ~C_image() override;

    int32_t Load(const char16_t *path, int32_t max_width, int32_t max_height, C_fixed pre_scale,
                 T_image_progress progress, void *argument, C_archive *archive, uint32_t offset,
                 C_file *stream) override;
    int32_t Create(int32_t width, int32_t height) override;
    int32_t CopyFromDisplay(const S_rect &rect) override;
    void Rotate(const C_image &source, int32_t turns) override;
    void Free() override;
    void Draw(int32_t x, int32_t y, uint32_t orientation) override;
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    void GetSourceSize(int32_t &width, int32_t &height) const override
    {
        width = source_width_;
        height = source_height_;
    }
    uint8_t *GetPixels() const override { return pixels_; }
    uint8_t *GetAlpha() const override { return alpha_; }
    int32_t GetStride() const override { return width_ * int32_t(BytesPerPixel()); }

    bool HasAlpha() const { return has_alpha_ != 0; }
    C_fixed GetXScale() const { return x_scale_; }
    C_fixed GetYScale() const { return y_scale_; }
    C_display *GetDisplay() const { return display_; }

    // The reader's rows into the image (its size and scales set): false on a read or data error.
    friend bool DecodeImageRows(C_image &image, C_image_reader &reader, T_image_progress progress, void *argument);

private:
    uint32_t BytesPerPixel() const;
    void BuildChannelTables();

    C_display *display_;
    uint8_t *pixels_;
    uint8_t *alpha_;
    int32_t width_, height_;
    int32_t source_width_, source_height_;
    uint8_t has_alpha_;
    C_fixed x_scale_, y_scale_;
    int32_t *channel_tables_;   // red, green, blue: 3 x 256 pixel bits, while loading
    C_image_reader *kept_reader_;
    uint8_t pixels_from_mem_alloc_;   // Create and Rotate allocate with MemAlloc, Load with malloc
};

// A new empty image (count 1) bound to the display; null when there is no memory.
C_image *CreateImage(C_display *display);
// Load with pre-scale 1.0, no progress, offset 0 and no open stream.
int32_t LoadImageFile(C_image_base &image, const char16_t *path, int32_t max_width, int32_t max_height,
                      C_archive *archive);
// The size a picture of width x height gets in the box (0 = nothing fits) and the two scales,
// source pixels per image pixel (16.16).
void FitImageSize(int32_t &width, int32_t &height, int32_t max_width, int32_t max_height, C_fixed pre_scale,
                  C_fixed &x_scale, C_fixed &y_scale);
bool DecodeImageRows(C_image &image, C_image_reader &reader, T_image_progress progress, void *argument);
