// The library as the player sees it: its exports, what InitCodec accepts, which chunks DecodeFrame
// refuses, and the pictures it lends.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES Codec_Kova_PPC Codec_Kova_SP: both builds of the library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "build_product.h"
#include "test_streams.h"

namespace {

typedef int32_t (*t_version)();
typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                  int32_t *, int32_t);
typedef void (*t_close_codec)(void *);

uint32_t FourCc(const char *s) { return test_streams::Le32(reinterpret_cast<const uint8_t *>(s)); }

class DecoderInterface : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        module_ = dlopen(GetParam(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module_) << dlerror();
        version_ = reinterpret_cast<t_version>(dlsym(module_, "Version"));
        init_ = reinterpret_cast<t_init_codec>(dlsym(module_, "InitCodec"));
        decode_ = reinterpret_cast<t_decode_frame>(dlsym(module_, "DecodeFrame"));
        close_ = reinterpret_cast<t_close_codec>(dlsym(module_, "CloseCodec"));
        ASSERT_TRUE(version_ && init_ && decode_ && close_);
    }
    void TearDown() override
    {
        if (module_)
            dlclose(module_);
    }
    int Decode(void *codec, std::vector<uint8_t> chunk, int32_t flags = 0)
    {
        size_t length = chunk.size();
        chunk.resize(length + 8, 0);
        return decode_(codec, chunk.data(), int32_t(length), &y_, &u_, &v_, &stride_, flags);
    }

    void *module_ = nullptr;
    t_version version_ = nullptr;
    t_init_codec init_ = nullptr;
    t_decode_frame decode_ = nullptr;
    t_close_codec close_ = nullptr;
    uint8_t *y_ = nullptr, *u_ = nullptr, *v_ = nullptr;
    int32_t stride_ = 0;
};

TEST_P(DecoderInterface, ExportsOnlyItsFourFunctions)
{
    EXPECT_EQ(310, version_());
    // The library's own copies of the class library stay inside it.
    for (const char *hidden : {"_Z8MemAllocj", "_Z10FatalErrorPKcj", "_Z16CreateArmEmitterv",
                               "_Z18CreateMpeg4Decoderiiji"})
        EXPECT_EQ(nullptr, dlsym(module_, hidden)) << hidden;
}

TEST_P(DecoderInterface, InitCodecChecksFourccAndSize)
{
    const struct {
        const char *fourcc;
        int32_t width, height;
        bool accepted;
    } cases[] = {
        {"XVID", 320, 240, true}, {"xvid", 320, 240, true}, {"kova", 176, 144, true},
        {"KVZQ", 176, 144, true}, {"DaRc", 176, 144, true}, {"H263", 176, 144, true},
        {"h264", 176, 144, true}, {"FMP4", 176, 144, false}, {"DIVX", 176, 144, false},
        {"XVID", 2049, 240, false}, {"XVID", 2048, 64, true}, {"XVID", -1, 240, false},
        {"XVID", 0, 0, false},
        // The macroblock stamp table holds 64 rows: taller pictures are refused.
        {"XVID", 320, 1024, true}, {"XVID", 320, 1025, false}, {"XVID", 320, 2048, false},
    };
    for (const auto &c : cases) {
        void *codec = init_(c.width, c.height, FourCc(c.fourcc), 92, 0);
        EXPECT_EQ(c.accepted, codec != nullptr) << c.fourcc << " " << c.width << "x" << c.height;
        close_(codec);
    }
    close_(nullptr);
}

