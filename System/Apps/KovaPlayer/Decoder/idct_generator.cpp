// The inverse DCT generated at run time: a full 8x8 transform and a sparse one for blocks whose
// coefficients lie in columns 0-3 (both plain ARM, ARMv4 instructions), and with Wireless MMX a
// DC add. Integer Chen-Wang butterflies, columns first; see the formulas in the routine tests'
// model.
//
// Arguments: r0 coefficients (raster order, 16 bytes a row, transformed in place), r1
// destination, r2 its stride, r3 prediction (8 bytes a row) or null, on the stack the mask of
// columns that may hold coefficients (bit k: column k). The column pass is a subroutine shared by
// both transforms (called with BL, r0 = top of the column).
//
// Where the cost goes: a dense block is 8 rows and most of its 8 columns, so both passes keep a
// row's or a column's values in registers, load their constants several at a time (LDM), and
// fold shifts into the operands that need them. Pixels move as words: a prediction word is split
// into two words of 16-bit lanes (bytes 0 and 2, bytes 1 and 3), the row's values are added lane
// by lane, and one test of the lanes' high bytes tells whether any sample needs saturating. If
// none does (nearly always), the lanes pack back into the result word with one ORR; otherwise the
// row leaves the loop for an exact per-sample clamp. Lane values stay within +-2^13 for any
// input, so a lane that borrowed from its neighbour is decoded exactly there.
#include "arm_emitter.h"
#include "arm_wireless_mmx.h"
#include "block_routines.h"

namespace {

enum { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, SP = 13, LR = 14, PC = 15 };

// Frame of the transforms: r1-r3 as passed (stored and reloaded with one block transfer), the
// address of the routine's constants and the end of the coefficient rows.
enum { FRAME_DESTINATION = 0, FRAME_STRIDE = 4, FRAME_PREDICTION = 8, FRAME_POOL = 12, FRAME_END = 16,
       FRAME_SIZE = 24 };
// The prologue saves r4-r11 and lr above the frame; the fifth argument lies above them.
const int32_t MASK_OFFSET = FRAME_SIZE + 9 * 4;

// Rows are transformed two per loop turn.
const int32_t ROWS_PER_TURN = 2;

const int32_t LANE_MASK = 0x00FF00FF;

// Constants of the column pass, in the order its block loads take them.
enum {
    COLUMN_GENERAL = 0,    // W1, W7, -W1 | W3, W5, -W5 | 1108, -3784 | 1568 | 181, 128
    COLUMN_HALF = 11,      // W1, W7, W3, -W5, W6, W2: the terms of columns with c4-c7 zero
    COLUMN_TWO = 17,       // W1, W3, W5, W7: columns with c0 and c1 alone
    COLUMN_CONSTANTS = 21
};
const int32_t COLUMN_CONSTANT_WORDS[COLUMN_CONSTANTS] = {
    2841, 565, -2841, 2408, 1609, -1609, 1108, -3784, 1568, 181, 128,
    2841, 565, 2408, -1609, 1108, 2676,
    2841, 2408, 1609, 565,
};
// The full row pass: W1, W7, -W1, W3, W5, -W5 | 181, 16 | 1108, -3784, 1568, lanes.
const int32_t FULL_ROW_CONSTANTS[] = {2841, 565, -2841, 2408, 1609, -1609, 181, 16, 1108, -3784, 1568, LANE_MASK};
// The sparse row pass: W1, W7, W3, -W5, 4 | 181, 128 | W6, W2, lanes.
const int32_t SPARSE_ROW_CONSTANTS[] = {2841, 565, 2408, -1609, 4, 181, 128, 1108, 2676, LANE_MASK};
const int32_t SPARSE_LANE_OFFSET = 9 * 4;

// A row's eight values before their final shift (v[k] for sample k), and two free registers.
struct S_row_values {
    int32_t v[8];
    int32_t free[2];
};

// Where a row's output stage left its four lane words, for the exact path.
struct S_lanes {
    S_asm_node *slow;      // entered when a lane left 0..255
    S_asm_node *store;     // where it returns with the two result words
    int32_t even_a, odd_a, even_b, odd_b;    // the result words go back into even_a and even_b
    int32_t temps[4];
};

class C_idct_generator {
public:
    explicit C_idct_generator(C_arm_emitter *e) : e_(e) {}

