// Reversible TCOEF codes: every code of the list written and read back in intra and inter blocks,
// escapes, codes that do not exist; and synthetic data-partitioned streams written once with the
// normal codes and once with the reversible ones, which must give the same pictures (this decoder,
// both builds loaded by name; ffmpeg's decoder as an independent reader of the codes).
// KOVA_TEST_BOTH_CPUS: the decoder object generates its routines.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES Codec_Kova_PPC Codec_Kova_SP: both builds of the library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <set>
#include <string>

#include "build_product.h"
#include "decoder_tables.h"
#include "mpeg4_decoder.h"
#include "partitioned_writer.h"

namespace {

using test_streams::S_bit_writer;
using test_streams::S_event;
typedef std::vector<std::vector<uint8_t>> t_chunks;

// The list itself: 169 distinct codes of the two forms, none the prefix of another or of the
// escape, and in each kind of block every (last, run, level) once.
TEST(Reversible, CodeListIsPrefixFreeAndComplete)
{
    std::set<std::string> codes = {"0000"};
    std::set<int> intra_events, inter_events;
    for (int i = 0; i < RVLC_CODE_COUNT; ++i) {
        std::string bits = RVLC_CODES[i].bits;
        std::string body = bits.substr(0, bits.size() - 1);
        char tag = body[0];
        size_t tags = std::count(body.begin(), body.end(), tag);
        EXPECT_TRUE(body.back() == tag && tags == (tag == '1' ? 2u : 3u)) << bits;
        EXPECT_TRUE(codes.insert(bits).second) << bits;
        const uint8_t *a = RVLC_CODES[i].intra, *b = RVLC_CODES[i].inter;
        EXPECT_TRUE(intra_events.insert(a[0] << 16 | a[1] << 8 | a[2]).second) << bits;
        EXPECT_TRUE(inter_events.insert(b[0] << 16 | b[1] << 8 | b[2]).second) << bits;
    }
    for (const std::string &a : codes)
        for (const std::string &b : codes)
            EXPECT_TRUE(a == b || b.compare(0, a.size(), a) != 0) << a << " is a prefix of " << b;
}

// The value a coefficient at raster position raster gets from a level (intra first row and
// column keep their levels), H.263 quantisation.
int Expected(bool intra, int raster, int level, int qp)
{
    if (intra && (raster < 8 || (raster & 7) == 0))
        return level;
    int magnitude = level < 0 ? -level : level;
    int f = 2 * qp * magnitude + ((qp - 1) | 1);
    return level < 0 ? std::max(-2048, -f) : std::min(2047, f);
}

struct S_read {
    int16_t block[64];
    int extent;
    uint32_t columns;
    int64_t bits;
};

// Reads one block of reversible codes (zigzag, from position 0) with quantiser qp.
S_read ReadBlock(const S_bit_writer &written, bool intra, int qp, bool mpeg = false)
{
    S_bit_writer w = written;
    w.Put(0x5A5A5A5A, 32);    // what follows the block
    C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
    S_read result = {};
    if (!d) {
        ADD_FAILURE();
        return result;
    }
    d->quantiser = qp;
    d->quant_type = mpeg;
    d->texture_codes = uint8_t(mpeg ? TEXTURE_REVERSIBLE_MPEG : TEXTURE_REVERSIBLE);
    memcpy(d->intra_matrix, DEFAULT_INTRA_MATRIX, 64);
    memcpy(d->inter_matrix, DEFAULT_INTER_MATRIX, 64);
    d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
    alignas(16) int16_t block[64] = {};
    int32_t sum = 0;
    result.extent = intra ? d->ReadIntraCoefficients(block, SCAN_ZIGZAG, 0, sum, result.columns)
                          : d->ReadInterCoefficients(block, result.columns);
    memcpy(result.block, block, sizeof block);
    result.bits = d->bits.BitsConsumed();
    delete d;
    return result;
}

TEST(Reversible, EveryCodeReadsBackInBothKindsOfBlock)
{
    const uint8_t *zigzag = SCAN_TABLES[SCAN_ZIGZAG];
    for (bool intra : {false, true}) {
        for (int i = 0; i < RVLC_CODE_COUNT; ++i) {
            const uint8_t *e = intra ? RVLC_CODES[i].intra : RVLC_CODES[i].inter;
            for (int sign : {1, -1}) {
                // The code, then (when it is not the last) a last code of level 1 at the next position.
                S_bit_writer w;
                test_streams::PutBitString(w, RVLC_CODES[i].bits);
                w.Put(sign < 0, 1);
                if (!e[0])
                    test_streams::PutReversible(w, intra, S_event{true, 0, 1});
                const int length = w.bits;
                S_read r = ReadBlock(w, intra, 3);
                std::string name = std::string(RVLC_CODES[i].bits) + (intra ? " intra" : " inter");
                int raster = zigzag[e[1]];
                EXPECT_EQ(Expected(intra, raster, sign * e[2], 3), r.block[raster]) << name;
                EXPECT_EQ(e[1] + 1 + (e[0] ? 0 : 1), r.extent) << name;
                if (!e[0]) {
                    EXPECT_EQ(Expected(intra, zigzag[e[1] + 1], 1, 3), r.block[zigzag[e[1] + 1]]) << name;
                }
                EXPECT_EQ(length, r.bits) << name;
            }
        }
    }
}

TEST(Reversible, EscapesAndCodesThatDoNotExist)
{
    const uint8_t *zigzag = SCAN_TABLES[SCAN_ZIGZAG];
    const struct {
        const char *name;
        std::vector<S_event> events;
        int qp;
    } escapes[] = {
        {"largest level, saturated", {{true, 0, 2047}}, 7},
        {"negative, saturated", {{true, 5, -2047}}, 7},
        {"longest run", {{true, 63, -1}}, 2},
        {"beyond the short codes", {{false, 0, 28}, {false, 20, 3}, {true, 2, -40}}, 4},
        {"level 1 at run 45", {{false, 45, 1}, {true, 0, 2}}, 5},
    };
    for (bool intra : {false, true}) {
        for (const auto &c : escapes) {
            S_bit_writer w;
            for (const S_event &e : c.events)
                test_streams::PutReversible(w, intra, e);
            const int length = w.bits;
            S_read r = ReadBlock(w, intra, c.qp);
            int position = 0;
            for (const S_event &e : c.events) {
                position += e.run;
                EXPECT_EQ(Expected(intra, zigzag[position], e.level, c.qp), r.block[zigzag[position]]) << c.name;
                ++position;
            }
            EXPECT_EQ(position, r.extent) << c.name;
            EXPECT_EQ(length, r.bits) << c.name;
        }
    }
    // No such code: the block ends there (extent 64), and nothing after it is taken.
    for (const char *bits : {"011111110111100", "1000000000000001", "0111111111110111", "0000 0"}) {
        S_bit_writer w;
        test_streams::PutReversible(w, false, S_event{false, 1, 1});
        const int before = w.bits;
        for (const char *c = bits; *c; ++c)
            if (*c != ' ')
                w.Put(*c == '1', 1);
        S_read r = ReadBlock(w, false, 3);
        EXPECT_EQ(64, r.extent) << bits;
        EXPECT_EQ(Expected(false, zigzag[1], 1, 3), r.block[zigzag[1]]) << bits;
        EXPECT_LE(r.bits, before + 5) << bits;
    }
}

// MPEG quantisation: the inter block's mismatch control works on the reversible reader's sum.
TEST(Reversible, MpegQuantisationWithMismatchControl)
{
    S_bit_writer w;
    test_streams::PutReversible(w, false, S_event{true, 0, 1});
    S_read r = ReadBlock(w, false, 4, true);
    // F = (2 x 1 + 1) x 4 x 16 / 16 = 12: even, so coefficient 63 becomes 1.
    EXPECT_EQ(12, r.block[0]);
    EXPECT_EQ(1, r.block[63]);
    EXPECT_EQ(64, r.extent);
}

struct S_picture {
    std::vector<uint8_t> planes;
};

std::vector<S_picture> DecodeStream(const t_chunks &stream, int width, int height)
{
    std::vector<S_picture> pictures;
    C_mpeg4_decoder *d = CreateMpeg4Decoder(width, height, 0, 0);
    if (!d)
        return pictures;
    for (const auto &c : stream) {
        std::vector<uint8_t> data(c);
        data.resize(c.size() + 8, 0);
        S_decoded_picture p = {};
        if (!d->Decode(data.data(), int32_t(c.size()), false, p))
            continue;
        S_picture picture;
        for (int y = 0; y < height; ++y)
            picture.planes.insert(picture.planes.end(), p.y + y * p.stride, p.y + y * p.stride + width);
        for (uint8_t *plane : {p.u, p.v})
            for (int y = 0; y < height / 2; ++y)
                picture.planes.insert(picture.planes.end(), plane + y * p.stride / 2,
                                      plane + y * p.stride / 2 + width / 2);
        pictures.push_back(picture);
    }
    delete d;
    return pictures;
}

// dc_in_texture: intra DC as the first coefficient, read with the intra codes.
const struct S_stream_case {
    int width, height;
    bool packets;
    uint32_t seed;
    bool dc_in_texture;
} STREAMS[] = {
    {176, 144, false, 1, false}, {176, 144, true, 2, false}, {48, 32, true, 3, false},
    {16, 16, false, 4, false},   {64, 48, true, 5, false},   {80, 64, true, 6, true},
};

TEST(Reversible, SameMacroblocksGiveTheSamePictures)
{
    for (const S_stream_case &c : STREAMS) {
        t_chunks normal =
            test_streams::PartitionedStream(c.width, c.height, 6, false, c.packets, c.seed, 227, c.dc_in_texture);
        t_chunks reversible =
            test_streams::PartitionedStream(c.width, c.height, 6, true, c.packets, c.seed, 227, c.dc_in_texture);
        std::vector<S_picture> a = DecodeStream(normal, c.width, c.height);
        std::vector<S_picture> b = DecodeStream(reversible, c.width, c.height);
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.packets ? " packets" : "");
        ASSERT_EQ(6u, a.size()) << name;
        ASSERT_EQ(6u, b.size()) << name;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(a[i].planes == b[i].planes) << name << " picture " << i;
            // Pictures with content: not one flat value.
            EXPECT_NE(std::set<uint8_t>(a[i].planes.begin(), a[i].planes.end()).size(), 1u) << name << " " << i;
        }
    }
}

