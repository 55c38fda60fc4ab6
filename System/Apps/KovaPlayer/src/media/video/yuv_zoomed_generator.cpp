// Zoomed routine 1: the nearest luma and chroma samples, walking a column table and a row table
// of source advances. (Routine 0, which interpolates, has its own generator.)
//
// Enlarging repeats source samples, and this routine converts each of them once:
// - the column table is turned, once per call, into one record per destination column pair
//   (the two luma offsets in the row and the address of the code for the pair's kind), so that
//   a pixel that repeats its left neighbour (the same luma and chroma samples) is copied, and a
//   luma sample that repeats is not looked up again;
// - a destination row whose row entry shows no advance is the row above again: it is copied
//   (with error carrying, where every pixel has its own carry, it is converted again);
// - the chroma words of a row are looked up into the records only when its chroma row is new,
//   once per chroma sample.
// A record's last word is the address the loop goes on at, so that one block load fetches a
// pair and ends or continues the loop. The records live on the stack for the call: they hold
// addresses of this code, which the cached step tables must not.
#include "yuv_generators.h"

#include "yuv_chroma_pass.h"
#include "yuv_routine_emitter.h"
#include "zoom_tables.h"

namespace {

// Frame slots from SP: the carry bytes (one block transfer from SP), the row state (one block
// from SP + NS_DROW), then the rest.
enum {
    NS_CARRY = 0, NS_DROW = 12, NS_YROW = 16, NS_UROW = 20, NS_VROW = 24, NS_ROWPTR = 28, NS_ROWS = 32,
    NS_COPY = 36, NS_CREC = 40, NS_RET = 44, NS_OLDSP = 48, NS_CNEW = 52, NS_CSAME = 56, N_FRAME = 64,
};

// Records per column pair (and one more at the end whose address word leaves the loop).
enum {
    NREC_ROW = 24,       // a, b, g, luma offsets of both columns, next
    NREC_CHROMA = CHROMA_RECORD,
};

// Kinds of a column pair: whether the second column repeats the first (+1), and whether the
// first repeats the luma sample (+2) or the whole pixel (+4) of the previous pair's second.
enum { KIND_SECOND_SAME = 1, KIND_FIRST_LUMA = 2, KIND_FIRST_PIXEL = 4, KINDS = 6 };

// Registers of a destination row: a record's first five words land in r0-r4.
enum { RR_A = 0, RR_B = 1, RR_G = 2, RR_O0 = 3, RR_O1 = 4, RR_Y = 9, RR_TBL = 10, RR_D = 11, RR_REC = 12 };
// Rounded: the pixel word and (4-byte pixels) the second column's.
enum { RR_L = 5, RR_T = 6, RR_P = 7, RR_P1 = 14 };
// Carrying: the pixel word takes the first offset's place once that is read.
enum { RC_ER = 5, RC_EG = 6, RC_EB = 7, RC_L = 8, RC_T = 14, RC_P = RR_O0 };

class C_nearest_zoom_generator : private C_routine_writer {
public:
    C_nearest_zoom_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec)
        : C_routine_writer(e), s_(spec), bpp_(spec.display.bytes_per_pixel), literals_(e),
          table_address_(e->NewLabel(false)),
          chroma_(e, spec.display, spec.carry, table_address_,
                  S_chroma_pass_layout{NS_UROW, NS_VROW, NS_CREC, NS_RET, N_FRAME, NREC_ROW}),
          px_(e, spec.display, spec.carry,
              spec.carry ? S_pixel_regs{RC_L, RC_T, RR_A, RR_B, RR_G, RR_TBL, {RC_ER, RC_EG, RC_EB}}
                         : S_pixel_regs{RR_L, RR_T, RR_A, RR_B, RR_G, RR_TBL, {0, 0, 0}})
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        table_ = e_->NewData(&tables, sizeof tables);
        S_asm_node **labels[] = {&line_, &leave_, &exit_, &pixels_, &row_end_, &next_row_, &copy_, &kind_table_};
        for (S_asm_node **l : labels)
            *l = e_->NewLabel(false);
        for (S_asm_node *&k : kinds_)
            k = e_->NewLabel(false);
        e_->Align(16);
        e_->EmitPrologue(0);
        Entry();
        Records();
        e_->EmitBranch(ARM_BL, ARM_AL, chroma_.Entry());
        Pixels();
        NextRow();
        if (!s_.carry)
            CopyRow();
        chroma_.Emit();
        Literals();
    }

