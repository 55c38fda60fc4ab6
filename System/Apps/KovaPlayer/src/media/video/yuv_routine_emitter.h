// Shared pieces of the conversion routine generators: the frame slots, the caller's stack
// arguments and the per-pixel table lookups, all written through the run-time assembler.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "arm_emitter.h"
#include "video_output.h"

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


// The data after a routine's code: the word holding the table set's address (loaded through
// table_address), the line literal, then the table set itself.
inline void PlaceRoutineData(C_arm_emitter *e, S_asm_node *table_address, S_asm_node *table, S_asm_node *line,
                             int32_t line_bytes)
{
    e->Align(4);
    e->PlaceLabel(table_address);
    e->EmitLabelAddress(table);
    PlaceLineLiteral(e, line, line_bytes);
    e->Align(4);
    e->PlaceLabel(table);
}

// The base of a routine generator: the emitter and short forms of the commonest words.
class C_routine_writer {
protected:
    explicit C_routine_writer(C_arm_emitter *e) : e_(e) {}

    void Load(int32_t rd, int32_t base, int32_t offset) { e_->EmitOpImm(ARM_LDR, rd, base, offset); }
    void Store(int32_t rd, int32_t base, int32_t offset) { e_->EmitOpImm(ARM_STR, rd, base, offset); }
    void Move(int32_t rd, int32_t rm) { e_->EmitOpShift(ARM_MOV, rd, ARM_NO_REG, rm, ARM_LSL, 0); }
    void Compare(int32_t rn, int32_t rm)
    {
        e_->SetFlags();
        e_->EmitOp3(ARM_CMP, ARM_NO_REG, rn, rm);
    }

    C_arm_emitter *e_;
};

// The mask of a register list.
inline uint32_t RegisterMask(std::initializer_list<int32_t> regs)
{
    uint32_t mask = 0;
    for (int32_t r : regs)
        mask |= 1u << r;
    return mask;
}

// LDMIA/STMIA base{!}, {regs} (the emitter has no call for block transfers).
inline void EmitBlockTransfer(C_arm_emitter *e, bool load, int32_t base, bool writeback, uint32_t regs)
{
    uint32_t word = 0xE8800000u | uint32_t(load) << 20 | uint32_t(writeback) << 21 | uint32_t(base) << 16 | regs;
    e->PlaceLabel(e->NewData(&word, 4));
}

// LDRB rd, [rn, -rm] (the emitter has the subtracted register only with write-back).
inline void EmitLoadByteBelow(C_arm_emitter *e, int32_t rd, int32_t rn, int32_t rm)
{
    uint32_t word = 0xE7500000u | uint32_t(rn) << 16 | uint32_t(rd) << 12 | uint32_t(rm);
    e->PlaceLabel(e->NewData(&word, 4));
}

// The registers one pixel conversion works with.
struct S_pixel_regs {
    int32_t l;                   // L[y]; kept
    int32_t t;                   // scratch
    int32_t a, b;                // the chroma words A[Cr] and B[Cb]
    int32_t g;                   // rounded: the table plus the green index part of a + b; carrying: a + b
                                 // (ARM_NO_REG: a and b are added on their own)
    int32_t table;               // the colour table set
    int32_t carry[3];            // carry bytes of red, green and blue (carrying only)
};

// How a routine turns L[y] and the chroma words of its block into the channel bits of a pixel
// word, through the rounded table set or the right-aligned set with error carrying.
//
// The rounded green index needs no add per pixel: (l + ((a + b) << 16)) >> 16, taken modulo 2^16,
// is the signed high half of l plus the signed low half of a + b whenever that sum lies in the
// set, which the colour tables make sure of (they hold the luma and the green parts to ranges
// whose sums stay within the clamp tables). So the block's green row address (the set plus the
// low half of a + b) is made once and each pixel loads from it with l shifted arithmetically.
class C_pixel_emitter {
public:
    // word_bits: 16 when each pixel is stored alone as a halfword (bits above 15 are dropped),
    // else 32.
    C_pixel_emitter(C_arm_emitter *e, const S_display_layout &d, bool carry, const S_pixel_regs &r,
                    int32_t word_bits = 32)
        : e_(e), d_(d), carry_(carry), r_(r), word_bits_(word_bits)
    {
    }

    bool Carrying() const { return carry_; }

