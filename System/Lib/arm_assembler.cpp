// C_arm_assembler: how each operation becomes instruction words. Encoders are plain functions of
// their arguments and the one-shot state; an operand that does not fit its field makes the
// operation emit nothing, so no value ever spills into a neighbouring field.
#include "arm_assembler.h"

#include "arm_wireless_mmx.h"

namespace {

const uint32_t COND_ALWAYS = 14;
const uint32_t COND_PRELOAD = 15;
const uint32_t SP_MASK = 1u << ARM_SP;
const uint32_t LR_MASK = 1u << ARM_LR;
const uint32_t PC_MASK = 1u << ARM_PC;
const uint32_t R4_TO_PC_MASK = 0xFFF0;

uint32_t Tag(int32_t op) { return uint32_t(op) >> 28; }

uint32_t RotateLeft(uint32_t v, uint32_t n) { return n % 32 == 0 ? v : (v << n % 32) | (v >> (32 - n % 32)); }

struct S_reg {
    uint32_t field;
    uint32_t mask;
};

// An operand: 255 is absent (field 0); other numbers go in by their low 4 bits. An ARM operand's
// dependency is on the register actually encoded; a coprocessor operand's number says the bank
// (ARM, wR or wC register).
bool Reg(int32_t r, bool banked, S_reg &out)
{
    if (r == ARM_NO_REG) {
        out = {0, 0};
        return true;
    }
    if (r < 0 || r > ARM_REG_LAST)
        return false;
    out.field = uint32_t(r) & 15;
    out.mask = !banked ? 1u << out.field : r < 32 ? 1u << r : 1u << (8 + r - 32);
    return true;
}

bool ArmReg(int32_t r, S_reg &out) { return Reg(r, false, out); }
bool TagReg(int32_t r, S_reg &out) { return Reg(r, true, out); }

// A word with the condition of the state; false for a condition outside 0-14.
bool Begin(const S_asm_state &st, S_asm_word &w)
{
    w = S_asm_word();
    if (st.condition > COND_ALWAYS)
        return false;
    w.word = st.condition << 28;
    w.reads_flags = st.condition != COND_ALWAYS;
    return true;
}

// Bits 4-11 of a register operand shifted by a constant. Amount 0 of any type is the plain
// register (the field's own LSR/ASR #0 mean #32 and ROR #0 means RRX); LSR and ASR by 32 use that
// zero field; amounts that have no encoding are refused.
bool ShiftField(int32_t type, int32_t amount, uint32_t &bits)
{
    if (type < ARM_LSL || type > ARM_ROR)
        return false;
    int64_t n = amount;
    if (n < 0) {
        switch (type) {
        case ARM_LSL: type = ARM_LSR; n = -n; break;
        case ARM_LSR:
        case ARM_ASR: type = ARM_LSL; n = -n; break;
        default: n = uint32_t(amount) & 31; break;   // ROR -n is ROR 32 - n
        }
    }
    if (type == ARM_ROR)
        n %= 32;
    if (n == 0) {
        bits = 0;
        return true;
    }
    if (n > 32 || (n == 32 && (type == ARM_LSL || type == ARM_ROR)))
        return false;
    bits = uint32_t(n & 31) << 7 | uint32_t(type) << 5;
    return true;
}

// Data processing (ops 0-15) with an operand 2 already encoded.
bool DataProcessing(int32_t op, int32_t rd, int32_t rn, uint32_t operand2, uint32_t operand2_mask,
                    const S_asm_state &st, S_asm_word &w)
{
    S_reg d, n;
    if (op < ARM_AND || op > ARM_MVN || !ArmReg(rd, d) || !ArmReg(rn, n) || !Begin(st, w))
        return false;
    bool compare = op >= ARM_TST && op <= ARM_CMN;
    bool move = op == ARM_MOV || op == ARM_MVN;
    if (compare)
        d = {0, 0};       // no destination: the field should be zero
    if (move)
        n = {0, 0};       // no first operand
    bool s = st.set_flags || compare;
    w.word |= uint32_t(op) << 21 | uint32_t(s) << 20 | n.field << 16 | d.field << 12 | operand2;
    w.read_mask = n.mask | operand2_mask;
    w.write_mask = d.mask;
    if (op >= ARM_ADC && op <= ARM_RSC)
        w.reads_flags = 1;   // they take the carry
    w.writes_flags = s;
    return true;
}

bool DataProcessingImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate,
                       const S_asm_state &st, S_asm_word &w)
{
    if (op < ARM_AND || op > ARM_MVN)
        return false;
    uint32_t v = uint32_t(immediate);
    int32_t alt_op = op;
    uint32_t alt_v = v;
    if (immediate < 0) {
        if (op == ARM_MOV) {
            alt_op = ARM_MVN;
            alt_v = ~v;
        } else if (op == ARM_ADD || op == ARM_SUB) {
            alt_op = op == ARM_ADD ? ARM_SUB : ARM_ADD;
            alt_v = 0u - v;
        }
    }
    uint32_t bits;
    // The complement or negation first; a negative value that fits as it is (MOV #0xFF000000)
    // is taken as it is rather than refused.
    if (ArmRotatedImmediate(alt_v, bits))
        return DataProcessing(alt_op, rd, rn, 0x02000000 | bits, 0, st, w);
    if (ArmRotatedImmediate(v, bits))
        return DataProcessing(op, rd, rn, 0x02000000 | bits, 0, st, w);
    return false;
}

