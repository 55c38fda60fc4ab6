// Zoomed routine 0: luma interpolated with 1/16 weights on both axes, chroma from the nearest
// sample, each pixel converted through the tables (with error carrying on 2-byte displays).
//
// The interpolation is split so that each step is done once where it can be shared:
// - a source row is interpolated across (for every destination column of the call) once, when
//   the row table's kind asks for it, into the lane of its parity: two rows stay at hand, so a
//   source row serves every destination row that lies between it and a neighbour; a column
//   that reads the two samples of the column before it (every other column when enlarging 2x)
//   weighs the samples already loaded, and a column alone on its sample loads only that one;
// - the chroma words a, b and g of a destination row are looked up only when its chroma row is
//   new, once per chroma sample (yuv_chroma_pass.h);
// - per destination pixel one multiply weighs the two lanes (both sit in one word), then the
//   conversion.
// Everything a destination row reads lies in one record per column pair, and the last word of
// each record is the address the loop goes on at, so that one block load fetches a pair and
// ends or continues the loop. The records live on the stack for the call: they hold addresses
// of this code, which the cached step tables must not.
#include "yuv_generators.h"

#include <cstddef>

#include "yuv_chroma_pass.h"
#include "yuv_routine_emitter.h"
#include "zoom_tables.h"

namespace {

// Frame slots from SP. The carry bytes come first (one block transfer from SP), then the row
// state (one block from SP + ZS_DROW).
enum {
    ZS_CARRY = 0, ZS_DROW = 12, ZS_YROW = 16, ZS_UROW = 20, ZS_VROW = 24, ZS_ROWPTR = 28, ZS_ROWS = 32,
    ZS_LSY = 36, ZS_HREC = 40, ZS_CREC = 44, ZS_RET = 48, ZS_OLDSP = 52,
    ZS_LEFT = 56, ZS_PREV_CHROMA = 60, Z_FRAME = 64,    // while the records are made
};

// Records per column pair (and one more at the end whose address word leaves the loop).
enum {
    REC_ROW = 24,        // lane words of both columns, a, b, g, next
    REC_ACROSS = 36,     // per column weight, neighbour weight, neighbour offset, offset; next
    REC_ALL = REC_ROW + REC_ACROSS + CHROMA_RECORD,
};

// How a column of a source row is interpolated across: both samples loaded, the samples of the
// column before it weighed anew, or its one sample alone (weight 16).
enum { ACROSS_LOAD = 0, ACROSS_REUSE = 1, ACROSS_ALONE = 2, ACROSS_KINDS = 3 };

// Registers of a destination row: a record's first five words land in r0-r4.
enum {
    BR_L0 = 0, BR_L1 = 1, BR_A = 2, BR_B = 3, BR_G = 4, BR_T = 5, BR_ER = 6, BR_EG = 7, BR_EB = 8,
    BR_W = 9, BR_TBL = 10, BR_D = 11, BR_REC = 12, BR_P = 14,
};
// Registers of a source row interpolated across: a record's first eight words land in r0-r7.
enum { AR_Y = 8, AR_OUT = 9, AR_REC = 10, AR_S0 = 11, AR_S1 = 12, AR_H = 14 };

class C_interpolated_zoom_generator : private C_routine_writer {
public:
    C_interpolated_zoom_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec)
        : C_routine_writer(e), s_(spec), literals_(e), table_address_(e->NewLabel(false)),
          chroma_(e, spec.display, spec.carry, table_address_,
                  S_chroma_pass_layout{ZS_UROW, ZS_VROW, ZS_CREC, ZS_RET, Z_FRAME + 8, REC_ROW})
    {
    }