    void Generate(bool wireless_mmx)
    {
        S_asm_node *column = ColumnPass();
        Transform(column, false);
        Transform(column, true);
        if (wireless_mmx)
            WirelessMmxDcAdd();
    }

private:
    // ---- instruction helpers ----
    void Op(int32_t op, int32_t rd, int32_t rn, int32_t rm) { e_->EmitOp3(op, rd, rn, rm); }
    void OpImm(int32_t op, int32_t rd, int32_t rn, int32_t imm) { e_->EmitOpImm(op, rd, rn, imm); }
    void Shifted(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t type, int32_t amount)
    {
        e_->EmitOpShift(op, rd, rn, rm, type, amount);
    }
    void Mov(int32_t rd, int32_t rm, int32_t type, int32_t amount)
    {
        Shifted(ARM_MOV, rd, ARM_NO_REG, rm, type, amount);
    }
    // rd = k * x (rd may be x, not k).
    void Mul(int32_t rd, int32_t k, int32_t x) { Shifted(ARM_MUL, rd, k, x, ARM_LSL, 0); }
    // rd = k * x + acc (rd may be x or acc, not k).
    void Mla(int32_t rd, int32_t k, int32_t x, int32_t acc) { e_->EmitMul4(ARM_MLA, rd, k, x, acc); }
    void LoadHalf(int32_t rd, int32_t base, int32_t offset)
    {
        e_->SetSignedHalfwordAccess();
        OpImm(ARM_LDR, rd, base, offset);
    }
    void LoadHalfPost(int32_t rd, int32_t base, int32_t step)
    {
        e_->SetSignedHalfwordAccess();
        OpImm(ARM_LDR_POST, rd, base, step);
    }
    void StoreHalf(int32_t rd, int32_t base, int32_t offset)
    {
        e_->SetHalfwordAccess();
        OpImm(ARM_STR, rd, base, offset);
    }
    void Block(int32_t op, int32_t base, uint32_t list) { OpImm(op, ARM_NO_REG, base, int32_t(list)); }
    void Address(int32_t rd, S_asm_node *data, int32_t offset) { e_->EmitLabelLoad(ARM_MOV, rd, data, offset); }
    void Branch(int32_t condition, S_asm_node *label) { e_->EmitBranch(ARM_B, condition, label); }
    void Return() { Mov(PC, LR, ARM_LSL, 0); }
    S_asm_node *Data(const int32_t *words, int32_t count) { return e_->NewData(words, count * 4); }

    // v outside 0..255: 0 when negative, else 255.
    void Clamp(int32_t v)
    {
        OpImm(ARM_CMP, ARM_NO_REG, v, 256);
        e_->SetCondition(ARM_CS);
        Shifted(ARM_MVN, v, ARM_NO_REG, v, ARM_ASR, 31);
        e_->SetCondition(ARM_CS);
        OpImm(ARM_AND, v, v, 0xFF);
    }

    // ---- pass 1 ----

    // Pass 1 on one column: c0..c7 at r0 + 16k, results back as 16-bit values. Uses r1-r11,
    // keeps r0 and r12.
    S_asm_node *ColumnPass()
    {
        S_asm_node *pool = Data(COLUMN_CONSTANT_WORDS, COLUMN_CONSTANTS);
        e_->PlaceLabel(pool);
        S_asm_node *entry = e_->NewLabel(true);
        S_asm_node *upper_zero = e_->NewLabel(false);
        // c4..c7 first: a column that holds any of them takes the general path at once.
        for (int32_t k = 4; k < 8; ++k)
            LoadHalf(R4 + k - 4, R0, 16 * k);
        Op(ARM_ORR, R9, R4, R5);
        Op(ARM_ORR, R9, R9, R6);
        e_->SetFlags();
        Op(ARM_ORR, R9, R9, R7);
        Branch(ARM_EQ, upper_zero);
        GeneralColumn(pool);
        e_->PlaceLabel(upper_zero);
        LowerColumn(pool);
        return entry;
    }

    // (m + s) >> 8 to row k, (m - s) >> 8 to row 7 - k; s is shifted by `shift` first. Leaves t and
    // m scratch.
    void ColumnPair(int32_t k, int32_t t, int32_t m, int32_t s, int32_t shift)
    {
        Shifted(ARM_ADD, t, m, s, ARM_ASR, shift);
        Shifted(ARM_SUB, m, m, s, ARM_ASR, shift);
        Mov(t, t, ARM_ASR, 8);
        StoreHalf(t, R0, 16 * k);
        Mov(m, m, ARM_ASR, 8);
        StoreHalf(m, R0, 16 * (7 - k));
    }

    // The column's eight results from m0..m3 and p, y1, y2, x (y1 and y2 before their >> 8), and
    // the return; t is scratch.
    void ColumnOutputs(int32_t t, int32_t m0, int32_t m1, int32_t m2, int32_t m3, int32_t p, int32_t y1, int32_t y2,
                       int32_t x)
    {
        ColumnPair(0, t, m0, p, 0);
        ColumnPair(1, t, m1, y1, 8);
        ColumnPair(2, t, m2, y2, 8);
        ColumnPair(3, t, m3, x, 0);
        Return();
    }

    // The odd part from its four inputs, as chains of products: a = W1 x1 + W7 x7, p = a + W3 x3 +
    // W5 x5, q = 2a - p; b = W7 x1 - W1 x7, x = b + W3 x5 - W5 x3, w = 2b - x. (The same values as
    // t = W7 (x1 + x7), a = t + 2276 x1, b = t - 3406 x7, u = W3 (x3 + x5), c = u - 799 x5,
    // d = u - 4017 x3, p = a + c, q = a - c, x = b + d, w = b - d: the integers are equal, so are
    // their 32-bit wraps.) The six constants are loaded from the data at `offset`, `base` moving
    // on past them. Leaves p in r9, q in r10, x in x5's register, w in x1's; uses r2, r7, r8. (The
    // row pass has the same chains with its own registers.)
    void OddChains(int32_t x1, int32_t x7, int32_t x3, int32_t x5, int32_t base, S_asm_node *pool, int32_t offset)
    {
        Address(base, pool, offset);
        Block(ARM_LDM_WB, base, ArmRegisterList({R2, R8, R9}));
        OddFirst(R10, x1, x7, R2, R8, R9);
        Block(ARM_LDM_WB, base, ArmRegisterList({R2, R7, R8}));
        OddSecond(R9, x5, R10, x1, x3, x5, R2, R7, R8);
    }

