// The inverse DCT generated at run time: a full 8x8 transform and a sparse one for blocks whose
// coefficients lie in columns 0-3 (both plain ARM, ARMv4 instructions), and with Wireless MMX a
// DC add. Integer Chen-Wang butterflies, columns first; see the formulas in the routine tests'
// model.
//
// Arguments: r0 coefficients (raster order, 16 bytes a row, transformed in place), r1
// destination, r2 its stride, r3 prediction (8 bytes a row) or null, on the stack the mask of
// columns that may hold coefficients (bit k: column k). The column pass is a
// subroutine shared by both transforms (called with BL, r0 = top of the column).
#include "arm_emitter.h"
#include "arm_wireless_mmx.h"
#include "block_routines.h"

namespace {

enum { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, SP = 13, LR = 14, PC = 15 };

// The prologue saves r4-r11 and lr above the frame; the fifth argument lies above them.
const int kSavedBytes = 9 * 4;

// Halfword maximum and minimum (signed), in the layout of arm_wireless_mmx.h (tag 7).
const uint32_t WMMX_WMAXSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E600160;
const uint32_t WMMX_WMINSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E700160;

enum E_constant { C_W1, C_W2, C_W3, C_W5, C_W6, C_W7, C_2276, C_3406, C_799, C_4017, C_3784, C_1568, C_181, C_COUNT };
const int32_t kConstants[C_COUNT] = {2841, 2676, 2408, 1609, 1108, 565, 2276, 3406, 799, 4017, 3784, 1568, 181};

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
    void NewPool() { pool_ = e_->NewData(kConstants, sizeof kConstants); }
    void PlacePool() { e_->PlaceLabel(pool_); }
    void LoadConstant(int rd, E_constant c) { e_->EmitLabelLoad(ARM_LDR, rd, pool_, 4 * c); }

    void LoadHalf(int rd, int base, int offset)
    {
        e_->SetSignedHalfwordAccess();
        e_->EmitOpImm(ARM_LDR, rd, base, offset);
    }
    void StoreHalf(int rd, int base, int offset)
    {
        e_->SetHalfwordAccess();
        e_->EmitOpImm(ARM_STR, rd, base, offset);
    }
    void Mov(int rd, int rm, int shift, int amount) { e_->EmitOpShift(ARM_MOV, rd, ARM_NO_REG, rm, shift, amount); }
    void Op(int op, int rd, int rn, int rm) { e_->EmitOp3(op, rd, rn, rm); }
    void OpImm(int op, int rd, int rn, int imm) { e_->EmitOpImm(op, rd, rn, imm); }
    // rd = rn * constant (rd may be rn); k is scratch for the constant.
    void MulConst(int rd, int rn, E_constant c, int k)
    {
        LoadConstant(k, c);
        e_->EmitOpShift(ARM_MUL, rd, rn, k, ARM_LSL, 0);
    }
    // rd = rn * constant + ra; rd must differ from k.
    void MlaConst(int rd, int rn, E_constant c, int ra, int k)
    {
        LoadConstant(k, c);
        e_->EmitMul4(ARM_MLA, rd, k, rn, ra);
    }
    void Return() { Mov(PC, LR, ARM_LSL, 0); }

