// Shared pieces of the conversion routine generators: the frame slots, the caller's stack
// arguments and the per-pixel table lookups, all written through the run-time assembler.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "arm_emitter.h"
#include "video_output.h"

// The registers the conversion routines keep their state in.
enum E_yuv_reg {
    YR_Y = 0, YR_U = 1, YR_V = 2, YR_D = 3, YR_TBL = 4, YR_STEP = 5, YR_A = 6, YR_B = 7, YR_L = 8, YR_T = 9,
    YR_P = 10, YR_G = 11, YR_CNT = 12,
    YR_ER = 11, YR_EG = 12, YR_EB = 14,     // carry bytes, in place of g and the counter
};

// Frame slots of the routines that take the plain routines' ten arguments (plain and Wireless
// MMX): bytes from SP after the prologue, then the caller's arguments 5-10 above the saved
// registers.
enum E_row_pair_slot {
    SLOT_PAIRS = 0, SLOT_LSX = 4, SLOT_YROW = 8, SLOT_ROWS = 12, SLOT_UROW = 16, SLOT_VROW = 20,
    SLOT_DROW = 24, SLOT_END = 28, SLOT_LSY = 32, SLOT_CSY = 36, ROW_PAIR_FRAME = 40,
    ARG_CSY = ROW_PAIR_FRAME + 36 + 4, ARG_LSY = ROW_PAIR_FRAME + 36 + 8, ARG_U = ROW_PAIR_FRAME + 36 + 12,
    ARG_V = ROW_PAIR_FRAME + 36 + 16, ARG_D = ROW_PAIR_FRAME + 36 + 20,
};

// slot += reg (shifted), through temp.
inline void EmitAddToSlot(C_arm_emitter *e, int32_t temp, int32_t slot, int32_t reg, int32_t shift_type = ARM_LSL,
                          int32_t amount = 0)
{
    e->EmitOpImm(ARM_LDR, temp, ARM_SP, slot);
    e->EmitOpShift(ARM_ADD, temp, temp, reg, shift_type, amount);
    e->EmitOpImm(ARM_STR, temp, ARM_SP, slot);
}

// --slot, back to loop while not 0; then the exit label and the routine's return.
inline void EmitCountDownAndReturn(C_arm_emitter *e, int32_t temp, int32_t slot, S_asm_node *loop, S_asm_node *exit)
{
    e->EmitOpImm(ARM_LDR, temp, ARM_SP, slot);
    e->SetFlags();
    e->EmitOpImm(ARM_SUB, temp, temp, 1);
    e->EmitOpImm(ARM_STR, temp, ARM_SP, slot);
    e->EmitBranch(ARM_B, ARM_NE, loop);
    e->PlaceLabel(exit);
    e->EmitEpilogue();
}

// Prologue of a ten-argument routine: r0-r3 and the arguments it keeps to their slots; to exit
// when the column or row count is not positive.
inline void EmitRowPairEntry(C_arm_emitter *e, int32_t temp, S_asm_node *exit)
{
    e->Align(16);
    e->EmitPrologue(ROW_PAIR_FRAME);
    const int32_t entry_slots[4] = {SLOT_PAIRS, SLOT_LSX, SLOT_YROW, SLOT_ROWS};
    for (int32_t r = 0; r < 4; ++r)
        e->EmitOpImm(ARM_STR, r, ARM_SP, entry_slots[r]);
    const int32_t copies[5][2] = {{ARG_CSY, SLOT_CSY}, {ARG_LSY, SLOT_LSY}, {ARG_U, SLOT_UROW},
                                  {ARG_V, SLOT_VROW}, {ARG_D, SLOT_DROW}};
    for (const auto &c : copies) {
        e->EmitOpImm(ARM_LDR, temp, ARM_SP, c[0]);
        e->EmitOpImm(ARM_STR, temp, ARM_SP, c[1]);
    }
    for (int32_t r : {3, 0}) {
        e->SetFlags();
        e->EmitOpImm(ARM_CMP, ARM_NO_REG, r, 0);
        e->EmitBranch(ARM_B, ARM_LE, exit);
    }
}

// After a row pair: the row starts move on (luma by two rows, chroma by one, the destination by
// two lines of the literal at line); then the next row pair or the return.
inline void EmitNextRowPair(C_arm_emitter *e, int32_t temp, int32_t scratch, S_asm_node *line, S_asm_node *loop,
                            S_asm_node *exit)
{
    e->EmitOpImm(ARM_LDR, scratch, ARM_SP, SLOT_LSY);
    EmitAddToSlot(e, temp, SLOT_YROW, scratch, ARM_LSL, 1);
    e->EmitOpImm(ARM_LDR, scratch, ARM_SP, SLOT_CSY);
    EmitAddToSlot(e, temp, SLOT_UROW, scratch);
    EmitAddToSlot(e, temp, SLOT_VROW, scratch);
    e->EmitLabelLoad(ARM_LDR, scratch, line, 0);
    EmitAddToSlot(e, temp, SLOT_DROW, scratch, ARM_LSL, 1);
    EmitCountDownAndReturn(e, temp, SLOT_ROWS, loop, exit);
}

