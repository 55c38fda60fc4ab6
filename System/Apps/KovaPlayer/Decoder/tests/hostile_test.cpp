// Bounded random mutation of real streams and of synthetic ones with reversible codes: truncated
// chunks, random bytes, flipped bits, damaged headers. The decoder must neither crash, hang nor
// touch memory outside its buffers (the sanitizer build checks the last), and must still decode
// the intact stream afterwards.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES Codec_Kova_PPC Codec_Kova_SP: both builds of the library.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "build_product.h"
#include "mpeg4_decoder.h"
#include "partitioned_writer.h"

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

const S_fixture FIXTURES[] = {
    {"hostile_mpeg4_b2", "-c:v mpeg4 -q:v 6 -bf 2 -flags +mv4+aic -mpeg_quant 1"},
    {"hostile_xvid_b2", "-c:v libxvid -q:v 6 -bf 2 -flags +mv4"},
    {"hostile_mpeg4_p", "-c:v mpeg4 -q:v 8 -bf 0 -flags +mv4 -vf scroll=h=0.02:v=0.01"},
    {"hostile_mpeg4_packets", "-c:v mpeg4 -q:v 6 -bf 2 -ps 300 -flags +mv4+aic"},
    {"hostile_mpeg4_partitioned", "-c:v mpeg4 -q:v 6 -bf 1 -ps 300 -data_partitioning 1 -flags +mv4+aic"},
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
    for (const S_fixture &f : FIXTURES) {
        std::string avi = test_streams::MakeAvi(f.name, "176x144", 10, f.options);
        ASSERT_FALSE(avi.empty()) << f.name;
        streams.push_back(test_streams::VideoChunks(avi));
        ASSERT_GE(streams.back().size(), 8u);
    }
    // Reversible codes: synthetic data-partitioned streams, one packet or several a VOP.
    for (bool packets : {false, true})
        streams.push_back(test_streams::PartitionedStream(176, 144, 10, true, packets, 24 + packets));
    std::mt19937 random(20261215);
#ifdef __SANITIZE_ADDRESS__
    const int CASES = 100;     // the sanitizer build runs about ten times slower under qemu
#else
    const int CASES = 1000;
#endif
    for (int n = 0; n < CASES; ++n) {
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

// The decoder's frame buffers moved between guard pages, which fault on any access: the sanitizer
// does not see the reads of the generated routines. Placed at the start of their pages (a read
// before a buffer faults) or at the end (a read after it faults, up to 31 bytes of alignment).
class C_guarded_frames {
public:
    C_guarded_frames(C_mpeg4_decoder *d, bool at_end) : decoder_(d)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t frame = size_t(d->frames.frame_size);
        const size_t body = (frame + page - 1) / page * page;
        size_ = body + 2 * page;
        for (int i = 0; i < 3; ++i) {
            uint8_t *region = static_cast<uint8_t *>(
                mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            EXPECT_NE(MAP_FAILED, static_cast<void *>(region));
            mprotect(region, page, PROT_NONE);
            mprotect(region + page + body, page, PROT_NONE);
            regions_[i] = region;
            saved_[i] = d->frames.buffers[i].start;
            uint8_t *start = region + page;
            if (at_end)
                start = reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(start + body - frame) & ~uintptr_t(31));
            d->frames.buffers[i].start = start;
            d->frames.buffers[i].extended = 0;    // new contents: margins not filled
        }
    }
    ~C_guarded_frames()
    {
        for (int i = 0; i < 3; ++i) {
            decoder_->frames.buffers[i].start = saved_[i];
            decoder_->frames.buffers[i].extended = 0;
            munmap(regions_[i], size_);
        }
    }

private:
    C_mpeg4_decoder *decoder_;
    uint8_t *regions_[3];
    uint8_t *saved_[3];
    size_t size_;
};

TEST(DecoderHostile, ExtremeVectorsStayInTheBuffers)
{
    // P-VOPs of all-ones and other fills after a valid I picture: maximal motion codes, in a
    // picture of normal size and in one a single macroblock wide.
    const struct {
        const char *name, *size, *options;
        int width, height;
    } streams[] = {
        {FIXTURES[2].name, "176x144", FIXTURES[2].options, 176, 144},
        {"hostile_mpeg4_16x32", "16x32", "-c:v mpeg4 -q:v 8 -bf 1 -flags +mv4", 16, 32},
    };
    for (const auto &stream : streams) {
        std::string avi = test_streams::MakeAvi(stream.name, stream.size, 10, stream.options);
        t_chunks chunks = test_streams::VideoChunks(avi);
        ASSERT_GE(chunks.size(), 4u);
        std::mt19937 random(16);
        for (bool at_end : {false, true}) {
            // Fills of one byte, and random bytes (fill 0).
            for (uint8_t fill : {0xFF, 0x01, 0x80, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}) {
                C_mpeg4_decoder *d = CreateMpeg4Decoder(stream.width, stream.height, 0, 0);
                ASSERT_NE(nullptr, d);
                {
                    C_guarded_frames guarded(d, at_end);
                    t_chunks hostile = {chunks[0], chunks[1], chunks[2], chunks[3]};
                    for (size_t c = 1; c < hostile.size(); ++c)
                        for (size_t i = 12; i < hostile[c].size(); ++i)
                            hostile[c][i] = fill ? fill : uint8_t(random());
                    for (const auto &c : hostile) {
                        std::vector<uint8_t> data(c);
                        data.resize(c.size() + 8, 0);
                        S_decoded_picture p = {};
                        d->Decode(data.data(), int32_t(c.size()), false, p);
                    }
                }
                delete d;
            }
        }
    }
}

// Vectors pointing anywhere outside the picture predict from the repeated edge of the decoded
// area (whole macroblocks), each sample at its coordinates clamped into the area.
TEST(DecoderHostile, VectorsFarOutsideReadTheRepeatedEdge)
{
    const int WIDTH = 32, HEIGHT = 16;
    C_mpeg4_decoder *d = CreateMpeg4Decoder(WIDTH, HEIGHT, 0, 0);
    ASSERT_NE(nullptr, d);
    S_frame_store &f = d->frames;
    std::mt19937 random(7);
    for (bool at_end : {false, true}) {
        C_guarded_frames guarded(d, at_end);
        uint8_t *planes[3];
        f.GetPicture(0, &planes[0], &planes[1], &planes[2]);
        for (int p = 0; p < 3; ++p) {
            int32_t stride = p ? f.chroma_stride : f.luma_stride;
            for (int y = 0; y < (p ? HEIGHT / 2 : HEIGHT); ++y)
                for (int x = 0; x < (p ? WIDTH / 2 : WIDTH); ++x)
                    planes[p][y * stride + x] = uint8_t(random());
        }
        f.SelectFrames(1, 1, 0, -1);
        f.SelectRounding(0);
        uint8_t *out[3];
        f.GetPicture(1, &out[0], &out[1], &out[2]);
        const int vectors[][2] = {{0, 0}, {-70, 5}, {71, -69}, {-2048, -2048}, {2047, 2047}, {2047, -2048},
                                  {-2048, 1}, {1, 2047}, {-131, -3}, {65, 97}, {-19, 33}, {-40, 40}};
        for (const auto &v : vectors) {
            for (int column = 0; column < 2; ++column) {
                for (int b = 0; b < 6; ++b) {
                    f.SetMacroblock(column, 0);
                    f.vectors_a[b] = PackVector(v[0], v[1]);
                    f.use_a = true;
                    f.use_b = false;
                    alignas(16) int16_t none[64] = {};
                    f.ReconstructBlock(b, none, 0, 0, false);
                    int p = b < 4 ? 0 : b - 3;
                    int32_t stride = p ? f.chroma_stride : f.luma_stride;
                    int w = p ? WIDTH / 2 : WIDTH, h = p ? HEIGHT / 2 : HEIGHT;
                    int x0 = p ? 8 * column : 16 * column + 8 * (b & 1), y0 = p ? 0 : 4 * (b & 2);
                    auto sample = [&](int x, int y) {
                        x = x < 0 ? 0 : x >= w ? w - 1 : x;
                        y = y < 0 ? 0 : y >= h ? h - 1 : y;
                        return int(planes[p][y * stride + x]);
                    };
                    for (int y = 0; y < 8; ++y) {
                        for (int x = 0; x < 8; ++x) {
                            int sx = x0 + x + (v[0] >> 1), sy = y0 + y + (v[1] >> 1);
                            int hx = v[0] & 1, hy = v[1] & 1;
                            int sum = sample(sx, sy) + sample(sx + hx, sy) + sample(sx, sy + hy) +
                                      sample(sx + hx, sy + hy);
                            int expected = (sum + 2) >> 2;
                            ASSERT_EQ(expected, out[p][(y0 + y) * stride + x0 + x])
                                << "vector " << v[0] << "," << v[1] << " block " << b << " column " << column
                                << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
    delete d;
}

// Sizes that overflow the frame geometry are refused before it is computed; times that overflow
// the direct-mode products in 32 bits give clamped vectors (the sanitizer build traps overflows).
TEST(DecoderHostile, HugeSizesAndTimesStayInRange)
{
    const int32_t LARGEST = 0x7FFFFFFF, SMALLEST = -LARGEST - 1;
    const int32_t sizes[][2] = {{LARGEST, 16}, {16, LARGEST}, {SMALLEST, 16}, {0x7FFFFFF0, 0x7FFFFFF0}, {2049, 16}, {16, 1025}};
    for (const auto &size : sizes)
        EXPECT_EQ(nullptr, CreateMpeg4Decoder(size[0], size[1], 0, 0)) << size[0] << "x" << size[1];
    const struct {
        int32_t trb, trd;
        uint32_t forward, backward;
    } times[] = {
        {0x55555555, 1, PackVector(4095, -4096), PackVector(4095, -4096)},
        {SMALLEST, 1, PackVector(-4096, 4095), PackVector(-4096, 4095)},
        {LARGEST, -1, PackVector(-4096, 4095), PackVector(-4096, 4095)},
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
    std::string avi = test_streams::MakeAvi(FIXTURES[0].name, "176x144", 10, FIXTURES[0].options);
    t_chunks chunks = test_streams::VideoChunks(avi);
    ASSERT_GE(chunks.size(), 8u);
    std::mt19937 random(24);
    for (const char *library : {KOVA_PRODUCT(Codec_Kova_PPC), KOVA_PRODUCT(Codec_Kova_SP)}) {
        test_streams::S_codec_library codec_library;
        std::string error;
        ASSERT_TRUE(codec_library.Load(library, error)) << error;
        auto init = codec_library.init;
        auto decode = codec_library.decode;
        auto close = codec_library.close;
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
    }
}

}    // namespace
