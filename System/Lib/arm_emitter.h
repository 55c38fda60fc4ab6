// The run-time ARM assembler every code generator writes through: one call per instruction (ARM,
// ARMv5TE DSP, Wireless MMX), labels and data, then Assemble lays the routines out in executable
// memory and GetEntryPoint hands out their addresses.
//
//     C_arm_emitter *e = CreateArmEmitter();
//     e->EmitPrologue(0); ...body...; e->EmitEpilogue();
//     if (e->Assemble()) routine = (T)e->GetEntryPoint(0);
//     ...
//     delete e;    // frees the code: routines must not run after this or after the next Assemble
//
// Self-contained on purpose (allocator and cehost only): the decoder library builds its own copy.
#pragma once

#include <cstdint>
#include <initializer_list>

struct S_asm_node;

// Register numbers. Only the low 4 bits go into an instruction field.
enum E_arm_reg {
    ARM_R0 = 0,
    ARM_SP = 13,
    ARM_LR = 14,
    ARM_PC = 15,
    ARM_WR0 = 16,      // Wireless MMX data registers wR0-wR15: 16-31
    ARM_WC0 = 32,      // Wireless MMX control registers wC0-wC15: 32-47
    ARM_WCGR0 = 40,    // wCGR0-wCGR3: 40-43
    ARM_REG_LAST = 47,
    ARM_NO_REG = 255,  // operand absent, encoded as 0
};

// Condition field values; 15 is used only for preloads.
enum E_arm_cond {
    ARM_EQ, ARM_NE, ARM_CS, ARM_CC, ARM_MI, ARM_PL, ARM_VS, ARM_VC,
    ARM_HI, ARM_LS, ARM_GE, ARM_LT, ARM_GT, ARM_LE, ARM_AL,
};

enum E_arm_shift { ARM_LSL, ARM_LSR, ARM_ASR, ARM_ROR };

// Operation numbers. A Wireless MMX (coprocessor) instruction is passed as its complete word with
// register and immediate fields zero and a layout tag in bits 28-31 (see arm_wireless_mmx.h).
enum E_arm_op {
    ARM_AND, ARM_EOR, ARM_SUB, ARM_RSB, ARM_ADD, ARM_ADC, ARM_SBC, ARM_RSC,
    ARM_TST, ARM_TEQ, ARM_CMP, ARM_CMN, ARM_ORR, ARM_MOV, ARM_BIC, ARM_MVN,
    ARM_MUL = 16,
    ARM_MLA = 17,
    ARM_QADD = 18, ARM_QSUB, ARM_QDADD, ARM_QDSUB,
    ARM_LDR = 22, ARM_STR,                   // [rn, offset]
    ARM_LDR_POST, ARM_STR_POST,              // [rn], +offset
    ARM_LDR_PRE_WB, ARM_STR_PRE_WB,          // [rn, offset]!
    ARM_LDR_POST_DOWN, ARM_STR_POST_DOWN,    // [rn], -offset
    ARM_LDR_PRE_WB_DOWN, ARM_STR_PRE_WB_DOWN,// [rn, -offset]!
    ARM_B = ' ',
    ARM_BL = '!',
    ARM_PLD = 34,                            // preload [rn, offset]; 35-38 are the forms of 24-30
    ARM_PLD_LAST = 38,
    ARM_UMULL = 39, ARM_UMLAL, ARM_SMULL, ARM_SMLAL,
    // Block transfers through EmitOpImm(op, ARM_NO_REG, rn, register list), bit n for rn: the
    // registers in ascending order at rn, rn + 4, ... (LDMIA, STMIA); the _WB forms advance rn past
    // them. PC and, with write-back, rn itself are refused in the list.
    ARM_LDM = 43, ARM_STM, ARM_LDM_WB, ARM_STM_WB,
};

class C_arm_emitter {
public:
    virtual ~C_arm_emitter() {}

    // STMFD SP!, {r4-r11, LR} (a routine entry), then SUB SP, SP, #frame when frame is not 0.
    virtual void EmitPrologue(int32_t frame) = 0;
    // ADD SP, SP, #frame of the current routine when it has one, then LDMFD SP!, {r4-r11, PC}.
    // Any number of (conditional) exits per routine.
    virtual void EmitEpilogue() = 0;
    // Pads with zero bytes to the next multiple of n bytes.
    virtual void Align(int32_t n) = 0;
    virtual void EmitOpImm3(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t imm3) = 0;
    virtual void EmitOp3(int32_t op, int32_t rd, int32_t rn, int32_t rm) = 0;
    virtual void EmitOpShift(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t shift_type,
                             int32_t amount) = 0;
    // MLA: a = b * c + d. UMULL..SMLAL: b:a (high:low) = c * d (+ b:a).
    virtual void EmitMul4(int32_t op, int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    // Loads the 8-bit window of value that starts at its highest set bit (exact below 256).
    virtual void EmitMovImm(int32_t rd, int32_t value) = 0;
    virtual void EmitOp2(int32_t op, int32_t rd, int32_t rn) = 0;
    virtual void EmitOpImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate) = 0;
    // A PC-relative LDR/STR (22/23), address (13) or coprocessor load (tag 15) of label + addend.
    virtual void EmitLabelLoad(int32_t op, int32_t rd, S_asm_node *label, int32_t addend) = 0;
    // kind ARM_B or ARM_BL; the condition is the argument, not the one-shot state.
    virtual void EmitBranch(int32_t kind, int32_t condition, S_asm_node *label) = 0;
    // rd = rn * k (rd may be rn).
    virtual void EmitMulConst(int32_t rd, int32_t rn, int32_t k) = 0;

    // One-shot state: changes only the next instruction.
    virtual void SetByteAccess() = 0;
    virtual void SetHalfwordAccess() = 0;
    virtual void SetSignedByteAccess() = 0;
    virtual void SetSignedHalfwordAccess() = 0;
    virtual void SetCondition(int32_t condition) = 0;
    virtual void SetFlags() = 0;
    // The next instruction may move back over earlier ones it does not depend on.
    virtual void HoistNext() = 0;

    // A label; with place set it is placed here at once, else PlaceLabel places it later.
    virtual S_asm_node *NewLabel(bool place) = 0;
    // Places a label or a data block at the current position.
    virtual void PlaceLabel(S_asm_node *node) = 0;
    // A copy of length bytes (null gives zeros), placed with PlaceLabel.
    virtual S_asm_node *NewData(const void *bytes, int32_t length) = 0;
    // A word holding the label's absolute address (jump and address tables).
    virtual void EmitLabelAddress(S_asm_node *label) = 0;

    // Lays out everything emitted since the last Assemble in a new executable block, which
    // replaces the previous one. False when the code could not be written in full (no memory, a
    // label never placed, a reference out of range): no routine is then available.
    virtual bool Assemble() = 0;
    // Address of the index-th routine (in the order of the prologues) of the last Assemble, or
    // null when there is no such routine.
    virtual void *GetEntryPoint(int32_t index) = 0;
};

C_arm_emitter *CreateArmEmitter();

// The register list of a block transfer: bit n for rn.
inline uint32_t ArmRegisterList(std::initializer_list<int32_t> registers)
{
    uint32_t list = 0;
    for (int32_t r : registers)
        list |= 1u << r;
    return list;
}