    // The block's g from its chroma words (which stay as they are).
    void GreenWord()
    {
        if (r_.g == ARM_NO_REG)
            return;
        e_->EmitOp3(ARM_ADD, r_.g, r_.a, r_.b);
        if (carry_)
            return;
        e_->EmitOpShift(ARM_MOV, r_.g, ARM_NO_REG, r_.g, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, r_.g, r_.table, r_.g, ARM_ASR, 16);
    }

    // l = L[y] from the sample in y (which may be l).
    void LumaWord(int32_t y) { e_->EmitOpShift(ARM_LDR, r_.l, r_.table, y, ARM_LSL, 2); }

    // The pixel of l into the bits 16 x half up of `to`; fresh: `to` holds nothing yet.
    void Pixel(int32_t to, int32_t half, bool fresh)
    {
        if (carry_)
            CarriedPixel(to, half, fresh);
        else
            RoundedPixel(to, half, fresh);
    }

    // Every call starts with carry bytes of 128 (half a step).
    void ResetCarry()
    {
        if (carry_) {
            for (int32_t r : r_.carry)
                e_->EmitOpImm(ARM_MOV, r, ARM_NO_REG, 128);
        }
    }

private:
    const S_channel_layout &Layout(int32_t c) const { return c == 0 ? d_.red : c == 1 ? d_.green : d_.blue; }

    // to = (first ? 0 : to) | value shifted by s (negative: right).
    void Merge(int32_t to, int32_t value, int32_t s, bool first)
    {
        int32_t type = s >= 0 ? ARM_LSL : ARM_LSR, amount = s >= 0 ? s : -s;
        if (first)
            e_->EmitOpShift(ARM_MOV, to, ARM_NO_REG, value, type, amount);
        else
            e_->EmitOpShift(ARM_ORR, to, to, value, type, amount);
    }

    // The clamp byte of channel c into rd: red and blue from (l + a or b) >> 16, green from the
    // block's green row.
    void RoundedByte(int32_t c, int32_t rd)
    {
        if (c == 1) {
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, rd, r_.g, r_.l, ARM_ASR, 16);
            return;
        }
        e_->EmitOp3(ARM_ADD, r_.t, r_.l, c == 0 ? r_.a : r_.b);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, rd, r_.table, r_.t, ARM_LSR, 16);
    }

    void RoundedPixel(int32_t to, int32_t half, bool fresh)
    {
        // A channel that lands at bit 0 of a fresh word is loaded straight into it.
        int32_t direct = -1;
        for (int32_t c = 0; c < 3 && fresh; ++c) {
            if (RoundedByteShift(d_, c) + 16 * half == 0)
                direct = c;
        }
        if (direct >= 0) {
            RoundedByte(direct, to);
            fresh = false;
        }
        for (int32_t c = 0; c < 3; ++c) {
            if (c == direct)
                continue;
            RoundedByte(c, r_.t);
            Merge(to, r_.t, RoundedByteShift(d_, c) + 16 * half, fresh);
            fresh = false;
        }
    }

    void CarriedPixel(int32_t to, int32_t half, bool fresh)
    {
        for (int32_t c = 0; c < 3; ++c) {
            int32_t e = r_.carry[c];
            if (c == 1 && r_.g == ARM_NO_REG) {
                e_->EmitOpShift(ARM_ADD, r_.t, r_.l, r_.a, ARM_LSL, 16);
                e_->EmitOpShift(ARM_ADD, r_.t, r_.t, r_.b, ARM_LSL, 16);
            } else if (c == 1) {
                e_->EmitOpShift(ARM_ADD, r_.t, r_.l, r_.g, ARM_LSL, 16);
            } else {
                e_->EmitOp3(ARM_ADD, r_.t, r_.l, c == 0 ? r_.a : r_.b);
            }
            e_->EmitOpShift(ARM_ADD, r_.t, r_.t, e, ARM_LSL, 16 - Layout(c).bits);
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, e, r_.table, r_.t, ARM_LSR, 16);
        }
        // The carry byte's low bits are the channel; its upper bits are masked off unless they
        // fall outside the stored word. A masked channel at bit 0 of a fresh word goes first.
        int32_t order[3] = {0, 1, 2};
        for (int32_t c = 0; c < 3 && fresh; ++c) {
            if (Masked(c, half) && Shift(c, half) == 0)
                order[c] = order[0], order[0] = c;
        }
        for (int32_t c : order) {
            const int32_t e = r_.carry[c], s = Shift(c, half), mask = (1 << Layout(c).bits) - 1;
            if (!Masked(c, half)) {
                Merge(to, e, s, fresh);
            } else if (fresh && s == 0) {
                e_->EmitOpImm(ARM_AND, to, e, mask);
            } else {
                e_->EmitOpImm(ARM_AND, r_.t, e, mask);
                Merge(to, r_.t, s, fresh);
            }
            fresh = false;
        }
    }

    int32_t Shift(int32_t c, int32_t half) const { return Layout(c).top - Layout(c).bits + 16 * half; }
    bool Masked(int32_t c, int32_t half) const
    {
        return Layout(c).bits < 8 && Shift(c, half) + Layout(c).bits < word_bits_;
    }

    C_arm_emitter *e_;
    S_display_layout d_;
    bool carry_;
    S_pixel_regs r_;
    int32_t word_bits_;
};