    // Pass 1 on one column: c0..c7 at r0 + 16k, results back as 16-bit values (>> 8). Uses
    // r1-r11 and lr, not r12.
    S_asm_node *ColumnPass()
    {
        NewPool();
        S_asm_node *entry = e_->NewLabel(true);
        S_asm_node *general = e_->NewLabel(false), *two = e_->NewLabel(false);
        const int c[8] = {R4, R5, R6, R7, R8, R9, R10, R11};
        for (int k = 0; k < 8; ++k)
            LoadHalf(c[k], R0, 16 * k);
        Op(ARM_ORR, R3, R6, R7);
        for (int k = 4; k < 7; ++k)
            Op(ARM_ORR, R3, R3, c[k]);
        e_->SetFlags();
        Op(ARM_ORR, R3, R3, R11);
        e_->EmitBranch(ARM_B, ARM_NE, general);
        OpImm(ARM_CMP, ARM_NO_REG, R5, 0);
        e_->EmitBranch(ARM_B, ARM_NE, two);
        // DC only (or nothing): c0 x 8 everywhere.
        OpImm(ARM_CMP, ARM_NO_REG, R4, 0);
        e_->SetCondition(ARM_EQ);
        Return();
        Mov(R4, R4, ARM_LSL, 3);
        for (int k = 1; k < 8; ++k)
            StoreHalf(R4, R0, 16 * k);
        StoreHalf(R4, R0, 0);
        Return();

        // c0 and c1: (s +- W c1) >> 8 with s = c0 x 2048 + 128.
        e_->PlaceLabel(two);
        Mov(R4, R4, ARM_LSL, 11);
        OpImm(ARM_ADD, R4, R4, 128);
        const E_constant w[4] = {C_W1, C_W3, C_W5, C_W7};
        for (int k = 0; k < 4; ++k) {
            MulConst(R6, R5, w[k], R7);
            Op(ARM_ADD, R7, R4, R6);
            Mov(R7, R7, ARM_ASR, 8);
            StoreHalf(R7, R0, 16 * k);
            Op(ARM_SUB, R7, R4, R6);
            Mov(R7, R7, ARM_ASR, 8);
            StoreHalf(R7, R0, 16 * (7 - k));
        }
        Return();

        e_->PlaceLabel(general);
        // s0 = c0 x 2048 + 128 (r4), s1 = c4 x 2048 (r8)
        Mov(R4, R4, ARM_LSL, 11);
        OpImm(ARM_ADD, R4, R4, 128);
        S_asm_node *half = e_->NewLabel(false);
        Op(ARM_ORR, R3, R8, R9);
        Op(ARM_ORR, R3, R3, R10);
        e_->SetFlags();
        Op(ARM_ORR, R3, R3, R11);
        e_->EmitBranch(ARM_B, ARM_EQ, half);
        Mov(R8, R8, ARM_LSL, 11);
        Butterfly(R1, R2, false, false);
        ColumnOutputs();
        e_->PlaceLabel(half);
        Butterfly(R1, R2, false, true);
        ColumnOutputs();
        PlacePool();
        return entry;
    }

    // Outputs >> 8 back into the column.
    void ColumnOutputs()
    {
        const int out[8][3] = {
            {ARM_ADD, R7, R2}, {ARM_ADD, R6, R10}, {ARM_ADD, R4, R5}, {ARM_ADD, R1, R9},
            {ARM_SUB, R1, R9}, {ARM_SUB, R4, R5}, {ARM_SUB, R6, R10}, {ARM_SUB, R7, R2},
        };
        for (int k = 0; k < 8; ++k) {
            Op(out[k][0], R3, out[k][1], out[k][2]);
            Mov(R3, R3, ARM_ASR, 8);
            StoreHalf(R3, R0, 16 * k);
        }
        Return();
    }