// Addressing form of the loads and stores 22-31.
struct S_ls_form {
    uint8_t p, w, l, u;
};

const S_ls_form LS_FORMS[10] = {
    {1, 0, 1, 1}, {1, 0, 0, 1},   // [rn, offset]
    {0, 0, 1, 1}, {0, 0, 0, 1},   // [rn], +offset
    {1, 1, 1, 1}, {1, 1, 0, 1},   // [rn, offset]!
    {0, 0, 1, 0}, {0, 0, 0, 0},   // [rn], -offset
    {1, 1, 1, 0}, {1, 1, 0, 0},   // [rn, -offset]!
};

struct S_ls {
    S_ls_form form;
    bool preload;
    uint32_t cond;
    int32_t rd;
    uint8_t b, h, sg;
};

// Resolves a load, store or preload op and its access size. Preloads exist only as
// [rn, offset]: the post-indexed and write-back forms are no instruction and are refused.
// Signedness means nothing to a store: a signed store is the plain store of that size
// (its encodings would be LDRD/STRD).
bool LoadStore(int32_t op, int32_t rd, const S_asm_state &st, S_ls &ls)
{
    ls.preload = op >= ARM_PLD && op <= ARM_PLD_LAST;
    if (ls.preload) {
        if (op != ARM_PLD)
            return false;
        op = ARM_LDR;
    }
    if (op < ARM_LDR || op > ARM_STR_PRE_WB_DOWN)
        return false;
    ls.form = LS_FORMS[op - ARM_LDR];
    ls.cond = st.condition;
    ls.rd = rd;
    ls.b = st.byte_access;
    ls.h = st.halfword_access;
    ls.sg = ls.form.l ? st.signed_access : 0;
    if (ls.preload) {
        ls.cond = COND_PRELOAD;
        ls.rd = ARM_PC;
        ls.b = 1;
        ls.h = ls.sg = 0;
    } else if (ls.cond > COND_ALWAYS) {
        return false;
    }
    return true;
}

// offset_bits: the immediate, or the (shifted) register with bit 25 of the word form.
bool LoadStoreWord(const S_ls &ls, int32_t rn, uint32_t offset_bits, uint32_t offset_mask,
                   uint32_t p, uint32_t wb, uint32_t u, bool misc, S_asm_word &w)
{
    S_reg d, n;
    if (!ArmReg(ls.rd, d) || !ArmReg(rn, n))
        return false;
    w = S_asm_word();
    w.word = ls.cond << 28 | p << 24 | u << 23 | wb << 21 | uint32_t(ls.form.l) << 20 | n.field << 16 |
             d.field << 12 | offset_bits;
    if (misc)
        w.word |= 0x80 | uint32_t(ls.sg) << 6 | uint32_t(ls.h) << 5 | 0x10;
    else
        w.word |= 0x04000000 | uint32_t(ls.b) << 22;
    w.reads_flags = ls.cond < COND_ALWAYS;
    w.read_mask = n.mask | offset_mask;
    if (ls.preload)
        ;                           // a hint: writes nothing
    else if (ls.form.l)
        w.write_mask = d.mask;
    else
        w.read_mask |= d.mask;
    if (p == 0 || wb)
        w.write_mask |= n.mask;
    w.reads_memory = ls.form.l;
    w.writes_memory = !ls.form.l;
    return true;
}

