// The chroma pass of the zoomed routines: a subroutine (called with BL) that looks the chroma
// words of the current chroma row up into the row records of a call, one chroma record per
// destination column pair. A pair whose chroma sample is the previous pair's takes the words as
// they are; the others are looked up.
//
// A chroma record is two words: the pair's chroma offset in the row and the address of its code
// (New() or Same(), after the last pair Exit()).
#pragma once

#include "yuv_routine_emitter.h"

// Where a routine keeps what the pass needs (bytes from SP).
struct S_chroma_pass_layout {
    int32_t u_slot, v_slot;      // the chroma row pointers
    int32_t records_slot;        // the address of the first chroma record
    int32_t ret_slot;            // the return address while the pass runs
    int32_t out_offset;          // the first row record's chroma words (a, b, g)
    int32_t out_stride;          // bytes between row records
};

enum { CHROMA_RECORD = 8 };

class C_chroma_pass {
public:
    C_chroma_pass(C_arm_emitter *e, const S_display_layout &d, bool carry, S_asm_node *table_address,
                  const S_chroma_pass_layout &layout)
        : e_(e), d_(d), carry_(carry), table_address_(table_address), l_(layout), entry_(e->NewLabel(false)),
          new_(e->NewLabel(false)), same_(e->NewLabel(false)), exit_(e->NewLabel(false))
    {
    }

    S_asm_node *Entry() const { return entry_; }
    S_asm_node *New() const { return new_; }
    S_asm_node *Same() const { return same_; }
    S_asm_node *Exit() const { return exit_; }

    // Changes every register but SP.
    void Emit()
    {
        enum {
            OFF = 0, CR = 1, CB = 2, A = 3, B = 4, G = 5, TBL = 6, U = 8, V = 9, TA = 10, TB = 11, OUT = 12, REC = 14,
        };
        e_->PlaceLabel(entry_);
        e_->EmitOpImm(ARM_STR, ARM_LR, ARM_SP, l_.ret_slot);
        e_->EmitOpImm(ARM_LDR, U, ARM_SP, l_.u_slot);
        e_->EmitOpImm(ARM_LDR, V, ARM_SP, l_.v_slot);
        e_->EmitLabelLoad(ARM_LDR, TBL, table_address_, 0);
        e_->EmitOpImm(ARM_ADD, TA, TBL, COLOUR_CHROMA_A);
        e_->EmitOpImm(ARM_ADD, TB, TBL, COLOUR_CHROMA_B);
        e_->EmitOpImm(ARM_ADD, OUT, ARM_SP, l_.out_offset);
        e_->EmitOpImm(ARM_LDR, REC, ARM_SP, l_.records_slot);
        const uint32_t next = RegisterMask({OFF, ARM_PC});
        EmitBlockTransfer(e_, true, REC, true, next);
        e_->PlaceLabel(new_);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, CR, V, OFF, ARM_LSL, 0);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, CB, U, OFF, ARM_LSL, 0);
        e_->EmitOpShift(ARM_LDR, A, TA, CR, ARM_LSL, 2);
        e_->EmitOpShift(ARM_LDR, B, TB, CB, ARM_LSL, 2);
        C_pixel_emitter(e_, d_, carry_, S_pixel_regs{0, 0, A, B, G, TBL, {0, 0, 0}}).GreenWord();
        e_->PlaceLabel(same_);
        EmitBlockTransfer(e_, false, OUT, false, RegisterMask({A, B, G}));
        e_->EmitOpImm(ARM_ADD, OUT, OUT, l_.out_stride);
        EmitBlockTransfer(e_, true, REC, true, next);
        e_->PlaceLabel(exit_);
        e_->EmitOpImm(ARM_LDR, ARM_PC, ARM_SP, l_.ret_slot);
    }

private:
    C_arm_emitter *e_;
    S_display_layout d_;
    bool carry_;
    S_asm_node *table_address_;
    S_chroma_pass_layout l_;
    S_asm_node *entry_, *new_, *same_, *exit_;
};
