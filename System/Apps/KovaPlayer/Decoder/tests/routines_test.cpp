// The generated motion-compensation, inverse DCT and DC-add routines against the portable model of
// their formulas, on random blocks, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "arm_wireless_mmx.h"
#include "block_model.h"
#include "frame_store.h"

namespace {

class Routines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_.Init(64, 64)); }
    void TearDown() override { store_.Release(); }

    template <class T>
    T Routine(int slot) const { return reinterpret_cast<T>(store_.routines[slot]); }

    S_frame_store store_ = {};
    std::mt19937 random_{12345};
};

const int SOURCE_STRIDE = 40;

// A source area with room for 9 rows of 9 samples at any of the four byte offsets.
struct S_source {
    alignas(16) uint8_t bytes[SOURCE_STRIDE * 18 + 32];
};

void Fill(std::mt19937 &random, uint8_t *p, size_t n, int mode)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t r = random();
        // Extremes test the carries between packed samples.
        p[i] = uint8_t(mode == 0 ? r : mode == 1 ? (r & 1 ? 255 : 0) : 254 + (r & 1));
    }
}

TEST_F(Routines, MotionCompensationMatchesTheFormulas)
{
    struct S_case {
        int slot;
        int kind;
        int rounding;
        bool average;
    };
    const S_case cases[] = {
        {ROUTINE_PUT_ROUNDING0 + 0, 0, 0, false}, {ROUTINE_PUT_ROUNDING0 + 1, 1, 0, false},
        {ROUTINE_PUT_ROUNDING0 + 2, 2, 0, false}, {ROUTINE_PUT_ROUNDING0 + 3, 3, 0, false},
        {ROUTINE_PUT_ROUNDING1 + 0, 0, 1, false}, {ROUTINE_PUT_ROUNDING1 + 1, 1, 1, false},
        {ROUTINE_PUT_ROUNDING1 + 2, 2, 1, false}, {ROUTINE_PUT_ROUNDING1 + 3, 3, 1, false},
        {ROUTINE_AVERAGE + 0, 0, 0, true}, {ROUTINE_AVERAGE + 1, 1, 0, true},
        {ROUTINE_AVERAGE + 2, 2, 0, true}, {ROUTINE_AVERAGE + 3, 3, 0, true},
    };
    for (const S_case &c : cases) {
        for (int offset = 0; offset < 4; ++offset) {
            for (int trial = 0; trial < 40; ++trial) {
                S_source source;
                Fill(random_, source.bytes, sizeof source.bytes, trial % 3);
                const uint8_t *s = source.bytes + 8 + offset;
                alignas(16) uint8_t got[24 * 8 + 8], want[24 * 8 + 8];
                Fill(random_, got, sizeof got, trial % 3);
                memcpy(want, got, sizeof got);
                int32_t ds = c.average ? 8 : 24;
                Routine<t_mc_routine>(c.slot)(s, got, SOURCE_STRIDE, ds);
                if (c.average)
                    model::Average(c.kind, s, want, SOURCE_STRIDE);
                else
                    model::Put(c.kind, c.rounding, s, want, SOURCE_STRIDE, ds);
                ASSERT_EQ(0, memcmp(got, want, sizeof got))
                    << "slot " << c.slot << " offset " << offset << " trial " << trial;
            }
        }
    }
}

TEST_F(Routines, CopiesMoveAlignedBlocks)
{
    for (int size : {8, 16}) {
        alignas(16) uint8_t source[40 * 16], got[48 * 17], want[48 * 17];
        Fill(random_, source, sizeof source, 0);
        Fill(random_, got, sizeof got, 0);
        memcpy(want, got, sizeof got);
        Routine<t_mc_routine>(size == 8 ? ROUTINE_COPY8 : ROUTINE_COPY16)(source, got, 40, 48);
        model::Copy(size, source, want, 40, 48);
        EXPECT_EQ(0, memcmp(got, want, sizeof got)) << size;
    }
}

// Coefficient blocks of the kinds the decoder hands over, plus extremes.
void MakeBlock(std::mt19937 &random, int16_t *block, int trial, bool sparse)
{
    memset(block, 0, 64 * sizeof(int16_t));
    int pattern = trial % 6;
    int columns = sparse ? 4 : 8;
    auto value = [&](int range) { return int16_t(int(random() % (2 * range + 1)) - range); };
    switch (pattern) {
    case 0:    // DC only
        block[0] = value(2048);
        break;
    case 1:    // a few low-frequency coefficients
        for (int i = 0; i < 5; ++i)
            block[(random() % 3) * 8 + random() % columns] = value(300);
        break;
    case 2:    // first column, first two columns
        for (int y = 0; y < 8; ++y) {
            block[y * 8] = value(500);
            if (random() & 1)
                block[y * 8 + 1] = value(500);
        }
        break;
    case 3:    // dense
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < columns; ++x)
                block[y * 8 + x] = value(2048);
        break;
    case 4:    // even rows and columns only
        for (int y = 0; y < 8; y += 2)
            for (int x = 0; x < columns; x += 2)
                block[y * 8 + x] = value(1000);
        break;
    default:    // full 16-bit range: the arithmetic wraps as the processor's does
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < columns; ++x)
                if (random() % 3 == 0)
                    block[y * 8 + x] = int16_t(random());
        break;
    }
}