    // The two halves of the odd part's chains, with the constants in registers: a = W1 x1 + W7 x7
    // (in `a`), b = W7 x1 - W1 x7 (in x1's register); then p = a + W3 x3 + W5 x5, x = b + W3 x5 -
    // W5 x3, q = 2a - p (in `a`), w = 2b - x (in `b`).
    void OddFirst(int32_t a, int32_t x1, int32_t x7, int32_t w1, int32_t w7, int32_t minus_w1)
    {
        Mul(a, w1, x1);
        Mla(a, w7, x7, a);
        Mul(x1, w7, x1);
        Mla(x1, minus_w1, x7, x1);
    }
    void OddSecond(int32_t p, int32_t x, int32_t a, int32_t b, int32_t x3, int32_t x5, int32_t w3, int32_t w5,
                   int32_t minus_w5)
    {
        Mla(p, w3, x3, a);
        Mla(p, w5, x5, p);
        Mla(x, w3, x5, b);
        Mla(x, minus_w5, x3, x);
        Shifted(ARM_RSB, a, p, a, ARM_LSL, 1);
        Shifted(ARM_RSB, b, x, b, ARM_LSL, 1);
    }

    // c4..c7 in r4..r7, not all zero.
    void GeneralColumn(S_asm_node *pool)
    {
        LoadHalf(R1, R0, 16);
        LoadHalf(R3, R0, 48);
        OddChains(R1, R7, R3, R5, R11, pool, 4 * COLUMN_GENERAL);
        // Even part: g = W6 (c2 + c6), h = g - 3784 c6 (r6), k = g + 1568 c2 (r2).
        LoadHalf(R2, R0, 32);
        Op(ARM_ADD, R3, R2, R6);
        Block(ARM_LDM_WB, R11, ArmRegisterList({R7, R8}));
        Mul(R3, R7, R3);
        Mla(R6, R8, R6, R3);
        OpImm(ARM_LDR_POST, R8, R11, 4);
        Mla(R2, R8, R2, R3);
        // y1, y2 before their shift: 181 (q +- w) + 128 (r3, r1).
        Op(ARM_ADD, R3, R10, R1);
        Op(ARM_SUB, R1, R10, R1);
        Block(ARM_LDM, R11, ArmRegisterList({R7, R8}));
        Mla(R3, R7, R3, R8);
        Mla(R1, R7, R1, R8);
        // e = (c0 + c4) x 2048 + 128 (r10), f = (c0 - c4) x 2048 + 128 (r4).
        LoadHalf(R10, R0, 0);
        Op(ARM_SUB, R4, R10, R4);
        Shifted(ARM_RSB, R10, R4, R10, ARM_LSL, 1);
        Shifted(ARM_ADD, R10, R8, R10, ARM_LSL, 11);
        Shifted(ARM_ADD, R4, R8, R4, ARM_LSL, 11);
        Op(ARM_ADD, R8, R10, R2);   // m0
        Op(ARM_SUB, R2, R10, R2);   // m3
        Op(ARM_ADD, R10, R4, R6);   // m1
        Op(ARM_SUB, R4, R4, R6);    // m2
        ColumnOutputs(R6, R8, R10, R4, R2, R9, R3, R1, R5);
    }