bool MiscAccess(const S_ls &ls) { return ls.h || (ls.sg && ls.b); }

bool LoadStoreImm(int32_t op, int32_t rd, int32_t rn, int32_t offset, const S_asm_state &st,
                  S_asm_word &w)
{
    S_ls ls;
    if (!LoadStore(op, rd, st, ls))
        return false;
    uint32_t p = ls.form.p, wb = ls.form.w, u = ls.form.u;
    int64_t off = offset;
    if (off == 0) {
        p = 1;                      // the plain [rn]
        wb = 0;
        u = 1;
    } else if (off < 0) {
        u ^= 1;
        off = -off;
    }
    bool misc = MiscAccess(ls);
    if (off > (misc ? 255 : 4095))
        return false;
    uint32_t bits = misc ? uint32_t(off >> 4) << 8 | uint32_t(off & 15) : uint32_t(off);
    if (misc)
        bits |= 0x00400000;         // immediate offset
    return LoadStoreWord(ls, rn, bits, 0, p, wb, u, misc, w);
}

bool LoadStoreReg(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t type, int32_t amount,
                  const S_asm_state &st, S_asm_word &w)
{
    S_ls ls;
    S_reg m;
    uint32_t shift;
    if (!LoadStore(op, rd, st, ls) || !ArmReg(rm, m) || !ShiftField(type, amount, shift))
        return false;
    bool misc = MiscAccess(ls);
    if (misc && shift != 0)
        return false;
    uint32_t bits = shift | m.field | (misc ? 0 : 0x02000000);
    return LoadStoreWord(ls, rn, bits, m.mask, ls.form.p, ls.form.w, ls.form.u, misc, w);
}

// MUL: Rd must differ from Rm, so the operands are swapped when rd is rn.
bool Multiply(int32_t rd, int32_t rn, int32_t rm, const S_asm_state &st, S_asm_word &w)
{
    S_reg d, m, s;
    if (!ArmReg(rd, d) || !ArmReg(rn, m) || !ArmReg(rm, s) || !Begin(st, w))
        return false;
    if (d.field == m.field) {
        if (d.field == s.field)
            return false;
        S_reg t = m;
        m = s;
        s = t;
    }
    w.word |= uint32_t(st.set_flags) << 20 | d.field << 16 | s.field << 8 | 0x90 | m.field;
    w.read_mask = m.mask | s.mask;
    w.write_mask = d.mask;
    w.writes_flags = st.set_flags;
    return true;
}

// QADD, QSUB, QDADD, QDSUB: rd = rn + rm, rn - rm, rn + 2rm, rn - 2rm, saturated.
bool Saturating(int32_t op, int32_t rd, int32_t rn, int32_t rm, const S_asm_state &st, S_asm_word &w)
{
    S_reg d, n, m;
    if (!ArmReg(rd, d) || !ArmReg(rn, n) || !ArmReg(rm, m) || !Begin(st, w))
        return false;
    w.word |= 0x01000050 | uint32_t(op - ARM_QADD) << 21 | m.field << 16 | d.field << 12 | n.field;
    w.read_mask = n.mask | m.mask;
    w.write_mask = d.mask;
    return true;
}