TEST_P(DecoderInterface, RefusesBadChunksAndHeaders)
{
    using test_streams::S_bit_writer;
    void *codec = init_(176, 144, FourCc("XVID"), 92, 0);
    ASSERT_NE(nullptr, codec);
    // Short chunks are not parsed.
    EXPECT_EQ(0, Decode(codec, std::vector<uint8_t>(8, 0)));
    // A layer of another size.
    S_bit_writer other;
    test_streams::PutVol(other, 320, 240);
    test_streams::PutVop(other, 0, 4, 0, 64);
    EXPECT_EQ(0, Decode(codec, other.bytes));
    // An interlaced layer, and the chunks after it.
    S_bit_writer interlaced;
    test_streams::S_vol_fields interlaced_layer;
    interlaced_layer.interlaced = true;
    test_streams::PutVol(interlaced, 176, 144, interlaced_layer);
    test_streams::PutVop(interlaced, 0, 4, 0, 64);
    EXPECT_EQ(0, Decode(codec, interlaced.bytes));
    S_bit_writer plain_vop;
    test_streams::PutVop(plain_vop, 0, 4, 0, 64);
    EXPECT_EQ(0, Decode(codec, plain_vop.bytes));
    // A quantiser of 0 and an fcode of 0 are refused, not divided by.
    S_bit_writer zero_quant;
    test_streams::PutVol(zero_quant, 176, 144);
    test_streams::PutVop(zero_quant, 0, 0, 0, 64);
    EXPECT_EQ(0, Decode(codec, zero_quant.bytes));
    S_bit_writer good;
    test_streams::PutVol(good, 176, 144);
    test_streams::PutVop(good, 0, 4, 0, 64);
    EXPECT_EQ(1, Decode(codec, good.bytes));
    S_bit_writer zero_fcode;
    test_streams::PutVop(zero_fcode, 1, 4, 0, 64);
    EXPECT_EQ(0, Decode(codec, zero_fcode.bytes));
    S_bit_writer p_vop;
    test_streams::PutVop(p_vop, 1, 4, 1, 64);
    EXPECT_EQ(1, Decode(codec, p_vop.bytes));
    close_(codec);
}

TEST_P(DecoderInterface, LendsPicturesInTheFrameStore)
{
    std::string avi = test_streams::MakeAvi("interface_176x144_b2", "176x144", 8, "-c:v mpeg4 -q:v 4 -bf 2");
    ASSERT_FALSE(avi.empty());
    auto chunks = test_streams::VideoChunks(avi);
    ASSERT_GE(chunks.size(), 5u);
    void *codec = init_(176, 144, FourCc("XVID"), 92, 0);
    ASSERT_NE(nullptr, codec);
    // Stride 240 (176 + 64), the picture 32 rows and columns in, chroma 16 in, V after U.
    ASSERT_EQ(1, Decode(codec, chunks[0]));
    EXPECT_EQ(240, stride_);
    uint8_t *start = y_ - (32 * 240 + 32);
    EXPECT_EQ(start + 49920 + 16 * 120 + 16, u_);
    EXPECT_EQ(u_ + 12480, v_);
    std::vector<uint8_t> first;
    for (int y = 0; y < 144; ++y)
        first.insert(first.end(), y_ + y * 240, y_ + y * 240 + 176);
    // The first P-VOP shows the I picture again (output is one reference late); the high byte of
    // the flags does not skip B pictures.
    ASSERT_EQ(1, Decode(codec, chunks[1]));
    for (int y = 0; y < 144; ++y)
        ASSERT_TRUE(std::equal(first.begin() + 176 * y, first.begin() + 176 * (y + 1), y_ + y * 240)) << y;
    EXPECT_EQ(1, Decode(codec, chunks[2], 0x100));
    // A set low byte skips B pictures.
    EXPECT_EQ(0, Decode(codec, chunks[3], 1));
    close_(codec);
}

INSTANTIATE_TEST_SUITE_P(Builds, DecoderInterface,
                         ::testing::Values(KOVA_PRODUCT(Codec_Kova_PPC), KOVA_PRODUCT(Codec_Kova_SP)),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The build's own part of the library's path: ".../Codec_Kova_SP.dll" names "SP".
                             const std::string file = info.param;
                             const size_t start = file.rfind('_') + 1;
                             return file.substr(start, file.rfind('.') - start);
                         });

}    // namespace
