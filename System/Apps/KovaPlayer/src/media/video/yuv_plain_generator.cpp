// The two plain conversion routines: one source pixel per destination pixel through the colour
// tables, 2 x 2 destination pixels per Cb/Cr pair, rotation built in through the source steps.
//
// Of the two luma steps one is always +-1 for a given rotation (columns for 0 and 2, rows for
// the quarter turns): that one is an immediate. The other stays in a register for the quarter
// turns; for 0 and 2 a second luma pointer walks the bottom row instead. The column loop does
// BLOCKS_PER_PASS blocks a pass and ends at the row's end (a count that is not a whole number of
// passes enters the first pass part of the way in).
#include "yuv_generators.h"

#include "yuv_convert_model.h"
#include "yuv_routine_emitter.h"

namespace {

// Registers of the column loop. Carrying needs three carry bytes: they take the places of the
// green row and the addresses of the two chroma tables.
enum {
    PR_Y = 0, PR_U = 1, PR_V = 2, PR_D = 3, PR_TBL = 4, PR_STEP = 5, PR_A = 6, PR_B = 7, PR_L = 8, PR_T = 9,
    PR_Y2 = PR_STEP,             // rotations 0 and 2: the bottom row
    PR_P = 10, PR_G = 11, PR_TB = 12, PR_TA = 14,
    PR_ER = 11, PR_EG = 12, PR_EB = 14,
};

// Blocks a pass of the column loop (a power of two): the row's end is compared once a pass.
const int32_t BLOCKS_PER_PASS = 8;

class C_plain_generator {
public:
    C_plain_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec)
        : e_(e), s_(spec), bpp_(spec.display.bytes_per_pixel),
          px_(e, spec.display, spec.carry,
              S_pixel_regs{PR_L, PR_T, PR_A, PR_B, spec.carry ? int32_t(ARM_NO_REG) : int32_t(PR_G), PR_TBL,
                           {PR_ER, PR_EG, PR_EB}})
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        S_asm_node *table = e_->NewData(&tables, sizeof tables);
        S_asm_node *table_address = e_->NewLabel(false), *line = e_->NewLabel(false);
        S_asm_node *row_loop = e_->NewLabel(false), *exit = e_->NewLabel(false);
        S_asm_node *blocks[BLOCKS_PER_PASS];
        for (S_asm_node *&b : blocks)
            b = e_->NewLabel(false);
        EmitRowPairEntry(e_, PR_T, exit);
        e_->EmitLabelLoad(ARM_LDR, PR_TBL, table_address, 0);
        if (Odd())
            e_->EmitOpImm(ARM_LDR, PR_STEP, ARM_SP, SLOT_LSX);
        if (!s_.carry) {
            e_->EmitOpImm(ARM_ADD, PR_TA, PR_TBL, COLOUR_CHROMA_A);
            e_->EmitOpImm(ARM_ADD, PR_TB, PR_TBL, COLOUR_CHROMA_B);
        }
        px_.ResetCarry();

        e_->EmitOpImm(ARM_LDR, PR_Y, ARM_SP, SLOT_YROW);
        e_->EmitOpImm(ARM_LDR, PR_U, ARM_SP, SLOT_UROW);
        e_->EmitOpImm(ARM_LDR, PR_V, ARM_SP, SLOT_VROW);
        e_->EmitOpImm(ARM_LDR, PR_D, ARM_SP, SLOT_DROW);
        if (!Odd()) {
            e_->EmitOpImm(ARM_LDR, PR_Y2, ARM_SP, SLOT_LSY);
            e_->EmitOp3(ARM_ADD, PR_Y2, PR_Y, PR_Y2);
        }
        RowMoves(line);

        e_->PlaceLabel(row_loop);
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_ROW_BYTES);
        e_->EmitOp3(ARM_ADD, PR_T, PR_D, PR_T);
        e_->EmitOpImm(ARM_STR, PR_T, ARM_SP, SLOT_END);
        // The blocks beyond whole passes first: r of them enter at block BLOCKS_PER_PASS - r,
        // through the branch r of a table after the jump (PC reads 8 ahead, one word after it).
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_FIRST_PASS);
        e_->EmitOpShift(ARM_ADD, ARM_PC, ARM_PC, PR_T, ARM_LSL, 2);
        e_->EmitBranch(ARM_B, ARM_AL, blocks[0]);        // never taken: the word PC skips
        for (int32_t r = 0; r < BLOCKS_PER_PASS; ++r)
            e_->EmitBranch(ARM_B, ARM_AL, blocks[(BLOCKS_PER_PASS - r) % BLOCKS_PER_PASS]);
        for (S_asm_node *b : blocks) {
            e_->PlaceLabel(b);
            Block();
        }
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_END);
        e_->SetFlags();
        e_->EmitOp3(ARM_CMP, ARM_NO_REG, PR_D, PR_T);
        e_->EmitBranch(ARM_B, ARM_NE, blocks[0]);

        // The pointers from the ends of the rows to the starts of the next ones.
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_NEXT_Y);
        e_->EmitOp3(ARM_ADD, PR_Y, PR_Y, PR_T);
        if (!Odd())
            e_->EmitOp3(ARM_ADD, PR_Y2, PR_Y2, PR_T);
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_NEXT_C);
        e_->EmitOp3(ARM_ADD, PR_U, PR_U, PR_T);
        e_->EmitOp3(ARM_ADD, PR_V, PR_V, PR_T);
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_NEXT_D);
        e_->EmitOp3(ARM_ADD, PR_D, PR_D, PR_T);
        EmitCountDownAndReturn(e_, PR_T, SLOT_ROWS, row_loop, exit);

        PlaceRoutineData(e_, table_address, table, line, s_.line_bytes);
    }