// The destination line length as a literal word (placed after the code).
inline void PlaceLineLiteral(C_arm_emitter *e, S_asm_node *line, int32_t line_bytes)
{
    e->PlaceLabel(line);
    e->PlaceLabel(e->NewData(&line_bytes, 4));
}

// How one routine turns a luma sample and the block's chroma words into channel bits of the
// pixel word P, for the pixel in the given half (0 low, 1 high) of a 2-byte pixel pair.
class C_yuv_pixel_writer {
public:
    C_yuv_pixel_writer(C_arm_emitter *e, const S_display_layout &d, bool carry) : e_(e), d_(d), carry_(carry) {}

    // The luma sample in L: looks up L[y] (unless L already holds it), then the three channels
    // into P.
    void Pixel(int32_t half, bool first, bool looked_up = false)
    {
        if (!looked_up)
            e_->EmitOpShift(ARM_LDR, YR_L, YR_TBL, YR_L, ARM_LSL, 2);
        if (carry_) {
            CarryChannel(YR_ER, d_.red, half, first, [&] { e_->EmitOp3(ARM_ADD, YR_T, YR_L, YR_A); });
            CarryChannel(YR_EG, d_.green, half, false, [&] {
                e_->EmitOpShift(ARM_ADD, YR_T, YR_L, YR_A, ARM_LSL, 16);
                e_->EmitOpShift(ARM_ADD, YR_T, YR_T, YR_B, ARM_LSL, 16);
            });
            CarryChannel(YR_EB, d_.blue, half, false, [&] { e_->EmitOp3(ARM_ADD, YR_T, YR_L, YR_B); });
            return;
        }
        RoundedChannel(d_.red.top - 8 + 16 * half, first, [&] { e_->EmitOp3(ARM_ADD, YR_T, YR_L, YR_A); });
        RoundedChannel(d_.green.top - 8 + 16 * half, false,
                       [&] { e_->EmitOpShift(ARM_ADD, YR_T, YR_L, YR_G, ARM_LSL, 16); });
        RoundedChannel(d_.blue.top - 8 + 16 * half, false, [&] { e_->EmitOp3(ARM_ADD, YR_T, YR_L, YR_B); });
    }

    // Every call starts with carry bytes of 128 (half a step).
    void ResetCarry()
    {
        if (carry_) {
            for (int32_t r : {YR_ER, YR_EG, YR_EB})
                e_->EmitOpImm(ARM_MOV, r, ARM_NO_REG, 128);
        }
    }

    // a = A[Cr] and b = B[Cb] from the samples in A and B (and g = a + b where not carrying).
    void ChromaWords()
    {
        e_->EmitOpShift(ARM_ADD, YR_A, YR_TBL, YR_A, ARM_LSL, 2);
        e_->EmitOpImm(ARM_LDR, YR_A, YR_A, COLOUR_CHROMA_A);
        e_->EmitOpShift(ARM_ADD, YR_B, YR_TBL, YR_B, ARM_LSL, 2);
        e_->EmitOpImm(ARM_LDR, YR_B, YR_B, COLOUR_CHROMA_B);
        if (!carry_)
            e_->EmitOp3(ARM_ADD, YR_G, YR_A, YR_B);
    }

    // The end of a row's column loop: the counter, or (carrying, which needs its register) the
    // destination against the row's end in SLOT_END.
    void NextColumns(S_asm_node *loop, int32_t end_slot)
    {
        if (carry_) {
            e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, end_slot);
            e_->SetFlags();
            e_->EmitOp3(ARM_CMP, ARM_NO_REG, YR_D, YR_T);
        } else {
            e_->SetFlags();
            e_->EmitOpImm(ARM_SUB, YR_CNT, YR_CNT, 1);
        }
        e_->EmitBranch(ARM_B, ARM_NE, loop);
    }

    // P = (first ? 0 : P) | value shifted by s (negative: right).
    void Merge(int32_t value, int32_t s, bool first)
    {
        int32_t type = s >= 0 ? ARM_LSL : ARM_LSR;
        int32_t amount = s >= 0 ? s : -s;
        if (first)
            e_->EmitOpShift(ARM_MOV, YR_P, ARM_NO_REG, value, type, amount);
        else
            e_->EmitOpShift(ARM_ORR, YR_P, YR_P, value, type, amount);
    }

private:
    template <class F>
    void RoundedChannel(int32_t s, bool first, F index)
    {
        index();
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, YR_T, YR_TBL, YR_T, ARM_LSR, 16);
        Merge(YR_T, s, first);
    }

    template <class F>
    void CarryChannel(int32_t e_reg, const S_channel_layout &c, int32_t half, bool first, F index)
    {
        index();
        e_->EmitOpShift(ARM_ADD, YR_T, YR_T, e_reg, ARM_LSL, 16 - c.bits);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, e_reg, YR_TBL, YR_T, ARM_LSR, 16);
        int32_t s = c.top - c.bits + 16 * half;
        if (s + c.bits >= 32) {         // the carry's upper bits fall off the word
            Merge(e_reg, s, first);
            return;
        }
        e_->EmitOpImm(ARM_AND, YR_T, e_reg, (1 << c.bits) - 1);
        Merge(YR_T, s, first);
    }

    C_arm_emitter *e_;
    S_display_layout d_;
    bool carry_;
};