private:
    void Conditional(int32_t condition) { e_->SetCondition(condition); }

    // Arguments to slots, the records below the frame, carries of 128.
    void Entry()
    {
        EmitZoomedEntry(e_, leave_, NREC_ROW + NREC_CHROMA, N_FRAME);
        const int32_t slots[7][2] = {{5, NS_DROW}, {6, NS_YROW}, {7, NS_UROW}, {8, NS_VROW},
                                     {2, NS_ROWPTR}, {3, NS_ROWS}, {10, NS_OLDSP}};
        for (const auto &s : slots)
            Store(s[0], ARM_SP, s[1]);
        // Words of a destination row (for copies).
        e_->EmitOpShift(ARM_MOV, 0, ARM_NO_REG, 4, ARM_LSL, bpp_ == 4 ? 1 : 0);
        Store(0, ARM_SP, NS_COPY);
        e_->EmitOpImm(ARM_MOV, 0, ARM_NO_REG, 128);
        for (int32_t k = 0; k < 3; ++k)
            Store(0, ARM_SP, NS_CARRY + 4 * k);
        // Record areas: rows at SP + frame, then the chroma records.
        e_->EmitOpImm(ARM_ADD, 10, ARM_SP, N_FRAME);
        e_->EmitMulConst(0, 11, NREC_ROW);
        e_->EmitOp3(ARM_ADD, 11, 10, 0);
        Store(11, ARM_SP, NS_CREC);
        literals_.Load(0, chroma_.New());
        Store(0, ARM_SP, NS_CNEW);
        literals_.Load(0, chroma_.Same());
        Store(0, ARM_SP, NS_CSAME);
    }

    // One row record and one chroma record per column pair from the two column entries: r5 the
    // first column's luma offset, r6 the pair's chroma offset, r7 and r8 the previous pair's
    // second luma offset and chroma offset (none at first).
    void Records()
    {
        literals_.Load(9, kind_table_);
        e_->EmitOpImm(ARM_MOV, 5, ARM_NO_REG, 0);
        e_->EmitOpImm(ARM_MOV, 6, ARM_NO_REG, 0);
        e_->EmitOpImm(ARM_MOV, 7, ARM_NO_REG, int32_t(0x80000000u));
        e_->EmitOpImm(ARM_MOV, 8, ARM_NO_REG, int32_t(0x80000000u));
        S_asm_node *loop = e_->NewLabel(true);
        EmitBlockTransfer(e_, true, 12, true, RegisterMask({0, 1}));
        e_->EmitOpShift(ARM_ADD, 3, 5, 0, ARM_ASR, 16);        // second column's luma offset
        Compare(3, 5);
        Conditional(ARM_EQ);
        e_->EmitOpImm(ARM_MOV, 2, ARM_NO_REG, KIND_SECOND_SAME);
        Conditional(ARM_NE);
        e_->EmitOpImm(ARM_MOV, 2, ARM_NO_REG, 0);
        Compare(5, 7);
        Conditional(ARM_EQ);
        e_->EmitOpImm(ARM_ADD, 2, 2, KIND_FIRST_LUMA);
        if (!s_.carry) {      // (with carrying each pixel is converted, a repeated one too)
            Conditional(ARM_EQ);
            Compare(6, 8);
            Conditional(ARM_EQ);
            e_->EmitOpImm(ARM_ADD, 2, 2, KIND_FIRST_PIXEL - KIND_FIRST_LUMA);
        }
        e_->EmitOpShift(ARM_LDR, 2, 9, 2, ARM_LSL, 2);
        Store(5, 10, 12);
        Store(3, 10, 16);
        Store(2, 10, 20);
        e_->EmitOpImm(ARM_ADD, 10, 10, NREC_ROW);
        Compare(6, 8);
        Conditional(ARM_EQ);
        Load(2, ARM_SP, NS_CSAME);
        Conditional(ARM_NE);
        Load(2, ARM_SP, NS_CNEW);
        e_->EmitOpImm(ARM_STR_POST, 6, 11, 4);
        e_->EmitOpImm(ARM_STR_POST, 2, 11, 4);
        Move(7, 3);
        Move(8, 6);
        e_->EmitOpShift(ARM_ADD, 5, 3, 1, ARM_ASR, 16);        // the next pair's first column
        e_->EmitOpShift(ARM_MOV, 1, ARM_NO_REG, 1, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, 6, 6, 1, ARM_ASR, 16);        // chroma advance after the pair
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 4, 4, 1);
        e_->EmitBranch(ARM_B, ARM_NE, loop);
        literals_.Load(0, row_end_);
        Store(0, 10, NREC_ROW - 4);
        literals_.Load(0, chroma_.Exit());
        Store(0, 11, NREC_CHROMA - 4);
    }

    // The pixels of a destination row: one record and one kind's code per pair.
    void Pixels()
    {
        e_->PlaceLabel(pixels_);
        e_->EmitLabelLoad(ARM_LDR, RR_TBL, table_address_, 0);
        Load(RR_Y, ARM_SP, NS_YROW);
        Load(RR_D, ARM_SP, NS_DROW);
        if (s_.carry)
            EmitBlockTransfer(e_, true, ARM_SP, false, RegisterMask({RC_ER, RC_EG, RC_EB}));
        e_->EmitOpImm(ARM_ADD, RR_REC, ARM_SP, N_FRAME);
        NextRecord();
        for (int32_t kind = 0; kind < KINDS; ++kind) {
            if (s_.carry && kind >= KIND_FIRST_PIXEL)
                break;
            e_->PlaceLabel(kinds_[kind]);
            if (s_.carry)
                CarriedPair(kind);
            else if (bpp_ == 2)
                RoundedPairWord(kind);
            else
                RoundedPairWords(kind);
            NextRecord();
        }
    }

    void NextRecord() { EmitBlockTransfer(e_, true, RR_REC, true, RegisterMask({0, 1, 2, 3, 4, ARM_PC})); }

    void LoadLuma(int32_t l, int32_t offset)
    {
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR, l, RR_Y, offset, ARM_LSL, 0);
        px_.LumaWord(l);
    }

    // Two 2-byte pixels in one word; the previous word's upper half is the previous pixel.
    void RoundedPairWord(int32_t kind)
    {
        if (kind & KIND_FIRST_PIXEL) {
            e_->EmitOpShift(ARM_MOV, RR_P, ARM_NO_REG, RR_P, ARM_LSR, 16);
        } else {
            if (!(kind & KIND_FIRST_LUMA))
                LoadLuma(RR_L, RR_O0);
            px_.Pixel(RR_P, 0, true);
        }
        if (kind & KIND_SECOND_SAME) {
            e_->EmitOpShift(ARM_ORR, RR_P, RR_P, RR_P, ARM_LSL, 16);
        } else {
            LoadLuma(RR_L, RR_O1);
            px_.Pixel(RR_P, 1, false);
        }
        e_->EmitOpImm(ARM_STR_POST, RR_P, RR_D, 4);
    }

    // Two 4-byte pixels, the second in RR_P1, which is the previous pixel.
    void RoundedPairWords(int32_t kind)
    {
        if (kind & KIND_FIRST_PIXEL) {
            Move(RR_P, RR_P1);
        } else {
            if (!(kind & KIND_FIRST_LUMA))
                LoadLuma(RR_L, RR_O0);
            px_.Pixel(RR_P, 0, true);
        }
        if (kind & KIND_SECOND_SAME) {
            Move(RR_P1, RR_P);
        } else {
            LoadLuma(RR_L, RR_O1);
            px_.Pixel(RR_P1, 0, true);
        }
        EmitBlockTransfer(e_, false, RR_D, true, RegisterMask({RR_P, RR_P1}));
    }

    // Every pixel converted with its carry; a repeated luma sample is not looked up again.
    void CarriedPair(int32_t kind)
    {
        const bool paired = bpp_ == 2;
        if (!(kind & KIND_FIRST_LUMA))
            LoadLuma(RC_L, RR_O0);
        px_.Pixel(RC_P, 0, true);
        if (!paired)
            e_->EmitOpImm(ARM_STR_POST, RC_P, RR_D, 4);
        if (!(kind & KIND_SECOND_SAME))
            LoadLuma(RC_L, RR_O1);
        px_.Pixel(RC_P, paired ? 1 : 0, !paired);
        e_->EmitOpImm(ARM_STR_POST, RC_P, RR_D, 4);
    }

    // After the last pair: the next row is the same row again (copied), a new luma row, or a
    // new luma and chroma row.
    void NextRow()
    {
        e_->PlaceLabel(row_end_);
        if (s_.carry)
            EmitBlockTransfer(e_, false, ARM_SP, false, RegisterMask({RC_ER, RC_EG, RC_EB}));
        e_->PlaceLabel(next_row_);
        e_->EmitOpImm(ARM_ADD, 9, ARM_SP, NS_DROW);
        EmitBlockTransfer(e_, true, 9, false, RegisterMask({0, 1, 2, 3, 4, 5}));   // D, Y, U, V, row entry, rows left
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 5, 5, 1);
        e_->EmitBranch(ARM_B, ARM_EQ, exit_);
        e_->EmitOpImm(ARM_LDR_POST, 6, 4, 4);
        e_->EmitLabelLoad(ARM_LDR, 7, line_, 0);
        Move(8, 0);                                    // the row just made
        e_->EmitOp3(ARM_ADD, 0, 0, 7);
        if (!s_.carry) {
            e_->SetFlags();
            e_->EmitOpImm(ARM_CMP, ARM_NO_REG, 6, 0);
            e_->EmitBranch(ARM_B, ARM_EQ, copy_);
        }
        e_->EmitOpShift(ARM_ADD, 1, 1, 6, ARM_ASR, 16);
        e_->SetFlags();
        e_->EmitOpShift(ARM_MOV, 6, ARM_NO_REG, 6, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, 2, 2, 6, ARM_ASR, 16);
        e_->EmitOpShift(ARM_ADD, 3, 3, 6, ARM_ASR, 16);
        EmitBlockTransfer(e_, false, 9, false, RegisterMask({0, 1, 2, 3, 4, 5}));
        e_->EmitBranch(ARM_B, ARM_EQ, pixels_);        // the same chroma row
        e_->EmitBranch(ARM_BL, ARM_AL, chroma_.Entry());
        e_->EmitBranch(ARM_B, ARM_AL, pixels_);
        e_->PlaceLabel(exit_);
        Load(ARM_SP, ARM_SP, NS_OLDSP);
        e_->PlaceLabel(leave_);
        e_->EmitEpilogue();
    }

    // The row just made (r8) into the next (r0): eight words a pass, then single words.
    void CopyRow()
    {
        enum { SRC = 8, DST = 9, LEFT = 10 };
        e_->PlaceLabel(copy_);
        EmitBlockTransfer(e_, false, 9, false, RegisterMask({0, 1, 2, 3, 4, 5}));
        Move(DST, 0);
        Load(LEFT, ARM_SP, NS_COPY);
        S_asm_node *blocks = e_->NewLabel(false), *tail = e_->NewLabel(false), *words = e_->NewLabel(false);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, LEFT, LEFT, 8);
        e_->EmitBranch(ARM_B, ARM_LT, tail);
        e_->PlaceLabel(blocks);
        const uint32_t eight = RegisterMask({0, 1, 2, 3, 4, 5, 6, 7});
        EmitBlockTransfer(e_, true, SRC, true, eight);
        EmitBlockTransfer(e_, false, DST, true, eight);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, LEFT, LEFT, 8);
        e_->EmitBranch(ARM_B, ARM_GE, blocks);
        e_->PlaceLabel(tail);
        e_->SetFlags();
        e_->EmitOpImm(ARM_ADD, LEFT, LEFT, 8);
        e_->EmitBranch(ARM_B, ARM_EQ, next_row_);
        e_->PlaceLabel(words);
        e_->EmitOpImm(ARM_LDR_POST, 0, SRC, 4);
        e_->EmitOpImm(ARM_STR_POST, 0, DST, 4);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, LEFT, LEFT, 1);
        e_->EmitBranch(ARM_B, ARM_NE, words);
        e_->EmitBranch(ARM_B, ARM_AL, next_row_);
    }

    void Literals()
    {
        literals_.Place();
        e_->PlaceLabel(kind_table_);
        for (int32_t kind = 0; kind < KINDS; ++kind)
            e_->EmitLabelAddress(kinds_[s_.carry && kind >= KIND_FIRST_PIXEL ? kind - 2 : kind]);
        PlaceRoutineData(e_, table_address_, table_, line_, s_.line_bytes);
    }

    S_yuv_routine_spec s_;
    int32_t bpp_;
    C_address_literals literals_;
    S_asm_node *table_address_;
    C_chroma_pass chroma_;
    C_pixel_emitter px_;
    S_asm_node *table_ = nullptr, *line_ = nullptr, *leave_ = nullptr, *exit_ = nullptr;
    S_asm_node *pixels_ = nullptr, *row_end_ = nullptr, *next_row_ = nullptr, *copy_ = nullptr;
    S_asm_node *kind_table_ = nullptr;
    S_asm_node *kinds_[KINDS] = {};
};

} // namespace

void EmitZoomedYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t routine,
                          const S_colour_table_set &tables)
{
    if (routine == 0)
        EmitInterpolatedZoomRoutine(e, spec, tables);
    else
        C_nearest_zoom_generator(e, spec).Emit(tables);
}