    void Emit(const S_colour_table_set &tables)
    {
        table_ = e_->NewData(&tables, sizeof tables);
        S_asm_node **labels[] = {&line_, &row_pixels_start_, &exit_, &leave_, &row_loop_, &row_end_,
                                 &row_pixels_, &across_, &across_exit_, &across_table_};
        for (S_asm_node **l : labels)
            *l = e_->NewLabel(false);
        for (S_asm_node *&k : across_kinds_)
            k = e_->NewLabel(false);
        e_->Align(16);
        e_->EmitPrologue(0);
        Entry();
        Records();
        RowLoop();
        RowPixels();
        Across();
        chroma_.Emit();
        Literals();
    }

private:
    void MoveIf(int32_t condition, int32_t rd, int32_t value)
    {
        e_->SetCondition(condition);
        e_->EmitOpImm(ARM_MOV, rd, ARM_NO_REG, value);
    }

    // Arguments to slots, the record areas below the frame, carries of 128.
    void Entry()
    {
        EmitZoomedEntry(e_, leave_, REC_ALL, Z_FRAME);
        const int32_t slots[9][2] = {{5, ZS_DROW}, {6, ZS_YROW}, {7, ZS_UROW}, {8, ZS_VROW}, {2, ZS_ROWPTR},
                                     {3, ZS_ROWS}, {9, ZS_LSY}, {10, ZS_OLDSP}, {4, ZS_LEFT}};
        for (const auto &s : slots)
            Store(s[0], ARM_SP, s[1]);
        e_->EmitOpImm(ARM_MOV, 0, ARM_NO_REG, 128);
        for (int32_t k = 0; k < 3; ++k)
            Store(0, ARM_SP, ZS_CARRY + 4 * k);
        e_->EmitOpImm(ARM_MOV, 0, ARM_NO_REG, int32_t(0x80000000u));      // no chroma sample yet
        Store(0, ARM_SP, ZS_PREV_CHROMA);
        // Record areas: rows at SP + frame, then the across records, then the chroma records.
        e_->EmitMulConst(0, 11, REC_ROW);
        e_->EmitOpImm(ARM_ADD, 10, ARM_SP, Z_FRAME);
        e_->EmitOp3(ARM_ADD, 10, 10, 0);
        Store(10, ARM_SP, ZS_HREC);
        e_->EmitMulConst(0, 11, REC_ACROSS);
        e_->EmitOp3(ARM_ADD, 11, 10, 0);
        Store(11, ARM_SP, ZS_CREC);
    }

