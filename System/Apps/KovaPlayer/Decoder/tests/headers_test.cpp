// Headers and the control of one chunk, read from synthetic chunks: which headers are seen, which
// state a refused VOP leaves alone, chunks longer than 32-bit bit counts.
// KOVA_TEST_BOTH_CPUS: the decoder object generates its routines.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "decoder_tables.h"
#include "mpeg4_decoder.h"
#include "test_streams.h"

namespace {

using test_streams::S_bit_writer;
using test_streams::S_vol_fields;

bool DecodeChunk(C_mpeg4_decoder *d, std::vector<uint8_t> chunk)
{
    size_t length = chunk.size();
    chunk.resize(length + 8, 0);
    S_decoded_picture p = {};
    return d->Decode(chunk.data(), int32_t(length), false, p);
}

void PutGroupOfVop(S_bit_writer &w, int hours, int minutes, int seconds)
{
    w.Put(0x1B3, 32);
    w.Put(uint32_t(hours), 5);
    w.Put(uint32_t(minutes), 6);
    w.Put(1, 1);
    w.Put(uint32_t(seconds), 6);
    w.Put(0, 1);          // closed_gov
    w.Put(0, 1);          // broken_link
    w.Align();
}

TEST(Headers, AlignedLayerHeaderShowsTheUserDataAndGroupAfterIt)
{
    // The layer's fields end on a byte boundary: next_start_code is a whole stuffing byte.
    S_bit_writer w;
    S_vol_fields fixed_rate;
    fixed_rate.resolution = 64;
    fixed_rate.fixed_rate = true;
    test_streams::PutVol(w, 16, 16, fixed_rate);
    ASSERT_EQ(0x7F, w.bytes.back());
    w.Put(0x1B2, 32);
    for (char c : std::string("user data"))
        w.Put(uint8_t(c), 8);
    PutGroupOfVop(w, 1, 2, 3);
    test_streams::PutVop(w, 0, 4, 0, 64, 1, 6);
    C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(DecodeChunk(d, w.bytes));
    EXPECT_EQ(3 + 60 * (2 + 60 * 1), d->time_base);
    EXPECT_EQ(64, d->time_resolution);
    delete d;
}

TEST(Headers, SecondVopThatIsNotBChangesNoState)
{
    S_bit_writer first;
    test_streams::PutVol(first, 16, 16);
    test_streams::PutVop(first, 0, 4, 0, 0, 1);
    // One intra macroblock without coefficients: MCBPC, ac_pred, CBPY, six DC sizes of 0.
    for (const auto &code : {std::make_pair(1, 1), {0, 1}, {3, 4}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 2}, {3, 2}})
        first.Put(uint32_t(code.first), code.second);
    first.Align();
    S_bit_writer both = first;
    test_streams::PutVop(both, 1, 20, 3, 64, 9);
    C_mpeg4_decoder *alone = CreateMpeg4Decoder(16, 16, 0, 0);
    C_mpeg4_decoder *followed = CreateMpeg4Decoder(16, 16, 0, 0);
    ASSERT_TRUE(alone && followed);
    EXPECT_TRUE(DecodeChunk(alone, first.bytes));
    EXPECT_TRUE(DecodeChunk(followed, both.bytes));
    EXPECT_EQ(alone->quantiser, followed->quantiser);
    EXPECT_EQ(alone->trd, followed->trd);
    EXPECT_EQ(alone->reference_time, followed->reference_time);
    EXPECT_EQ(alone->time_base, followed->time_base);
    EXPECT_EQ(alone->fcode_forward, followed->fcode_forward);
    EXPECT_EQ(alone->intra_dc_threshold, followed->intra_dc_threshold);
    EXPECT_EQ(alone->last_coding_type, followed->last_coding_type);
    EXPECT_EQ(alone->frames.put_group, followed->frames.put_group);
    delete alone;
    delete followed;
}