private:
    // Once a call, what a row pair moves each pointer, turned into the moves from the ends of its
    // rows to the starts of the next (luma: two rows less a row pair's pairs x 2 luma x steps;
    // chroma: one row less pairs x chroma x steps; destination: two lines less the bytes of a
    // row), the bytes of a row and the blocks beyond whole passes, into the slots that the row
    // starts, the pair count and the luma x step no longer need.
    enum {
        SLOT_NEXT_Y = SLOT_YROW, SLOT_NEXT_C = SLOT_UROW, SLOT_ROW_BYTES = SLOT_VROW, SLOT_NEXT_D = SLOT_DROW,
        SLOT_FIRST_PASS = SLOT_LSX,
    };
    void RowMoves(S_asm_node *line)
    {
        e_->EmitOpImm(ARM_LDR, PR_L, ARM_SP, SLOT_PAIRS);
        e_->EmitOpImm(ARM_LDR, PR_T, ARM_SP, SLOT_LSX);
        e_->EmitOp3(ARM_MUL, PR_A, PR_L, PR_T);
        e_->EmitOpImm(ARM_LDR, PR_B, ARM_SP, SLOT_LSY);
        e_->EmitOp3(ARM_SUB, PR_B, PR_B, PR_A);
        e_->EmitOpShift(ARM_MOV, PR_B, ARM_NO_REG, PR_B, ARM_LSL, 1);
        e_->EmitOpImm(ARM_STR, PR_B, ARM_SP, SLOT_NEXT_Y);
        if (Odd())                                          // the chroma x step of LoadChroma
            e_->EmitOpShift(ARM_MOV, PR_T, ARM_NO_REG, PR_T, ARM_ASR, 1);
        e_->EmitOp3(ARM_MUL, PR_A, PR_L, PR_T);
        e_->EmitOpImm(ARM_LDR, PR_B, ARM_SP, SLOT_CSY);
        e_->EmitOp3(ARM_SUB, PR_B, PR_B, PR_A);
        e_->EmitOpImm(ARM_STR, PR_B, ARM_SP, SLOT_NEXT_C);
        e_->EmitOpShift(ARM_MOV, PR_T, ARM_NO_REG, PR_L, ARM_LSL, bpp_ == 4 ? 3 : 2);
        e_->EmitOpImm(ARM_STR, PR_T, ARM_SP, SLOT_ROW_BYTES);
        e_->EmitLabelLoad(ARM_LDR, PR_B, line, 0);
        e_->EmitOpShift(ARM_RSB, PR_B, PR_T, PR_B, ARM_LSL, 1);
        e_->EmitOpImm(ARM_STR, PR_B, ARM_SP, SLOT_NEXT_D);
        e_->EmitOpImm(ARM_AND, PR_L, PR_L, BLOCKS_PER_PASS - 1);
        e_->EmitOpImm(ARM_STR, PR_L, ARM_SP, SLOT_FIRST_PASS);
    }

    bool Odd() const { return s_.rotation & 1; }
    // The immediate one of the two luma steps.
    int32_t UnitStep() const
    {
        switch (s_.rotation) {
        case 0: return 1;
        case 2: return -1;
        case -1: return 1;       // rows
        default: return -1;
        }
    }

    void LoadChroma(int32_t reg, int32_t plane)
    {
        e_->SetByteAccess();
        if (Odd())
            e_->EmitOpShift(ARM_LDR_POST, reg, plane, PR_STEP, ARM_ASR, 1);
        else
            e_->EmitOpImm(ARM_LDR_POST, reg, plane, UnitStep());
    }

    void ChromaWords()
    {
        LoadChroma(PR_A, PR_V);
        LoadChroma(PR_B, PR_U);
        if (s_.carry) {
            e_->EmitOpShift(ARM_ADD, PR_A, PR_TBL, PR_A, ARM_LSL, 2);
            e_->EmitOpImm(ARM_LDR, PR_A, PR_A, COLOUR_CHROMA_A);
            e_->EmitOpShift(ARM_ADD, PR_B, PR_TBL, PR_B, ARM_LSL, 2);
            e_->EmitOpImm(ARM_LDR, PR_B, PR_B, COLOUR_CHROMA_B);
        } else {
            e_->EmitOpShift(ARM_LDR, PR_A, PR_TA, PR_A, ARM_LSL, 2);
            e_->EmitOpShift(ARM_LDR, PR_B, PR_TB, PR_B, ARM_LSL, 2);
        }
        px_.GreenWord();
    }

    void LoadLuma(int32_t op, int32_t base, int32_t offset)
    {
        e_->SetByteAccess();
        e_->EmitOpImm(op, PR_L, base, offset);
    }
    void LoadLumaStep(int32_t op)
    {
        e_->SetByteAccess();
        e_->EmitOpShift(op, PR_L, PR_Y, PR_STEP, ARM_LSL, 0);
    }

    // The next luma sample of the block into L, in the carrying order (bottom left, bottom right,
    // top left, top right), which also pairs each row's two pixels into one word. Y (and Y2) at
    // the block's top left (and bottom left) before, at the next block's after the fourth.
    void LoadLumaInOrder(int32_t k)
    {
        const int32_t unit = UnitStep();
        if (!Odd()) {
            LoadLuma(ARM_LDR_POST, k < 2 ? PR_Y2 : PR_Y, unit);
            return;
        }
        switch (k) {
        case 0: LoadLuma(ARM_LDR, PR_Y, unit); break;
        case 1:
            e_->EmitOp3(ARM_ADD, PR_Y, PR_Y, PR_STEP);              // the top right
            LoadLuma(ARM_LDR, PR_Y, unit);
            break;
        case 2: EmitLoadByteBelow(e_, PR_L, PR_Y, PR_STEP); break;
        default: LoadLumaStep(ARM_LDR_POST); break;
        }
    }

    // Any order (no carry, one pixel a word): left column then right column, no pointer moves
    // of their own. Returns the sample's place in the block (0 BL, 1 BR, 2 TL, 3 TR).
    int32_t LoadLumaAnyOrder(int32_t k)
    {
        static const int32_t places[4] = {0, 2, 1, 3};
        if (!Odd()) {
            LoadLuma(ARM_LDR_POST, k % 2 == 0 ? PR_Y2 : PR_Y, UnitStep());
            return places[k];
        }
        if (k % 2 == 0)
            LoadLuma(ARM_LDR, PR_Y, UnitStep());
        else
            LoadLumaStep(ARM_LDR_POST);
        return places[k];
    }

    void Block()
    {
        ChromaWords();
        const bool any_order = !s_.carry && bpp_ == 4;
        for (int32_t k = 0; k < 4; ++k) {
            int32_t place = any_order ? LoadLumaAnyOrder(k) : (LoadLumaInOrder(k), k);
            px_.LumaWord(PR_L);
            int32_t half = bpp_ == 2 ? place & 1 : 0;
            px_.Pixel(PR_P, half, half == 0);
            Store(place, any_order);
        }
    }

    // D moves on by the block's top row at the last store of the block.
    void Store(int32_t place, bool any_order)
    {
        const int32_t line = s_.line_bytes;
        if (bpp_ == 2) {
            if (place == 1)
                e_->EmitOpImm(ARM_STR, PR_P, PR_D, line);
            else if (place == 3)
                e_->EmitOpImm(ARM_STR_POST, PR_P, PR_D, 4);
            return;
        }
        if (!any_order) {
            if (place < 2)
                e_->EmitOpImm(ARM_STR, PR_P, PR_D, line + 4 * place);
            else
                e_->EmitOpImm(ARM_STR_POST, PR_P, PR_D, 4);
            return;
        }
        // Order BL, TL, BR, TR: D moves at the top left.
        switch (place) {
        case 0: e_->EmitOpImm(ARM_STR, PR_P, PR_D, line); break;
        case 2: e_->EmitOpImm(ARM_STR_POST, PR_P, PR_D, 8); break;
        case 1: e_->EmitOpImm(ARM_STR, PR_P, PR_D, line - 4); break;
        default: e_->EmitOpImm(ARM_STR, PR_P, PR_D, -4); break;
        }
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
    int32_t bpp_;
    C_pixel_emitter px_;
};

} // namespace

void EmitPlainYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables)
{
    C_plain_generator(e, spec).Emit(tables);
}