bool OpShift(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t type, int32_t amount,
             const S_asm_state &st, S_asm_word &w)
{
    if (op >= ARM_AND && op <= ARM_MVN) {
        S_reg m;
        uint32_t shift;
        if (!ArmReg(rm, m) || !ShiftField(type, amount, shift))
            return false;
        return DataProcessing(op, rd, rn, shift | m.field, m.mask, st, w);
    }
    if (op == ARM_MUL || (op >= ARM_QADD && op <= ARM_QDSUB)) {
        uint32_t shift;
        if (!ShiftField(type, amount, shift) || shift != 0)
            return false;
        return op == ARM_MUL ? Multiply(rd, rn, rm, st, w) : Saturating(op, rd, rn, rm, st, w);
    }
    if ((op >= ARM_LDR && op <= ARM_STR_PRE_WB_DOWN) || (op >= ARM_PLD && op <= ARM_PLD_LAST))
        return LoadStoreReg(op, rd, rn, rm, type, amount, st, w);
    return false;
}

// A coprocessor word: the op without its tag, the condition of the state.
bool BeginTag(int32_t op, const S_asm_state &st, S_asm_word &w)
{
    if (!Begin(st, w))
        return false;
    w.word |= uint32_t(op) & 0x0FFFFFFF;
    return true;
}

// A coprocessor write to r15 goes to the flags.
void NoteFlagWrite(S_asm_word &w)
{
    if (w.write_mask & PC_MASK)
        w.writes_flags = 1;
}

bool CoprocessorLoadStore(int32_t op, int32_t rd, int32_t rn, int32_t offset, const S_asm_state &st,
                          S_asm_word &w)
{
    S_reg d, n;
    if (!TagReg(rd, d) || !TagReg(rn, n) || !BeginTag(op, st, w))
        return false;
    int64_t off = offset;
    if (off < 0) {
        w.word ^= 1u << 23;
        off = -off;
    }
    if (w.word & 0x100) {           // offsets counted in words
        if (off % 4 != 0)
            return false;
        off /= 4;
    }
    if (off > 255)
        return false;
    w.word |= n.field << 16 | d.field << 12 | uint32_t(off);
    bool load = w.word & (1u << 20);
    w.read_mask = n.mask | (load ? 0 : d.mask);
    w.write_mask = load ? d.mask : 0;
    if (!(w.word & (1u << 24)) || (w.word & (1u << 21)))
        w.write_mask |= n.mask;
    w.reads_memory = load;
    w.writes_memory = !load;
    NoteFlagWrite(w);
    return true;
}

// LDMIA / STMIA of the registers in the list, at rn upwards; the write-back forms leave rn past
// the last word. Unpredictable forms (no registers, PC as the base, the base in a write-back
// list) and PC in the list (a transfer of control) emit nothing.
bool BlockTransfer(int32_t op, int32_t rd, int32_t rn, int32_t list, const S_asm_state &st, S_asm_word &w)
{
    S_reg n;
    uint32_t registers = uint32_t(list);
    bool write_back = op == ARM_LDM_WB || op == ARM_STM_WB;
    if (rd != ARM_NO_REG || rn == ARM_NO_REG || !ArmReg(rn, n) || n.field == ARM_PC || registers == 0 ||
        registers > 0xFFFF || (registers & PC_MASK) || (write_back && (registers & n.mask)) || !Begin(st, w))
        return false;
    bool load = op == ARM_LDM || op == ARM_LDM_WB;
    w.word |= 0x08800000 | uint32_t(write_back) << 21 | uint32_t(load) << 20 | n.field << 16 | registers;
    w.read_mask = n.mask | (load ? 0 : registers);
    w.write_mask = (load ? registers : 0) | (write_back ? n.mask : 0);
    w.reads_memory = load;
    w.writes_memory = !load;
    return true;
}

