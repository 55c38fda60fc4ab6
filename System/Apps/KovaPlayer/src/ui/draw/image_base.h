// C_image_base: the interface of a picture held in the display's pixel format (C_image, image.h).
// On 2-byte formats the pixels come with a separate 8-bit alpha plane (or none); on 4-byte
// formats each pixel is ARGB with the picture's alpha in the top byte.
#pragma once

#include <cstdint>

#include "display_rect.h"
#include "fixed.h"
#include "ref_object.h"

class C_archive;
class C_file;
class C_image;

// Load progress: percent 0-100 and the caller's argument.
typedef void (*T_image_progress)(int32_t percent, void *argument);

// Results of Load.
enum E_image_load {
    IMAGE_LOADED = 0,        // also when the fitted size is 0 x 0 (no pixels then)
    IMAGE_NO_FILE = 1,       // the file cannot be opened or its first 4 bytes read
    IMAGE_NO_READER = 2,     // no reader accepts the data
    IMAGE_NO_MEMORY = 3,     // no memory for the pixel block or the alpha plane
    IMAGE_BAD_MAXIMUM = 4,   // a maximum below 0
};

class C_image_base : public C_ref_object {
public:
    // Maximum 0 means 32767. Closes (and deletes) the stream passed in, as its own.
    virtual int32_t Load(const char16_t *path, int32_t max_width, int32_t max_height, C_fixed pre_scale,
                         T_image_progress progress, void *argument, C_archive *archive,
                         uint32_t offset, C_file *stream) = 0;
    // width x height pixels, not initialised; 1.
    virtual int32_t Create(int32_t width, int32_t height) = 0;
    // A copy of a screen area (inside the screen); 0 when Create fails.
    virtual int32_t CopyFromDisplay(const S_rect &rect) = 0;
    // This image becomes the source turned by 1-3 quarter turns.
    virtual void Rotate(const C_image &source, int32_t turns) = 0;
    virtual void Free() = 0;
    // Onto the back buffer, clipped to the display's clip; orientation bits 0-1 = quarter turns.
    virtual void Draw(int32_t x, int32_t y, uint32_t orientation) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void GetSourceSize(int32_t &width, int32_t &height) const = 0;
    virtual uint8_t *GetPixels() const = 0;
    // The alpha plane (2-byte formats with alpha) or null.
    virtual uint8_t *GetAlpha() const = 0;
    // Width x bytes per pixel.
    virtual int32_t GetStride() const = 0;
    virtual bool HasKeptReader() const { return false; }
    virtual int32_t Reload() { return 0; }
};