// The 64 values of a matrix as ReadQuantMatrix stores them: the list in zigzag order, a list cut
// short by a 0 continued with its last value; no list, the default.
std::vector<uint8_t> ExpectedMatrix(const std::vector<uint8_t> &list, const uint8_t *default_matrix)
{
    if (list.empty())
        return std::vector<uint8_t>(default_matrix, default_matrix + 64);
    std::vector<uint8_t> raster(64);
    bool ended = false;
    uint8_t value = 0;
    for (size_t i = 0; i < 64; ++i) {
        ended = ended || i >= list.size() || list[i] == 0;
        if (!ended)
            value = list[i];
        raster[SCAN_TABLES[SCAN_ZIGZAG][i]] = value;
    }
    return raster;
}

// A loaded matrix of 64 values.
std::vector<uint8_t> Ramp()
{
    std::vector<uint8_t> ramp(64);
    for (size_t i = 0; i < 64; ++i)
        ramp[i] = uint8_t(8 + 3 * i);
    return ramp;
}

// Each optional part of a layer header is read by its own length. A field before the size read
// one bit short or long changes the resolution or the size; after it, with a fixed rate, the
// fixed_vop_time_increment of 1-8 bits makes the header end at every bit of a byte, so that such a
// field moves the end of next_start_code in some of them and the VOP header is read from the
// wrong place.
TEST(Headers, LayerFieldsAreReadByTheirLengths)
{
    const struct {
        const char *name;
        void (*set)(S_vol_fields &f);
    } cases[] = {
        {"plain", [](S_vol_fields &) {}},
        {"layer identifier, verid 1", [](S_vol_fields &f) { f.verid = 1; }},
        {"verid 2", [](S_vol_fields &f) { f.verid = 2; }},
        {"extended PAR", [](S_vol_fields &f) { f.extended_par = true; }},
        {"low delay", [](S_vol_fields &f) { f.low_delay = 1; }},
        {"B-VOPs, VBV parameters", [](S_vol_fields &f) { f.low_delay = 0; f.vbv_parameters = true; }},
        {"not 8 bit", [](S_vol_fields &f) { f.quant_precision = 7; }},
        {"MPEG quantisation, default matrices", [](S_vol_fields &f) { f.quant_type = true; }},
        {"MPEG quantisation, loaded matrices", [](S_vol_fields &f) {
             f.quant_type = true;
             f.intra_matrix = {9, 10, 11, 0};
             f.nonintra_matrix = Ramp();
         }},
        {"packets, partitions, reversible VLC", [](S_vol_fields &f) { f.resync_markers = true; f.partitioning = 2; }},
        {"scalability", [](S_vol_fields &f) { f.scalability = true; }},
        {"all of them", [](S_vol_fields &f) {
             f.verid = 2;
             f.extended_par = true;
             f.low_delay = 0;
             f.vbv_parameters = true;
             f.quant_precision = 6;
             f.quant_type = true;
             f.intra_matrix = Ramp();
             f.nonintra_matrix = {40, 0};
             f.resync_markers = true;
             f.partitioning = 1;
             f.scalability = true;
         }},
    };
    for (const auto &c : cases) {
        C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
        ASSERT_NE(nullptr, d);
        for (int time_bits = 1; time_bits <= 8; ++time_bits) {
            std::string where = std::string(c.name) + ", " + std::to_string(time_bits) + " time bits";
            S_vol_fields f;
            c.set(f);
            f.resolution = 1 << time_bits;
            f.fixed_rate = true;
            S_bit_writer w;
            test_streams::PutVolFields(w, f);
            int64_t layer_bits = w.bits;
            test_streams::PutVop(w, 1, 17, 3, 4, 1, time_bits, 0, f.quant_precision);
            d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
            ASSERT_EQ(VOL_HEADER_READ, d->ParseVolHeader()) << where;
            EXPECT_EQ(layer_bits, d->bits.BitsConsumed()) << where;
            EXPECT_EQ(1 << time_bits, d->time_resolution) << where;
            EXPECT_EQ(time_bits, d->time_bits) << where;
            EXPECT_EQ(f.quant_precision, d->quant_precision) << where;
            EXPECT_EQ(f.low_delay == 0, d->reorder) << where;
            EXPECT_EQ(f.quant_type ? TEXTURE_MPEG : TEXTURE_H263, d->texture_codes) << where;
            EXPECT_EQ(f.resync_markers, d->resync_markers) << where;
            EXPECT_EQ(f.partitioning != 0, d->data_partitioned) << where;
            EXPECT_EQ(f.partitioning == 2, d->reversible_vlc) << where;
            if (f.quant_type) {
                EXPECT_EQ(ExpectedMatrix(f.intra_matrix, DEFAULT_INTRA_MATRIX),
                          std::vector<uint8_t>(d->intra_matrix, d->intra_matrix + 64)) << where;
                EXPECT_EQ(ExpectedMatrix(f.nonintra_matrix, DEFAULT_INTER_MATRIX),
                          std::vector<uint8_t>(d->inter_matrix, d->inter_matrix + 64)) << where;
            }
            int32_t type = -1;
            bool coded = false;
            ASSERT_EQ(VOP_HEADER_READ, d->ParseVopHeader(type, coded, false)) << where;
            EXPECT_EQ(VOP_P, type) << where;
            EXPECT_TRUE(coded) << where;
            EXPECT_EQ(17, d->quantiser) << where;
            EXPECT_EQ(3, d->fcode_forward) << where;
        }
        delete d;
    }
}