// Both builds of the library, loaded by name as the player loads them, decode the reversible
// stream to the pictures of the normal one decoded here.
TEST(Reversible, BothLibrariesDecodeTheReversibleStream)
{
    const S_stream_case &c = STREAMS[1];
    std::vector<S_picture> expected =
        DecodeStream(test_streams::PartitionedStream(c.width, c.height, 6, false, c.packets, c.seed), c.width,
                     c.height);
    t_chunks reversible = test_streams::PartitionedStream(c.width, c.height, 6, true, c.packets, c.seed);
    ASSERT_EQ(6u, expected.size());
    for (const char *library : {KOVA_PRODUCT(Codec_Kova_PPC), KOVA_PRODUCT(Codec_Kova_SP)}) {
        test_streams::S_codec_library codec_library;
        std::string error;
        ASSERT_TRUE(codec_library.Load(library, error)) << error;
        const uint32_t xvid = test_streams::Le32(reinterpret_cast<const uint8_t *>("XVID"));
        void *codec = codec_library.init(c.width, c.height, xvid, 92, 0);
        ASSERT_NE(nullptr, codec) << library;
        size_t shown = 0;
        for (const auto &chunk : reversible) {
            std::vector<uint8_t> data(chunk);
            data.resize(chunk.size() + 8, 0);
            uint8_t *y, *u, *v;
            int32_t stride;
            if (!codec_library.decode(codec, data.data(), int32_t(chunk.size()), &y, &u, &v, &stride, 0))
                continue;
            ASSERT_LT(shown, expected.size());
            const std::vector<uint8_t> &e = expected[shown++].planes;
            bool same = true;
            for (int row = 0; row < c.height; ++row)
                same = same && memcmp(y + row * stride, &e[size_t(row * c.width)], size_t(c.width)) == 0;
            EXPECT_TRUE(same) << library << " picture " << shown - 1;
        }
        EXPECT_EQ(expected.size(), shown) << library;
        codec_library.close(codec);
    }
}