    // c4..c7 zero.
    void LowerColumn(S_asm_node *pool)
    {
        S_asm_node *lowest = e_->NewLabel(false);
        LoadHalf(R2, R0, 32);
        LoadHalf(R3, R0, 48);
        e_->SetFlags();
        Op(ARM_ORR, R9, R2, R3);
        Branch(ARM_EQ, lowest);
        // The even and odd parts without their zero terms: a = W1 c1, b = W7 c1, c = W3 c3,
        // d = -W5 c3, h = W6 c2, k = W2 c2; e = f = s0.
        LoadHalf(R1, R0, 16);
        LoadHalf(R8, R0, 0);
        Address(R11, pool, 4 * COLUMN_HALF);
        Block(ARM_LDM, R11, ArmRegisterList({R4, R5, R6, R7, R9, R10}));
        // p = a + c, q = 2a - p; x = b + d, w = 2b - x; m0 = s0 + k, m3 = 2 s0 - m0; m1 = s0 + h,
        // m2 = 2 s0 - m1.
        Mul(R11, R4, R1);                              // a
        Mla(R4, R6, R3, R11);                          // p
        Shifted(ARM_RSB, R11, R4, R11, ARM_LSL, 1);    // q
        Mul(R1, R5, R1);                               // b
        Mla(R5, R7, R3, R1);                           // x
        Shifted(ARM_RSB, R1, R5, R1, ARM_LSL, 1);      // w
        OpImm(ARM_MOV, R7, ARM_NO_REG, 128);
        Shifted(ARM_ADD, R8, R7, R8, ARM_LSL, 11);     // s0
        Mla(R3, R10, R2, R8);                          // m0
        Shifted(ARM_RSB, R10, R3, R8, ARM_LSL, 1);     // m3
        Mla(R6, R9, R2, R8);                           // m1
        Shifted(ARM_RSB, R9, R6, R8, ARM_LSL, 1);      // m2
        Op(ARM_ADD, R2, R11, R1);
        Op(ARM_SUB, R1, R11, R1);
        OpImm(ARM_MOV, R11, ARM_NO_REG, 181);
        Mla(R2, R11, R2, R7);       // y1 before its shift
        Mla(R1, R11, R1, R7);       // y2
        ColumnOutputs(R7, R3, R6, R9, R10, R4, R2, R1, R5);

        // c0 and c1 only: (s +- W c1) >> 8 with s = c0 x 2048 + 128; c0 alone: c0 x 8 everywhere.
        e_->PlaceLabel(lowest);
        S_asm_node *dc = e_->NewLabel(false);
        LoadHalf(R1, R0, 16);
        LoadHalf(R8, R0, 0);
        OpImm(ARM_CMP, ARM_NO_REG, R1, 0);
        Branch(ARM_EQ, dc);
        OpImm(ARM_MOV, R9, ARM_NO_REG, 128);
        Shifted(ARM_ADD, R8, R9, R8, ARM_LSL, 11);
        Address(R11, pool, 4 * COLUMN_TWO);
        Block(ARM_LDM, R11, ArmRegisterList({R4, R5, R6, R7}));
        for (int32_t k = 0; k < 4; ++k) {
            int32_t product = R4 + k;
            Mul(product, product, R1);
            Op(ARM_ADD, R9, R8, product);
            Op(ARM_SUB, product, R8, product);
            Mov(R9, R9, ARM_ASR, 8);
            StoreHalf(R9, R0, 16 * k);
            Mov(product, product, ARM_ASR, 8);
            StoreHalf(product, R0, 16 * (7 - k));
        }
        Return();
        e_->PlaceLabel(dc);
        OpImm(ARM_CMP, ARM_NO_REG, R8, 0);
        e_->SetCondition(ARM_EQ);
        Return();
        Mov(R8, R8, ARM_LSL, 3);
        for (int32_t k = 0; k < 8; ++k)
            StoreHalf(R8, R0, 16 * k);
        Return();
    }

    // ---- the transforms ----

    void Transform(S_asm_node *column, bool full)
    {
        S_asm_node *pool = full ? Data(FULL_ROW_CONSTANTS, int32_t(sizeof FULL_ROW_CONSTANTS / 4))
                                : Data(SPARSE_ROW_CONSTANTS, int32_t(sizeof SPARSE_ROW_CONSTANTS / 4));
        e_->PlaceLabel(pool);
        e_->Align(16);
        e_->EmitPrologue(FRAME_SIZE);
        OpImm(ARM_LDR, R12, SP, MASK_OFFSET);
        if (!full)
            ConstantBlock();
        Block(ARM_STM, SP, ArmRegisterList({R1, R2, R3}));
        // Columns without coefficients stay zero: only those the mask names are transformed.
        int32_t columns = full ? 8 : 4;
        for (int32_t i = 0; i < columns; ++i) {
            OpImm(ARM_TST, ARM_NO_REG, R12, 1 << i);
            e_->EmitBranch(ARM_BL, ARM_NE, column);
            if (i + 1 < columns)
                OpImm(ARM_ADD, R0, R0, 2);
        }
        OpImm(ARM_SUB, R0, R0, 2 * (columns - 1));
        OpImm(ARM_ADD, R4, R0, 128);
        Address(R5, pool, 0);
        OpImm(ARM_STR, R4, SP, FRAME_END);
        OpImm(ARM_STR, R5, SP, FRAME_POOL);
        Block(ARM_LDM, SP, ArmRegisterList({R1, R2, R3}));
        // With coefficients in column 0 alone every row holds one value. (The full routine goes
        // without the test: its blocks have values in columns 4-7.)
        S_asm_node *single = full ? nullptr : e_->NewLabel(false), *no_prediction = e_->NewLabel(false);
        if (!full) {
            e_->SetFlags();
            OpImm(ARM_BIC, R4, R12, 1);
            Branch(ARM_EQ, single);
        }
        OpImm(ARM_CMP, ARM_NO_REG, R3, 0);
        Branch(ARM_EQ, no_prediction);
        RowLoop(full, true);
        e_->PlaceLabel(no_prediction);
        RowLoop(full, false);
        if (!full) {
            e_->PlaceLabel(single);
            SingleRows();
        }
    }