// What the layer reader tells its caller: no layer (and nothing read), a layer of another size, a
// tool this decoder lacks.
TEST(Headers, LayerHeaderResults)
{
    const struct {
        const char *name;
        void (*set)(S_vol_fields &f);
        E_vol_header result;
    } layers[] = {
        {"plain", [](S_vol_fields &) {}, VOL_HEADER_READ},
        {"other width", [](S_vol_fields &f) { f.width = 32; }, VOL_HEADER_OTHER_SIZE},
        {"other height", [](S_vol_fields &f) { f.height = 48; }, VOL_HEADER_OTHER_SIZE},
        {"binary shape", [](S_vol_fields &f) { f.shape = 1; }, VOL_HEADER_UNSUPPORTED},
        {"interlaced", [](S_vol_fields &f) { f.interlaced = true; }, VOL_HEADER_UNSUPPORTED},
        {"static sprites", [](S_vol_fields &f) { f.sprite_enable = 1; }, VOL_HEADER_UNSUPPORTED},
        {"GMC", [](S_vol_fields &f) { f.verid = 2; f.sprite_enable = 2; }, VOL_HEADER_UNSUPPORTED},
        {"quarter sample", [](S_vol_fields &f) { f.verid = 2; f.quarter_sample = true; }, VOL_HEADER_UNSUPPORTED},
        {"complexity estimation", [](S_vol_fields &f) { f.complexity_estimation_disable = false; },
         VOL_HEADER_UNSUPPORTED},
        {"newpred", [](S_vol_fields &f) { f.verid = 2; f.newpred = true; }, VOL_HEADER_UNSUPPORTED},
        {"reduced resolution", [](S_vol_fields &f) { f.verid = 2; f.reduced_resolution = true; },
         VOL_HEADER_UNSUPPORTED},
    };
    for (const auto &c : layers) {
        for (bool video_object : {false, true}) {
            S_vol_fields f;
            c.set(f);
            S_bit_writer w;
            if (video_object)
                w.Put(0x101, 32);
            test_streams::PutVolFields(w, f);
            C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
            ASSERT_NE(nullptr, d);
            d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
            EXPECT_EQ(c.result, d->ParseVolHeader()) << c.name << (video_object ? " after a video object" : "");
            delete d;
        }
    }
    // No layer: the start codes behind the video object code are left unread.
    const struct {
        uint32_t code;
        E_vol_header result;
    } absent[] = {
        {0x1B3, VOL_HEADER_ABSENT_1BX_NEXT}, {0x1B6, VOL_HEADER_ABSENT_1BX_NEXT}, {0x1B2, VOL_HEADER_ABSENT_1BX_NEXT},
        {0x1C3, VOL_HEADER_ABSENT}, {0x130, VOL_HEADER_ABSENT}, {0x55AA55AA, VOL_HEADER_ABSENT},
    };
    for (const auto &c : absent) {
        for (bool video_object : {false, true}) {
            S_bit_writer w;
            if (video_object)
                w.Put(0x101, 32);
            w.Put(c.code, 32);
            w.Put(0, 32);
            C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
            ASSERT_NE(nullptr, d);
            d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
            EXPECT_EQ(c.result, d->ParseVolHeader()) << std::hex << c.code;
            EXPECT_EQ(video_object ? 32 : 0, d->bits.BitsConsumed()) << std::hex << c.code;
            delete d;
        }
    }
}

