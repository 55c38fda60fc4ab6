// C_pcx_decoder: a whole PCX picture at once, for the bitmaps of the font sheets; and
// LoadPcxPixels, which converts it into a target pixel format.
#pragma once

#include <cstdint>

#include "display_pixel_format.h"

class C_file;

// Results of ReadHeader and Decode.
enum {
    PCX_OK = 0,
    PCX_NOT_PCX = 1,      // fewer than 4 bytes, or not the signature (or an unsupported plane count)
    PCX_READ_ERROR = 2,   // a short stream, or a picture too large to hold
};

// Opens a stream by name for a loader (OpenArchiveFile, with the archive as argument).
typedef C_file *(*T_stream_opener)(const char16_t *name, void *argument);

class C_pcx_decoder {
public:
    virtual ~C_pcx_decoder() {}
    // From the stream's position: the size and the format the picture has (1 plane: 1 byte with a
    // palette; 3 planes: 3 bytes, masks 0xff0000, 0xff00, 0xff). The stream is left at the data.
    virtual int32_t ReadHeader(C_file &stream, const uint8_t *first, uint32_t count, int32_t &width,
                               int32_t &height, S_pixel_format &format);
    // The pixels: width x height x planes bytes, 3-plane pixels as B, G, R (free with free());
    // for 1 plane also the palette of 256 x (R, G, B, 255) read after the data (MemFree).
    virtual int32_t Decode(C_file &stream, const uint8_t *first, uint32_t count, uint8_t *&pixels,
                           uint8_t *&palette, int32_t &width, int32_t &height, int32_t &planes);
};

enum {
    PCX_LOAD_DITHER = 1,   // flags of LoadPcxPixels: error diffusion into 2-byte formats
};

// The PCX file (through the opener, or from disk) in the format of bits per pixel; 8 bits give
// grey. pixels is a block of the platform allocator (free()). 1 on success, 0 when the file is
// missing, not PCX, unreadable, too large, or not convertible into that format.
int32_t LoadPcxPixels(const char16_t *path, uint8_t *&pixels, int32_t &width, int32_t &height,
                      uint32_t bits_per_pixel, T_stream_opener opener, void *argument, uint32_t flags);
