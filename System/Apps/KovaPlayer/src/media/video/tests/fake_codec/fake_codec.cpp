// A decoder library for the binding's tests, built in two forms: FAKE_CODEC_NO_DECODE exports
// only InitCodec; otherwise InitCodec and DecodeFrame without CloseCodec. Each records what it
// was called with, which the tests read through FakeCodecCalls.
#include <cstdint>

struct S_fake_codec_calls {
    int32_t width, height;
    uint32_t fourcc;
    int32_t version, reserved;
    int32_t decode_flags, decode_length, decodes;
};

namespace {
S_fake_codec_calls g_calls;
int g_decoder;
}  // namespace

extern "C" __attribute__((visibility("default"))) S_fake_codec_calls *FakeCodecCalls()
{
    return &g_calls;
}

extern "C" __attribute__((visibility("default"))) void *InitCodec(int32_t width, int32_t height, uint32_t fourcc,
                                                                  int32_t version, int32_t reserved)
{
    g_calls.width = width;
    g_calls.height = height;
    g_calls.fourcc = fourcc;
    g_calls.version = version;
    g_calls.reserved = reserved;
    return &g_decoder;
}

#ifndef FAKE_CODEC_NO_DECODE
static uint8_t g_plane[64];

extern "C" __attribute__((visibility("default"))) int32_t DecodeFrame(void *, const uint8_t *, int32_t length,
                                                                      uint8_t **y, uint8_t **u, uint8_t **v,
                                                                      int32_t *stride, int32_t flags)
{
    g_calls.decode_flags = flags;
    g_calls.decode_length = length;
    g_calls.decodes++;
    *y = *u = *v = g_plane;
    *stride = 8;
    return 1;
}
#endif
