// Headers and the control of one chunk, read from synthetic chunks: which headers are seen, which
// state a refused VOP leaves alone, chunks longer than 32-bit bit counts.
// KOVA_TEST_BOTH_CPUS: the decoder object generates its routines.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "mpeg4_decoder.h"
#include "test_streams.h"

namespace {

using test_streams::S_bit_writer;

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
    test_streams::PutVol(w, 16, 16, false, 64, true);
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
        test_streams::PutVol(w, 16, 16, false, 25, false, partitioning);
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