TEST_F(Routines, InverseDctsMatchTheFormulas)
{
    for (int sparse = 0; sparse < 2; ++sparse) {
        t_idct_routine routine = Routine<t_idct_routine>(sparse ? ROUTINE_IDCT_SPARSE : ROUTINE_IDCT_FULL);
        for (int trial = 0; trial < 600; ++trial) {
            alignas(16) int16_t block[64], copy[64];
            MakeBlock(random_, block, trial, sparse != 0);
            memcpy(copy, block, sizeof block);
            alignas(16) uint8_t prediction[64];
            Fill(random_, prediction, sizeof prediction, trial % 3);
            bool with_prediction = (trial / 6) % 2 == 0;
            const uint8_t *p = with_prediction ? prediction : nullptr;
            alignas(16) uint8_t got[20 * 8], want[20 * 8];
            Fill(random_, got, sizeof got, 0);
            memcpy(want, got, sizeof got);
            // The mask of the columns that hold coefficients, or every column.
            uint32_t columns = 0;
            for (int i = 0; i < 64; ++i)
                if (block[i])
                    columns |= 1u << (i & 7);
            if (trial % 4 == 3)
                columns = sparse ? 0x0F : 0xFF;
            routine(block, got, 20, p, columns);
            (sparse ? model::IdctSparse : model::IdctFull)(copy, want, 20, p);
            ASSERT_EQ(0, memcmp(got, want, sizeof got))
                << (sparse ? "sparse" : "full") << " trial " << trial << " prediction " << with_prediction
                << " columns " << columns;
        }
    }
}

// Blocks aimed at each shortcut of the transforms (a DC alone, column 0 alone, one value in one
// column at each row, saturation of some lanes only, wrapping values), each with its exact column
// mask and with every column named, through both routines (the sparse one where columns 4-7 are
// empty), without a prediction and over flat, extreme and random ones.
TEST_F(Routines, InverseDctShortcutsMatchTheFormulas)
{
    struct S_block_case {
        const char *what;
        int16_t values[4];       // placed at `at`, `at` + 8, `at` + 16, `at` + 24 (0 ends)
        int at;
    };
    const S_block_case cases[] = {
        {"dc 1", {1}, 0}, {"dc -1", {-1}, 0}, {"dc 4095", {4095}, 0}, {"dc 4096 (x 8 wraps)", {4096}, 0},
        {"dc -4097", {-4097}, 0}, {"dc 8191", {8191}, 0}, {"dc 32767", {32767}, 0}, {"dc -32768", {-32768}, 0},
        {"column 0 with ac", {100, -50, 0, 31}, 0}, {"column 0 rows 0-3", {-700, 300, -200, 100}, 0},
        {"c0 c1 of column 1", {500, -400}, 1}, {"c2 of column 2", {0, 0, 900}, 2},
        {"c3 of column 3", {0, 0, 0, -1000}, 3}, {"c1 of column 5", {0, 1200}, 5}, {"c3 of column 7", {0, 0, 0, 600}, 7},
        {"row 4 of column 0", {0}, 32}, {"rows 4-7 of column 4", {300, -300, 300, -300}, 36},
        {"wrapping sums", {32767, -32768, 32767, -32768}, 9},
    };
    std::vector<std::vector<int16_t>> blocks;
    for (const S_block_case &c : cases) {
        std::vector<int16_t> b(64, 0);
        for (int k = 0; k < 4 && c.at + 8 * k < 64; ++k)
            b[c.at + 8 * k] = c.values[k];
        if (c.at == 32)
            b[32] = 2000;
        blocks.push_back(b);
    }
    // A gradient whose rows saturate in some lanes only, and dense wrapping values.
    std::vector<int16_t> gradient(64, 0), dense(64, 0);
    gradient[0] = 600;
    gradient[1] = -1500;
    gradient[8] = 700;
    for (int i = 0; i < 64; ++i)
        dense[i] = int16_t(i & 1 ? 32767 - i : -32768 + 3 * i);
    blocks.push_back(gradient);
    blocks.push_back(dense);

    enum { NONE, ZERO, FULL, RANDOM, PREDICTIONS };
    for (size_t n = 0; n < blocks.size(); ++n) {
        uint32_t exact = 0;
        for (int i = 0; i < 64; ++i)
            if (blocks[n][i])
                exact |= 1u << (i & 7);
        for (int sparse = 0; sparse < 2; ++sparse) {
            if (sparse && (exact & 0xF0))
                continue;
            for (uint32_t columns : {exact ? exact : 1u, sparse ? 0x0Fu : 0xFFu}) {
                for (int p = NONE; p < PREDICTIONS; ++p) {
                    alignas(16) uint8_t prediction[64];
                    if (p == RANDOM)
                        Fill(random_, prediction, sizeof prediction, 1);
                    else
                        memset(prediction, p == FULL ? 255 : 0, sizeof prediction);
                    alignas(16) int16_t block[64], copy[64];
                    memcpy(block, blocks[n].data(), sizeof block);
                    memcpy(copy, block, sizeof block);
                    alignas(16) uint8_t got[20 * 8], want[20 * 8];
                    Fill(random_, got, sizeof got, 0);
                    memcpy(want, got, sizeof got);
                    const uint8_t *pr = p == NONE ? nullptr : prediction;
                    Routine<t_idct_routine>(sparse ? ROUTINE_IDCT_SPARSE : ROUTINE_IDCT_FULL)(block, got, 20, pr, columns);
                    (sparse ? model::IdctSparse : model::IdctFull)(copy, want, 20, pr);
                    ASSERT_EQ(0, memcmp(got, want, sizeof got))
                        << (n < sizeof cases / sizeof cases[0] ? cases[n].what : "gradient or dense") << ", "
                        << (sparse ? "sparse" : "full") << ", columns " << columns << ", prediction " << p;
                }
            }
        }
    }
}

