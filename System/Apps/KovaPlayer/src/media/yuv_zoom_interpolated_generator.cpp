// Zoomed routine 0: luma interpolated with 1/16 weights on both axes, chroma from the nearest
// sample, each pixel converted through the tables (with error carrying on 2-byte displays).
//
// The interpolation is split so that each step is done once where it can be shared:
// - a source row is interpolated across (for every destination column of the call) once, when
//   the row table's kind asks for it, into the lane of its parity: two rows stay at hand, so a
//   source row serves every destination row that lies between it and a neighbour;
// - the chroma words a, b and a + b of a destination row are looked up only when its chroma
//   row is new;
// - per destination pixel one multiply weighs the two lanes (both sit in one word), then the
//   conversion.
// Everything a destination row reads lies in one record per column pair, and the last word of
// each record is the address the loop goes on at, so that one block load fetches a pair and
// ends or continues the loop. The records live on the stack for the call: they hold addresses
// of this code, which the cached step tables must not.
#include "yuv_generators.h"

#include <cstddef>
#include <initializer_list>

#include "arm_emitter.h"
#include "zoom_tables.h"

namespace {

// Frame slots from SP. The carry bytes come first (one block transfer from SP), then the row
// state (one block from SP + ZS_DROW).
enum {
    ZS_CARRY = 0, ZS_DROW = 12, ZS_YROW = 16, ZS_UROW = 20, ZS_VROW = 24, ZS_ROWPTR = 28, ZS_ROWS = 32,
    ZS_LSY = 36, ZS_HREC = 40, ZS_CREC = 44, ZS_RET = 48, ZS_OLDSP = 52, Z_FRAME = 56,
    // The caller's stack arguments after the saved registers.
    ZA_D = 36, ZA_PAIRS = 40, ZA_Y = 44, ZA_U = 48, ZA_V = 52, ZA_LSY = 60,
};

// Records per column pair (and one more at the end whose address word leaves the loop).
enum {
    REC_ROW = 24,        // lane words of both columns, a, b, a + b, next
    REC_ACROSS = 36,     // weight, neighbour weight, neighbour offset, luma advance of both columns, next
    REC_CHROMA = 8,      // chroma advance after the pair, next
    REC_ALL = REC_ROW + REC_ACROSS + REC_CHROMA,
};

// Registers of a destination row: a record's first five words land in r0-r4.
enum {
    BR_L0 = 0, BR_L1 = 1, BR_A = 2, BR_B = 3, BR_G = 4, BR_T = 5, BR_ER = 6, BR_EG = 7, BR_EB = 8,
    BR_W = 9, BR_TBL = 10, BR_D = 11, BR_REC = 12, BR_P = 14,
};
// Registers of a source row interpolated across: a record's first eight words land in r0-r7.
enum { AR_Y = 8, AR_OUT = 9, AR_REC = 10, AR_S0 = 11, AR_S1 = 12, AR_H = 14 };
// Registers of the chroma look-up.
enum {
    CR_ADV = 0, CR_CR = 1, CR_CB = 2, CR_A = 3, CR_B = 4, CR_G = 5, CR_U = 8, CR_V = 9, CR_TA = 10, CR_TB = 11,
    CR_OUT = 12, CR_REC = 14,
};

uint32_t Regs(std::initializer_list<int32_t> regs)
{
    uint32_t mask = 0;
    for (int32_t r : regs)
        mask |= 1u << r;
    return mask;
}

struct S_literal {
    S_asm_node *literal, *label;
};

class C_interpolated_zoom_generator {
public:
    C_interpolated_zoom_generator(C_arm_emitter *e, const S_yuv_routine_spec &spec) : e_(e), s_(spec) {}

