// Motion compensation generated at run time: thirteen plain ARM routines (ARMv4 instructions
// only) that predict 8x8 blocks at full- and half-sample positions, average a second prediction
// into the temporary block and copy not-coded blocks.
//
// Arguments: r0 source, r1 destination, r2 source stride, r3 destination stride. Four samples
// are processed per 32-bit word (the leftmost sample in the low byte). Each routine dispatches
// on the source's byte offset to one of four bodies; a body handles the block as two columns of
// words, the left one top-down and the right one bottom-up (so the pointers need no rewind), with
// every row unrolled. Unaligned rows are loaded as two aligned words and joined by shifts.
#include "arm_emitter.h"
#include "block_routines.h"

namespace {

enum { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, LR = 14 };
enum { SRC = R0, DST = R1, SSTRIDE = R2, DSTRIDE = R3 };

enum E_kind { KIND_FULL, KIND_H, KIND_V, KIND_D };

struct S_mc_spec {
    E_kind kind;
    int32_t rounding;
    bool average;     // into the temporary block (row stride 8)
};

class C_mc_generator {
public:
    explicit C_mc_generator(C_arm_emitter *e) : e_(e) {}

    void Routine(const S_mc_spec &spec)
    {
        e_->Align(16);
        e_->EmitPrologue(0);
        S_asm_node *body0 = e_->NewLabel(false), *body2 = e_->NewLabel(false), *body3 = e_->NewLabel(false);
        e_->SetFlags();
        e_->EmitOpShift(ARM_MOV, R12, ARM_NO_REG, SRC, ARM_LSL, 30);
        e_->EmitBranch(ARM_B, ARM_EQ, body0);
        e_->EmitOpImm(ARM_BIC, SRC, SRC, 3);
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, R12, int32_t(0x80000000u));
        e_->EmitBranch(ARM_B, ARM_EQ, body2);
        e_->EmitBranch(ARM_B, ARM_HI, body3);
        Body(spec, 1);
        e_->PlaceLabel(body2);
        Body(spec, 2);
        e_->PlaceLabel(body3);
        Body(spec, 3);
        e_->PlaceLabel(body0);
        Body(spec, 0);
    }

    // Aligned copies of 8x8 or 16x16 samples.
    void Copy(int32_t size)
    {
        e_->Align(16);
        e_->EmitPrologue(0);
        const int32_t regs[4] = {R4, R5, R6, R7};
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t w = 0; w < size / 4; ++w)
                e_->EmitOpImm(ARM_LDR, regs[w], SRC, 4 * w);
            e_->EmitOp3(ARM_ADD, SRC, SRC, SSTRIDE);
            for (int32_t w = 0; w < size / 4; ++w)
                e_->EmitOpImm(ARM_STR, regs[w], DST, 4 * w);
            e_->EmitOp3(ARM_ADD, DST, DST, DSTRIDE);
        }
        e_->EmitEpilogue();
    }

