// C_pixel_converter: ARGB colours and rows of pictures to one target pixel layout (the display's,
// or the one a picture is loaded into). 2-byte targets, the usual case, go through per-channel
// lookup tables built once per Setup.
#pragma once

#include <cstdint>

#include "display_pixel_format.h"
#include "ref_object.h"

// Source kinds of ConvertRows.
enum {
    PIXEL_SOURCE_PALETTE = 1,   // one byte per pixel: an index into a palette of R, G, B, unused
    PIXEL_SOURCE_BGR = 3,       // B, G, R
    PIXEL_SOURCE_BGRX = 4,      // B, G, R, unused
};

// Flags of ConvertRows.
enum {
    PIXEL_CONVERT_DITHER = 2,      // RGB sources to 2-byte targets: error diffusion
    PIXEL_CONVERT_BOTTOM_UP = 8,   // the source's first row is the last one in memory
};

enum {
    PIXEL_CHANNEL_RED,
    PIXEL_CHANNEL_GREEN,
    PIXEL_CHANNEL_BLUE,
    PIXEL_CHANNEL_ALPHA,
};

class C_pixel_converter : public C_ref_object {
public:
    C_pixel_converter();
    ~C_pixel_converter() override;

    // Takes the target format (copied) and, for 1-byte formats with a palette, the palette of
    // 256 x 4 bytes (R, G, B, unused; may be null). May be called again.
    void Setup(const S_pixel_format &format, const uint8_t *palette);
    void ReleaseTables();

    // ARGB (0xAARRGGBB) -> native pixel value; alpha is not used.
    uint32_t ColourToPixel(uint32_t argb) const;

    // Rows of a picture into the target format. dst_stride 0 = width x bytes per pixel.
    // Returns 1 when converted (or, for RGB sources into targets other than 2 bytes, when there was
    // nothing to do), 0 when not: not set up, unknown kind, palette source into a palette target
    // or without a palette.
    int ConvertRows(const uint8_t *src, uint8_t *dst, int32_t width, int32_t height,
                    int32_t src_stride, int32_t dst_stride, int32_t kind, const uint8_t *palette,
                    uint32_t flags) const;
    // RGB rows (3 or 4 bytes per source pixel) to a 2-byte target with error diffusion; the alpha
    // bits are not set.
    void ConvertRowsDithered(const uint8_t *src, uint8_t *dst, int32_t src_stride,
                             int32_t dst_stride, int32_t width, int32_t height,
                             int32_t src_bytes) const;

    const S_pixel_format &GetFormat() const { return format_; }
    // Channel shift: (highest bit of the mask - 7) modulo 32; a value v of 8 bits goes into the
    // mask as v rotated left by it.
    uint8_t GetShift(int channel) const { return shifts_[channel]; }
    // 3- and 4-byte formats: the byte that holds the channel.
    int32_t GetBytePosition(int channel) const { return byte_pos_[channel]; }
    // 2-byte formats: the channel's 256 pixel bits; null otherwise.
    const uint16_t *GetTable(int channel) const { return tables_[channel]; }

private:
    uint8_t ready_;
    S_pixel_format format_;
    uint16_t *tables_[4];        // red, green, blue, alpha: one block of 2048 bytes
    uint8_t palette_[256 * 4];
    int32_t byte_pos_[4];
    uint8_t shifts_[4];
};

// Palette indices to 2-byte pixels through the red, green and blue tables (tables[0..2]).
void PaletteRowsTo16(const uint8_t *src, int32_t src_stride, uint8_t *dst, int32_t dst_stride,
                     int32_t width, int32_t height, const uint8_t *palette,
                     const uint16_t *const *tables);
