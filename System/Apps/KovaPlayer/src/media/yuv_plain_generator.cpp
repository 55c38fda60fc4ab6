// The two plain conversion routines: one source pixel per destination pixel through the colour
// tables, 2 x 2 destination pixels per Cb/Cr pair, rotation built in through the source steps.
//
// Of the two luma steps one is always +-1 for a given rotation (columns for 0 and 2, rows for
// the quarter turns): that one is an immediate, the other stays in a register, which leaves room
// for the three carry bytes of the error-carrying variant.
#include "yuv_generators.h"


#include "yuv_convert_model.h"
#include "yuv_routine_emitter.h"

namespace {

class C_plain_generator {
public:
    C_plain_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec)
        : e_(e), s_(spec), px_(e, spec.display, spec.carry), bpp_(spec.display.bytes_per_pixel)
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        S_asm_node *table = e_->NewData(&tables, sizeof tables);
        S_asm_node *table_address = e_->NewLabel(false), *line = e_->NewLabel(false);
        S_asm_node *row_loop = e_->NewLabel(false), *exit = e_->NewLabel(false);
        EmitRowPairEntry(e_, YR_T, exit);
        e_->EmitLabelLoad(ARM_LDR, YR_TBL, table_address, 0);
        e_->EmitOpImm(ARM_LDR, YR_STEP, ARM_SP, Odd() ? SLOT_LSX : SLOT_LSY);
        px_.ResetCarry();

        e_->PlaceLabel(row_loop);
        e_->EmitOpImm(ARM_LDR, YR_Y, ARM_SP, SLOT_YROW);
        e_->EmitOpImm(ARM_LDR, YR_U, ARM_SP, SLOT_UROW);
        e_->EmitOpImm(ARM_LDR, YR_V, ARM_SP, SLOT_VROW);
        e_->EmitOpImm(ARM_LDR, YR_D, ARM_SP, SLOT_DROW);
        if (s_.carry) {
            e_->EmitOpImm(ARM_LDR, YR_T, ARM_SP, SLOT_PAIRS);
            e_->EmitOpShift(ARM_ADD, YR_T, YR_D, YR_T, ARM_LSL, bpp_ == 4 ? 3 : 2);
            e_->EmitOpImm(ARM_STR, YR_T, ARM_SP, SLOT_END);
        } else {
            e_->EmitOpImm(ARM_LDR, YR_CNT, ARM_SP, SLOT_PAIRS);
        }
        S_asm_node *column_loop = e_->NewLabel(true);
        Block();
        px_.NextColumns(column_loop, SLOT_END);

        EmitNextRowPair(e_, YR_T, YR_L, line, row_loop, exit);

        e_->Align(4);
        e_->PlaceLabel(table_address);
        e_->EmitLabelAddress(table);
        PlaceLineLiteral(e_, line, s_.line_bytes);
        e_->Align(4);
        e_->PlaceLabel(table);
    }

private:
    bool Odd() const { return s_.rotation & 1; }

    // Loads the next luma sample (in processing order BL, BR, TL, TR) into L; Y is at the top
    // left sample of the block before and at the next block's after the fourth.
    void LoadLuma(int32_t k)
    {
        e_->SetByteAccess();
        if (!Odd()) {
            int32_t dx = s_.rotation == 0 ? 1 : -1;
            switch (k) {
            case 0: e_->EmitOpShift(ARM_LDR_PRE_WB, YR_L, YR_Y, YR_STEP, ARM_LSL, 0); break;
            case 1: e_->EmitOpImm(ARM_LDR_PRE_WB, YR_L, YR_Y, dx); break;
            case 2:
                e_->EmitOpImm(ARM_LDR, YR_L, YR_Y, -dx);      // Y already back at the top row
                break;
            default: e_->EmitOpImm(ARM_LDR_POST, YR_L, YR_Y, dx); break;
            }
            return;
        }
        int32_t dy = s_.rotation == -1 ? 1 : -1;
        switch (k) {
        case 0: e_->EmitOpImm(ARM_LDR_PRE_WB, YR_L, YR_Y, dy); break;
        case 1: e_->EmitOpShift(ARM_LDR_PRE_WB, YR_L, YR_Y, YR_STEP, ARM_LSL, 0); break;
        case 2: e_->EmitOpShift(ARM_LDR_PRE_WB_DOWN, YR_L, YR_Y, YR_STEP, ARM_LSL, 0); break;
        default: e_->EmitOpShift(ARM_LDR_PRE_WB, YR_L, YR_Y, YR_STEP, ARM_LSL, 0); break;
        }
    }

    // Between the bottom and the top row: Y moves from the bottom right to the top right sample.
    void BackToTopRow()
    {
        if (!Odd())
            e_->EmitOp3(ARM_SUB, YR_Y, YR_Y, YR_STEP);
        else
            e_->EmitOpImm(s_.rotation == -1 ? ARM_SUB : ARM_ADD, YR_Y, YR_Y, 1);
    }

    void LoadChroma(int32_t reg, int32_t plane)
    {
        e_->SetByteAccess();
        if (Odd())
            e_->EmitOpShift(ARM_LDR_POST, reg, plane, YR_STEP, ARM_ASR, 1);
        else
            e_->EmitOpImm(ARM_LDR_POST, reg, plane, s_.rotation == 0 ? 1 : -1);
    }

    void Block()
    {
        LoadChroma(YR_A, YR_V);
        LoadChroma(YR_B, YR_U);
        px_.ChromaWords();
        for (int32_t k = 0; k < 4; ++k) {
            if (k == 2)
                BackToTopRow();
            LoadLuma(k);
            int32_t half = bpp_ == 2 ? k & 1 : 0;
            px_.Pixel(half, half == 0);
            if (Odd() && k == 3)
                e_->EmitOp3(ARM_ADD, YR_Y, YR_Y, YR_STEP);     // to the next block's top left
            Store(k);
        }
    }

    void Store(int32_t k)
    {
        if (bpp_ == 2) {
            if (k == 1)
                e_->EmitOpImm(ARM_STR, YR_P, YR_D, s_.line_bytes);
            else if (k == 3)
                e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 4);
            return;
        }
        if (k < 2)
            e_->EmitOpImm(ARM_STR, YR_P, YR_D, s_.line_bytes + 4 * k);
        else
            e_->EmitOpImm(ARM_STR_POST, YR_P, YR_D, 4);
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
    C_yuv_pixel_writer px_;
    int32_t bpp_;
};

} // namespace

void EmitPlainYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables)
{
    C_plain_generator(e, spec).Emit(tables);
}
