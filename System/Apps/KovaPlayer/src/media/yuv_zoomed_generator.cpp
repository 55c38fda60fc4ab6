// The two zoomed conversion routines. Both walk a column table (per destination column: the
// source advances, and for routine 0 the weights) and a row table; chroma comes from the nearest
// sample. Routine 0 interpolates the luma with 1/16 weights and dispatches on each row's kind
// (between two source rows, or on one) through a table of label addresses; routine 1 takes the
// nearest luma sample. Routine 0 stores each pixel by itself, since its interpolation needs the
// pixel-word register.
#include "yuv_generators.h"

#include "yuv_routine_emitter.h"
#include "zoom_tables.h"

namespace {

enum {
    ZSLOT_ROWS = 0, ZSLOT_ROWPTR = 4, ZSLOT_COLS = 8, ZSLOT_END = 12, ZSLOT_H0 = 16, ZSLOT_WR1 = 20, ZSLOT_WR2 = 24,
    ZOOM_FRAME = 32,
    ZARG_D = ZOOM_FRAME + 36, ZARG_PAIRS = ZARG_D + 4, ZARG_Y = ZARG_D + 8, ZARG_U = ZARG_D + 12, ZARG_V = ZARG_D + 16,
    ZARG_LSX = ZARG_D + 20, ZARG_LSY = ZARG_D + 24,
};

enum { YR_COL = YR_STEP };

class C_zoomed_generator {
public:
    C_zoomed_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t routine)
        : e_(e), s_(spec), px_(e, spec.display, spec.carry), bpp_(spec.display.bytes_per_pixel), routine_(routine)
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        S_asm_node *table = e_->NewData(&tables, sizeof tables);
        S_asm_node *table_address = e_->NewLabel(false), *line = e_->NewLabel(false);
        S_asm_node *dispatch_address = e_->NewLabel(false), *dispatch = e_->NewLabel(false);
        S_asm_node *row_loop = e_->NewLabel(false), *row_end = e_->NewLabel(false), *exit = e_->NewLabel(false);
        S_asm_node *bodies[2] = {e_->NewLabel(false), e_->NewLabel(false)};
        e_->Align(16);
        e_->EmitPrologue(ZOOM_FRAME);
        e_->EmitOpImm(ARM_STR, 1, ARM_SP, ZSLOT_COLS);
        e_->EmitOpImm(ARM_STR, 2, ARM_SP, ZSLOT_ROWPTR);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, YR_T, 3, 0);
        e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_ROWS);
        e_->EmitBranch(ARM_B, ARM_LE, exit);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZARG_PAIRS);
        e_->SetFlags();
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, YR_T, 0);
        e_->EmitBranch(ARM_B, ARM_LE, exit);
        e_->EmitLabelLoad(ARM_LDR, YR_TBL, table_address, 0);
        px_.ResetCarry();

        e_->PlaceLabel(row_loop);
        e_->EmitOpImm(ARM_LDR, YR_Y, ARM_SP, ZARG_Y);
        e_->EmitOpImm(ARM_LDR, YR_U, ARM_SP, ZARG_U);
        e_->EmitOpImm(ARM_LDR, YR_V, ARM_SP, ZARG_V);
        e_->EmitOpImm(ARM_LDR, YR_D, ARM_SP, ZARG_D);
        e_->EmitOpImm(ARM_LDR, YR_COL, ARM_SP, ZSLOT_COLS);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZARG_PAIRS);
        if (s_.carry) {
            e_->EmitOpShift(ARM_ADD, YR_T, YR_D, YR_T, ARM_LSL, bpp_ == 4 ? 3 : 2);
            e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_END);
        } else {
            e_->EmitOpShift(ARM_MOV, YR_CNT, ARM_NO_REG, YR_T, ARM_LSL, 0);
        }
        if (routine_ == 0) {
            // The row's weights for the vertical step, then its kind picks the body.
            e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZSLOT_ROWPTR);
            e_->EmitOpImm(ARM_LDR, YR_L, YR_T, 0);
            e_->EmitOpImm(ARM_STR, YR_L, ARM_SP, ZSLOT_WR1);
            e_->EmitOpImm(ARM_RSB, YR_L, YR_L, 16);
            e_->EmitOpImm(ARM_STR, YR_L, ARM_SP, ZSLOT_WR2);
            e_->EmitOpImm(ARM_LDR, YR_L, YR_T, 4);
            e_->EmitMovImm(YR_T, ZOOM_ROW_END);
            e_->SetFlags();
            e_->EmitOp3(ARM_CMP, ARM_NO_REG, YR_L, YR_T);
            e_->EmitBranch(ARM_B, ARM_EQ, exit);
            e_->SetFlags();
            e_->EmitOpImm(ARM_CMP, ARM_NO_REG, YR_L, ZOOM_ROW_ONE);
            e_->EmitBranch(ARM_B, ARM_HI, exit);            // no such kind
            e_->EmitLabelLoad(ARM_LDR, YR_T, dispatch_address, 0);
            e_->EmitOpShift(ARM_LDR, ARM_PC, YR_T, YR_L, ARM_LSL, 2);
            for (int32_t kind = 0; kind < 2; ++kind) {
                e_->PlaceLabel(bodies[kind]);
                PairLoop(kind == ZOOM_ROW_TWO);
                e_->EmitBranch(ARM_B, ARM_AL, row_end);
            }
        } else {
            PairLoop(false);
        }

        // Next row: the advances of the row entry.
        e_->PlaceLabel(row_end);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZSLOT_ROWPTR);
        e_->EmitOpImm(ARM_LDR, YR_L, YR_T, routine_ == 0 ? 8 : 0);
        e_->EmitOpImm(ARM_ADD, YR_T, YR_T, routine_ == 0 ? 12 : 4);
        e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, ZSLOT_ROWPTR);
        EmitAddToSlot(e_, YR_T, ZARG_Y, YR_L, ARM_ASR, 16);
        e_->EmitOpShift(ARM_MOV, YR_L, ARM_NO_REG, YR_L, ARM_LSL, 16);
        EmitAddToSlot(e_, YR_T, ZARG_U, YR_L, ARM_ASR, 16);
        EmitAddToSlot(e_, YR_T, ZARG_V, YR_L, ARM_ASR, 16);
        e_->EmitLabelLoad(ARM_LDR, YR_L, line, 0);
        EmitAddToSlot(e_, YR_T, ZARG_D, YR_L);
        EmitCountDownAndReturn(e_, YR_T, ZSLOT_ROWS, row_loop, exit);

        e_->Align(4);
        e_->PlaceLabel(table_address);
        e_->EmitLabelAddress(table);
        e_->PlaceLabel(dispatch_address);
        e_->EmitLabelAddress(dispatch);
        e_->PlaceLabel(dispatch);
        if (routine_ == 0) {
            for (S_asm_node *body : bodies)
                e_->EmitLabelAddress(body);
        }
        PlaceLineLiteral(e_, line, s_.line_bytes);
        e_->Align(4);
        e_->PlaceLabel(table);
    }