bool OpImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate, const S_asm_state &st, S_asm_word &w)
{
    S_reg d, n;
    switch (Tag(op)) {
    case 0:
        if (op >= ARM_AND && op <= ARM_MVN)
            return DataProcessingImm(op, rd, rn, immediate, st, w);
        if (op >= ARM_LDM && op <= ARM_STM_WB)
            return BlockTransfer(op, rd, rn, immediate, st, w);
        return LoadStoreImm(op, rd, rn, immediate, st, w);
    case WMMX_TAG_INSERT:
        if (immediate < 0 || immediate > 7 || !TagReg(rd, d) || !TagReg(rn, n) || !BeginTag(op, st, w))
            return false;
        w.word |= d.field << 16 | n.field << 12 | uint32_t(immediate);
        break;
    case WMMX_TAG_SHUFFLE:
        if (immediate < 0 || immediate > 255 || !TagReg(rd, d) || !TagReg(rn, n) || !BeginTag(op, st, w))
            return false;
        w.word |= uint32_t(immediate >> 4) << 20 | n.field << 16 | d.field << 12 | uint32_t(immediate & 15);
        break;
    case WMMX_TAG_LOAD_STORE:
        return CoprocessorLoadStore(op, rd, rn, immediate, st, w);
    default:
        return false;
    }
    w.read_mask = n.mask;
    w.write_mask = d.mask;
    NoteFlagWrite(w);
    return true;
}

// k = 1..17 as at most two shifted-register data-processing words. Operands: rn or rd.
enum { MC_NONE, MC_RN, MC_RD };

struct S_mul_step {
    uint8_t op;
    uint8_t first;    // register operand rn of the word (MC_NONE for MOV)
    uint8_t second;   // the shifted register
    uint8_t shift;    // LSL amount
};

struct S_mul_plan {
    uint8_t count;
    S_mul_step steps[2];
};

const S_mul_plan MUL_PLANS[18] = {
    {0, {}},
    {1, {{ARM_MOV, MC_NONE, MC_RN, 0}}},
    {1, {{ARM_MOV, MC_NONE, MC_RN, 1}}},
    {1, {{ARM_ADD, MC_RN, MC_RN, 1}}},
    {1, {{ARM_MOV, MC_NONE, MC_RN, 2}}},
    {1, {{ARM_ADD, MC_RN, MC_RN, 2}}},
    {2, {{ARM_MOV, MC_NONE, MC_RN, 1}, {ARM_ADD, MC_RD, MC_RD, 1}}},
    {1, {{ARM_RSB, MC_RN, MC_RN, 3}}},
    {1, {{ARM_MOV, MC_NONE, MC_RN, 3}}},
    {1, {{ARM_ADD, MC_RN, MC_RN, 3}}},
    {2, {{ARM_MOV, MC_NONE, MC_RN, 1}, {ARM_ADD, MC_RD, MC_RD, 2}}},
    {2, {{ARM_RSB, MC_RN, MC_RN, 3}, {ARM_ADD, MC_RD, MC_RN, 2}}},
    {2, {{ARM_ADD, MC_RN, MC_RN, 1}, {ARM_MOV, MC_NONE, MC_RD, 2}}},
    {2, {{ARM_ADD, MC_RN, MC_RN, 3}, {ARM_ADD, MC_RD, MC_RN, 2}}},
    {2, {{ARM_RSB, MC_RN, MC_RN, 3}, {ARM_ADD, MC_RD, MC_RD, 0}}},
    {1, {{ARM_RSB, MC_RN, MC_RN, 4}}},
    {1, {{ARM_MOV, MC_NONE, MC_RN, 4}}},
    {1, {{ARM_ADD, MC_RN, MC_RN, 4}}},
};

// Whether a plan still reads rn after its first word has written rd.
bool ReadsRnLate(const S_mul_plan &plan)
{
    for (uint32_t i = 1; i < plan.count; i++)
        if (plan.steps[i].first == MC_RN || plan.steps[i].second == MC_RN)
            return true;
    return false;
}

}  // namespace

bool ArmRotatedImmediate(uint32_t v, uint32_t &bits)
{
    for (uint32_t r = 0; r < 32; r += 2) {
        uint32_t imm = RotateLeft(v, r);
        if (imm < 256) {
            bits = (r / 2) << 8 | imm;
            return true;
        }
    }
    return false;
}

C_arm_emitter *CreateArmEmitter() { return new C_arm_assembler(); }

// The one-shot state of this instruction; the next one starts from the default again.
S_asm_state C_arm_assembler::TakeState()
{
    S_asm_state st = state_;
    state_ = S_asm_state();
    state_.condition = COND_ALWAYS;
    return st;
}

