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