private:
    // Masks kept in registers for the whole routine.
    enum { ONE = R4, MASK_FE = R5, MASK_3F = R6, MASK_03 = R7 };

    void Body(const S_mc_spec &spec, int32_t offset)
    {
        spec_ = spec;
        offset_ = offset;
        // 0x01010101, and what is derived from it.
        e_->EmitOpImm(ARM_MOV, ONE, ARM_NO_REG, 1);
        e_->EmitOpShift(ARM_ORR, ONE, ONE, ONE, ARM_LSL, 8);
        e_->EmitOpShift(ARM_ORR, ONE, ONE, ONE, ARM_LSL, 16);
        e_->EmitOpShift(ARM_MVN, MASK_FE, ARM_NO_REG, ONE, ARM_LSL, 0);
        if (spec.kind == KIND_D) {
            e_->EmitOpShift(ARM_RSB, MASK_3F, ONE, ONE, ARM_LSL, 6);    // 63 x 0x01010101
            e_->EmitOpShift(ARM_ADD, MASK_03, ONE, ONE, ARM_LSL, 1);
            if (spec.rounding == 0)
                e_->EmitOpShift(ARM_MOV, ONE, ARM_NO_REG, ONE, ARM_LSL, 1);    // 0x02020202
        }
        int32_t rows = spec.kind == KIND_V || spec.kind == KIND_D ? 9 : 8;
        for (int32_t column = 0; column < 2; ++column) {
            up_ = column == 1;
            if (up_) {
                // Right column, from the bottom row up: the pointers stand one row below it.
                e_->EmitOpImm(ARM_ADD, SRC, SRC, 4);
                e_->EmitOp3(ARM_SUB, SRC, SRC, SSTRIDE);
                e_->EmitOpImm(ARM_ADD, DST, DST, 4);
                if (spec.average)
                    e_->EmitOpImm(ARM_SUB, DST, DST, 8);
                else
                    e_->EmitOp3(ARM_SUB, DST, DST, DSTRIDE);
            }
            Column(rows, column);
        }
        e_->EmitEpilogue();
    }

    // Loads the next source row's word of this column into a, and (h, d) the word one sample to
    // the right into b; t0 and t1 are scratch.
    void LoadRow(int32_t column, int32_t a, int32_t b, int32_t t0, int32_t t1)
    {
        (void)column;
        int32_t o = offset_;
        bool need_b = b >= 0;
        int32_t post = up_ ? ARM_LDR_POST_DOWN : ARM_LDR_POST;
        if (o == 0) {
            if (need_b)
                e_->EmitOpImm(ARM_LDR, t1, SRC, 4);
            e_->EmitOpShift(post, a, SRC, SSTRIDE, ARM_LSL, 0);
            if (need_b) {
                e_->EmitOpShift(ARM_MOV, b, ARM_NO_REG, a, ARM_LSR, 8);
                e_->EmitOpShift(ARM_ORR, b, b, t1, ARM_LSL, 24);
            }
            return;
        }
        if (o == 3 && need_b) {
            e_->EmitOpImm(ARM_LDR, b, SRC, 4);
            e_->EmitOpShift(post, t0, SRC, SSTRIDE, ARM_LSL, 0);
            e_->EmitOpShift(ARM_MOV, a, ARM_NO_REG, t0, ARM_LSR, 24);
            e_->EmitOpShift(ARM_ORR, a, a, b, ARM_LSL, 8);
            return;
        }
        e_->EmitOpImm(ARM_LDR, t1, SRC, 4);
        e_->EmitOpShift(post, t0, SRC, SSTRIDE, ARM_LSL, 0);
        e_->EmitOpShift(ARM_MOV, a, ARM_NO_REG, t0, ARM_LSR, 8 * o);
        e_->EmitOpShift(ARM_ORR, a, a, t1, ARM_LSL, 32 - 8 * o);
        if (need_b) {
            e_->EmitOpShift(ARM_MOV, b, ARM_NO_REG, t0, ARM_LSR, 8 * o + 8);
            e_->EmitOpShift(ARM_ORR, b, b, t1, ARM_LSL, 24 - 8 * o);
        }
    }

    // d = rounded-up (rounding 0) or rounded-down average of a and b; t is scratch, d may be a.
    void Average2(int32_t d, int32_t a, int32_t b, int32_t t, int32_t rounding)
    {
        e_->EmitOp3(ARM_EOR, t, a, b);
        e_->EmitOp3(ARM_AND, t, t, MASK_FE);
        e_->EmitOp3(rounding ? ARM_AND : ARM_ORR, d, a, b);
        e_->EmitOpShift(rounding ? ARM_ADD : ARM_SUB, d, d, t, ARM_LSR, 1);
    }

    // Writes the row's word q: straight, or averaged into the temporary block.
    void Output(int32_t q, int32_t t0, int32_t t1)
    {
        if (spec_.average) {
            e_->EmitOpImm(ARM_LDR, t0, DST, 0);
            Average2(q, t0, q, t1, 0);
            e_->EmitOpImm(ARM_STR_POST, q, DST, up_ ? -8 : 8);
        } else {
            e_->EmitOpShift(up_ ? ARM_STR_POST_DOWN : ARM_STR_POST, q, DST, DSTRIDE, ARM_LSL, 0);
        }
    }

    void Column(int32_t rows, int32_t column)
    {
        int32_t rounding = spec_.average ? 0 : spec_.rounding;
        switch (spec_.kind) {
        case KIND_FULL:
            for (int32_t y = 0; y < rows; ++y) {
                LoadRow(column, R8, -1, R9, R10);
                Output(R8, R9, R10);
            }
            break;
        case KIND_H:
            for (int32_t y = 0; y < rows; ++y) {
                LoadRow(column, R8, R9, R10, R11);
                Average2(R8, R8, R9, R10, rounding);
                Output(R8, R9, R10);
            }
            break;
        case KIND_V: {
            int32_t previous = R8, fresh = R9;
            for (int32_t y = 0; y < rows; ++y) {
                LoadRow(column, fresh, -1, R10, R11);
                if (y > 0) {
                    Average2(R12, previous, fresh, R10, rounding);
                    Output(R12, R10, R11);
                }
                int32_t t = previous;
                previous = fresh;
                fresh = t;
            }
            break;
        }
        case KIND_D: {
            // Per row: high parts H = (a >> 2 & 0x3F..) + (b >> 2 & 0x3F..) and low parts
            // L = (a & 3..) + (b & 3..); a row out = H + H' + ((L + L' + rounding) >> 2 & 3..).
            int32_t high = R8, low = R9;               // of the previous row
            int32_t w[4] = {R10, R11, R12, LR};
            for (int32_t y = 0; y < rows; ++y) {
                int32_t a = w[2], b = w[3];
                LoadRow(column, a, b, w[0], w[1]);
                e_->EmitOpShift(ARM_AND, w[0], MASK_3F, a, ARM_LSR, 2);
                e_->EmitOpShift(ARM_AND, w[1], MASK_3F, b, ARM_LSR, 2);
                e_->EmitOp3(ARM_ADD, w[0], w[0], w[1]);
                e_->EmitOp3(ARM_AND, a, a, MASK_03);
                e_->EmitOp3(ARM_AND, b, b, MASK_03);
                e_->EmitOp3(ARM_ADD, a, a, b);
                // New parts: w[0] high, a low.
                if (y > 0) {
                    e_->EmitOp3(ARM_ADD, w[1], high, w[0]);
                    e_->EmitOp3(ARM_ADD, b, low, a);
                    e_->EmitOp3(ARM_ADD, b, b, ONE);
                    e_->EmitOpShift(ARM_AND, b, MASK_03, b, ARM_LSR, 2);
                    e_->EmitOp3(ARM_ADD, w[1], w[1], b);
                    Output(w[1], high, low);
                }
                int32_t new_high = w[0], new_low = a;
                int32_t free0 = high, free1 = low;
                high = new_high;
                low = new_low;
                w[0] = free0;
                w[2] = free1;
                // w[1] and w[3] stay scratch.
            }
            break;
        }
        }
    }

    C_arm_emitter *e_;
    S_mc_spec spec_ = {};
    int32_t offset_ = 0;
    bool up_ = false;
};

}    // namespace

void GenerateMcRoutines(C_arm_emitter *e)
{
    // In the order of E_generated_entry.
    static const S_mc_spec SPECS[] = {
        {KIND_FULL, 0, true}, {KIND_H, 0, true}, {KIND_V, 0, true}, {KIND_D, 0, true},
        {KIND_FULL, 0, false},
        {KIND_H, 0, false}, {KIND_H, 1, false}, {KIND_V, 0, false}, {KIND_V, 1, false},
        {KIND_D, 0, false}, {KIND_D, 1, false},
    };
    C_mc_generator g(e);
    for (const S_mc_spec &spec : SPECS)
        g.Routine(spec);
    g.Copy(8);
    g.Copy(16);
}