void C_arm_assembler::SetByteAccess()
{
    state_.byte_access = 1;
    state_.signed_access = 0;
}

void C_arm_assembler::SetHalfwordAccess()
{
    state_.halfword_access = 1;
    state_.signed_access = 0;
}

void C_arm_assembler::SetSignedByteAccess()
{
    state_.byte_access = 1;
    state_.signed_access = 1;
}

void C_arm_assembler::SetSignedHalfwordAccess()
{
    state_.halfword_access = 1;
    state_.signed_access = 1;
}

void C_arm_assembler::SetCondition(int32_t condition) { state_.condition = uint32_t(condition); }

void C_arm_assembler::SetFlags() { state_.set_flags = 1; }

void C_arm_assembler::HoistNext() { hoist_ = 1; }

void C_arm_assembler::EmitOpShift(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t shift_type,
                                  int32_t amount)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    if (OpShift(op, rd, rn, rm, shift_type, amount, st, w))
        AddWord(w);
}

void C_arm_assembler::EmitOpImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    if (OpImm(op, rd, rn, immediate, st, w))
        AddWord(w);
}

void C_arm_assembler::EmitOp3(int32_t op, int32_t rd, int32_t rn, int32_t rm)
{
    uint32_t tag = Tag(op);
    if (tag != WMMX_TAG_BINARY && tag != WMMX_TAG_XFER64) {
        EmitOpShift(op, rd, rn, rm, ARM_LSL, 0);
        return;
    }
    S_asm_state st = TakeState();
    S_asm_word w;
    S_reg d, n, m;
    if (!TagReg(rd, d) || !TagReg(rn, n) || !TagReg(rm, m) || !BeginTag(op, st, w))
        return;
    if (tag == WMMX_TAG_BINARY)
        w.word |= n.field << 16 | d.field << 12 | m.field;
    else
        w.word |= m.field << 16 | n.field << 12 | d.field;
    w.read_mask = n.mask | m.mask;
    w.write_mask = d.mask;
    AddWord(w);
}

void C_arm_assembler::EmitOpImm3(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t imm3)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    S_reg d, n, m;
    if (Tag(op) != WMMX_TAG_ALIGN_IMM || imm3 < 0 || imm3 > 7 || !TagReg(rd, d) || !TagReg(rn, n) ||
        !TagReg(rm, m) || !BeginTag(op, st, w))
        return;
    w.word |= uint32_t(imm3) << 20 | n.field << 16 | d.field << 12 | m.field;
    w.read_mask = n.mask | m.mask;
    w.write_mask = d.mask;
    AddWord(w);
}

void C_arm_assembler::EmitOp2(int32_t op, int32_t rd, int32_t rn)
{
    uint32_t tag = Tag(op);
    if (tag != WMMX_TAG_XFER && tag != WMMX_TAG_UNARY) {
        EmitOpImm(op, rd, rn, 0);
        return;
    }
    S_asm_state st = TakeState();
    S_asm_word w;
    S_reg d, n;
    if (!TagReg(rd, d) || !TagReg(rn, n) || !BeginTag(op, st, w))
        return;
    if (tag == WMMX_TAG_XFER)
        w.word |= d.field << 16 | n.field << 12;
    else
        w.word |= n.field << 16 | d.field << 12;
    w.read_mask = n.mask;
    w.write_mask = d.mask;
    NoteFlagWrite(w);
    AddWord(w);
}

