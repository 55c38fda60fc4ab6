// Bounded random mutation of real streams: truncated chunks, random bytes, flipped bits, damaged
// headers. The decoder must neither crash, hang nor touch memory outside its buffers (the
// sanitizer build checks the last), and must still decode the intact stream afterwards.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <random>
#include <string>
#include <vector>

#include "mpeg4_decoder.h"
#include "test_streams.h"

#ifdef __SANITIZE_ADDRESS__
// Every case makes and deletes a decoder: about 1.4 MB of blocks (frames, assembler nodes) go
// to the sanitizer's quarantine, 256 MB by default. This 32-bit program under qemu-user has
// little address space the sanitizer can shadow (the low 512 MB, taken in 1 MB regions with 1 MB
// gaps, and what qemu maps below the program), so after some 190 cases the allocator gets
// regions above 3 GB, which have no shadow, and the run ends in a sanitizer check or a bogus
// report. 16 MB still keeps the blocks of the last ten decoders poisoned.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

typedef std::vector<std::vector<uint8_t>> t_chunks;

struct S_fixture {
    const char *name;
    const char *options;
};

const S_fixture kFixtures[] = {
    {"hostile_mpeg4_b2", "-c:v mpeg4 -q:v 6 -bf 2 -flags +mv4+aic -mpeg_quant 1"},
    {"hostile_xvid_b2", "-c:v libxvid -q:v 6 -bf 2 -flags +mv4"},
    {"hostile_mpeg4_p", "-c:v mpeg4 -q:v 8 -bf 0 -flags +mv4 -vf scroll=h=0.02:v=0.01"},
};

int DecodeAll(C_mpeg4_decoder *d, const t_chunks &chunks, bool check_planes)
{
    int pictures = 0;
    for (const auto &c : chunks) {
        std::vector<uint8_t> data(c);
        data.resize(c.size() + 8, 0);
        S_decoded_picture p = {};
        if (d->Decode(data.data(), int32_t(c.size()), false, p)) {
            ++pictures;
            if (check_planes) {
                // The lent planes lie in the decoder's buffers: read them all.
                uint32_t sum = 0;
                for (int y = 0; y < 144; ++y)
                    for (int x = 0; x < 176; ++x)
                        sum += p.y[y * p.stride + x];
                for (int y = 0; y < 72; ++y)
                    for (int x = 0; x < 88; ++x)
                        sum += p.u[y * p.stride / 2 + x] + p.v[y * p.stride / 2 + x];
                (void)sum;
            }
        }
    }
    return pictures;
}

void Mutate(std::mt19937 &random, t_chunks &chunks)
{
    auto &c = chunks[random() % chunks.size()];
    switch (random() % 6) {
    case 0:    // truncated
        c.resize(random() % (c.size() + 1));
        break;
    case 1:    // flipped bits
        for (int i = int(random() % 8) + 1; i > 0 && !c.empty(); --i)
            c[random() % c.size()] ^= uint8_t(1u << (random() % 8));
        break;
    case 2:    // random bytes over a stretch
        if (!c.empty()) {
            size_t at = random() % c.size(), n = 1 + random() % 64;
            for (size_t i = at; i < at + n && i < c.size(); ++i)
                c[i] = uint8_t(random());
        }
        break;
    case 3:    // damaged headers: bytes near the front, where the VOL and VOP headers are
        for (int i = 0; i < 3 && c.size() > 4; ++i)
            c[4 + random() % std::min<size_t>(c.size() - 4, 40)] = uint8_t(random());
        break;
    case 4:    // a chunk of noise
        c.resize(random() % 4000);
        for (auto &b : c)
            b = uint8_t(random());
        break;
    default:    // all ones after a start code: long runs of escape codes and motion codes
        for (size_t i = 8 + random() % 32; i < c.size(); ++i)
            c[i] = 0xFF;
        break;
    }
}

TEST(DecoderHostile, MutatedStreamsNeverCrash)
{
    std::vector<t_chunks> streams;
    for (const S_fixture &f : kFixtures) {
        std::string avi = test_streams::MakeAvi(f.name, "176x144", 10, f.options);
        ASSERT_FALSE(avi.empty()) << f.name;
        streams.push_back(test_streams::VideoChunks(avi));
        ASSERT_GE(streams.back().size(), 8u);
    }
    std::mt19937 random(20261215);
#ifdef __SANITIZE_ADDRESS__
    const int kCases = 100;     // the sanitizer build runs about ten times slower under qemu
#else
    const int kCases = 1000;
#endif
    for (int n = 0; n < kCases; ++n) {
        const t_chunks &original = streams[size_t(n) % streams.size()];
        // The first chunk (with the layer header) and four consecutive ones from anywhere.
        size_t from = 1 + random() % (original.size() - 4);
        t_chunks chunks = {original[0]};
        chunks.insert(chunks.end(), original.begin() + long(from), original.begin() + long(from + 4));
        for (int m = int(random() % 3); m >= 0; --m)
            Mutate(random, chunks);
        C_mpeg4_decoder *d = CreateMpeg4Decoder(176, 144, 0, 0);
        ASSERT_NE(nullptr, d);
        DecodeAll(d, chunks, n % 16 == 0);
        // Whatever came before, the intact stream decodes again from its first chunk.
        if (n % 100 == 0) {
            EXPECT_GE(DecodeAll(d, original, false), int(original.size()) - 2) << "case " << n;
        }
        delete d;
    }
}