TEST_F(Routines, KnownValues)
{
    // DC 80 over a prediction of 100 gives 110 (DC add and full transform alike).
    alignas(16) uint8_t prediction[64], out[64];
    memset(prediction, 100, sizeof prediction);
    alignas(16) int16_t block[64] = {80};
    Routine<t_idct_routine>(ROUTINE_IDCT_FULL)(block, out, 8, prediction, 0x01);
    for (uint8_t v : out)
        ASSERT_EQ(110, v);
    Routine<t_dc_routine>(ROUTINE_DC_ADD)((80 + 4) >> 3, out, 8, prediction);
    for (uint8_t v : out)
        ASSERT_EQ(110, v);
    // An intra DC of 2048 saturates at 255.
    int16_t intra[64] = {2048};
    Routine<t_idct_routine>(ROUTINE_IDCT_SPARSE)(intra, out, 8, nullptr, 0x0F);
    for (uint8_t v : out)
        ASSERT_EQ(255, v);
    // A DC add of -300 over 200 gives 0.
    memset(prediction, 200, sizeof prediction);
    Routine<t_dc_routine>(ROUTINE_DC_ADD)(-300, out, 8, prediction);
    for (uint8_t v : out)
        ASSERT_EQ(0, v);
    // Horizontal half sample of 1 and 2: 2 with rounding 0, 1 with rounding 1.
    alignas(16) uint8_t source[16 * 10] = {};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x)
            source[y * 16 + x] = uint8_t(1 + (x & 1));
    Routine<t_mc_routine>(ROUTINE_PUT_ROUNDING0 + 1)(source, out, 16, 8);
    EXPECT_EQ(2, out[0]);
    Routine<t_mc_routine>(ROUTINE_PUT_ROUNDING1 + 1)(source, out, 16, 8);
    EXPECT_EQ(1, out[0]);
}

TEST_F(Routines, DcAddMatchesTheFormula)
{
    t_dc_routine routine = Routine<t_dc_routine>(ROUTINE_DC_ADD);
    // The Wireless MMX form where the processor has it, the portable one elsewhere.
    EXPECT_EQ(IsWirelessMmxPresent(), routine != &AddDcToBlock);
    const int32_t values[] = {1, -1, 7, -7, 100, -100, 255, -255, 256, -256, 300, -300, 5000, -5000};
    for (int32_t value : values) {
        for (int mode = 0; mode < 3; ++mode) {
            alignas(16) uint8_t prediction[64], got[16 * 8], want[16 * 8];
            Fill(random_, prediction, sizeof prediction, mode);
            Fill(random_, got, sizeof got, 0);
            memcpy(want, got, sizeof got);
            routine(value, got, 16, prediction);
            model::AddDc(value, want, 16, prediction);
            ASSERT_EQ(0, memcmp(got, want, sizeof got)) << value;
        }
    }
}

}    // namespace
