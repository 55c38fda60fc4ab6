// Zoomed routine 1: the nearest luma and chroma samples, walking a column table and a row table
// of source advances. (Routine 0, which interpolates, has its own generator.)
#include "yuv_generators.h"

#include "yuv_routine_emitter.h"
#include "zoom_tables.h"

namespace {

// SP offsets: ZSLOT_ values are words of the 32-byte local frame; ZARG_ values, from ZOOM_FRAME +
// 36 onward, are the stack arguments D, pairs, Y, U and V.
enum {
    ZSLOT_ROWS = 0, ZSLOT_ROWPTR = 4, ZSLOT_COLS = 8, ZSLOT_END = 12,
    ZOOM_FRAME = 32,
    ZARG_D = ZOOM_FRAME + 36, ZARG_PAIRS = ZARG_D + 4, ZARG_Y = ZARG_D + 8, ZARG_U = ZARG_D + 12, ZARG_V = ZARG_D + 16,
};

// The column table pointer lives in the register named YR_STEP.
enum { YR_COL = YR_STEP };

class C_nearest_zoom_generator {
public:
    C_nearest_zoom_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec)
        : e_(e), s_(spec), px_(e, spec.display, spec.carry), bpp_(spec.display.bytes_per_pixel)
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        S_asm_node *table = e_->NewData(&tables, sizeof tables);
        S_asm_node *table_address = e_->NewLabel(false), *line = e_->NewLabel(false);
        S_asm_node *row_loop = e_->NewLabel(false), *exit = e_->NewLabel(false);
        e_->Align(16);
        e_->EmitPrologue(ZOOM_FRAME);
        e_->EmitOpImm(ARM_STR, 1, ARM_SP, ZSLOT_COLS);
        e_->EmitOpImm(ARM_STR, 2, ARM_SP, ZSLOT_ROWPTR);
        e_->SetFlags();
        // Copies r3, the row count, with flags set, so the branch below exits for zero or negative
        // rows without a separate compare; the STR between them leaves the flags alone.
        e_->EmitOpImm(ARM_SUB, YR_T, 3, 0);
        e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_ROWS);
        e_->EmitBranch(ARM_B, ARM_LE, exit);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZARG_PAIRS);
        e_->SetFlags();
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, YR_T, 0);
        e_->EmitBranch(ARM_B, ARM_LE, exit);
        // The colour table's address comes from the literal at table_address and stays in YR_TBL
        // for every row.
        e_->EmitLabelLoad(ARM_LDR, YR_TBL, table_address, 0);
        px_.ResetCarry();

        e_->PlaceLabel(row_loop);
        e_->EmitOpImm(ARM_LDR, YR_Y, ARM_SP, ZARG_Y);
        e_->EmitOpImm(ARM_LDR, YR_U, ARM_SP, ZARG_U);
        e_->EmitOpImm(ARM_LDR, YR_V, ARM_SP, ZARG_V);
        e_->EmitOpImm(ARM_LDR, YR_D, ARM_SP, ZARG_D);
        // Each row restarts at the first column entry; only the source and destination pointers
        // kept in the argument slots move from row to row.
        e_->EmitOpImm(ARM_LDR, YR_COL, ARM_SP, ZSLOT_COLS);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZARG_PAIRS);
        if (s_.carry) {
            // With carry the loop ends at an address rather than a count: a pair takes 8 bytes at
            // 4 bytes per pixel, else 4, so 10 pairs starting at D end at D + 80 or D + 40.
            e_->EmitOpShift(ARM_ADD, YR_T, YR_D, YR_T, ARM_LSL, bpp_ == 4 ? 3 : 2);
            e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_END);
        } else {
            e_->EmitOpShift(ARM_MOV, YR_CNT, ARM_NO_REG, YR_T, ARM_LSL, 0);
        }
        PairLoop();

        // Next row: the advances of the row entry.
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZSLOT_ROWPTR);
        e_->EmitOpImm(ARM_LDR, YR_L, YR_T, 0);
        e_->EmitOpImm(ARM_ADD, YR_T, YR_T, 4);
        e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_ROWPTR);
        // Entry 0x0003FFFF, from ZoomAdvances(3, -1): ASR 16 adds 3 to Y; shifting left 16 and
        // then ASR 16 sign-extends the low half, so U and V each get -1.
        EmitAddToSlot(e_, YR_T, ZARG_Y, YR_L, ARM_ASR, 16);
        e_->EmitOpShift(ARM_MOV, YR_L, ARM_NO_REG, YR_L, ARM_LSL, 16);
        EmitAddToSlot(e_, YR_T, ZARG_U, YR_L, ARM_ASR, 16);
        EmitAddToSlot(e_, YR_T, ZARG_V, YR_L, ARM_ASR, 16);
        // The destination steps by s_.line_bytes, read from the literal that PlaceLineLiteral puts
        // at line.
        e_->EmitLabelLoad(ARM_LDR, YR_L, line, 0);
        EmitAddToSlot(e_, YR_T, ZARG_D, YR_L);
        EmitCountDownAndReturn(e_, YR_T, ZSLOT_ROWS, row_loop, exit);

        // The literals follow the code: the table address, the line size, then the colour tables
        // themselves.
        e_->Align(4);
        e_->PlaceLabel(table_address);
        e_->EmitLabelAddress(table);
        PlaceLineLiteral(e_, line, s_.line_bytes);
        e_->Align(4);
        e_->PlaceLabel(table);
    }

private:
    // Two pixels per pass, each from its own luma sample; the pair shares its chroma words.
    void PairLoop()
    {
        S_asm_node *loop = e_->NewLabel(true);
        e_->SetByteAccess();
        e_->EmitOpImm(ARM_LDR, YR_A, YR_V, 0);
        e_->SetByteAccess();
        e_->EmitOpImm(ARM_LDR, YR_B, YR_U, 0);
        px_.ChromaWords();
        for (int32_t k = 0; k < 2; ++k) {
            e_->SetByteAccess();
            e_->EmitOpImm(ARM_LDR, YR_L, YR_Y, 0);
            // Every pixel uses one column entry for its luma step; only the second entry's chroma
            // half moves U and V.
            Advance(k == 1);
            bool paired = bpp_ == 2;
            // At 2 bytes per pixel the two pixels fill one word, which is stored after the second;
            // other depths store one word per pixel.
            px_.Pixel(paired ? k : 0, !paired || k == 0);
            if (!paired || k == 1)
                e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 4);
        }
        px_.NextColumns(loop, ZSLOT_END);
    }

    // The source pointers move by the column entry's advances (chroma after the pair).
    void Advance(bool chroma)
    {
        // Reads the entry and moves YR_COL on to the next one.
        e_->EmitOpImm(ARM_LDR_POST, YR_T, YR_COL, 4);
        e_->EmitOpShift(ARM_ADD, YR_Y, YR_Y, YR_T, ARM_ASR, 16);
        if (!chroma)
            return;
        e_->EmitOpShift(ARM_MOV, YR_T, ARM_NO_REG, YR_T, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, YR_U, YR_U, YR_T, ARM_ASR, 16);
        e_->EmitOpShift(ARM_ADD, YR_V, YR_V, YR_T, ARM_ASR, 16);
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
    C_yuv_pixel_writer px_;
    int32_t bpp_;
};

} // namespace

void EmitZoomedYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t routine,
                          const S_colour_table_set &tables)
{
    // Routine 0 interpolates; every other value gets nearest sampling.
    if (routine == 0)
        EmitInterpolatedZoomRoutine(e, spec, tables);
    else
        C_nearest_zoom_generator(e, spec).Emit(tables);
}