// Addresses of labels loaded through literal words, placed together after the code.
class C_address_literals {
public:
    explicit C_address_literals(C_arm_emitter *e) : e_(e) {}

    // rd = the address of label (beyond the room for literals, a literal that is never placed,
    // which fails the assembly).
    void Load(int32_t rd, S_asm_node *label)
    {
        S_asm_node *literal = e_->NewLabel(false);
        if (count_ < MAX)
            literals_[count_++] = {literal, label};
        e_->EmitLabelLoad(ARM_LDR, rd, literal, 0);
    }

    void Place()
    {
        e_->Align(4);
        for (int32_t i = 0; i < count_; ++i) {
            e_->PlaceLabel(literals_[i].literal);
            e_->EmitLabelAddress(literals_[i].label);
        }
    }

private:
    static const int32_t MAX = 16;
    struct S_literal {
        S_asm_node *literal, *label;
    };
    C_arm_emitter *e_;
    S_literal literals_[MAX];
    int32_t count_ = 0;
};

// The caller's stack arguments of a zoomed routine after the saved registers (r0-r3: 0, the
// column table, the row table, the destination height).
enum E_zoomed_argument {
    ZOOMED_ARG_D = 36, ZOOMED_ARG_PAIRS = 40, ZOOMED_ARG_Y = 44, ZOOMED_ARG_U = 48, ZOOMED_ARG_V = 52,
    ZOOMED_ARG_LSX = 56, ZOOMED_ARG_LSY = 60,
};

// Entry of a zoomed routine (after its prologue): to leave when the height or the pair count is
// not positive; then r4 the pairs, r5 to r9 the destination, Y, U, V pointers and the luma y
// step, r10 the caller's SP, r11 pairs + 1 (the records, one more than pairs), r12 the column
// table, and SP lowered by (pairs + 1) x record_bytes + frame.
inline void EmitZoomedEntry(C_arm_emitter *e, S_asm_node *leave, int32_t record_bytes, int32_t frame)
{
    e->SetFlags();
    e->EmitOpImm(ARM_CMP, ARM_NO_REG, 3, 0);
    e->EmitBranch(ARM_B, ARM_LE, leave);
    e->EmitOpImm(ARM_LDR, 4, ARM_SP, ZOOMED_ARG_PAIRS);
    e->SetFlags();
    e->EmitOpImm(ARM_CMP, ARM_NO_REG, 4, 0);
    e->EmitBranch(ARM_B, ARM_LE, leave);
    const int32_t args[5][2] = {{5, ZOOMED_ARG_D}, {6, ZOOMED_ARG_Y}, {7, ZOOMED_ARG_U}, {8, ZOOMED_ARG_V},
                                {9, ZOOMED_ARG_LSY}};
    for (const auto &a : args)
        e->EmitOpImm(ARM_LDR, a[0], ARM_SP, a[1]);
    e->EmitOpShift(ARM_MOV, 10, ARM_NO_REG, ARM_SP, ARM_LSL, 0);
    e->EmitOpShift(ARM_MOV, 12, ARM_NO_REG, 1, ARM_LSL, 0);
    e->EmitOpImm(ARM_ADD, 11, 4, 1);
    e->EmitMulConst(0, 11, record_bytes);
    e->EmitOp3(ARM_SUB, ARM_SP, ARM_SP, 0);
    e->EmitOpImm(ARM_SUB, ARM_SP, ARM_SP, frame);
}
