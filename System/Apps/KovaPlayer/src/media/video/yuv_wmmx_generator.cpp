// The Wireless MMX conversion routine (2-byte pixels, unscaled): eight destination pixels of two
// rows per pass, in 16-bit lanes. Samples are gathered byte by byte into the lanes (any rotation,
// any alignment) and widened to sample x 257; each product is the high half of an unsigned
// 16 x 16-bit multiply. The channels are clamped with halfword maximum and minimum rather than
// the saturating pack, which the emulator does not saturate.
#include "yuv_generators.h"

#include <initializer_list>

#include "arm_emitter.h"
#include "arm_wireless_mmx.h"
#include "yuv_routine_emitter.h"
#include "yuv_wmmx_model.h"

namespace {

const uint32_t WMMX_WMAXSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E600160;
const uint32_t WMMX_WMINSH = uint32_t(WMMX_TAG_BINARY) << 28 | 0x0E700160;

enum { R_Y = 0, R_YB = 1, R_U = 2, R_V = 3, R_D = 4, R_DB = 5, R_STEP = 6, R_CNT = 7, R_C = 8, R_T = 9, R_DITH = 10 };

enum { SLOT_PASSES = SLOT_PAIRS };

// Constant block: broadcast halfword vectors, then the dither bytes.
enum {
    K_299 = 0, K_410 = 8, K_100 = 16, K_208 = 24, K_518 = 32, K_R0 = 40, K_G0 = 48, K_B0 = 56, K_255 = 64,
    K_MASK_R = 72, K_MASK_G = 80, K_DITHER = 96, K_SIZE = 112,   // the dither halves differ in bit 3
};

int32_t W(int32_t n) { return ARM_WR0 + n; }

// Resident wR registers.
enum { W_ZERO = 0, W_255 = 1, W_MASK_R = 2, W_MASK_G = 3, W_RC = 4, W_GC = 6, W_BC = 8, W_DITHER_TOP = 10,
       W_DITHER_BOTTOM = 11, W_LO = 12, W_HI = 13, W_T0 = 14, W_T1 = 15 };

class C_wmmx_generator {
public:
    C_wmmx_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec) : e_(e), s_(spec) {}