    void Emit(const S_colour_table_set &tables)
    {
        table_ = e_->NewData(&tables, sizeof tables);
        S_asm_node **labels[] = {&table_address_, &line_, &row_pixels_start_, &exit_, &leave_, &row_loop_,
                                 &row_end_, &row_pixels_, &across_, &across_loop_, &across_exit_, &chroma_,
                                 &chroma_loop_, &chroma_exit_};
        for (S_asm_node **l : labels)
            *l = e_->NewLabel(false);
        e_->Align(16);
        e_->EmitPrologue(0);
        Entry();
        RowLoop();
        RowPixels();
        Across();
        Chroma();
        Literals();
    }

private:
    // A block transfer, increment after (the emitter has no call for it).
    void Block(bool load, int32_t base, bool writeback, uint32_t regs)
    {
        uint32_t word = 0xE8800000u | uint32_t(load) << 20 | uint32_t(writeback) << 21 | uint32_t(base) << 16 | regs;
        e_->PlaceLabel(e_->NewData(&word, 4));
    }

    void Load(int32_t rd, int32_t base, int32_t offset) { e_->EmitOpImm(ARM_LDR, rd, base, offset); }
    void Store(int32_t rd, int32_t base, int32_t offset) { e_->EmitOpImm(ARM_STR, rd, base, offset); }
    // rd = the address of label, through a literal word placed after the code (beyond the
    // room for them, a literal that is never placed, which fails the assembly).
    void Address(int32_t rd, S_asm_node *label)
    {
        S_asm_node *literal = e_->NewLabel(false);
        if (literal_count_ < MAX_LITERALS)
            literals_[literal_count_++] = {literal, label};
        e_->EmitLabelLoad(ARM_LDR, rd, literal, 0);
    }

    // Arguments to slots, the records below the frame, carries of 128.
    void Entry()
    {
        e_->SetFlags();
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, 3, 0);
        e_->EmitBranch(ARM_B, ARM_LE, leave_);
        Load(4, ARM_SP, ZA_PAIRS);
        e_->SetFlags();
        e_->EmitOpImm(ARM_CMP, ARM_NO_REG, 4, 0);
        e_->EmitBranch(ARM_B, ARM_LE, leave_);
        Load(5, ARM_SP, ZA_D);
        Load(6, ARM_SP, ZA_Y);
        Load(7, ARM_SP, ZA_U);
        Load(8, ARM_SP, ZA_V);
        Load(9, ARM_SP, ZA_LSY);
        e_->EmitOpShift(ARM_MOV, 10, ARM_NO_REG, ARM_SP, ARM_LSL, 0);
        e_->EmitOpShift(ARM_MOV, 12, ARM_NO_REG, 1, ARM_LSL, 0);        // column table
        e_->EmitOpImm(ARM_ADD, 11, 4, 1);              // records: pairs + 1
        e_->EmitMulConst(0, 11, REC_ALL);
        e_->EmitOp3(ARM_SUB, ARM_SP, ARM_SP, 0);
        e_->EmitOpImm(ARM_SUB, ARM_SP, ARM_SP, Z_FRAME);
        const int32_t slots[8][2] = {{5, ZS_DROW}, {6, ZS_YROW}, {7, ZS_UROW}, {8, ZS_VROW},
                                     {2, ZS_ROWPTR}, {3, ZS_ROWS}, {9, ZS_LSY}, {10, ZS_OLDSP}};
        for (const auto &s : slots)
            Store(s[0], ARM_SP, s[1]);
        e_->EmitOpImm(ARM_MOV, 0, ARM_NO_REG, 128);
        for (int32_t k = 0; k < 3; ++k)
            Store(0, ARM_SP, ZS_CARRY + 4 * k);
        // Record areas: rows at SP + frame, then the across records, then the chroma records.
        e_->EmitMulConst(0, 11, REC_ROW);
        e_->EmitOp3(ARM_ADD, 10, ARM_SP, 0);
        e_->EmitOpImm(ARM_ADD, 10, 10, Z_FRAME);
        Store(10, ARM_SP, ZS_HREC);
        e_->EmitMulConst(0, 11, REC_ACROSS);
        e_->EmitOp3(ARM_ADD, 11, 10, 0);
        Store(11, ARM_SP, ZS_CREC);