    // Per column pair from its two column entries: the across record (each column's weights,
    // sample offsets and kind), the chroma record and the row record's next word. r5 the luma
    // offset of the column, r6 the pair's chroma offset, r7 and r8 the previous column's two
    // sample offsets (none at first), r9 the row records.
    void Records()
    {
        static_assert(offsetof(S_zoom_column, weight) == 0 && offsetof(S_zoom_column, neighbour) == 4 &&
                          offsetof(S_zoom_column, advances) == 8, "loaded as three words");
        e_->EmitOpImm(ARM_ADD, 9, ARM_SP, Z_FRAME);
        e_->EmitOpImm(ARM_MOV, 5, ARM_NO_REG, 0);
        e_->EmitOpImm(ARM_MOV, 6, ARM_NO_REG, 0);
        e_->EmitOpImm(ARM_MOV, 7, ARM_NO_REG, int32_t(0x80000000u));
        e_->EmitOpImm(ARM_MOV, 8, ARM_NO_REG, int32_t(0x80000000u));
        S_asm_node *loop = e_->NewLabel(true);
        // r14: the pair's kind, first column x 3 + second.
        for (int32_t column = 0; column < 2; ++column) {
            EmitBlockTransfer(e_, true, 12, true, RegisterMask({0, 1, 2}));      // weight, neighbour, advances
            e_->EmitOp3(ARM_ADD, 3, 5, 1);                                      // the neighbour's offset
            S_asm_node *kind_known = e_->NewLabel(false);
            Compare(5, 7);
            e_->SetCondition(ARM_EQ);
            Compare(3, 8);
            MoveIf(ARM_EQ, 4, ACROSS_REUSE);
            e_->EmitBranch(ARM_B, ARM_EQ, kind_known);
            e_->SetFlags();
            e_->EmitOpImm(ARM_CMP, ARM_NO_REG, 1, 0);
            MoveIf(ARM_EQ, 4, ACROSS_ALONE);
            MoveIf(ARM_NE, 4, ACROSS_LOAD);
            e_->PlaceLabel(kind_known);
            if (column == 0) {
                Move(ARM_LR, 4);
            } else {
                e_->EmitOpShift(ARM_ADD, ARM_LR, ARM_LR, ARM_LR, ARM_LSL, 1);
                e_->EmitOp3(ARM_ADD, ARM_LR, ARM_LR, 4);
            }
            Move(7, 5);
            Move(8, 3);
            e_->EmitOpImm(ARM_RSB, 1, 0, 16);
            // Record words: weight, neighbour weight, neighbour offset, offset.
            EmitBlockTransfer(e_, false, 10, true, RegisterMask({0, 1, 3, 5}));
            e_->EmitOpShift(ARM_ADD, 5, 5, 2, ARM_ASR, 16);
        }
        // r2: the second column's advances; its low half is the chroma advance after the pair.
        literals_.Load(0, across_table_);
        e_->EmitOpShift(ARM_LDR, 0, 0, ARM_LR, ARM_LSL, 2);
        e_->EmitOpImm(ARM_STR_POST, 0, 10, 4);
        Load(1, ARM_SP, ZS_PREV_CHROMA);
        Compare(6, 1);
        S_asm_node *same = e_->NewLabel(false), *stored = e_->NewLabel(false);
        e_->EmitBranch(ARM_B, ARM_EQ, same);
        literals_.Load(0, chroma_.New());
        e_->EmitBranch(ARM_B, ARM_AL, stored);
        e_->PlaceLabel(same);
        literals_.Load(0, chroma_.Same());
        e_->PlaceLabel(stored);
        e_->EmitOpImm(ARM_STR_POST, 6, 11, 4);
        e_->EmitOpImm(ARM_STR_POST, 0, 11, 4);
        Store(6, ARM_SP, ZS_PREV_CHROMA);
        e_->EmitOpShift(ARM_MOV, 2, ARM_NO_REG, 2, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, 6, 6, 2, ARM_ASR, 16);
        literals_.Load(0, row_pixels_);
        Store(0, 9, REC_ROW - 4);
        e_->EmitOpImm(ARM_ADD, 9, 9, REC_ROW);
        Load(0, ARM_SP, ZS_LEFT);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 0, 0, 1);
        Store(0, ARM_SP, ZS_LEFT);
        e_->EmitBranch(ARM_B, ARM_NE, loop);
        literals_.Load(0, across_exit_);
        Store(0, 10, REC_ACROSS - 4);
        literals_.Load(0, chroma_.Exit());
        Store(0, 11, CHROMA_RECORD - 4);
        literals_.Load(0, row_end_);
        Store(0, 9, REC_ROW - 4);
    }

    // Per destination row: the kind's preparations (through the dispatch table), the pixels,
    // then the row state moves on.
    void RowLoop()
    {
        S_asm_node *dispatch = e_->NewLabel(false);
        e_->PlaceLabel(row_loop_);
        Load(0, ARM_SP, ZS_ROWPTR);
        Load(1, 0, 4);
        e_->SetFlags();
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, 1, ZOOM_ROW_KINDS - 1);
        e_->EmitBranch(ARM_B, ARM_HI, exit_);          // the end entry, or no such kind
        literals_.Load(2, dispatch);
        e_->EmitOpShift(ARM_LDR, ARM_PC, 2, 1, ARM_LSL, 2);
        S_asm_node *kinds[ZOOM_ROW_KINDS];
        for (int32_t kind = 0; kind < ZOOM_ROW_KINDS; ++kind) {
            kinds[kind] = e_->NewLabel(true);
            int32_t top_lane = kind & ZOOM_ROW_TOP_IN_LANE1 ? 1 : 0;
            if (kind & ZOOM_ROW_NEW_CHROMA)
                e_->EmitBranch(ARM_BL, ARM_AL, chroma_.Entry());
            if (kind & ZOOM_ROW_NEW_TOP) {
                Load(AR_Y, ARM_SP, ZS_YROW);
                e_->EmitOpImm(ARM_ADD, AR_OUT, ARM_SP, Z_FRAME + 2 * top_lane);
                e_->EmitBranch(ARM_BL, ARM_AL, across_);
            }
            if (kind & ZOOM_ROW_NEW_BOTTOM) {
                Load(AR_Y, ARM_SP, ZS_YROW);
                Load(0, ARM_SP, ZS_LSY);
                e_->EmitOp3(ARM_ADD, AR_Y, AR_Y, 0);
                e_->EmitOpImm(ARM_ADD, AR_OUT, ARM_SP, Z_FRAME + 2 * (top_lane ^ 1));
                e_->EmitBranch(ARM_BL, ARM_AL, across_);
            }
            e_->EmitBranch(ARM_B, ARM_AL, row_pixels_start_);
        }

        // After the last pair: carries kept, destination, source rows and row entry move on.
        e_->PlaceLabel(row_end_);
        const uint32_t row_state = RegisterMask({0, 1, 2, 3, 4, 5});     // D, Y, U, V rows, row entry, rows left
        EmitBlockTransfer(e_, false, ARM_SP, false, RegisterMask({BR_ER, BR_EG, BR_EB}));
        e_->EmitOpImm(ARM_ADD, 9, ARM_SP, ZS_DROW);
        EmitBlockTransfer(e_, true, 9, false, row_state);
        Load(6, 4, 8);
        e_->EmitOpImm(ARM_ADD, 4, 4, 12);
        e_->EmitOpShift(ARM_ADD, 1, 1, 6, ARM_ASR, 16);
        e_->EmitOpShift(ARM_MOV, 6, ARM_NO_REG, 6, ARM_LSL, 16);
        e_->EmitOpShift(ARM_ADD, 2, 2, 6, ARM_ASR, 16);
        e_->EmitOpShift(ARM_ADD, 3, 3, 6, ARM_ASR, 16);
        e_->EmitLabelLoad(ARM_LDR, 7, line_, 0);
        e_->EmitOp3(ARM_ADD, 0, 0, 7);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 5, 5, 1);
        EmitBlockTransfer(e_, false, 9, false, row_state);
        e_->EmitBranch(ARM_B, ARM_NE, row_loop_);
        e_->PlaceLabel(exit_);
        Load(ARM_SP, ARM_SP, ZS_OLDSP);
        e_->PlaceLabel(leave_);
        e_->EmitEpilogue();

        e_->Align(4);
        e_->PlaceLabel(dispatch);
        for (S_asm_node *k : kinds)
            e_->EmitLabelAddress(k);
    }

    // The pixels of a destination row: per pair one record, two lane weighings, two conversions.
    void RowPixels()
    {
        e_->PlaceLabel(row_pixels_start_);
        Load(0, ARM_SP, ZS_ROWPTR);
        Load(BR_W, 0, 0);
        Load(BR_D, ARM_SP, ZS_DROW);
        e_->EmitLabelLoad(ARM_LDR, BR_TBL, table_address_, 0);
        EmitBlockTransfer(e_, true, ARM_SP, false, RegisterMask({BR_ER, BR_EG, BR_EB}));
        e_->EmitOpImm(ARM_ADD, BR_REC, ARM_SP, Z_FRAME);
        NextRecord();
        e_->PlaceLabel(row_pixels_);
        Pixel(BR_L0);
        Pixel(BR_L1);
        NextRecord();
    }

    void NextRecord()
    {
        EmitBlockTransfer(e_, true, BR_REC, true, RegisterMask({BR_L0, BR_L1, BR_A, BR_B, BR_G, ARM_PC}));
    }

    // The lane word in l: weighed (the sum lands in the upper half, the sample in its top byte),
    // L[sample], the conversion, the store (each pixel alone).
    void Pixel(int32_t l)
    {
        e_->EmitOp3(ARM_MUL, BR_T, l, BR_W);
        e_->EmitOpImm(ARM_AND, l, BR_T, int32_t(0xFF000000u));
        e_->EmitOpShift(ARM_LDR, l, BR_TBL, l, ARM_LSR, 22);
        const int32_t bpp = s_.display.bytes_per_pixel;
        C_pixel_emitter(e_, s_.display, s_.carry,
                        S_pixel_regs{l, BR_T, BR_A, BR_B, BR_G, BR_TBL, {BR_ER, BR_EG, BR_EB}}, 8 * bpp)
            .Pixel(BR_P, 0, true);
        if (bpp == 2)
            e_->SetHalfwordAccess();
        e_->EmitOpImm(ARM_STR_POST, BR_P, BR_D, bpp);
    }

    // A source row (at AR_Y) interpolated across into the lane at AR_OUT of every row record:
    // per pair one record and the code for its two columns' kinds.
    void Across()
    {
        e_->PlaceLabel(across_);
        Store(ARM_LR, ARM_SP, ZS_RET);
        Load(AR_REC, ARM_SP, ZS_HREC);
        NextAcross();
        for (int32_t kind = 0; kind < ACROSS_KINDS * ACROSS_KINDS; ++kind) {
            e_->PlaceLabel(across_kinds_[kind]);
            AcrossColumn(kind / ACROSS_KINDS, 0);
            AcrossColumn(kind % ACROSS_KINDS, 1);
            NextAcross();
        }
        e_->PlaceLabel(across_exit_);
        Load(ARM_PC, ARM_SP, ZS_RET);
    }

    void NextAcross() { EmitBlockTransfer(e_, true, AR_REC, true, RegisterMask({0, 1, 2, 3, 4, 5, 6, 7, ARM_PC})); }

    // Column k of the pair: its record words weight, neighbour weight, neighbour offset and
    // offset in r(4k) to r(4k + 3).
    void AcrossColumn(int32_t kind, int32_t k)
    {
        const int32_t w = 4 * k, w1 = w + 1, neighbour = w + 2, offset = w + 3;
        if (kind != ACROSS_REUSE) {
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, AR_S0, AR_Y, offset, ARM_LSL, 0);
        }
        if (kind == ACROSS_LOAD) {
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, AR_S1, AR_Y, neighbour, ARM_LSL, 0);
        }
        e_->EmitOp3(ARM_MUL, AR_H, AR_S0, w);
        if (kind != ACROSS_ALONE)
            e_->EmitMul4(ARM_MLA, AR_H, AR_S1, w1, AR_H);      // (a repeated lone sample weighs 0)
        e_->SetHalfwordAccess();
        e_->EmitOpImm(ARM_STR_POST, AR_H, AR_OUT, k == 0 ? 4 : REC_ROW - 4);
    }

    void Literals()
    {
        literals_.Place();
        e_->PlaceLabel(across_table_);
        for (S_asm_node *k : across_kinds_)
            e_->EmitLabelAddress(k);
        PlaceRoutineData(e_, table_address_, table_, line_, s_.line_bytes);
    }

    S_yuv_routine_spec s_;
    C_address_literals literals_;
    S_asm_node *table_address_;
    C_chroma_pass chroma_;
    S_asm_node *table_ = nullptr, *line_ = nullptr, *row_pixels_start_ = nullptr;
    S_asm_node *exit_ = nullptr, *leave_ = nullptr, *row_loop_ = nullptr, *row_end_ = nullptr;
    S_asm_node *row_pixels_ = nullptr, *across_ = nullptr, *across_exit_ = nullptr, *across_table_ = nullptr;
    S_asm_node *across_kinds_[ACROSS_KINDS * ACROSS_KINDS] = {};
};

} // namespace

void EmitInterpolatedZoomRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables)
{
    C_interpolated_zoom_generator(e, spec).Emit(tables);
}