    // The shared butterfly on r4 (s0), r5 (c1), r6 (c2), r7 (c3), r8 (s1), r9 (c5), r10 (c6),
    // r11 (c7); t0-t3 are scratch. Leaves m0 r7, p t1(=r2 in the column pass), m1 r6, y1 r10,
    // m2 r4, y2 r5, m3 t0, x r9 (see the register comments below). rows selects the rounding of
    // y1 and y2 used by the full row pass.
    void Butterfly(int t0, int t1, bool rows, bool half)
    {
        if (half) {
            // c4..c7 are zero: the same values with the zero terms left out (t + 2276 c1 = W1 c1,
            // u - 4017 c3 = -W5 c3, g + 1568 c2 = W2 c2, e = f = s0).
            MulConst(R11, R5, C_W7, t1);       // b
            MulConst(R5, R5, C_W1, t1);        // a
            MulConst(R9, R7, C_W3, t1);        // c
            MulConst(R7, R7, C_W5, t1);        // -d
            MulConst(R10, R6, C_W6, t1);       // h
            MulConst(R6, R6, C_W2, t1);        // k
            Op(ARM_ADD, t1, R5, R9);           // p
            Op(ARM_SUB, R5, R5, R9);           // q
            Op(ARM_SUB, R9, R11, R7);          // x = b + d
            Op(ARM_ADD, R11, R11, R7);         // w = b - d
            Op(ARM_ADD, R7, R4, R6);           // m0
            Op(ARM_SUB, t0, R4, R6);           // m3
            Op(ARM_ADD, R6, R4, R10);          // m1
            Op(ARM_SUB, R4, R4, R10);          // m2
        } else {
            FullButterfly(t0, t1);
        }
        // y1 -> r10, y2 -> r5 (r8 holds 181)
        Op(ARM_ADD, R10, R5, R11);
        Op(ARM_SUB, R5, R5, R11);
        LoadConstant(R8, C_181);
        const int y[2] = {R10, R5};
        for (int i = 0; i < 2; ++i) {
            if (rows) {
                OpImm(ARM_ADD, y[i], y[i], 4);
                Mov(y[i], y[i], ARM_ASR, 3);
                e_->EmitOpShift(ARM_MUL, y[i], y[i], R8, ARM_LSL, 0);
                OpImm(ARM_ADD, y[i], y[i], 16);
                Mov(y[i], y[i], ARM_ASR, 5);
            } else {
                e_->EmitOpShift(ARM_MUL, y[i], y[i], R8, ARM_LSL, 0);
                OpImm(ARM_ADD, y[i], y[i], 128);
                Mov(y[i], y[i], ARM_ASR, 8);
            }
        }
    }

    void FullButterfly(int t0, int t1)
    {
        Op(ARM_ADD, t0, R5, R11);
        MulConst(t0, t0, C_W7, t1);
        MlaConst(R5, R5, C_2276, t0, t1);
        MulConst(R11, R11, C_3406, t1);
        Op(ARM_SUB, R11, t0, R11);
        Op(ARM_ADD, t0, R9, R7);
        MulConst(t0, t0, C_W3, t1);
        MulConst(R9, R9, C_799, t1);
        Op(ARM_SUB, R9, t0, R9);
        MulConst(R7, R7, C_4017, t1);
        Op(ARM_SUB, R7, t0, R7);
        Op(ARM_ADD, t0, R4, R8);
        Op(ARM_SUB, R4, R4, R8);
        Op(ARM_ADD, R8, R6, R10);
        MulConst(R8, R8, C_W6, t1);
        MulConst(R10, R10, C_3784, t1);
        Op(ARM_SUB, R10, R8, R10);
        MlaConst(R6, R6, C_1568, R8, t1);
        Op(ARM_ADD, t1, R5, R9);
        Op(ARM_SUB, R5, R5, R9);
        Op(ARM_ADD, R9, R11, R7);
        Op(ARM_SUB, R11, R11, R7);
        Op(ARM_ADD, R7, t0, R6);
        Op(ARM_SUB, t0, t0, R6);
        Op(ARM_ADD, R6, R4, R10);
        Op(ARM_SUB, R4, R4, R10);
    }