    // An intra block with its DC coefficient alone (the mask is 1 and c1..c7 of column 0 are
    // zero): every sample is (c0 x 8, as pass 1 leaves it, + 32) >> 6, clamped. Falls through when
    // the block is another.
    void ConstantBlock()
    {
        S_asm_node *other = e_->NewLabel(false);
        OpImm(ARM_CMP, ARM_NO_REG, R12, 1);
        e_->SetCondition(ARM_EQ);
        OpImm(ARM_CMP, ARM_NO_REG, R3, 0);
        Branch(ARM_NE, other);
        for (int32_t k = 1; k < 8; ++k)
            LoadHalf(R4 + k - 1, R0, 16 * k);
        Op(ARM_ORR, R4, R4, R5);
        for (int32_t r = R6; r < R10; ++r)
            Op(ARM_ORR, R4, R4, r);
        e_->SetFlags();
        Op(ARM_ORR, R4, R4, R10);
        Branch(ARM_NE, other);
        LoadHalf(R4, R0, 0);
        Mov(R4, R4, ARM_LSL, 19);           // the 16-bit c0 x 8 of pass 1
        Mov(R4, R4, ARM_ASR, 16);
        OpImm(ARM_ADD, R4, R4, 32);
        Mov(R4, R4, ARM_ASR, 6);
        Clamp(R4);
        Shifted(ARM_ORR, R4, R4, R4, ARM_LSL, 8);
        Shifted(ARM_ORR, R4, R4, R4, ARM_LSL, 16);
        for (int32_t y = 0; y < 8; ++y) {
            OpImm(ARM_STR, R4, R1, 4);
            Op(ARM_STR_POST, R4, R1, R2);
        }
        e_->EmitEpilogue();
        e_->PlaceLabel(other);
    }

    // Back to `loop` until r0 reaches the end of the coefficient rows, then the return.
    void EndRowLoop(S_asm_node *loop)
    {
        OpImm(ARM_LDR, R4, SP, FRAME_END);
        Op(ARM_CMP, ARM_NO_REG, R0, R4);
        Branch(ARM_NE, loop);
        e_->EmitEpilogue();
    }

    // The rows two at a time, then the exact paths of the rows that needed saturation.
    void RowLoop(bool full, bool prediction)
    {
        S_lanes lanes[ROWS_PER_TURN];
        if (!prediction)
            Op(ARM_MOV, R3, ARM_NO_REG, R2);    // r3 is free: it keeps the stride
        S_asm_node *loop = e_->NewLabel(true);
        for (int32_t i = 0; i < ROWS_PER_TURN; ++i) {
            S_row_values values = full ? FullRow() : SparseRow();
            lanes[i] = Output(values, full ? 17 : 14, prediction);
        }
        EndRowLoop(loop);
        for (const S_lanes &l : lanes)
            ExactLanes(l);
    }

    // Pass 2 of the full routine on the row at r0 (r0 moves to the next row): s0 = (r0 + 32) x 2048,
    // s1 = r4 x 2048, then the butterfly, with y1, y2 = (181 ((q +- w + 4) >> 3) + 16) >> 5 and
    // values to be shifted by 17. Leaves the lane mask in lr.
    S_row_values FullRow()
    {
        // Odd part as in OddChains: a (r12) and b (r4) from r1, r7, then p (r7), q (r12), x (r8),
        // w (r4) with r3, r5.
        LoadHalf(R4, R0, 2);
        LoadHalf(R5, R0, 14);
        OpImm(ARM_LDR, LR, SP, FRAME_POOL);
        Block(ARM_LDM_WB, LR, ArmRegisterList({R6, R7, R8, R9, R10, R11}));
        OddFirst(R12, R4, R5, R6, R7, R8);
        LoadHalf(R5, R0, 6);
        LoadHalf(R6, R0, 10);
        OddSecond(R7, R8, R12, R4, R5, R6, R9, R10, R11);
        // y1 (r10), y2 (r4) before their final >> 5.
        OpImm(ARM_ADD, R12, R12, 4);
        Op(ARM_ADD, R10, R12, R4);
        Op(ARM_SUB, R4, R12, R4);
        Mov(R10, R10, ARM_ASR, 3);
        Mov(R4, R4, ARM_ASR, 3);
        Block(ARM_LDM_WB, LR, ArmRegisterList({R5, R6}));
        Mla(R10, R5, R10, R6);
        Mla(R4, R5, R4, R6);
        // Even part: h (r6), k (r5) from r2, r6; the lane mask comes with their constants.
        LoadHalf(R5, R0, 4);
        LoadHalf(R6, R0, 12);
        Op(ARM_ADD, R9, R5, R6);
        Block(ARM_LDM, LR, ArmRegisterList({R2, R11, R12, LR}));
        Mul(R9, R2, R9);
        Mla(R6, R11, R6, R9);
        Mla(R5, R12, R5, R9);
        // E = r0 + 32 + r4 (r11), F = r0 + 32 - r4 (r9); e = E x 2048, f = F x 2048 are folded in.
        LoadHalf(R9, R0, 8);
        LoadHalfPost(R11, R0, 16);
        OpImm(ARM_ADD, R11, R11, 32);
        Op(ARM_SUB, R9, R11, R9);
        Shifted(ARM_RSB, R11, R9, R11, ARM_LSL, 1);
        Shifted(ARM_ADD, R2, R5, R11, ARM_LSL, 11);  // m0
        Shifted(ARM_RSB, R5, R5, R11, ARM_LSL, 11);  // m3
        Shifted(ARM_ADD, R11, R6, R9, ARM_LSL, 11);  // m1
        Shifted(ARM_RSB, R6, R6, R9, ARM_LSL, 11);   // m2
        return RowValues(R9, R2, R7, R11, R10, R6, R4, R5, R8, 5, R12);
    }

