// The library's exports, bound by name by the player.
#include <cstdint>

#include "mpeg4_decoder.h"

// Exported with C linkage and default visibility, so the player finds each function by its plain
// name.
#define CODEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Packs the four characters with the first one in the lowest byte.
constexpr uint32_t FourCc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Every FourCC gets the same MPEG-4 Part 2 decoder.
const uint32_t FOURCCS[] = {
    FourCc("kvzq"), FourCc("h263"), FourCc("h264"), FourCc("darc"), FourCc("xvid"), FourCc("kova"),
};

// Lowers ASCII capitals byte by byte, so "XVID" matches the entry for "xvid".
uint32_t LowerFourCc(uint32_t fourcc)
{
    uint32_t out = 0;
    for (int32_t i = 0; i < 32; i += 8) {
        uint32_t c = (fourcc >> i) & 0xFF;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        out |= c << i;
    }
    return out;
}

}    // namespace

CODEC_EXPORT int32_t Version() { return 310; }

// The FourCC is compared in lower case but passed on unchanged, together with a5; an unknown
// FourCC returns null.
CODEC_EXPORT void *InitCodec(int32_t width, int32_t height, uint32_t fourcc, int32_t a4, int32_t a5)
{
    (void)a4;
    uint32_t lower = LowerFourCc(fourcc);
    for (uint32_t f : FOURCCS)
        if (f == lower)
            return CreateMpeg4Decoder(width, height, fourcc, a5);
    return nullptr;
}

// Only the low byte of flags counts. A null handle or a failed decode returns 0 and leaves the
// four outputs untouched.
CODEC_EXPORT int32_t DecodeFrame(void *handle, const uint8_t *data, int32_t length, uint8_t **y,
                                 uint8_t **u, uint8_t **v, int32_t *stride, int32_t flags)
{
    if (!handle)
        return 0;
    S_decoded_picture picture = {};
    if (!static_cast<C_video_decoder *>(handle)->Decode(data, length, (flags & 0xFF) != 0, picture))
        return 0;
    *y = picture.y;
    *u = picture.u;
    *v = picture.v;
    *stride = picture.stride;
    return 1;
}

CODEC_EXPORT void CloseCodec(void *handle) { delete static_cast<C_video_decoder *>(handle); }