    // Pass 2 and output for one transform.
    void Transform(S_asm_node *column, bool full)
    {
        NewPool();
        e_->Align(16);
        e_->EmitPrologue(16);
        // Frame: [sp] destination, [sp + 4] stride, [sp + 8] prediction, [sp + 12] end of block.
        OpImm(ARM_STR, R1, SP, 0);
        OpImm(ARM_STR, R2, SP, 4);
        OpImm(ARM_STR, R3, SP, 8);
        // Columns without coefficients stay zero: only those the mask names are transformed.
        // The column pass leaves r12 alone.
        OpImm(ARM_LDR, R12, SP, 16 + kSavedBytes);
        int columns = full ? 8 : 4;
        for (int i = 0; i < columns; ++i) {
            OpImm(ARM_TST, ARM_NO_REG, R12, 1 << i);
            e_->EmitBranch(ARM_BL, ARM_NE, column);
            OpImm(ARM_ADD, R0, R0, 2);
        }
        OpImm(ARM_SUB, R0, R0, 2 * columns);
        // With coefficients in column 0 alone every row holds one value.
        S_asm_node *single = e_->NewLabel(false);
        OpImm(ARM_BIC, LR, R12, 1);
        OpImm(ARM_ADD, R12, R0, 128);
        OpImm(ARM_STR, R12, SP, 12);
        OpImm(ARM_LDR, R1, SP, 0);
        OpImm(ARM_LDR, R2, SP, 4);
        OpImm(ARM_LDR, R3, SP, 8);
        OpImm(ARM_CMP, ARM_NO_REG, LR, 0);
        e_->EmitBranch(ARM_B, ARM_EQ, single);
        RowLoops(full, false);
        e_->PlaceLabel(single);
        RowLoops(full, true);
        PlacePool();
    }

    // The row loop with a prediction and, when r3 is null, the one without.
    void RowLoops(bool full, bool single)
    {
        S_asm_node *no_prediction = e_->NewLabel(false);
        OpImm(ARM_CMP, ARM_NO_REG, R3, 0);
        e_->EmitBranch(ARM_B, ARM_EQ, no_prediction);
        RowLoop(full, true, single);
        e_->PlaceLabel(no_prediction);
        RowLoop(full, false, single);
    }

    // single: every row holds its first value alone.
    void RowLoop(bool full, bool prediction, bool single)
    {
        S_asm_node *loop = e_->NewLabel(true);
        if (single) {
            // One value for the whole row: (r0 + 32) >> 6.
            LoadHalf(R4, R0, 0);
            OpImm(ARM_ADD, R4, R4, 32);
            SingleOutput(prediction);
        } else {
            RowTransform(full, prediction);
        }
        OpImm(ARM_ADD, R0, R0, 16);
        Op(ARM_ADD, R1, R1, R2);
        if (prediction)
            OpImm(ARM_ADD, R3, R3, 8);
        OpImm(ARM_LDR, R12, SP, 12);
        Op(ARM_CMP, ARM_NO_REG, R0, R12);
        e_->EmitBranch(ARM_B, ARM_NE, loop);
        e_->EmitEpilogue();
    }

    // One row through the butterflies, added to the prediction and stored.
    void RowTransform(bool full, bool prediction)
    {
        const int n = full ? 8 : 4;
        const int r[8] = {R4, R5, R6, R7, R8, R9, R10, R11};
        for (int k = 0; k < n; ++k)
            LoadHalf(r[k], R0, 2 * k);
        int shift;
        if (full) {
            // s0 = (r0 + 32) x 2048, s1 = r4 x 2048
            OpImm(ARM_ADD, R4, R4, 32);
            Mov(R4, R4, ARM_LSL, 11);
            Mov(R8, R8, ARM_LSL, 11);
            Butterfly(R12, LR, true, false);
            shift = 17;
        } else {
            SparseRow();
            shift = 14;
        }
        // Live now: m0 r7, p lr, m1 r6, y1 r10, m2 r4, y2 r5, m3 r12, x r9; free r8, r11.
        Op(ARM_ADD, R11, R7, LR);
        Op(ARM_SUB, R7, R7, LR);        // v7
        Op(ARM_ADD, R8, R6, R10);       // v1
        Op(ARM_SUB, R6, R6, R10);       // v6
        Op(ARM_ADD, R10, R4, R5);       // v2
        Op(ARM_SUB, R4, R4, R5);        // v5
        Op(ARM_ADD, R5, R12, R9);       // v3
        Op(ARM_SUB, R12, R12, R9);      // v4
        const int v[8] = {R11, R8, R10, R5, R12, R4, R6, R7};
        Output(v, shift, prediction);
    }