    // Pass 2 of the sparse routine (r0..r3 of the row; r0 moves to the next row): s0 = r0 x 256 +
    // 8192, a = (W1 r1 + 4) >> 3, b = (W7 r1 + 4) >> 3, c = (W3 r3 + 4) >> 3, d = (4 - W5 r3) >> 3,
    // h = (W6 r2 + 4) >> 3, k = (W2 r2 + 4) >> 3, y1, y2 = (181 (q +- w) + 128) >> 8, values to be
    // shifted by 14. Leaves the lane mask in lr.
    S_row_values SparseRow()
    {
        LoadHalf(R4, R0, 2);
        LoadHalf(R5, R0, 6);
        OpImm(ARM_LDR, LR, SP, FRAME_POOL);
        Block(ARM_LDM_WB, LR, ArmRegisterList({R6, R7, R8, R9, R10}));
        Mla(R11, R6, R4, R10);      // W1 r1 + 4
        Mla(R4, R7, R4, R10);       // W7 r1 + 4
        Mla(R6, R8, R5, R10);       // W3 r3 + 4
        Mla(R5, R9, R5, R10);       // 4 - W5 r3
        Mov(R11, R11, ARM_ASR, 3);                   // a
        Shifted(ARM_ADD, R7, R11, R6, ARM_ASR, 3);   // p
        Shifted(ARM_SUB, R11, R11, R6, ARM_ASR, 3);  // q
        Mov(R4, R4, ARM_ASR, 3);                     // b
        Shifted(ARM_ADD, R6, R4, R5, ARM_ASR, 3);    // x
        Shifted(ARM_SUB, R4, R4, R5, ARM_ASR, 3);    // w
        Op(ARM_ADD, R5, R11, R4);
        Op(ARM_SUB, R4, R11, R4);
        Block(ARM_LDM_WB, LR, ArmRegisterList({R8, R9}));
        Mla(R5, R8, R5, R9);        // y1 before its >> 8
        Mla(R4, R8, R4, R9);        // y2
        LoadHalf(R2, R0, 4);
        Block(ARM_LDM, LR, ArmRegisterList({R8, R9, LR}));
        Mla(R11, R8, R2, R10);      // W6 r2 + 4
        Mla(R2, R9, R2, R10);       // W2 r2 + 4
        LoadHalfPost(R9, R0, 16);
        Mov(R9, R9, ARM_LSL, 8);
        OpImm(ARM_ADD, R9, R9, 8192);                // s0
        Shifted(ARM_ADD, R8, R9, R2, ARM_ASR, 3);    // m0
        Shifted(ARM_SUB, R2, R9, R2, ARM_ASR, 3);    // m3
        Shifted(ARM_ADD, R10, R9, R11, ARM_ASR, 3);  // m1
        Shifted(ARM_SUB, R9, R9, R11, ARM_ASR, 3);   // m2
        return RowValues(R12, R8, R7, R10, R5, R9, R4, R2, R6, 8, R11);
    }

    // The row's values m0 +- p, m1 +- y1, m2 +- y2, m3 +- x, y1 and y2 shifted by yshift first: each
    // sum goes to the register the previous pair's second term left (the first to `spare`), each
    // difference stays in its m. `other` is a second free register.
    S_row_values RowValues(int32_t spare, int32_t m0, int32_t p, int32_t m1, int32_t y1, int32_t m2, int32_t y2,
                           int32_t m3, int32_t x, int32_t yshift, int32_t other)
    {
        const int32_t m[4] = {m0, m1, m2, m3}, term[4] = {p, y1, y2, x}, shift[4] = {0, yshift, yshift, 0};
        int32_t sum[4];
        for (int32_t k = 0; k < 4; ++k) {
            Shifted(ARM_ADD, spare, m[k], term[k], ARM_ASR, shift[k]);
            Shifted(ARM_SUB, m[k], m[k], term[k], ARM_ASR, shift[k]);
            sum[k] = spare;
            spare = term[k];
        }
        return {{sum[0], sum[1], sum[2], sum[3], m3, m2, m1, m0}, {spare, other}};
    }

    // value >> shift added to the low lane and the high lane of a lane word (or making it).
    void AddLanes(int32_t lanes, int32_t low, int32_t high, int32_t shift, bool add)
    {
        if (add)
            Shifted(ARM_ADD, lanes, lanes, low, ARM_ASR, shift);
        else
            Mov(lanes, low, ARM_ASR, shift);
        Mov(high, high, ARM_ASR, shift);
        Shifted(ARM_ADD, lanes, lanes, high, ARM_LSL, 16);
    }