        // Across records from the column entries (two a pass: weight, offset, advances each):
        // weight, 16 - weight, offset, luma advance.
        static_assert(offsetof(S_zoom_column, weight) == 0 && offsetof(S_zoom_column, neighbour) == 4 &&
                          offsetof(S_zoom_column, advances) == 8, "loaded as three words");
        S_asm_node *loop = e_->NewLabel(false), *loop2 = e_->NewLabel(false);
        e_->EmitOpShift(ARM_MOV, 9, ARM_NO_REG, 12, ARM_LSL, 0);
        e_->EmitOpShift(ARM_MOV, 11, ARM_NO_REG, 4, ARM_LSL, 0);
        Address(8, across_loop_);
        e_->PlaceLabel(loop);
        Block(true, 9, true, Regs({0, 2, 3, 4, 6, 7}));
        e_->EmitOpImm(ARM_RSB, 1, 0, 16);
        e_->EmitOpImm(ARM_RSB, 5, 4, 16);
        e_->EmitOpShift(ARM_MOV, 3, ARM_NO_REG, 3, ARM_ASR, 16);
        e_->EmitOpShift(ARM_MOV, 7, ARM_NO_REG, 7, ARM_ASR, 16);
        Block(false, 10, true, Regs({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 11, 11, 1);
        e_->EmitBranch(ARM_B, ARM_NE, loop);
        Address(8, across_exit_);
        Store(8, 10, REC_ACROSS - 4);

        // Chroma records (the advance after each pair) and the row records' next words.
        Load(10, ARM_SP, ZS_CREC);
        e_->EmitOpImm(ARM_ADD, 11, ARM_SP, Z_FRAME);
        Load(4, ARM_SP, ZS_OLDSP);
        Load(4, 4, ZA_PAIRS);
        Address(5, chroma_loop_);
        Address(6, row_pixels_);
        e_->PlaceLabel(loop2);
        Load(0, 12, sizeof(S_zoom_column) + offsetof(S_zoom_column, advances));     // the pair's second column
        e_->EmitOpImm(ARM_ADD, 12, 12, 2 * sizeof(S_zoom_column));
        e_->EmitOpShift(ARM_MOV, 0, ARM_NO_REG, 0, ARM_LSL, 16);
        e_->EmitOpShift(ARM_MOV, 0, ARM_NO_REG, 0, ARM_ASR, 16);
        Block(false, 10, true, Regs({0, 5}));
        Store(6, 11, REC_ROW - 4);
        e_->EmitOpImm(ARM_ADD, 11, 11, REC_ROW);
        e_->SetFlags();
        e_->EmitOpImm(ARM_SUB, 4, 4, 1);
        e_->EmitBranch(ARM_B, ARM_NE, loop2);
        Address(5, chroma_exit_);
        Store(5, 10, REC_CHROMA - 4);
        Address(6, row_end_);
        Store(6, 11, REC_ROW - 4);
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
        Address(2, dispatch);
        e_->EmitOpShift(ARM_LDR, ARM_PC, 2, 1, ARM_LSL, 2);
        S_asm_node *kinds[ZOOM_ROW_KINDS];
        for (int32_t kind = 0; kind < ZOOM_ROW_KINDS; ++kind) {
            kinds[kind] = e_->NewLabel(true);
            int32_t top_lane = kind & ZOOM_ROW_TOP_IN_LANE1 ? 1 : 0;
            if (kind & ZOOM_ROW_NEW_CHROMA)
                e_->EmitBranch(ARM_BL, ARM_AL, chroma_);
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
        Block(false, ARM_SP, false, Regs({BR_ER, BR_EG, BR_EB}));
        e_->EmitOpImm(ARM_ADD, 9, ARM_SP, ZS_DROW);
        Block(true, 9, false, Regs({0, 1, 2, 3, 4, 5}));      // D, Y, U, V rows, row entry, rows left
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
        Block(false, 9, false, Regs({0, 1, 2, 3, 4, 5}));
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
        Block(true, ARM_SP, false, Regs({BR_ER, BR_EG, BR_EB}));
        e_->EmitOpImm(ARM_ADD, BR_REC, ARM_SP, Z_FRAME);
        NextRecord();
        e_->PlaceLabel(row_pixels_);
        Pixel(BR_L0);
        Pixel(BR_L1);
        NextRecord();
    }

    void NextRecord() { Block(true, BR_REC, true, Regs({BR_L0, BR_L1, BR_A, BR_B, BR_G, ARM_PC})); }

    // The lane word in l: weighed (the sum lands in the upper half, the sample in its top byte),
    // L[sample], the channels, the store.
    void Pixel(int32_t l)
    {
        e_->EmitOp3(ARM_MUL, BR_T, l, BR_W);
        e_->EmitOpImm(ARM_AND, l, BR_T, int32_t(0xFF000000u));
        e_->EmitOpShift(ARM_LDR, l, BR_TBL, l, ARM_LSR, 22);
        const S_display_layout &d = s_.display;
        const int32_t bpp = d.bytes_per_pixel;
        struct S_channel {
            int32_t carry;
            S_channel_layout layout;
        } channels[3] = {{BR_ER, d.red}, {BR_EG, d.green}, {BR_EB, d.blue}};
        auto index = [&](int32_t c) {
            if (c == 1)
                e_->EmitOpShift(ARM_ADD, BR_T, l, BR_G, ARM_LSL, 16);
            else
                e_->EmitOp3(ARM_ADD, BR_T, l, c == 0 ? BR_A : BR_B);
        };
        if (!s_.carry) {
            for (int32_t c = 0; c < 3; ++c) {
                index(c);
                e_->SetByteAccess();
                e_->EmitOpShift(ARM_LDR, BR_T, BR_TBL, BR_T, ARM_LSR, 16);
                Merge(BR_P, BR_T, channels[c].layout.top - 8, c == 0);
            }
            Store(BR_P, bpp);
            return;
        }
        for (int32_t c = 0; c < 3; ++c) {
            index(c);
            e_->EmitOpShift(ARM_ADD, BR_T, BR_T, channels[c].carry, ARM_LSL, 16 - channels[c].layout.bits);
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, channels[c].carry, BR_TBL, BR_T, ARM_LSR, 16);
        }
        // The carry byte's bits above the channel fall outside the stored pixel for the top
        // channel; the others are masked (l is free now). A channel at bit 0 goes first.
        int32_t order[3] = {0, 1, 2};
        for (int32_t c = 1; c < 3; ++c) {
            if (channels[c].layout.top == channels[c].layout.bits)
                order[c] = order[0], order[0] = c;
        }
        for (int32_t k = 0; k < 3; ++k) {
            const S_channel &c = channels[order[k]];
            const int32_t shift = c.layout.top - c.layout.bits, temp = k == 0 ? BR_T : l;
            int32_t value = c.carry;
            if (c.layout.bits < 8 && c.layout.top < 8 * bpp) {
                e_->EmitOpImm(ARM_AND, temp, c.carry, (1 << c.layout.bits) - 1);
                value = temp;
            }
            if (k > 0 || value != BR_T || shift != 0)
                Merge(BR_T, value, shift, k == 0);
        }
        Store(BR_T, bpp);
    }

    // to = (first ? 0 : to) | value shifted by s (negative: right).
    void Merge(int32_t to, int32_t value, int32_t s, bool first)
    {
        int32_t type = s >= 0 ? ARM_LSL : ARM_LSR, amount = s >= 0 ? s : -s;
        if (first)
            e_->EmitOpShift(ARM_MOV, to, ARM_NO_REG, value, type, amount);
        else
            e_->EmitOpShift(ARM_ORR, to, to, value, type, amount);
    }

    void Store(int32_t reg, int32_t bpp)
    {
        if (bpp == 2)
            e_->SetHalfwordAccess();
        e_->EmitOpImm(ARM_STR_POST, reg, BR_D, bpp);
    }

    // A source row (at AR_Y) interpolated across into the lane at AR_OUT of every row record.
    void Across()
    {
        e_->PlaceLabel(across_);
        Store(ARM_LR, ARM_SP, ZS_RET);
        Load(AR_REC, ARM_SP, ZS_HREC);
        S_asm_node *next = e_->NewLabel(false);
        e_->EmitBranch(ARM_B, ARM_AL, next);
        e_->PlaceLabel(across_loop_);
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t w = 4 * k, w1 = w + 1, offset = w + 2, advance = w + 3;
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR, AR_S1, AR_Y, offset, ARM_LSL, 0);
            e_->SetByteAccess();
            e_->EmitOpShift(ARM_LDR_POST, AR_S0, AR_Y, advance, ARM_LSL, 0);
            e_->EmitOp3(ARM_MUL, AR_H, AR_S0, w);
            e_->EmitMul4(ARM_MLA, AR_H, AR_S1, w1, AR_H);
            e_->SetHalfwordAccess();
            e_->EmitOpImm(ARM_STR_POST, AR_H, AR_OUT, k == 0 ? 4 : REC_ROW - 4);
        }
        e_->PlaceLabel(next);
        Block(true, AR_REC, true, Regs({0, 1, 2, 3, 4, 5, 6, 7, ARM_PC}));
        e_->PlaceLabel(across_exit_);
        Load(ARM_PC, ARM_SP, ZS_RET);
    }