// ffmpeg's decoder reads the reversible codes independently of this decoder's list: its decode of
// the reversible stream must equal its decode of the normal one, byte for byte. Its reversible
// escapes do not saturate the coefficients, so the levels here stay below saturation (47 x 43).
std::string FfmpegDecode(const t_chunks &stream, const std::string &name)
{
    std::string folder = std::string(KOVA_BUILD_DIR) + "/decoder-fixtures";
    std::string in = folder + "/" + name + "." + std::to_string(getpid()) + ".m4v", out = in + ".yuv";
    FILE *f = fopen(in.c_str(), "wb");
    if (!f)
        return std::string();
    for (const auto &c : stream)
        fwrite(c.data(), 1, c.size(), f);
    fclose(f);
    std::string command =
        "ffmpeg -nostdin -v error -y -f m4v -i '" + in + "' -f rawvideo -pix_fmt yuv420p '" + out + "'";
    std::string yuv;
    if (system(command.c_str()) == 0) {
        f = fopen(out.c_str(), "rb");
        if (f) {
            char buffer[65536];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                yuv.append(buffer, n);
            fclose(f);
        }
    }
    unlink(in.c_str());
    unlink(out.c_str());
    return yuv;
}

// 176x144 macroblocks whose blocks hold every event of the list for their kind once, with
// alternating signs.
std::vector<test_streams::S_test_mb> EveryEvent(bool intra)
{
    std::vector<S_event> more, last;
    for (int i = 0; i < RVLC_CODE_COUNT; ++i) {
        const uint8_t *e = intra ? RVLC_CODES[i].intra : RVLC_CODES[i].inter;
        (e[0] ? last : more).push_back(S_event{e[0] != 0, e[1], i % 2 ? -e[2] : e[2]});
    }
    std::vector<test_streams::S_test_mb> mbs(99);
    for (test_streams::S_test_mb &m : mbs) {
        m.type = intra ? MB_INTRA : MB_INTER;
        m.cbp = 0;
        m.ac_pred = false;
        for (int &dc : m.dc)
            dc = 0;
        m.mvd[0] = m.mvd[1] = 0;
    }
    size_t next = 0;
    for (size_t i = 0; i < last.size(); ++i) {
        test_streams::S_test_mb &m = mbs[i / 6];
        const int b = int(i % 6);
        int position = intra ? 1 : 0;
        while (next < more.size() && position + more[next].run + last[i].run + 2 <= 64) {
            m.blocks[b].push_back(more[next]);
            position += more[next++].run + 1;
        }
        m.blocks[b].push_back(last[i]);
        m.cbp |= 32 >> b;
    }
    EXPECT_EQ(more.size(), next);
    return mbs;
}