    // The sparse row transform on r4..r7 (r0..r3), leaving the same registers as the butterfly.
    void SparseRow()
    {
        // s0 = r0 x 256 + 8192 -> r4
        Mov(R4, R4, ARM_LSL, 8);
        OpImm(ARM_ADD, R4, R4, 8192);
        // a = (W1 r1 + 4) >> 3 -> r8, b = (W7 r1 + 4) >> 3 -> r5
        ScaledProduct(ARM_ADD, R8, R5, C_W1);
        ScaledProduct(ARM_ADD, R5, R5, C_W7);
        // c = (W3 r3 + 4) >> 3 -> r9, d = (4 - W5 r3) >> 3 -> r7
        ScaledProduct(ARM_ADD, R9, R7, C_W3);
        ScaledProduct(ARM_RSB, R7, R7, C_W5);
        // h = (W6 r2 + 4) >> 3 -> r10, k = (W2 r2 + 4) >> 3 -> r6
        ScaledProduct(ARM_ADD, R10, R6, C_W6);
        ScaledProduct(ARM_ADD, R6, R6, C_W2);
        // p = a + c -> lr, q = a - c -> r8
        Op(ARM_ADD, LR, R8, R9);
        Op(ARM_SUB, R8, R8, R9);
        // x = b + d -> r9, w = b - d -> r11
        Op(ARM_ADD, R9, R5, R7);
        Op(ARM_SUB, R11, R5, R7);
        // m0 = s0 + k -> r7, m3 = s0 - k -> r12, m1 = s0 + h -> r6, m2 = s0 - h -> r4
        Op(ARM_ADD, R7, R4, R6);
        Op(ARM_SUB, R12, R4, R6);
        Op(ARM_ADD, R6, R4, R10);
        Op(ARM_SUB, R4, R4, R10);
        // y1 = (181 (q + w) + 128) >> 8 -> r10, y2 = (181 (q - w) + 128) >> 8 -> r5
        Op(ARM_ADD, R10, R8, R11);
        Op(ARM_SUB, R5, R8, R11);
        LoadConstant(R8, C_181);
        const int y[2] = {R10, R5};
        for (int i = 0; i < 2; ++i) {
            e_->EmitOpShift(ARM_MUL, y[i], y[i], R8, ARM_LSL, 0);
            OpImm(ARM_ADD, y[i], y[i], 128);
            Mov(y[i], y[i], ARM_ASR, 8);
        }
    }

    // rd = (W rn + 4) >> 3 (op ADD) or (4 - W rn) >> 3 (op RSB); lr is scratch.
    void ScaledProduct(int op, int rd, int rn, E_constant c)
    {
        MulConst(rd, rn, c, LR);
        OpImm(op, rd, rd, 4);
        Mov(rd, rd, ARM_ASR, 3);
    }

    // Adds the prediction to (v >> shift), saturates and stores the 8 samples at r1; r9 and lr
    // are scratch.
    void Output(const int *v, int shift, bool prediction)
    {
        if (prediction) {
            // Byte loads: one instruction a sample, where unpacking a word takes two.
            for (int k = 0; k < 8; k += 2) {
                e_->SetByteAccess();
                OpImm(ARM_LDR, R9, R3, k);
                e_->SetByteAccess();
                OpImm(ARM_LDR, LR, R3, k + 1);
                e_->EmitOpShift(ARM_ADD, v[k], R9, v[k], ARM_ASR, shift);
                e_->EmitOpShift(ARM_ADD, v[k + 1], LR, v[k + 1], ARM_ASR, shift);
            }
        } else {
            for (int k = 0; k < 8; ++k)
                Mov(v[k], v[k], ARM_ASR, shift);
        }
        SaturateAndStore(v);
    }