TEST(DecoderHostile, ExtremeVectorsStayInTheBuffers)
{
    // A P-VOP of all-ones data after a valid I picture: every macroblock reads maximal motion codes.
    std::string avi = test_streams::MakeAvi(kFixtures[2].name, "176x144", 10, kFixtures[2].options);
    t_chunks chunks = test_streams::VideoChunks(avi);
    ASSERT_GE(chunks.size(), 2u);
    for (uint8_t fill : {0xFF, 0x01, 0x80, 0x7F}) {
        C_mpeg4_decoder *d = CreateMpeg4Decoder(176, 144, 0, 0);
        ASSERT_NE(nullptr, d);
        t_chunks two = {chunks[0], chunks[1]};
        for (size_t i = 12; i < two[1].size(); ++i)
            two[1][i] = fill;
        DecodeAll(d, two, true);
        delete d;
    }
}

// Sizes that overflow the frame geometry are refused before it is computed; times that overflow
// the direct-mode products in 32 bits give clamped vectors (the sanitizer build traps overflows).
TEST(DecoderHostile, HugeSizesAndTimesStayInRange)
{
    const int32_t kMax = 0x7FFFFFFF, kMin = -kMax - 1;
    const int32_t sizes[][2] = {{kMax, 16}, {16, kMax}, {kMin, 16}, {0x7FFFFFF0, 0x7FFFFFF0}, {2049, 16}, {16, 1025}};
    for (const auto &size : sizes)
        EXPECT_EQ(nullptr, CreateMpeg4Decoder(size[0], size[1], 0, 0)) << size[0] << "x" << size[1];
    const struct {
        int32_t trb, trd;
        uint32_t forward, backward;
    } times[] = {
        {0x55555555, 1, PackVector(4095, -4096), PackVector(4095, -4096)},
        {kMin, 1, PackVector(-4096, 4095), PackVector(-4096, 4095)},
        {kMax, -1, PackVector(-4096, 4095), PackVector(-4096, 4095)},
        {1, 2, PackVector(1, -1), PackVector(-1, 1)},
    };
    for (const auto &t : times) {
        C_mpeg4_decoder *d = CreateMpeg4Decoder(32, 32, 0, 0);
        ASSERT_NE(nullptr, d);
        for (int k = 0; k < 4; ++k)
            d->vectors[k] = PackVector(3, -3);
        d->stamps[0] = STAMP_NOT_INTRA;
        d->trb = t.trb;
        d->trd = t.trd;
        d->frames.SelectFrames(-2, 2, 0, 1);
        d->frames.SetMacroblock(0, 0);
        d->DecodeDirectMacroblock(0, 0, 0);
        EXPECT_EQ(t.forward, d->frames.vectors_a[0]) << t.trb << " / " << t.trd;
        EXPECT_EQ(t.backward, d->frames.vectors_b[0]) << t.trb << " / " << t.trd;
        delete d;
    }
}

// The library as the player loads it, by name with its own copies of the class library and of the
// platform code: in the sanitizer build every allocation it makes or has made for it (the device
// set-up of the platform code included) must be freed by the allocator that made it.
TEST(DecoderHostile, LibraryLoadedByNameFreesWithItsAllocators)
{
    typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
    typedef int32_t (*t_decode_frame)(void *, const uint8_t *, int32_t, uint8_t **, uint8_t **, uint8_t **,
                                      int32_t *, int32_t);
    typedef void (*t_close_codec)(void *);
    std::string avi = test_streams::MakeAvi(kFixtures[0].name, "176x144", 10, kFixtures[0].options);
    t_chunks chunks = test_streams::VideoChunks(avi);
    ASSERT_GE(chunks.size(), 8u);
    std::mt19937 random(24);
    for (const char *library : {"Codec_Kova_PPC.dll", "Codec_Kova_SP.dll"}) {
        std::string path = std::string(KOVA_BUILD_DIR) + "/System/Apps/KovaPlayer/Decoder/" + library;
        void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module) << dlerror();
        auto init = reinterpret_cast<t_init_codec>(dlsym(module, "InitCodec"));
        auto decode = reinterpret_cast<t_decode_frame>(dlsym(module, "DecodeFrame"));
        auto close = reinterpret_cast<t_close_codec>(dlsym(module, "CloseCodec"));
        ASSERT_TRUE(init && decode && close);
        for (int round = 0; round < 3; ++round) {
            t_chunks stream = chunks;
            if (round > 0)
                Mutate(random, stream);
            void *codec = init(176, 144, test_streams::Le32(reinterpret_cast<const uint8_t *>("XVID")), 92, 0);
            ASSERT_NE(nullptr, codec) << library;
            int pictures = 0;
            for (const auto &c : stream) {
                std::vector<uint8_t> data(c);
                data.resize(c.size() + 8, 0);
                uint8_t *y, *u, *v;
                int32_t stride;
                pictures += decode(codec, data.data(), int32_t(c.size()), &y, &u, &v, &stride, 0);
            }
            if (round == 0) {
                EXPECT_EQ(int(chunks.size()), pictures) << library;
            }
            close(codec);
        }
        dlclose(module);
    }
}

}    // namespace