// A chunk of 256 MiB and more (its bits overflow 32 bits): the user data after the sequence
// header is skipped and the layer read. Only the first page of the region can be read.
TEST(Headers, ChunksOf256MiBAndMore)
{
    S_bit_writer w;
    w.Put(0x1B0, 32);
    w.Put(1, 8);
    w.Put(0x1B2, 32);
    w.Put(0x55AA55, 24);
    test_streams::PutVol(w, 16, 16);
    test_streams::PutVop(w, 0, 4, 0, 64);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (size_t length : {size_t(1) << 28, (size_t(1) << 29) + 17}) {
        void *region = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(MAP_FAILED, region);
        ASSERT_EQ(0, mprotect(region, page, PROT_READ | PROT_WRITE));
        memcpy(region, w.bytes.data(), w.bytes.size());
        S_bit_reader r;
        r.Init(static_cast<uint8_t *>(region), int32_t(length));
        EXPECT_FALSE(r.AtEnd());
        EXPECT_EQ(int64_t(length) * 8, r.BitsInChunk());
        C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
        ASSERT_NE(nullptr, d);
        S_decoded_picture p = {};
        EXPECT_TRUE(d->Decode(static_cast<uint8_t *>(region), int32_t(length), false, p)) << length;
        EXPECT_EQ(25, d->time_resolution);
        delete d;
        munmap(region, length);
    }
}

// A chunk of 8 bytes or less is a placeholder only when it holds no VOP that codes a picture: a
// P-VOP of a 16x16 picture whose one macroblock is not coded fits in 8 bytes.
TEST(Headers, ShortChunksWithACodedVopArePictures)
{
    S_bit_writer intra;
    test_streams::PutVol(intra, 16, 16);
    test_streams::PutVop(intra, 0, 4, 0, 64);
    S_bit_writer skipped;
    test_streams::PutVop(skipped, 1, 4, 1, 0, 2);
    skipped.Put(1, 1);    // not_coded
    skipped.Align();
    ASSERT_EQ(8u, skipped.bytes.size());
    S_bit_writer not_coded;
    not_coded.Put(0x1B6, 32);
    not_coded.Put(1, 2);
    not_coded.Put(0, 1);
    not_coded.Put(1, 1);
    not_coded.Put(3, 5);
    not_coded.Put(1, 1);
    not_coded.Put(0, 1);    // vop_coded 0
    not_coded.Align();
    C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(DecodeChunk(d, intra.bytes));
    EXPECT_TRUE(DecodeChunk(d, skipped.bytes));
    EXPECT_EQ(2, d->vop_counter);
    EXPECT_FALSE(DecodeChunk(d, not_coded.bytes));
    EXPECT_EQ(2, d->vop_counter);
    delete d;
}

// A partitioned layer gives pictures with reversible VLC as without it, and the flag is taken
// only from a partitioned layer.
TEST(Headers, PartitionedLayersWithAndWithoutReversibleVlc)
{
    for (int partitioning : {0, 1, 2}) {
        S_bit_writer w;
        S_vol_fields f;
        f.partitioning = partitioning;
        test_streams::PutVol(w, 16, 16, f);
        test_streams::PutVop(w, 0, 4, 0, 64);
        C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
        ASSERT_NE(nullptr, d);
        EXPECT_TRUE(DecodeChunk(d, w.bytes)) << partitioning;
        EXPECT_EQ(partitioning == 2, d->reversible_vlc) << partitioning;
        EXPECT_EQ(TEXTURE_H263, d->texture_codes) << partitioning;
        delete d;
    }
}

}    // namespace