    // v outside 0..255: 0 when negative, else 255.
    void Clamp(int v)
    {
        OpImm(ARM_CMP, ARM_NO_REG, v, 256);
        e_->SetCondition(ARM_CS);
        e_->EmitOpShift(ARM_MVN, v, ARM_NO_REG, v, ARM_ASR, 31);
        e_->SetCondition(ARM_CS);
        OpImm(ARM_AND, v, v, 0xFF);
    }

    void Store(const int *v)
    {
        for (int half = 0; half < 2; ++half) {
            const int *h = v + 4 * half;
            e_->EmitOpShift(ARM_ORR, h[0], h[0], h[1], ARM_LSL, 8);
            e_->EmitOpShift(ARM_ORR, h[0], h[0], h[2], ARM_LSL, 16);
            e_->EmitOpShift(ARM_ORR, h[0], h[0], h[3], ARM_LSL, 24);
            OpImm(ARM_STR, h[0], R1, 4 * half);
        }
    }

    // One value (r4 = r0 + 32, still to be shifted by 6) for the whole row.
    void SingleOutput(bool prediction)
    {
        Mov(R4, R4, ARM_ASR, 6);
        if (!prediction) {
            Clamp(R4);
            e_->EmitOpShift(ARM_ORR, R4, R4, R4, ARM_LSL, 8);
            e_->EmitOpShift(ARM_ORR, R4, R4, R4, ARM_LSL, 16);
            OpImm(ARM_STR, R4, R1, 0);
            OpImm(ARM_STR, R4, R1, 4);
            return;
        }
        const int v[8] = {R5, R6, R7, R8, R9, R10, R11, R12};
        for (int half = 0; half < 2; ++half) {
            OpImm(ARM_LDR, LR, R3, 4 * half);
            const int *h = v + 4 * half;
            OpImm(ARM_AND, h[0], LR, 0xFF);
            Op(ARM_ADD, h[0], h[0], R4);
            OpImm(ARM_AND, h[1], LR, 0xFF00);
            e_->EmitOpShift(ARM_ADD, h[1], R4, h[1], ARM_LSR, 8);
            OpImm(ARM_AND, h[2], LR, 0xFF0000);
            e_->EmitOpShift(ARM_ADD, h[2], R4, h[2], ARM_LSR, 16);
            e_->EmitOpShift(ARM_ADD, h[3], R4, LR, ARM_LSR, 24);
        }
        SaturateAndStore(v);
    }

    // Saturation only when some sample needs it; lr is scratch.
    void SaturateAndStore(const int *v)
    {
        S_asm_node *in_range = e_->NewLabel(false);
        Op(ARM_ORR, LR, v[0], v[1]);
        for (int k = 2; k < 8; ++k)
            Op(ARM_ORR, LR, LR, v[k]);
        e_->SetFlags();
        OpImm(ARM_BIC, LR, LR, 0xFF);
        e_->EmitBranch(ARM_B, ARM_EQ, in_range);
        for (int k = 0; k < 8; ++k)
            Clamp(v[k]);
        e_->PlaceLabel(in_range);
        Store(v);
    }

    // value, destination, stride, prediction. The samples are widened to halfwords, the value
    // added, the sums clamped to 0..255 with halfword maximum and minimum and packed back to
    // bytes. (Saturating byte adds would be shorter, but the emulator that runs the tests does
    // not saturate them, nor its packs.)
    void WirelessMmxDcAdd()
    {
        const int value = ARM_WR0, low = ARM_WR0 + 1, high = ARM_WR0 + 2, zero = ARM_WR0 + 3,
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
        for (int y = 0; y < 8; ++y) {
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
    S_asm_node *pool_ = nullptr;
};

}    // namespace

void GenerateIdctRoutines(C_arm_emitter *e, bool wireless_mmx)
{
    C_idct_generator g(e);
    g.Generate(wireless_mmx);
}