void C_arm_assembler::EmitMul4(int32_t op, int32_t a, int32_t b, int32_t c, int32_t d)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    S_reg ra, rb, rc, rd;
    if (!ArmReg(a, ra) || !ArmReg(b, rb) || !ArmReg(c, rc) || !ArmReg(d, rd) || !Begin(st, w))
        return;
    if (op == ARM_MLA) {
        // a = b * c + d; Rd (a) must differ from Rm (b): the factors swap when they can.
        if (ra.field == rb.field) {
            if (ra.field == rc.field)
                return;
            S_reg t = rb;
            rb = rc;
            rc = t;
        }
        w.word |= 0x00200090 | uint32_t(st.set_flags) << 20 | ra.field << 16 | rd.field << 12 |
                  rc.field << 8 | rb.field;
        w.read_mask = rb.mask | rc.mask | rd.mask;
        w.write_mask = ra.mask;
    } else if (op >= ARM_UMULL && op <= ARM_SMLAL) {
        // b:a = c * d (+ b:a). The accumulating forms need no read marks for a and b: their
        // write marks already order them against every access to a and b.
        uint32_t is_signed = op >= ARM_SMULL;
        uint32_t accumulate = op == ARM_UMLAL || op == ARM_SMLAL;
        w.word |= 0x00800090 | is_signed << 22 | accumulate << 21 | uint32_t(st.set_flags) << 20 |
                  rb.field << 16 | ra.field << 12 | rd.field << 8 | rc.field;
        w.read_mask = rc.mask | rd.mask;
        w.write_mask = ra.mask | rb.mask;
    } else {
        return;
    }
    w.writes_flags = st.set_flags;
    AddWord(w);
}

void C_arm_assembler::EmitMovImm(int32_t rd, int32_t value)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    S_reg d;
    if (!ArmReg(rd, d) || !Begin(st, w))
        return;
    uint32_t v = value < 0 ? ~uint32_t(value) : uint32_t(value);
    uint32_t op = value < 0 ? ARM_MVN : ARM_MOV;
    // The 8-bit window from the highest set bit, on an even rotation.
    uint32_t rot = RotateLeft(v, 8);
    uint32_t i = 8;
    while ((rot & 0xC0) == 0 && i <= 32) {
        rot = RotateLeft(rot, 2);
        i += 2;
    }
    w.word |= 0x02000000 | op << 21 | uint32_t(st.set_flags) << 20 | d.field << 12 | ((i % 32) / 2) << 8 |
              (rot & 255);
    w.write_mask = d.mask;
    w.writes_flags = st.set_flags;
    AddWord(w);
}

void C_arm_assembler::EmitMulConst(int32_t rd, int32_t rn, int32_t k)
{
    EmitMulConstSequence(rd, rn, k, TakeState());
}

// Every word of the product carries the condition, so a skipped product leaves rd alone; flags
// are set by the last word only, so they describe the product and cannot change the condition
// half way.
void C_arm_assembler::EmitMulConstSequence(int32_t rd, int32_t rn, int32_t k, const S_asm_state &state)
{
    S_asm_state body = state;
    body.set_flags = 0;
    S_asm_word w[4];
    uint32_t count = 0;
    S_reg d, n;
    if (!ArmReg(rd, d) || !ArmReg(rn, n))
        return;
    bool same = d.field == n.field;
    if (k == 0) {
        if (!DataProcessingImm(ARM_MOV, rd, ARM_NO_REG, 0, state, w[count++]))
            return;
    } else if (k > 0 && k < 18 && !(same && ReadsRnLate(MUL_PLANS[k]))) {
        const S_mul_plan &plan = MUL_PLANS[k];
        for (uint32_t i = 0; i < plan.count; i++) {
            const S_mul_step &s = plan.steps[i];
            int32_t first = s.first == MC_NONE ? ARM_NO_REG : s.first == MC_RN ? rn : rd;
            int32_t second = s.second == MC_RN ? rn : rd;
            if (!OpShift(s.op, rd, first, second, ARM_LSL, s.shift, i + 1 == plan.count ? state : body,
                         w[count++]))
                return;
        }
    } else if (!same) {
        // MOV rd, #k; MUL rd, rn, rd
        if (!DataProcessingImm(ARM_MOV, rd, ARM_NO_REG, k, body, w[count++]) ||
            !Multiply(rd, rn, rd, state, w[count++]))
            return;
    } else {
        // rd is rn and the product needs rn after rd is written: a scratch register is saved
        // below SP for the multiply, then restored.
        if (d.field == ARM_SP || d.field == ARM_PC)
            return;
        int32_t scratch = d.field == 0 ? 1 : 0;
        if (!LoadStoreImm(ARM_STR_PRE_WB_DOWN, scratch, ARM_SP, 4, body, w[count++]) ||
            !DataProcessingImm(ARM_MOV, scratch, ARM_NO_REG, k, body, w[count++]) ||
            !Multiply(rd, scratch, rd, state, w[count++]) ||
            !LoadStoreImm(ARM_LDR_POST, scratch, ARM_SP, 4, body, w[count++]))
            return;
    }
    for (uint32_t i = 0; i < count; i++)
        AddWord(w[i]);
}

