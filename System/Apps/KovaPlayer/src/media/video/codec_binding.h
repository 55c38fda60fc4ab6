// The binding to the video decoder library: the library is found beside the program and loaded by
// name when a file is opened, two exports are bound by name and kept for as long as the file
// plays, and the third is looked up when the file is closed.
#pragma once

#include <cstdint>

#include "ce_types.h"

// The decoder library of this installation ("Codec_Kova_PPC.dll"; an SP installation carries its
// own build under the same name), resolved against the program folder.
extern const char16_t VIDEO_DECODER_LIBRARY[];
// The program version handed to InitCodec: major x 100 + minor (0.92).
const int32_t PROGRAM_VERSION = 92;

typedef void *(*T_init_codec)(int32_t width, int32_t height, uint32_t fourcc, int32_t version, int32_t reserved);
typedef int32_t (*T_decode_frame)(void *decoder, const uint8_t *data, int32_t length, uint8_t **y,
                                  uint8_t **u, uint8_t **v, int32_t *stride, int32_t flags);
typedef void (*T_close_codec)(void *decoder);

// One played file's binding (MemAlloc'd by CreateCodecBinding, freed by CloseVideoDecoder).
struct S_codec_library {
    HMODULE module;
    void *decoder;                // never null in a finished binding
    T_decode_frame decode_entry;
};

// The last decoded picture; the planes point into the library's frame stores and are read only
// until the next decode on the same decoder.
struct S_video_frame {
    uint8_t *y;
    uint8_t *u;             // half width and height, half the stride
    uint8_t *v;
    int32_t stride;               // of the luma plane, in bytes
    int32_t ready;                // the last decode's result
    int32_t decode_calls;         // in the current tick (kept by the caller)
};

// Loads the library (a relative name against the program folder), binds InitCodec and
// DecodeFrame and makes a decoder; null when the library is missing, lacks an export or refuses
// the size or FourCC (the library is then unloaded again). Nothing is shown to the user.
S_codec_library *CreateCodecBinding(const char16_t *library_name, int32_t width, int32_t height,
                                    uint32_t fourcc);
// The bound DecodeFrame on the record's plane and stride fields, with flags & 0xFF (non-zero:
// skip B pictures); its result unchanged (1: a picture is ready).
int32_t DecodeVideoFrame(S_codec_library *binding, const uint8_t *data, int32_t length, S_video_frame *frame,
                         int32_t flags);
// CloseCodec when the module has it, then the binding is freed; the module stays loaded.
void CloseVideoDecoder(S_codec_library *binding);