    void Emit(int32_t brightness)
    {
        S_wmmx_constants k = WmmxConstants(s_.display, brightness);
        uint8_t block[K_SIZE] = {};
        const int16_t vectors[11] = {299, 410, 100, 208, 518, k.r0, k.g0, k.b0, 255, k.mask_r, k.mask_g};
        for (int32_t v = 0; v < 11; ++v)
            for (int32_t lane = 0; lane < 4; ++lane) {
                block[8 * v + 2 * lane] = uint8_t(vectors[v]);
                block[8 * v + 2 * lane + 1] = uint8_t(uint16_t(vectors[v]) >> 8);
            }
        for (int32_t i = 0; i < 16; ++i)
            block[K_DITHER + i] = k.dither[i];
        S_asm_node *constants = e_->NewData(block, K_SIZE);
        S_asm_node *constants_address = e_->NewLabel(false), *line = e_->NewLabel(false);
        S_asm_node *row_loop = e_->NewLabel(false), *exit = e_->NewLabel(false);

        EmitRowPairEntry(e_, R_T, exit);
        // Width / 8 passes a row pair.
        e_->EmitOpImm(ARM_LDR, R_T, ARM_SP, SLOT_PAIRS);
        e_->EmitOpShift(ARM_MOV, R_T, ARM_NO_REG, R_T, ARM_ASR, 2);
        e_->EmitOpImm(ARM_STR, R_T, ARM_SP, SLOT_PASSES);
        e_->EmitLabelLoad(ARM_LDR, R_C, constants_address, 0);
        e_->EmitOpImm(ARM_LDR, R_STEP, ARM_SP, Odd() ? SLOT_LSX : SLOT_LSY);
        e_->EmitOp3(WMMX_WXOR, W(W_ZERO), W(W_ZERO), W(W_ZERO));
        e_->EmitOpImm(WMMX_WLDRD, W(W_255), R_C, K_255);
        e_->EmitOpImm(WMMX_WLDRD, W(W_MASK_R), R_C, K_MASK_R);
        e_->EmitOpImm(WMMX_WLDRD, W(W_MASK_G), R_C, K_MASK_G);
        const int32_t shifts[3] = {Abs(k.shift_r), Abs(k.shift_g), Abs(k.shift_b)};
        for (int32_t i = 0; i < 3; ++i) {
            e_->EmitOpImm(ARM_MOV, R_T, ARM_NO_REG, shifts[i]);
            e_->EmitOp2(WMMX_TMCR, ARM_WCGR0 + i, R_T);
        }
        e_->EmitOpImm(ARM_MOV, R_DITH, ARM_NO_REG, K_DITHER);

        e_->PlaceLabel(row_loop);
        e_->EmitOpImm(ARM_LDR, R_Y, ARM_SP, SLOT_YROW);
        e_->EmitOpImm(ARM_LDR, R_T, ARM_SP, SLOT_LSY);
        e_->EmitOp3(ARM_ADD, R_YB, R_Y, R_T);
        e_->EmitOpImm(ARM_LDR, R_U, ARM_SP, SLOT_UROW);
        e_->EmitOpImm(ARM_LDR, R_V, ARM_SP, SLOT_VROW);
        e_->EmitOpImm(ARM_LDR, R_D, ARM_SP, SLOT_DROW);
        e_->EmitLabelLoad(ARM_LDR, R_T, line, 0);
        e_->EmitOp3(ARM_ADD, R_DB, R_D, R_T);
        e_->EmitOpImm(ARM_LDR, R_CNT, ARM_SP, SLOT_PASSES);
        // Two rows of the dither matrix, the other half at the next row pair.
        e_->EmitOp3(ARM_ADD, R_T, R_C, R_DITH);
        e_->EmitOpImm(WMMX_WLDRD, W(W_DITHER_BOTTOM), R_T, 0);
        e_->EmitOp2(WMMX_WUNPCKELUB, W(W_DITHER_TOP), W(W_DITHER_BOTTOM));
        e_->EmitOp2(WMMX_WUNPCKEHUB, W(W_DITHER_BOTTOM), W(W_DITHER_BOTTOM));
        e_->EmitOpImm(ARM_EOR, R_DITH, R_DITH, 8);

        S_asm_node *pass = e_->NewLabel(true);
        Chroma(k);
        Row(R_YB, W_DITHER_BOTTOM, R_DB, k);
        Row(R_Y, W_DITHER_TOP, R_D, k);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, R_CNT, R_CNT, 1);
        e_->EmitBranch(ARM_B, ARM_NE, pass);

        EmitNextRowPair(e_, R_T, R_Y, line, row_loop, exit);

        e_->Align(8);
        e_->PlaceLabel(constants_address);
        e_->EmitLabelAddress(constants);
        PlaceLineLiteral(e_, line, s_.line_bytes);
        e_->Align(8);
        e_->PlaceLabel(constants);
    }