private:
    void PairLoop(bool two_rows)
    {
        S_asm_node *loop = e_->NewLabel(true);
        e_->SetByteAccess();
        e_->EmitOpImm(ARM_LDR, YR_A, YR_V, 0);
        e_->SetByteAccess();
        e_->EmitOpImm(ARM_LDR, YR_B, YR_U, 0);
        px_.ChromaWords();
        for (int32_t k = 0; k < 2; ++k) {
            if (routine_ == 0)
                InterpolatedLuma(two_rows);
            else {
                e_->SetByteAccess();
                e_->EmitOpImm(ARM_LDR, YR_L, YR_Y, 0);
            }
            Advance(k == 1);
            bool paired = routine_ == 1 && bpp_ == 2;
            px_.Pixel(paired ? k : 0, !paired || k == 0, routine_ == 0);
            if (bpp_ == 4) {
                e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 4);
            } else if (!paired) {
                e_->SetHalfwordAccess();
                e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 2);
            } else if (k == 1) {
                e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 4);
            }
        }
        px_.NextColumns(loop, ZSLOT_END);
    }

    // The source pointers move by the column entry's advances (chroma after the pair).
    void Advance(bool chroma)
    {
        if (routine_ == 0) {
            e_->EmitOpImm(ARM_LDR, YR_T, YR_COL, 8);
            e_->EmitOpImm(ARM_ADD, YR_COL, YR_COL, 12);
        } else {
            e_->EmitOpImm(ARM_LDR_POST, YR_T, YR_COL, 4);
        }
        e_->EmitOpShift(ARM_ADD, YR_Y, YR_Y, YR_T, ARM_ASR, 16);
        if (!chroma)
            return;
        e_->EmitOpShift(ARM_MOV, YR_T, ARM_NO_REG, YR_T, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, YR_U, YR_U, YR_T, ARM_ASR, 16);
        e_->EmitOpShift(ARM_ADD, YR_V, YR_V, YR_T, ARM_ASR, 16);
    }

    // h = s * w + s' * (16 - w) of the row at base (Y, or T holding the lower row's address),
    // into L; the weight word's upper half is the neighbour offset, its products stay above
    // bit 15 and fall away below.
    void Horizontal(int32_t base)
    {
        e_->EmitOpImm(ARM_LDR, YR_P, YR_COL, 0);
        e_->SetByteAccess();
        e_->EmitOpImm(ARM_LDR, YR_L, base, 0);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, YR_T, base, YR_P, ARM_ASR, 16);
        e_->EmitOp3(ARM_MUL, YR_L, YR_L, YR_P);
        e_->EmitOpImm(ARM_LDR, YR_P, YR_COL, 4);
        e_->EmitMul4(ARM_MLA, YR_L, YR_T, YR_P, YR_L);
    }

    // L = the table value L[y] of the interpolated sample.
    void InterpolatedLuma(bool two_rows)
    {
        Horizontal(YR_Y);
        if (!two_rows) {
            e_->EmitOpImm(ARM_AND, YR_L, YR_L, 0xFF0);               // 16 y
            e_->EmitOpShift(ARM_LDR, YR_L, YR_TBL, YR_L, ARM_LSR, 2);
            return;
        }
        e_->EmitOpImm(ARM_STR, YR_L, ARM_SP, ZSLOT_H0);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZARG_LSY);
        e_->EmitOp3(ARM_ADD, YR_T, YR_Y, YR_T);
        Horizontal(YR_T);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZSLOT_WR2);
        e_->EmitOp3(ARM_MUL, YR_L, YR_L, YR_T);
        e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, ZSLOT_H0);
        e_->EmitOpImm(ARM_LDR, YR_P, ARM_SP, ZSLOT_WR1);
        e_->EmitMul4(ARM_MLA, YR_L, YR_T, YR_P, YR_L);
        e_->EmitOpImm(ARM_AND, YR_L, YR_L, 0xFF00);                  // 256 y
        e_->EmitOpShift(ARM_LDR, YR_L, YR_TBL, YR_L, ARM_LSR, 6);
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
    C_yuv_pixel_writer px_;
    int32_t bpp_;
    int32_t routine_;
};

} // namespace

void EmitZoomedYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t routine,
                          const S_colour_table_set &tables)
{
    C_zoomed_generator(e, spec, routine).Emit(tables);
}