TEST(Reversible, FfmpegReadsTheReversibleCodesAlike)
{
    mkdir((std::string(KOVA_BUILD_DIR) + "/decoder-fixtures").c_str(), 0777);
    // Every code of both lists, in an I-VOP and a P-VOP with video packets.
    t_chunks every[2];
    for (bool reversible : {false, true}) {
        for (int type : {0, 1}) {
            S_bit_writer w;
            test_streams::S_vol_fields f;
            f.partitioning = reversible ? 2 : 1;
            f.resync_markers = true;
            if (type == 0)
                test_streams::PutVol(w, 176, 144, f);
            test_streams::PutPartitionedVop(w, type, 6, EveryEvent(type == 0), reversible, 40, 1 + type);
            every[reversible].push_back(w.bytes);
        }
    }
    std::string normal = FfmpegDecode(every[0], "rvlc_every_n"), reversible = FfmpegDecode(every[1], "rvlc_every_r");
    ASSERT_EQ(size_t(2 * 176 * 144 * 3 / 2), normal.size());
    EXPECT_TRUE(normal == reversible);
    std::vector<S_picture> a = DecodeStream(every[0], 176, 144), b = DecodeStream(every[1], 176, 144);
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(2u, b.size());
    EXPECT_TRUE(a[0].planes == b[0].planes && a[1].planes == b[1].planes);
    for (const S_stream_case &c : STREAMS) {
        // ffmpeg reads the DC VLC in the first partition of I-VOPs whatever intra_dc_vlc_thr says:
        // its decode of that stream fails with the normal codes as well.
        if (c.dc_in_texture)
            continue;
        std::string name = "rvlc" + std::to_string(c.seed);
        std::string normal =
            FfmpegDecode(test_streams::PartitionedStream(c.width, c.height, 6, false, c.packets, c.seed, 47), name + "n");
        std::string reversible =
            FfmpegDecode(test_streams::PartitionedStream(c.width, c.height, 6, true, c.packets, c.seed, 47), name + "r");
        ASSERT_EQ(size_t(6 * c.width * c.height * 3 / 2), normal.size()) << name;
        EXPECT_TRUE(normal == reversible) << name;
    }
}

}    // namespace