    // The row's values (>> shift) onto the prediction row at r3 (r3 moves on by 8) or alone,
    // saturated and stored at r1 (r1 moves on by the stride). Lane mask in lr.
    S_lanes Output(const S_row_values &r, int32_t shift, bool prediction)
    {
        const int32_t *v = r.v;
        S_lanes l;
        l.slow = e_->NewLabel(false);
        l.store = e_->NewLabel(false);
        l.even_a = r.free[1];
        l.odd_a = r.free[0];
        l.even_b = v[1];
        l.odd_b = v[0];
        if (prediction) {
            OpImm(ARM_LDR_POST, l.odd_a, R3, 8);
            Op(ARM_AND, l.even_a, l.odd_a, LR);
            Shifted(ARM_AND, l.odd_a, LR, l.odd_a, ARM_LSR, 8);
        }
        AddLanes(l.even_a, v[0], v[2], shift, prediction);
        AddLanes(l.odd_a, v[1], v[3], shift, prediction);
        if (prediction) {
            OpImm(ARM_LDR, l.odd_b, R3, -4);
            Op(ARM_AND, l.even_b, l.odd_b, LR);
            Shifted(ARM_AND, l.odd_b, LR, l.odd_b, ARM_LSR, 8);
        }
        AddLanes(l.even_b, v[4], v[6], shift, prediction);
        AddLanes(l.odd_b, v[5], v[7], shift, prediction);
        l.temps[0] = v[4];
        l.temps[1] = v[5];
        l.temps[2] = v[6];
        l.temps[3] = v[7];
        TestAndPack(l, v[2], prediction ? R2 : R3, prediction);
        return l;
    }

    // Any lane outside 0..255 takes the exact path; else the lanes pack into the two result words.
    // Then the words are stored at r1, which moves on by the stride (in `stride`, reloaded first
    // where the register served as scratch).
    void TestAndPack(const S_lanes &l, int32_t scratch, int32_t stride, bool reload_stride)
    {
        Op(ARM_ORR, scratch, l.even_a, l.odd_a);
        Op(ARM_ORR, scratch, scratch, l.even_b);
        Op(ARM_ORR, scratch, scratch, l.odd_b);
        Shifted(ARM_TST, ARM_NO_REG, scratch, LR, ARM_LSL, 8);
        Branch(ARM_NE, l.slow);
        Shifted(ARM_ORR, l.even_a, l.even_a, l.odd_a, ARM_LSL, 8);
        Shifted(ARM_ORR, l.even_b, l.even_b, l.odd_b, ARM_LSL, 8);
        e_->PlaceLabel(l.store);
        if (reload_stride)
            OpImm(ARM_LDR, stride, SP, FRAME_STRIDE);
        OpImm(ARM_STR, l.even_b, R1, 4);
        Op(ARM_STR_POST, l.even_a, R1, stride);
    }

    // The exact path: each lane word holds two signed 16-bit sums (the low one may have borrowed
    // from the high one), decoded, clamped one by one and packed.
    void ExactLanes(const S_lanes &l)
    {
        e_->PlaceLabel(l.slow);
        const int32_t words[4] = {l.even_a, l.odd_a, l.even_b, l.odd_b};
        for (int32_t i = 0; i < 4; ++i) {
            int32_t hi = words[i], lo = l.temps[i];
            Mov(lo, hi, ARM_LSL, 16);
            Mov(lo, lo, ARM_ASR, 16);
            Op(ARM_SUB, hi, hi, lo);
            Mov(hi, hi, ARM_ASR, 16);
            Clamp(lo);
            Clamp(hi);
        }
        for (int32_t half = 0; half < 2; ++half) {
            int32_t even_lo = l.temps[2 * half], odd_lo = l.temps[2 * half + 1];
            int32_t even_hi = words[2 * half], odd_hi = words[2 * half + 1];
            Shifted(ARM_ORR, even_lo, even_lo, odd_lo, ARM_LSL, 8);
            Shifted(ARM_ORR, even_lo, even_lo, even_hi, ARM_LSL, 16);
            Shifted(ARM_ORR, even_hi, even_lo, odd_hi, ARM_LSL, 24);
        }
        Branch(ARM_AL, l.store);
    }