    // The chroma words of every pair of the current chroma row into the row records.
    void Chroma()
    {
        e_->PlaceLabel(chroma_);
        Store(ARM_LR, ARM_SP, ZS_RET);
        Load(CR_U, ARM_SP, ZS_UROW);
        Load(CR_V, ARM_SP, ZS_VROW);
        e_->EmitLabelLoad(ARM_LDR, CR_TA, table_address_, 0);
        e_->EmitOpImm(ARM_ADD, CR_TB, CR_TA, COLOUR_CHROMA_B);
        e_->EmitOpImm(ARM_ADD, CR_TA, CR_TA, COLOUR_CHROMA_A);
        e_->EmitOpImm(ARM_ADD, CR_OUT, ARM_SP, Z_FRAME + 8);
        Load(CR_REC, ARM_SP, ZS_CREC);
        S_asm_node *next = e_->NewLabel(false);
        e_->EmitBranch(ARM_B, ARM_AL, next);
        e_->PlaceLabel(chroma_loop_);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR_POST, CR_CR, CR_V, CR_ADV, ARM_LSL, 0);
        e_->SetByteAccess();
        e_->EmitOpShift(ARM_LDR_POST, CR_CB, CR_U, CR_ADV, ARM_LSL, 0);
        e_->EmitOpShift(ARM_LDR, CR_A, CR_TA, CR_CR, ARM_LSL, 2);
        e_->EmitOpShift(ARM_LDR, CR_B, CR_TB, CR_CB, ARM_LSL, 2);
        e_->EmitOp3(ARM_ADD, CR_G, CR_A, CR_B);
        Block(false, CR_OUT, false, Regs({CR_A, CR_B, CR_G}));
        e_->EmitOpImm(ARM_ADD, CR_OUT, CR_OUT, REC_ROW);
        e_->PlaceLabel(next);
        Block(true, CR_REC, true, Regs({CR_ADV, ARM_PC}));
        e_->PlaceLabel(chroma_exit_);
        Load(ARM_PC, ARM_SP, ZS_RET);
    }

    void Literals()
    {
        e_->Align(4);
        for (int32_t i = 0; i < literal_count_; ++i) {
            const S_literal &l = literals_[i];
            e_->PlaceLabel(l.literal);
            e_->EmitLabelAddress(l.label);
        }
        e_->PlaceLabel(table_address_);
        e_->EmitLabelAddress(table_);
        e_->PlaceLabel(line_);
        e_->PlaceLabel(e_->NewData(&s_.line_bytes, 4));
        e_->Align(4);
        e_->PlaceLabel(table_);
    }

    C_arm_emitter *e_;
    S_yuv_routine_spec s_;
    static const int32_t MAX_LITERALS = 12;
    S_asm_node *table_ = nullptr, *table_address_ = nullptr, *line_ = nullptr, *row_pixels_start_ = nullptr;
    S_asm_node *exit_ = nullptr, *leave_ = nullptr, *row_loop_ = nullptr, *row_end_ = nullptr;
    S_asm_node *row_pixels_ = nullptr, *across_ = nullptr, *across_loop_ = nullptr, *across_exit_ = nullptr;
    S_asm_node *chroma_ = nullptr, *chroma_loop_ = nullptr, *chroma_exit_ = nullptr;
    S_literal literals_[MAX_LITERALS];
    int32_t literal_count_ = 0;
};

} // namespace

void EmitInterpolatedZoomRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables)
{
    C_interpolated_zoom_generator(e, spec).Emit(tables);
}