private:
    static int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
    bool Odd() const { return s_.rotation & 1; }

    // n samples from the pointer into byte lanes 0 .. n - 1 of w; the pointer moves on by n steps.
    void Gather(int32_t w, int32_t pointer, int32_t n, bool chroma)
    {
        for (int32_t lane = 0; lane < n; ++lane) {
            e_->SetByteAccess();
            if (Odd())
                e_->EmitOpShift(ARM_LDR_POST, R_T, pointer, R_STEP, chroma ? ARM_ASR : ARM_LSL, chroma ? 1 : 0);
            else
                e_->EmitOpImm(ARM_LDR_POST, R_T, pointer, s_.rotation == 0 ? 1 : -1);
            e_->EmitOpImm(WMMX_TINSRB, W(w), R_T, lane);
        }
    }

    // The pair's chroma terms R0 + r', G0 - g', B0 + b', each lane doubled for the two pixels.
    void Chroma(const S_wmmx_constants &)
    {
        Gather(W_LO, R_U, 4, true);
        Gather(W_HI, R_V, 4, true);
        e_->EmitOp3(WMMX_WUNPCKILB, W(W_LO), W(W_LO), W(W_LO));      // Cb x 257
        e_->EmitOp3(WMMX_WUNPCKILB, W(W_HI), W(W_HI), W(W_HI));      // Cr x 257
        Term(W_RC, W_HI, K_410, K_R0, false);
        Term(W_BC, W_LO, K_518, K_B0, false);
        // g' = Cb x 100 + Cr x 208 (high halves), G0 - g'
        e_->EmitOpImm(WMMX_WLDRD, W(W_T0), R_C, K_100);
        e_->EmitOp3(WMMX_WMULUM, W(W_T0), W(W_LO), W(W_T0));
        e_->EmitOpImm(WMMX_WLDRD, W(W_T1), R_C, K_208);
        e_->EmitOp3(WMMX_WMULUM, W(W_T1), W(W_HI), W(W_T1));
        e_->EmitOp3(WMMX_WADDH, W(W_T0), W(W_T0), W(W_T1));
        e_->EmitOpImm(WMMX_WLDRD, W(W_T1), R_C, K_G0);
        e_->EmitOp3(WMMX_WSUBH, W(W_T0), W(W_T1), W(W_T0));
        Spread(W_GC);
    }

    void Term(int32_t to, int32_t sample, int32_t coefficient, int32_t offset, bool)
    {
        e_->EmitOpImm(WMMX_WLDRD, W(W_T0), R_C, coefficient);
        e_->EmitOp3(WMMX_WMULUM, W(W_T0), W(sample), W(W_T0));
        e_->EmitOpImm(WMMX_WLDRD, W(W_T1), R_C, offset);
        e_->EmitOp3(WMMX_WADDH, W(W_T0), W(W_T0), W(W_T1));
        Spread(to);
    }

    // The four pair lanes of T0 into eight pixel lanes: to (pixels 0-3) and to + 1 (4-7).
    void Spread(int32_t to)
    {
        e_->EmitOp3(WMMX_WUNPCKILH, W(to), W(W_T0), W(W_T0));
        e_->EmitOp3(WMMX_WUNPCKIHH, W(to + 1), W(W_T0), W(W_T0));
    }

    void Row(int32_t pointer, int32_t dither, int32_t dst, const S_wmmx_constants &k)
    {
        Gather(W_LO, pointer, 8, false);
        e_->EmitOp3(WMMX_WUNPCKIHB, W(W_HI), W(W_LO), W(W_LO));
        e_->EmitOp3(WMMX_WUNPCKILB, W(W_LO), W(W_LO), W(W_LO));
        e_->EmitOpImm(WMMX_WLDRD, W(W_T0), R_C, K_299);
        e_->EmitOp3(WMMX_WMULUM, W(W_LO), W(W_LO), W(W_T0));
        e_->EmitOp3(WMMX_WMULUM, W(W_HI), W(W_HI), W(W_T0));
        for (int32_t half = 0; half < 2; ++half) {
            int32_t y = half ? W_HI : W_LO;
            e_->EmitOp3(WMMX_WADDH, W(y), W(y), W(dither));
            Channel(W_T0, y, W_RC + half, W_MASK_R, k.shift_r, 0, true);
            Channel(W_T1, y, W_GC + half, W_MASK_G, k.shift_g, 1, false);
            Channel(W_T1, y, W_BC + half, -1, k.shift_b, 2, false);
            e_->EmitOpImm(WmmxPostIndexed(WMMX_WSTRD), W(W_T0), dst, 8);
        }
    }

    // to = clamp(y + term, 0, 255), masked, moved to its place; merged into T0 unless first.
    void Channel(int32_t to, int32_t y, int32_t term, int32_t mask, int32_t shift, int32_t cgr, bool first)
    {
        e_->EmitOp3(WMMX_WADDH, W(to), W(y), W(term));
        e_->EmitOp3(int32_t(WMMX_WMAXSH), W(to), W(to), W(W_ZERO));
        e_->EmitOp3(int32_t(WMMX_WMINSH), W(to), W(to), W(W_255));
        if (mask >= 0)
            e_->EmitOp3(WMMX_WAND, W(to), W(to), W(mask));
        if (shift)
            e_->EmitOp3(shift > 0 ? WMMX_WSLLHG : WMMX_WSRLHG, W(to), W(to), ARM_WCGR0 + cgr);
        if (!first)
            e_->EmitOp3(WMMX_WOR, W(W_T0), W(W_T0), W(to));
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
};

} // namespace

void EmitWirelessMmxYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t brightness)
{
    C_wmmx_generator(e, spec).Emit(brightness);
}
