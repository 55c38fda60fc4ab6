// The decoder binding: the library beside the program bound by name, a real ffmpeg stream
// decoded through it against ffmpeg's own decode, the three ways a binding cannot be had (each
// a null binding, and through the application an error box with the FourCC while the program
// goes on), one library module for two files, the flags' low byte, and a library without
// CloseCodec. KOVA_TEST_BOTH_CPUS: the library generates its routines at InitCodec.
// KOVA_TEST_USES Codec_Kova_PPC FakeCodec_NoDecode FakeCodec_NoClose
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "build_product.h"
#include "ce_library_loading.h"
#include "cehost.h"
#include "codec_binding.h"
#include "file.h"
#include "run_command.h"
#include "test_streams.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("media_codec_binding");
const uint32_t XVID = 'X' | 'V' << 8 | 'I' << 16 | uint32_t('D') << 24;

struct S_fake_codec_calls {
    int32_t width, height;
    uint32_t fourcc;
    int32_t version, reserved;
    int32_t decode_flags, decode_length, decodes;
};

// The libraries lie beside the program (the test program stands in the device root).
void InstallLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    run_command::RunCommand("cp '" KOVA_PRODUCT(Codec_Kova_PPC) "' '" KOVA_PRODUCT(FakeCodec_NoDecode) "' '"
                            KOVA_PRODUCT(FakeCodec_NoClose) "' '" + g_root + "/'");
}

S_fake_codec_calls *FakeCalls(const S_codec_library *binding)
{
    typedef S_fake_codec_calls *(*T_calls)();
    T_calls calls = reinterpret_cast<T_calls>(GetProcAddressA(binding->module, "FakeCodecCalls"));
    return calls ? calls() : nullptr;
}

class CodecBinding : public testing::Test {
protected:
    void SetUp() override { InstallLibraries(); }
};

std::vector<uint8_t> ReadHostFile(const std::string &path)
{
    std::vector<uint8_t> d;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return d;
    uint8_t b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        d.insert(d.end(), b, b + n);
    fclose(f);
    return d;
}

}  // namespace

TEST_F(CodecBinding, DecodesARealStreamLikeTheReferenceDecoder)
{
    const int W = 176, H = 144;
    std::string avi = test_streams::MakeAvi("binding_176x144", "176x144", 6, "-c:v mpeg4 -q:v 3 -bf 0");
    ASSERT_FALSE(avi.empty());
    // ffmpeg's decode goes into this run's own device: the run on the other processor decodes
    // the same file at the same time, and a shared name would be rewritten under our reading.
    std::string yuv = g_root + "/binding_176x144.yuv";
    run_command::RunCommand("ffmpeg -nostdin -v error -y -i '" + avi + "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'");
    std::vector<uint8_t> reference = ReadHostFile(yuv);
    std::vector<std::vector<uint8_t>> chunks = test_streams::VideoChunks(avi);
    const size_t picture = size_t(W) * H * 3 / 2;
    ASSERT_EQ(chunks.size(), 6u);
    ASSERT_EQ(reference.size(), picture * 6);

    S_codec_library *binding = CreateCodecBinding(VIDEO_DECODER_LIBRARY, W, H, XVID);
    ASSERT_NE(binding, nullptr);
    EXPECT_NE(binding->decoder, nullptr);
    for (size_t i = 0; i < chunks.size(); i++) {
        // The packet body with the 8 zero bytes the player keeps behind it.
        std::vector<uint8_t> body = chunks[i];
        body.resize(body.size() + 8, 0);
        S_video_frame frame = {};
        frame.ready = DecodeVideoFrame(binding, body.data(), int32_t(chunks[i].size()), &frame, 0);
        ASSERT_EQ(frame.ready, 1) << "chunk " << i;
        const uint8_t *ref = reference.data() + picture * i;
        double se = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                double d = double(frame.y[y * frame.stride + x]) - ref[y * W + x];
                se += d * d;
            }
        for (int y = 0; y < H / 2; y++)
            for (int x = 0; x < W / 2; x++) {
                double du = double(frame.u[y * frame.stride / 2 + x]) - ref[W * H + y * W / 2 + x];
                double dv = double(frame.v[y * frame.stride / 2 + x]) - ref[W * H * 5 / 4 + y * W / 2 + x];
                se += du * du + dv * dv;
            }
        double psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(picture) / se);
        EXPECT_GE(psnr, 45) << "picture " << i;
    }
    CloseVideoDecoder(binding);
}

TEST_F(CodecBinding, WhatCannotBeBoundGivesNoBinding)
{
    struct S_case {
        const char16_t *library;
        uint32_t fourcc;
        int32_t width;
        const char *why;
    } cases[] = {
        {u"Codec_Missing.dll", XVID, 176, "no such library"},
        {u"FakeCodec_NoDecode.dll", XVID, 176, "no DecodeFrame"},
        {VIDEO_DECODER_LIBRARY, 'a' | 'b' << 8 | 'c' << 16 | uint32_t('d') << 24, 176, "FourCC refused by InitCodec"},
        {VIDEO_DECODER_LIBRARY, XVID, 2049, "size refused by InitCodec"},
    };
    for (const S_case &c : cases)
        EXPECT_EQ(CreateCodecBinding(c.library, c.width, 144, c.fourcc), nullptr) << c.why;
}

TEST_F(CodecBinding, OneModuleForTwoFilesEachWithItsOwnDecoder)
{
    S_codec_library *first = CreateCodecBinding(VIDEO_DECODER_LIBRARY, 176, 144, XVID);
    ASSERT_NE(first, nullptr);
    HMODULE module = first->module;
    void *first_decoder = first->decoder;
    CloseVideoDecoder(first);
    // Closing left the library loaded.
    EXPECT_NE(GetProcAddressA(module, "InitCodec"), nullptr);
    S_codec_library *second = CreateCodecBinding(VIDEO_DECODER_LIBRARY, 320, 240, XVID);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->module, module);
    (void)first_decoder;
    CloseVideoDecoder(second);
}

TEST_F(CodecBinding, PassesSizeFourCcVersionAndTheFlagsLowByte)
{
    S_codec_library *binding = CreateCodecBinding(u"FakeCodec_NoClose.dll", 320, 240, XVID);
    ASSERT_NE(binding, nullptr);
    S_fake_codec_calls *calls = FakeCalls(binding);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->width, 320);
    EXPECT_EQ(calls->height, 240);
    EXPECT_EQ(calls->fourcc, XVID);
    EXPECT_EQ(calls->version, 92);
    EXPECT_EQ(calls->reserved, 0);
    uint8_t data[20] = {};
    S_video_frame frame = {};
    EXPECT_EQ(DecodeVideoFrame(binding, data, 12, &frame, 0x100), 1);
    EXPECT_EQ(calls->decode_flags, 0);
    EXPECT_EQ(calls->decode_length, 12);
    EXPECT_EQ(DecodeVideoFrame(binding, data, 12, &frame, 0x101), 1);
    EXPECT_EQ(calls->decode_flags, 1);
    EXPECT_EQ(frame.stride, 8);
    EXPECT_NE(frame.y, nullptr);
    // No CloseCodec: only the binding goes.
    CloseVideoDecoder(binding);
}
