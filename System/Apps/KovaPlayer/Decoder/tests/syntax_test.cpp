// The variable-length codes of the macroblock layer read from bits written by the test writer, and
// the mismatch control of intra blocks with MPEG quantisation (coefficient 63 of synthetic blocks).
// KOVA_TEST_BOTH_CPUS: the decoder object generates its routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "decoder_tables.h"
#include "mpeg4_decoder.h"
#include "partitioned_writer.h"

namespace {

using test_streams::S_bit_writer;

void PutBits(S_bit_writer &w, const char *bits)
{
    for (const char *c = bits; *c; ++c)
        if (*c == '0' || *c == '1')
            w.Put(*c == '1', 1);
}

enum E_reader { MCBPC_INTRA, MCBPC_INTER, CBPY, DC_LUMA, DC_CHROMA, MOTION_R0, MOTION_R2 };

int ReadWith(E_reader reader, S_bit_reader &r)
{
    switch (reader) {
    case MCBPC_INTRA: return ReadMcbpcIntra(r);
    case MCBPC_INTER: return ReadMcbpcInter(r);
    case CBPY: return ReadCbpy(r);
    case DC_LUMA: return ReadDcSizeLuma(r);
    case DC_CHROMA: return ReadDcSizeChroma(r);
    case MOTION_R0: return ReadMotionCode(r, 0);
    case MOTION_R2: return ReadMotionCode(r, 2);
    }
    return -99;
}

TEST(Syntax, VariableLengthCodes)
{
    const struct {
        E_reader reader;
        const char *bits;
        int value;
    } cases[] = {
        // mb_type + 16 x cbpc; intra: 3 intra, 4 intra with dquant.
        {MCBPC_INTRA, "1", 3}, {MCBPC_INTRA, "001", 16 + 3}, {MCBPC_INTRA, "010", 32 + 3},
        {MCBPC_INTRA, "011", 48 + 3}, {MCBPC_INTRA, "0001", 4}, {MCBPC_INTRA, "000001", 16 + 4},
        {MCBPC_INTRA, "000011", 48 + 4},
        // inter: 0 inter, 1 inter with dquant, 2 four vectors, 3 intra, 4 intra with dquant.
        {MCBPC_INTER, "1", 0}, {MCBPC_INTER, "0011", 16}, {MCBPC_INTER, "0010", 32},
        {MCBPC_INTER, "000101", 48}, {MCBPC_INTER, "011", 1}, {MCBPC_INTER, "010", 2},
        {MCBPC_INTER, "00011", 3}, {MCBPC_INTER, "000100", 4},
        {CBPY, "0011", 0}, {CBPY, "00101", 1}, {CBPY, "1001", 3}, {CBPY, "000010", 6},
        {CBPY, "1000", 13}, {CBPY, "11", 15},
        {DC_LUMA, "011", 0}, {DC_LUMA, "11", 1}, {DC_LUMA, "10", 2}, {DC_LUMA, "010", 3},
        {DC_LUMA, "001", 4}, {DC_LUMA, "0001", 5}, {DC_LUMA, "00001", 6}, {DC_LUMA, "00000000001", 12},
        {DC_CHROMA, "11", 0}, {DC_CHROMA, "10", 1}, {DC_CHROMA, "01", 2}, {DC_CHROMA, "001", 3},
        {DC_CHROMA, "000000000001", 12},
        // Motion codes: magnitude, sign, then r_size bits of the residual.
        {MOTION_R0, "1", 0}, {MOTION_R0, "01 0", 1}, {MOTION_R0, "01 1", -1}, {MOTION_R0, "001 0", 2},
        {MOTION_R0, "0001 1", -3}, {MOTION_R0, "000011 0", 4}, {MOTION_R0, "0000101 1", -5},
        {MOTION_R0, "0000011 0", 7},
        {MOTION_R2, "01 0 11", 4}, {MOTION_R2, "001 1 01", -6}, {MOTION_R2, "1", 0},
    };
    for (const auto &c : cases) {
        for (const char *tail : {"", "1010101010101010", "0000000011111111"}) {
            S_bit_writer w;
            PutBits(w, c.bits);
            int length = w.bits;
            PutBits(w, tail);
            w.Put(0, 32);
            S_bit_reader r;
            r.Init(w.bytes.data(), int32_t(w.bytes.size()));
            EXPECT_EQ(c.value, ReadWith(c.reader, r)) << c.bits << " then " << tail;
            EXPECT_EQ(length, r.BitsConsumed()) << c.bits << " then " << tail;
        }
    }
}

TEST(Syntax, InterCoefficientsWithShortCodesAndEscapes)
{
    // H.263 quantisation, quantiser 5: |F| = 2 x 5 x |level| + 5.
    C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
    ASSERT_NE(nullptr, d);
    d->quantiser = 5;
    S_bit_writer w;
    PutBits(w, "10 0");       // run 0, level 1
    PutBits(w, "110 1");      // run 1, level -1
    PutBits(w, "1111 0");     // run 0, level 2
    test_streams::PutEscape(w, false, 3, -100);
    PutBits(w, "0111 0");     // last, run 0, level 1
    w.Put(0x5555, 16);
    d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
    alignas(16) int16_t block[64] = {};
    uint32_t columns = 0;
    int extent = d->ReadInterCoefficients(block, columns);
    // Zigzag positions 0, 2, 3, 7, 8 -> raster 0, 8, 16, 10, 17.
    EXPECT_EQ(15, block[0]);
    EXPECT_EQ(-15, block[8]);
    EXPECT_EQ(25, block[16]);
    EXPECT_EQ(-1005, block[10]);
    EXPECT_EQ(15, block[17]);
    EXPECT_EQ(9, extent);
    EXPECT_EQ(7u, columns);
    EXPECT_EQ(w.bits - 16, d->bits.BitsConsumed());
    delete d;
}

// Intra luma block 0 of a 16x16 picture, MPEG quantisation with the default matrix, quantiser 4
// (DC scaler 8, prediction 1024 / 8 = 128 with a coded DC difference of 0: DC 1024). Mismatch
// control sums the dequantised coefficients, the first row and column included once each; an
// even sum toggles the lowest bit of coefficient 63.
TEST(Syntax, IntraMismatchControlSumsDequantisedValues)
{
    struct S_level {
        int position;    // zigzag
        int level;
    };
    const struct {
        const char *name;
        S_level levels[3];
        int count;
        int coefficient_63;
    } cases[] = {
        // No AC: the sum is the DC, 1024, even.
        {"dc alone", {}, 0, 1},
        // Raster 1 (first row), weight 17: F = 2 x 3 x 4 x 17 / 16 = 25; raster 9, weight 18: 9.
        // 1024 + 25 + 9 is even; the level 3 counted as well would make it odd.
        {"first row and inner", {{1, 3}, {4, 1}}, 2, 1},
        // Raster 8 (first column), weight 17: F = -8; 1016 even.
        {"first column negative", {{2, -1}}, 1, 1},
        // Raster 1: 8; raster 63, weight 45: F = 22; 1054 even: coefficient 63 becomes 23.
        {"coefficient 63 coded", {{1, 1}, {63, 1}}, 2, 23},
        // Raster 63 with F = 2 x 2 x 4 x 45 / 16 = 45 and raster 1 with 8: 1077 odd, kept.
        {"coefficient 63 odd", {{1, 1}, {63, 2}}, 2, 45},
        // Raster 2 (first row), weight 18, level 2: F = 18; 1042 even, raster 63 becomes 1.
        {"first row even", {{5, 2}}, 1, 1},
    };
    for (const auto &c : cases) {
        C_mpeg4_decoder *d = CreateMpeg4Decoder(16, 16, 0, 0);
        ASSERT_NE(nullptr, d);
        d->quant_type = true;
        d->texture_codes = TEXTURE_MPEG;
        memcpy(d->intra_matrix, DEFAULT_INTRA_MATRIX, 64);
        d->quantiser = 4;
        d->intra_dc_threshold = 32;
        d->ac_pred = false;
        S_bit_writer w;
        PutBits(w, "011");    // DC size 0
        int previous = 0;
        for (int i = 0; i < c.count; ++i) {
            test_streams::PutTcoef(w, true, {i == c.count - 1, c.levels[i].position - previous - 1, c.levels[i].level});
            previous = c.levels[i].position;
        }
        w.Put(0, 32);
        d->bits.Init(w.bytes.data(), int32_t(w.bytes.size()));
        d->DecodeIntraBlock(0, 0, 0, c.count ? 32 : 0);
        EXPECT_EQ(1024, d->block[0]) << c.name;
        EXPECT_EQ(c.coefficient_63, d->block[63]) << c.name;
        delete d;
    }
}

}    // namespace