    // Only column 0 was transformed: row k is the one value (r0 + 32) >> 6. Stride in r2, lane mask
    // in lr for the whole loop.
    void SingleRows()
    {
        S_asm_node *no_prediction = e_->NewLabel(false);
        OpImm(ARM_LDR, LR, SP, FRAME_POOL);
        OpImm(ARM_LDR, LR, LR, SPARSE_LANE_OFFSET);
        OpImm(ARM_CMP, ARM_NO_REG, R3, 0);
        Branch(ARM_EQ, no_prediction);
        S_lanes lanes[ROWS_PER_TURN];
        S_asm_node *loop = e_->NewLabel(true);
        for (int32_t i = 0; i < ROWS_PER_TURN; ++i) {
            S_lanes &l = lanes[i];
            l.slow = e_->NewLabel(false);
            l.store = e_->NewLabel(false);
            l.even_a = R6;
            l.odd_a = R5;
            l.even_b = R8;
            l.odd_b = R7;
            l.temps[0] = R9;
            l.temps[1] = R10;
            l.temps[2] = R11;
            l.temps[3] = R12;
            // The value in both lanes of r4.
            LoadHalfPost(R4, R0, 16);
            OpImm(ARM_ADD, R4, R4, 32);
            Mov(R4, R4, ARM_ASR, 6);
            Shifted(ARM_ADD, R4, R4, R4, ARM_LSL, 16);
            OpImm(ARM_LDR_POST, R5, R3, 8);
            Op(ARM_AND, R6, R5, LR);
            Shifted(ARM_AND, R5, LR, R5, ARM_LSR, 8);
            Op(ARM_ADD, R6, R6, R4);
            Op(ARM_ADD, R5, R5, R4);
            OpImm(ARM_LDR, R7, R3, -4);
            Op(ARM_AND, R8, R7, LR);
            Shifted(ARM_AND, R7, LR, R7, ARM_LSR, 8);
            Op(ARM_ADD, R8, R8, R4);
            Op(ARM_ADD, R7, R7, R4);
            TestAndPack(l, R9, R2, false);
        }
        EndRowLoop(loop);
        for (const S_lanes &l : lanes)
            ExactLanes(l);

        e_->PlaceLabel(no_prediction);
        S_asm_node *bare = e_->NewLabel(true);
        for (int32_t i = 0; i < ROWS_PER_TURN; ++i) {
            LoadHalfPost(R4, R0, 16);
            OpImm(ARM_ADD, R4, R4, 32);
            Mov(R4, R4, ARM_ASR, 6);
            Clamp(R4);
            Shifted(ARM_ORR, R4, R4, R4, ARM_LSL, 8);
            Shifted(ARM_ORR, R4, R4, R4, ARM_LSL, 16);
            OpImm(ARM_STR, R4, R1, 4);
            Op(ARM_STR_POST, R4, R1, R2);
        }
        EndRowLoop(bare);
    }

    // value, destination, stride, prediction. The samples are widened to halfwords, the value
    // added, the sums clamped to 0..255 with halfword maximum and minimum and packed back to
    // bytes. (Saturating byte adds would be shorter, but the emulator that runs the tests does
    // not saturate them, nor its packs.)
    void WirelessMmxDcAdd()
    {
        // Halfword maximum and minimum (signed), in the layout of arm_wireless_mmx.h (tag 7).
        const uint32_t WMMX_WMAXSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E600160;
        const uint32_t WMMX_WMINSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E700160;
        const int32_t value = ARM_WR0, low = ARM_WR0 + 1, high = ARM_WR0 + 2, zero = ARM_WR0 + 3,
                  top = ARM_WR0 + 4;
        e_->Align(16);
        e_->EmitPrologue(0);
        // Beyond +-255 every sample saturates anyway; the clamp keeps the halfword sums exact.
        OpImm(ARM_CMP, ARM_NO_REG, R0, 255);
        e_->SetCondition(ARM_GT);
        OpImm(ARM_MOV, R0, ARM_NO_REG, 255);
        OpImm(ARM_CMN, ARM_NO_REG, R0, 255);
        e_->SetCondition(ARM_LT);
        OpImm(ARM_MVN, R0, ARM_NO_REG, 254);
        e_->EmitOp2(int32_t(WMMX_TBCSTH), value, R0);
        OpImm(ARM_MOV, R12, ARM_NO_REG, 255);
        e_->EmitOp2(int32_t(WMMX_TBCSTH), top, R12);
        e_->EmitOp3(int32_t(WMMX_WXOR), zero, zero, zero);
        for (int32_t y = 0; y < 8; ++y) {
            e_->EmitOpImm(int32_t(WmmxPostIndexed(WMMX_WLDRD)), low, R3, 8);
            e_->EmitOp2(int32_t(WMMX_WUNPCKEHUB), high, low);
            e_->EmitOp2(int32_t(WMMX_WUNPCKELUB), low, low);
            e_->EmitOp3(int32_t(WMMX_WADDH), high, high, value);
            e_->EmitOp3(int32_t(WMMX_WADDH), low, low, value);
            e_->EmitOp3(int32_t(WMMX_WMAXSH), high, high, zero);
            e_->EmitOp3(int32_t(WMMX_WMAXSH), low, low, zero);
            e_->EmitOp3(int32_t(WMMX_WMINSH), high, high, top);
            e_->EmitOp3(int32_t(WMMX_WMINSH), low, low, top);
            e_->EmitOp3(int32_t(WMMX_WPACKHUS), low, low, high);
            e_->EmitOpImm(int32_t(WMMX_WSTRD), low, R1, 0);
            Op(ARM_ADD, R1, R1, R2);
        }
        e_->EmitEpilogue();
    }

    C_arm_emitter *e_;
};

}    // namespace

void GenerateIdctRoutines(C_arm_emitter *e, bool wireless_mmx)
{
    C_idct_generator g(e);
    g.Generate(wireless_mmx);
}