void C_arm_assembler::EmitLabelLoad(int32_t op, int32_t rd, S_asm_node *label, int32_t addend)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    if (!label || !Begin(st, w))
        return;
    S_reg d;
    if (op == ARM_LDR || op == ARM_STR) {
        if (!ArmReg(rd, d))
            return;
        bool load = op == ARM_LDR;
        w.word |= 0x05000000 | uint32_t(st.byte_access) << 22 | uint32_t(load) << 20 | 15u << 16 | d.field << 12;
        w.read_mask = PC_MASK | (load ? 0 : d.mask);
        w.write_mask = load ? d.mask : 0;
        w.reads_memory = load;
        w.writes_memory = !load;
    } else if (op == ARM_MOV) {
        if (!ArmReg(rd, d))
            return;
        w.word |= 0x02000000 | 15u << 16 | d.field << 12;
        w.read_mask = PC_MASK;
        w.write_mask = d.mask;
    } else if (Tag(op) == WMMX_TAG_LOAD_STORE) {
        if (!TagReg(rd, d))
            return;
        w.word |= (uint32_t(op) & 0x0FF0FFFF) | 15u << 16 | d.field << 12;
        bool load = w.word & (1u << 20);
        w.read_mask = PC_MASK | (load ? 0 : d.mask);
        w.write_mask = load ? d.mask : 0;
        w.reads_memory = load;
        w.writes_memory = !load;
    } else {
        return;
    }
    S_asm_node *node = NodeOf(w);
    node->target = label;
    node->addend = addend;
    InsertNode(node);
}

void C_arm_assembler::EmitBranch(int32_t kind, int32_t condition, S_asm_node *label)
{
    TakeState();
    if ((kind != ARM_B && kind != ARM_BL) || condition < 0 || condition > int32_t(COND_ALWAYS) || !label)
        return;
    S_asm_node *node = NewNode();
    node->inline_word = uint32_t(condition) << 28 | 0x0A000000 | (kind == ARM_BL ? 1u << 24 : 0);
    node->target = label;
    node->barrier = 1;
    node->reads_flags = condition != int32_t(COND_ALWAYS);
    node->write_mask = PC_MASK | (kind == ARM_BL ? LR_MASK : 0);
    InsertNode(node);
}

void C_arm_assembler::EmitPrologue(int32_t frame)
{
    S_asm_state st = TakeState();
    S_asm_word w;
    frame_ = frame;
    if (!Begin(st, w))
        return;
    w.word |= 0x092D4FF0;            // STMFD SP!, {r4-r11, LR}
    w.read_mask = R4_TO_PC_MASK;
    w.write_mask = SP_MASK;
    w.writes_memory = 1;
    S_asm_node *node = NodeOf(w);
    node->routine_entry = 1;
    InsertNode(node);
    st.set_flags = 0;
    if (frame != 0 && DataProcessingImm(ARM_SUB, ARM_SP, ARM_SP, frame, st, w))
        AddWord(w);
}

// Every exit of a routine restores its frame: the size stays with the routine until the next
// prologue, and a conditional exit is conditional in both of its words.
void C_arm_assembler::EmitEpilogue()
{
    S_asm_state st = TakeState();
    st.set_flags = 0;
    S_asm_word w;
    if (frame_ != 0 && DataProcessingImm(ARM_ADD, ARM_SP, ARM_SP, frame_, st, w))
        AddWord(w);
    if (!Begin(st, w))
        return;
    w.word |= 0x08BD8FF0;            // LDMFD SP!, {r4-r11, PC}
    w.read_mask = SP_MASK;
    w.write_mask = R4_TO_PC_MASK;
    w.reads_memory = 1;
    AddWord(w);
}
