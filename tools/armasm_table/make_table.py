#!/usr/bin/env python3
"""Builds the encoding table of the run-time assembler's test from GNU as.

Each case is a short sequence of emitter calls and the assembly text of what they must produce.
The text is assembled with Debian's arm-linux-gnueabi-as (-mcpu=iwmmxt, so the Wireless MMX forms
are known) and the words it gives become the expected output; objdump's reading of each word is
written beside it. An empty text means the calls must emit nothing.

    tools/armasm_table/make_table.py [output]     (default System/Lib/tests/data/arm_encodings.inc)
"""

import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile

AS = "arm-linux-gnueabi-as"
OBJCOPY = "arm-linux-gnueabi-objcopy"
OBJDUMP = "arm-linux-gnueabi-objdump"
READELF = "arm-linux-gnueabi-readelf"

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_OUT = os.path.join(ROOT, "System", "Lib", "tests", "data", "arm_encodings.inc")

MAX_STEPS = 12
MAX_WORDS = 12

CASES = []   # (group, assembly text, [step texts])


def case(group, asm, *steps):
    assert len(steps) <= MAX_STEPS
    CASES.append((group, asm, list(steps)))


# ---- emitter calls, as C++ initialisers of S_step --------------------------------------------------

NONE = "ARM_NO_REG"


def WR(n):
    return "ARM_WR0 + %d" % n


def WCGR(n):
    return "ARM_WCGR0 + %d" % n


def step(kind, *args):
    assert len(args) <= 6
    return "{%s, {%s}}" % (kind, ", ".join(str(a) for a in args))


def Cond(c): return step("ST_COND", c)
def Flags(): return step("ST_FLAGS")
def Byte(): return step("ST_BYTE")
def Half(): return step("ST_HALF")
def SByte(): return step("ST_SBYTE")
def SHalf(): return step("ST_SHALF")
def OpImm3(op, rd, rn, rm, imm): return step("ST_OPIMM3", op, rd, rn, rm, imm)
def Op3(op, rd, rn, rm): return step("ST_OP3", op, rd, rn, rm)
def OpShift(op, rd, rn, rm, t, n): return step("ST_OPSHIFT", op, rd, rn, rm, t, n)
def Mul4(op, a, b, c, d): return step("ST_MUL4", op, a, b, c, d)
def MovImm(rd, v): return step("ST_MOVIMM", rd, v)
def Op2(op, rd, rn): return step("ST_OP2", op, rd, rn)
def OpImm(op, rd, rn, imm): return step("ST_OPIMM", op, rd, rn, imm)
def MulConst(rd, rn, k): return step("ST_MULCONST", rd, rn, k)
def Prologue(frame): return step("ST_PROLOGUE", frame)
def Epilogue(): return step("ST_EPILOGUE")
def Label(i): return step("ST_LABEL", i)                  # NewLabel(false)
def Place(i): return step("ST_PLACE", i)
def Branch(kind, c, i): return step("ST_BRANCH", kind, c, i)
def LabelLoad(op, rd, i, addend=0): return step("ST_LABELLOAD", op, rd, i, addend)
def Data(i, word, length): return step("ST_DATA", i, word, length)
def Align(n): return step("ST_ALIGN", n)
def Fill(n): return step("ST_FILL", n)                    # n x MOV r0, #0


def fill(n):
    return "\n".join(["mov r0, #0"] * n)


CONDS = ["eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le", ""]
DP = ["and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc", "tst", "teq", "cmp", "cmn", "orr", "mov",
      "bic", "mvn"]
DP_OPS = ["ARM_AND", "ARM_EOR", "ARM_SUB", "ARM_RSB", "ARM_ADD", "ARM_ADC", "ARM_SBC", "ARM_RSC",
          "ARM_TST", "ARM_TEQ", "ARM_CMP", "ARM_CMN", "ARM_ORR", "ARM_MOV", "ARM_BIC", "ARM_MVN"]
SHIFTS = ["lsl", "lsr", "asr", "ror"]
SHIFT_NAMES = ["ARM_LSL", "ARM_LSR", "ARM_ASR", "ARM_ROR"]


def dp_text(i, rd, rn, operand):
    name = DP[i]
    if 8 <= i <= 11:
        return "%s r%d, %s" % (name, rn, operand)
    if i in (13, 15):
        return "%s r%d, %s" % (name, rd, operand)
    return "%s r%d, r%d, %s" % (name, rd, rn, operand)


def dp_rd(i, rd):
    return NONE if 8 <= i <= 11 else rd


def dp_rn(i, rn):
    return NONE if i in (13, 15) else rn


# ---- data processing, immediate -------------------------------------------------------------------
for i in range(16):
    case("dp-imm", dp_text(i, 0, 1, "#255"), OpImm(DP_OPS[i], dp_rd(i, 0), dp_rn(i, 1), 255))
for c in range(15):
    case("dp-imm-cond", "add%s r2, r3, #1" % CONDS[c], Cond(c), OpImm("ARM_ADD", 2, 3, 1))
for v in ["0x3fc", "0xff000000", "0xf000000f", "0x104", "0x80000000", "0x00ab0000", "0x2"]:
    case("dp-imm-rotation", "orr r4, r5, #%s" % v, OpImm("ARM_ORR", 4, 5, "int32_t(%su)" % v))
case("dp-imm-edge", "sub r0, r1, #4", OpImm("ARM_ADD", 0, 1, -4))
case("dp-imm-edge", "add r0, r1, #4", OpImm("ARM_SUB", 0, 1, -4))
case("dp-imm-edge", "mvn r0, #0", OpImm("ARM_MOV", 0, NONE, -1))
case("dp-imm-edge", "mvn r0, #0xff", OpImm("ARM_MOV", 0, NONE, -256))
case("dp-imm-edge", "mov r0, #0xff000000", OpImm("ARM_MOV", 0, NONE, "int32_t(0xff000000u)"))
case("dp-imm-edge", "sub r0, r1, #0x80000000", OpImm("ARM_ADD", 0, 1, "int32_t(0x80000000u)"))
case("dp-imm-edge", "", OpImm("ARM_AND", 0, 1, 0x101))
case("dp-imm-edge", "", OpImm("ARM_ADD", 0, 1, 0x101))
case("dp-imm-edge", "", OpImm("ARM_CMP", NONE, 1, -1))
case("dp-imm-edge", "adds r0, r1, #1", Flags(), OpImm("ARM_ADD", 0, 1, 1))
case("dp-imm-edge", "movseq r0, #1", Cond(0), Flags(), OpImm("ARM_MOV", 0, NONE, 1))
case("dp-imm-edge", "cmp r1, #1", OpImm("ARM_CMP", 3, 1, 1))          # no destination field
case("dp-imm-edge", "mov r0, #1", OpImm("ARM_MOV", 0, 5, 1))           # no first operand field
case("dp-imm-edge", "add r1, r2, #1", OpImm("ARM_ADD", 17, 2, 1))      # low 4 bits of 17
case("dp-imm-edge", "add r0, r2, #1", OpImm("ARM_ADD", NONE, 2, 1))    # absent register is 0
case("dp-imm-edge", "", OpImm("ARM_ADD", 48, 2, 1))                     # no such register
case("dp-imm-edge", "", OpImm("ARM_ADD", -1, 2, 1))
case("dp-imm-edge", "", Cond(15), OpImm("ARM_ADD", 0, 1, 1))           # not a condition
case("dp-imm-edge", "add r0, r1, #1", Cond(15), OpImm("ARM_ADD", 5, 6, 7), OpImm("ARM_ADD", 0, 1, 1))
case("dp-imm-edge", "", OpImm(64, 0, 1, 1))                              # no such op
case("dp-imm-edge", "mov r0, #0", Op2("ARM_MOV", 0, NONE))

# ---- data processing, shifted register ----------------------------------------------------------
for i in range(16):
    case("dp-reg", dp_text(i, 0, 1, "r2, lsl #3"), OpShift(DP_OPS[i], dp_rd(i, 0), dp_rn(i, 1), 2, "ARM_LSL", 3))
for i in range(16):
    case("dp-op3", dp_text(i, 3, 4, "r5"), Op3(DP_OPS[i], dp_rd(i, 3), dp_rn(i, 4), 5))
for t in range(4):
    for n in (1, 7, 31):
        case("dp-shift", "add r0, r1, r2, %s #%d" % (SHIFTS[t], n), OpShift("ARM_ADD", 0, 1, 2, SHIFT_NAMES[t], n))
case("dp-shift", "add r0, r1, r2, lsr #32", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSR", 32))
case("dp-shift", "add r0, r1, r2, asr #32", OpShift("ARM_ADD", 0, 1, 2, "ARM_ASR", 32))
case("dp-shift", "", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSL", 32))
case("dp-shift", "", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSR", 33))
case("dp-shift", "", OpShift("ARM_ADD", 0, 1, 2, "ARM_ASR", 1000))
case("dp-shift", "add r0, r1, r2, ror #1", OpShift("ARM_ADD", 0, 1, 2, "ARM_ROR", 33))
case("dp-shift", "add r0, r1, r2", OpShift("ARM_ADD", 0, 1, 2, "ARM_ROR", 32))
# amount 0 is the register itself, whatever the type (the field's own readings are #32 and RRX)
case("dp-shift", "add r0, r1, r2", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSR", 0))
case("dp-shift", "add r0, r1, r2", OpShift("ARM_ADD", 0, 1, 2, "ARM_ASR", 0))
case("dp-shift", "add r0, r1, r2", OpShift("ARM_ADD", 0, 1, 2, "ARM_ROR", 0))
case("dp-shift", "", OpShift("ARM_ADD", 0, 1, 2, 4, 1))
case("dp-shift", "", OpShift("ARM_ADD", 0, 1, 2, -1, 1))
# negative amounts
case("dp-shift-negative", "add r0, r1, r2, lsr #3", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSL", -3))
case("dp-shift-negative", "add r0, r1, r2, lsl #3", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSR", -3))
case("dp-shift-negative", "add r0, r1, r2, lsl #3", OpShift("ARM_ADD", 0, 1, 2, "ARM_ASR", -3))
case("dp-shift-negative", "add r0, r1, r2, ror #29", OpShift("ARM_ADD", 0, 1, 2, "ARM_ROR", -3))
case("dp-shift-negative", "add r0, r1, r2, lsr #32", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSL", -32))
case("dp-shift-negative", "", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSR", -32))
case("dp-shift-negative", "", OpShift("ARM_ADD", 0, 1, 2, "ARM_LSL", "INT32_MIN"))
case("dp-reg-edge", "adds r0, r1, r2", Flags(), OpShift("ARM_ADD", 0, 1, 2, "ARM_LSL", 0))
case("dp-reg-edge", "movs r0, r1, lsl #2", Flags(), OpShift("ARM_MOV", 0, NONE, 1, "ARM_LSL", 2))
case("dp-reg-edge", "mvnne r0, r1, asr #2", Cond(1), OpShift("ARM_MVN", 0, NONE, 1, "ARM_ASR", 2))
case("dp-reg-edge", "teq r1, r2, ror #8", OpShift("ARM_TEQ", NONE, 1, 2, "ARM_ROR", 8))
case("dp-reg-edge", "add r15, r14, r13", Op3("ARM_ADD", 15, 14, 13))
case("dp-reg-edge", "add r0, r1, r0", Op3("ARM_ADD", NONE, 1, NONE))
case("dp-reg-edge", "add r2, r3, r4", Op3("ARM_ADD", 18, 19, 20))
for c in range(15):
    case("dp-reg-cond", "sub%s r8, r9, r10" % CONDS[c], Cond(c), Op3("ARM_SUB", 8, 9, 10))

# ---- multiplies and saturating arithmetic -------------------------------------------------------
case("mul", "mul r0, r1, r2", OpShift("ARM_MUL", 0, 1, 2, "ARM_LSL", 0))
case("mul", "mul r0, r1, r2", Op3("ARM_MUL", 0, 1, 2))
case("mul", "mul r0, r1, r0", Op3("ARM_MUL", 0, 0, 1))               # Rd must differ from Rm
case("mul", "mul r0, r1, r0", Op3("ARM_MUL", 0, 1, 0))
case("mul", "", Op3("ARM_MUL", 0, 0, 0))
case("mul", "", OpShift("ARM_MUL", 0, 1, 2, "ARM_LSL", 1))
case("mul", "mulseq r3, r4, r5", Cond(0), Flags(), Op3("ARM_MUL", 3, 4, 5))
case("mul", "mla r0, r1, r2, r3", Mul4("ARM_MLA", 0, 1, 2, 3))
case("mul", "mlas r4, r5, r6, r7", Flags(), Mul4("ARM_MLA", 4, 5, 6, 7))
case("mul", "mla r0, r2, r0, r3", Mul4("ARM_MLA", 0, 0, 2, 3))         # factors swapped: Rd != Rm
case("mul", "", Mul4("ARM_MLA", 0, 0, 0, 3))
case("mul", "umull r0, r1, r2, r3", Mul4("ARM_UMULL", 0, 1, 2, 3))
case("mul", "umlal r0, r1, r2, r3", Mul4("ARM_UMLAL", 0, 1, 2, 3))
case("mul", "smull r4, r5, r6, r7", Mul4("ARM_SMULL", 4, 5, 6, 7))
case("mul", "smlal r8, r9, r10, r11", Mul4("ARM_SMLAL", 8, 9, 10, 11))
case("mul", "smullsne r4, r5, r6, r7", Cond(1), Flags(), Mul4("ARM_SMULL", 4, 5, 6, 7))
case("mul", "", Mul4("ARM_MUL", 0, 1, 2, 3))
case("mul", "", Mul4("ARM_ADD", 0, 1, 2, 3))
case("saturating", "qadd r0, r1, r2", Op3("ARM_QADD", 0, 1, 2))
case("saturating", "qsub r3, r4, r5", Op3("ARM_QSUB", 3, 4, 5))
case("saturating", "qdadd r6, r7, r8", Op3("ARM_QDADD", 6, 7, 8))
case("saturating", "qdsub r9, r10, r11", Op3("ARM_QDSUB", 9, 10, 11))
case("saturating", "qaddgt r0, r1, r2", Cond(12), Flags(), Op3("ARM_QADD", 0, 1, 2))
case("saturating", "", OpShift("ARM_QADD", 0, 1, 2, "ARM_LSL", 2))

# ---- loads and stores, immediate offset ---------------------------------------------------------
LS = [("ARM_LDR", "ldr r0, [r1, #4]", "ldr r0, [r1, #-4]"),
      ("ARM_STR", "str r0, [r1, #4]", "str r0, [r1, #-4]"),
      ("ARM_LDR_POST", "ldr r0, [r1], #4", "ldr r0, [r1], #-4"),
      ("ARM_STR_POST", "str r0, [r1], #4", "str r0, [r1], #-4"),
      ("ARM_LDR_PRE_WB", "ldr r0, [r1, #4]!", "ldr r0, [r1, #-4]!"),
      ("ARM_STR_PRE_WB", "str r0, [r1, #4]!", "str r0, [r1, #-4]!"),
      ("ARM_LDR_POST_DOWN", "ldr r0, [r1], #-4", "ldr r0, [r1], #4"),
      ("ARM_STR_POST_DOWN", "str r0, [r1], #-4", "str r0, [r1], #4"),
      ("ARM_LDR_PRE_WB_DOWN", "ldr r0, [r1, #-4]!", "ldr r0, [r1, #4]!"),
      ("ARM_STR_PRE_WB_DOWN", "str r0, [r1, #-4]!", "str r0, [r1, #4]!")]
for op, pos, neg in LS:
    case("ls-imm", pos, OpImm(op, 0, 1, 4))
    case("ls-imm", neg, OpImm(op, 0, 1, -4))
    case("ls-imm-zero", pos.split(",")[0] + ", [r1]", OpImm(op, 0, 1, 0))   # always the plain [rn]
    case("ls-imm-byte", pos.replace("ldr", "ldrb").replace("str", "strb"), Byte(), OpImm(op, 0, 1, 4))
    case("ls-imm-half", pos.replace("ldr", "ldrh").replace("str", "strh"), Half(), OpImm(op, 0, 1, 4))
    # a signed store is the plain store of its size
    case("ls-imm-signed", pos.replace("ldr", "ldrsh").replace("str", "strh"), SHalf(), OpImm(op, 0, 1, 4))
    case("ls-imm-signed", pos.replace("ldr", "ldrsb").replace("str", "strb"), SByte(), OpImm(op, 0, 1, 4))
case("ls-imm-limit", "ldr r2, [r3, #4095]", OpImm("ARM_LDR", 2, 3, 4095))
case("ls-imm-limit", "ldr r2, [r3, #-4095]", OpImm("ARM_LDR", 2, 3, -4095))
case("ls-imm-limit", "", OpImm("ARM_LDR", 2, 3, 4096))
case("ls-imm-limit", "", OpImm("ARM_STR", 2, 3, -4096))
case("ls-imm-limit", "ldrb r2, [r3], #4095", Byte(), OpImm("ARM_LDR_POST", 2, 3, 4095))
case("ls-imm-limit", "ldrh r2, [r3, #255]", Half(), OpImm("ARM_LDR", 2, 3, 255))
case("ls-imm-limit", "ldrsb r2, [r3, #-255]", SByte(), OpImm("ARM_LDR", 2, 3, -255))
case("ls-imm-limit", "ldrsh r2, [r3, #0xab]", SHalf(), OpImm("ARM_LDR", 2, 3, 0xab))
case("ls-imm-limit", "", Half(), OpImm("ARM_LDR", 2, 3, 256))
case("ls-imm-limit", "", SByte(), OpImm("ARM_LDR", 2, 3, -256))
case("ls-imm-limit", "", OpImm("ARM_LDR", 2, 3, "INT32_MIN"))
case("ls-imm-edge", "ldrh r0, [r1]", Half(), OpImm("ARM_LDR", 0, 1, 0))
case("ls-imm-edge", "ldrh r0, [r1]", Byte(), Half(), OpImm("ARM_LDR", 0, 1, 0))
case("ls-imm-edge", "ldrsh r0, [r1]", Half(), SHalf(), OpImm("ARM_LDR", 0, 1, 0))
case("ls-imm-edge", "ldrh r0, [r1]", SHalf(), Half(), OpImm("ARM_LDR", 0, 1, 0))   # Half clears signed
case("ls-imm-edge", "ldr r0, [r1, #8]", Flags(), OpImm("ARM_LDR", 0, 1, 8))        # never sets flags
case("ls-imm-edge", "ldrb r0, [r1, #4]\nldr r0, [r1, #4]", Byte(), OpImm("ARM_LDR", 0, 1, 4),
     OpImm("ARM_LDR", 0, 1, 4))
case("ls-imm-edge", "ldr r0, [r1]", Op2("ARM_LDR", 0, 1))
case("ls-imm-edge", "strh r0, [r1]", Half(), Op2("ARM_STR", 0, 1))
case("ls-imm-edge", "ldr pc, [sp], #4", OpImm("ARM_LDR_POST", 15, 13, 4))
for c in range(15):
    case("ls-imm-cond", "ldrb%s r4, [r5, #1]" % CONDS[c], Cond(c), Byte(), OpImm("ARM_LDR", 4, 5, 1))
# preloads: only [rn, offset] exists
case("pld", "pld [r1, #4]", OpImm("ARM_PLD", NONE, 1, 4))
case("pld", "pld [r1, #-4095]", OpImm("ARM_PLD", NONE, 1, -4095))
case("pld", "pld [r1]", OpImm("ARM_PLD", NONE, 1, 0))
case("pld", "pld [r2, #32]", Cond(0), Half(), SByte(), OpImm("ARM_PLD", 7, 2, 32))
for op in range(35, 39):
    case("pld", "", OpImm(op, NONE, 1, 4))
    case("pld", "", OpShift(op, NONE, 1, 2, "ARM_LSL", 0))

# ---- loads and stores, register offset ----------------------------------------------------------
LSR = [("ARM_LDR", "ldr r0, [r1, r2%s]"), ("ARM_STR", "str r0, [r1, r2%s]"),
       ("ARM_LDR_POST", "ldr r0, [r1], r2%s"), ("ARM_STR_POST", "str r0, [r1], r2%s"),
       ("ARM_LDR_PRE_WB", "ldr r0, [r1, r2%s]!"), ("ARM_STR_PRE_WB", "str r0, [r1, r2%s]!"),
       ("ARM_LDR_POST_DOWN", "ldr r0, [r1], -r2%s"), ("ARM_STR_POST_DOWN", "str r0, [r1], -r2%s"),
       ("ARM_LDR_PRE_WB_DOWN", "ldr r0, [r1, -r2%s]!"), ("ARM_STR_PRE_WB_DOWN", "str r0, [r1, -r2%s]!")]
for op, text in LSR:
    case("ls-reg", text % "", Op3(op, 0, 1, 2))
    case("ls-reg", text % ", lsl #2", OpShift(op, 0, 1, 2, "ARM_LSL", 2))
    case("ls-reg-byte", (text % ", asr #31").replace("ldr", "ldrb").replace("str", "strb"),
         Byte(), OpShift(op, 0, 1, 2, "ARM_ASR", 31))
    case("ls-reg-half", (text % "").replace("ldr", "ldrh").replace("str", "strh"), Half(), Op3(op, 0, 1, 2))
    case("ls-reg-signed", (text % "").replace("ldr", "ldrsh").replace("str", "strh"), SHalf(), Op3(op, 0, 1, 2))
    case("ls-reg-signed", (text % "").replace("ldr", "ldrsb").replace("str", "strb"), SByte(), Op3(op, 0, 1, 2))
case("ls-reg-edge", "", Half(), OpShift("ARM_LDR", 0, 1, 2, "ARM_LSL", 1))
case("ls-reg-edge", "ldr r0, [r1, r2, lsr #32]", OpShift("ARM_LDR", 0, 1, 2, "ARM_LSR", 32))
case("ls-reg-edge", "ldr r0, [r1, r2, lsr #5]", OpShift("ARM_LDR", 0, 1, 2, "ARM_LSL", -5))
case("ls-reg-edge", "strbne r0, [r1, r2, lsl #1]", Cond(1), Byte(), OpShift("ARM_STR", 0, 1, 2, "ARM_LSL", 1))
case("ls-reg-edge", "pld [r1, r2]", Op3("ARM_PLD", NONE, 1, 2))
case("ls-reg-edge", "pld [r1, r2, lsl #2]", OpShift("ARM_PLD", NONE, 1, 2, "ARM_LSL", 2))

# ---- block transfers (increment after), the register list as the immediate --------------------------
case("block", "ldm r0, {r1, r2, r3}", OpImm("ARM_LDM", NONE, 0, 0xE))
case("block", "stm r4, {r0, r5, lr}", OpImm("ARM_STM", NONE, 4, 0x4021))
case("block", "ldm r11!, {r2, r8, r10}", OpImm("ARM_LDM_WB", NONE, 11, 0x504))
case("block", "stm r1!, {r2, r3}", OpImm("ARM_STM_WB", NONE, 1, 0xC))
case("block", "ldm r11, {r1, r11}", OpImm("ARM_LDM", NONE, 11, 0x802))        # the base loaded last
case("block", "ldmeq r3, {r4}", Cond(0), OpImm("ARM_LDM", NONE, 3, 0x10))
case("block", "ldm sp, {r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, lr}",
     OpImm("ARM_LDM", NONE, 13, 0x5FFF))
case("block", "", OpImm("ARM_LDM", NONE, 0, 0))                               # no registers
case("block", "", OpImm("ARM_LDM", NONE, 0, 0x8000))                          # PC: a branch
case("block", "", OpImm("ARM_STM", NONE, 0, 0x10000))                         # no such register
case("block", "", OpImm("ARM_LDM_WB", NONE, 1, 0x2))                          # base in a write-back list
case("block", "", OpImm("ARM_STM_WB", NONE, 1, 0x3))
case("block", "", OpImm("ARM_LDM", NONE, 15, 0x1))                            # PC as the base
case("block", "", OpImm("ARM_LDM", NONE, NONE, 0x1))
case("block", "", OpImm("ARM_LDM", 0, 1, 0x4))                                # rd must be absent

# ---- move immediate (the 8-bit window from the highest set bit, as rotation and 8 bits) ----------
case("movimm", "mov r0, #0x48, 10", MovImm(0, 0x12345678))     # loads 0x12000000
case("movimm", "mvn r0, #255, 0", MovImm(0, -256))              # 0xffffff00
case("movimm", "mov r0, #0, 2", MovImm(0, 0))
case("movimm", "mov r1, #4, 2", MovImm(1, 1))
case("movimm", "mov r2, #255, 0", MovImm(2, 255))
case("movimm", "mvn r3, #0x7f, 8", MovImm(3, "INT32_MIN"))      # the complement's window: 0x80ffffff
case("movimm", "mov r4, #0x48, 26", MovImm(4, 0x1234))         # loads 0x1200
case("movimm", "mov r5, #0xff, 30", MovImm(5, 0x3fc))
case("movimm", "mvn r6, #0, 2", MovImm(6, -1))
case("movimm", "movsne r7, #0x40, 26", Cond(1), Flags(), MovImm(7, 0x1000))
case("movimm", "", MovImm(48, 1))

# ---- multiply by a constant -----------------------------------------------------------------------
MULK = {
    0: ["mov {d}, #0"],
    1: ["mov {d}, {n}"],
    2: ["mov {d}, {n}, lsl #1"],
    3: ["add {d}, {n}, {n}, lsl #1"],
    4: ["mov {d}, {n}, lsl #2"],
    5: ["add {d}, {n}, {n}, lsl #2"],
    6: ["mov {d}, {n}, lsl #1", "add {d}, {d}, {d}, lsl #1"],
    7: ["rsb {d}, {n}, {n}, lsl #3"],
    8: ["mov {d}, {n}, lsl #3"],
    9: ["add {d}, {n}, {n}, lsl #3"],
    10: ["mov {d}, {n}, lsl #1", "add {d}, {d}, {d}, lsl #2"],
    11: ["rsb {d}, {n}, {n}, lsl #3", "add {d}, {d}, {n}, lsl #2"],
    12: ["add {d}, {n}, {n}, lsl #1", "mov {d}, {d}, lsl #2"],
    13: ["add {d}, {n}, {n}, lsl #3", "add {d}, {d}, {n}, lsl #2"],
    14: ["rsb {d}, {n}, {n}, lsl #3", "add {d}, {d}, {d}"],
    15: ["rsb {d}, {n}, {n}, lsl #4"],
    16: ["mov {d}, {n}, lsl #4"],
    17: ["add {d}, {n}, {n}, lsl #4"],
}
SCRATCH_MUL = ["str {s}, [sp, #-4]!", "mov {s}, #{k}", "mul {d}, {s}, {d}", "ldr {s}, [sp], #4"]


def mulk_text(k, d, n, s="r0"):
    if k in MULK and not (d == n and k in (11, 13)):
        lines = MULK[k]
    elif d != n:
        lines = ["mov {d}, #{k}" if k >= 0 else "mvn {d}, #%d" % (~k), "mul {d}, {n}, {d}"]
    else:
        lines = SCRATCH_MUL
    return "\n".join(l.format(d=d, n=n, k=k, s=s) for l in lines)


for k in range(18):
    case("mulconst", mulk_text(k, "r4", "r5"), MulConst(4, 5, k))
    case("mulconst-same", mulk_text(k, "r6", "r6"), MulConst(6, 6, k))
for k in (100, 0x3fc, -3, 0x40000000):
    case("mulconst-general", mulk_text(k, "r4", "r5"), MulConst(4, 5, k))
    case("mulconst-same", mulk_text(k, "r6", "r6"), MulConst(6, 6, k))
case("mulconst-same", mulk_text(11, "r0", "r0", "r1"), MulConst(0, 0, 11))
case("mulconst-general", "", MulConst(4, 5, 0x101))        # no immediate: refused, not a stray MUL
case("mulconst-general", "", MulConst(6, 6, 0x101))
case("mulconst-general", "", MulConst(13, 13, 11))          # no scratch through SP
# every word conditional; flags from the last one
case("mulconst-cond", "moveq r0, r1, lsl #1\naddeq r0, r0, r0, lsl #1", Cond(0), MulConst(0, 1, 6))
case("mulconst-cond", "moveq r0, r0, lsl #1\naddeq r0, r0, r0, lsl #1", Cond(0), MulConst(0, 0, 6))
case("mulconst-cond", "mov r0, r1, lsl #1\nadds r0, r0, r0, lsl #1", Flags(), MulConst(0, 1, 6))
case("mulconst-cond", "rsbne r2, r3, r3, lsl #3\naddsne r2, r2, r3, lsl #2", Cond(1), Flags(),
     MulConst(2, 3, 11))
case("mulconst-cond", "movgt r2, #100\nmulsgt r2, r3, r2", Cond(12), Flags(), MulConst(2, 3, 100))
case("mulconst-cond", "strlt r0, [sp, #-4]!\nmovlt r0, #13\nmulslt r2, r0, r2\nldrlt r0, [sp], #4",
     Cond(11), Flags(), MulConst(2, 2, 13))
case("mulconst-cond", "movsmi r2, #0", Cond(4), Flags(), MulConst(2, 3, 0))

# ---- routines --------------------------------------------------------------------------------------
case("frame", "stmfd sp!, {r4-r11, lr}", Prologue(0))
case("frame", "stmfd sp!, {r4-r11, lr}\nsub sp, sp, #8", Prologue(8))
case("frame", "stmfd sp!, {r4-r11, lr}\nldmfd sp!, {r4-r11, pc}", Prologue(0), Epilogue())
case("frame", "stmfd sp!, {r4-r11, lr}\nsub sp, sp, #0x400\nadd sp, sp, #0x400\nldmfd sp!, {r4-r11, pc}",
     Prologue(0x400), Epilogue())
# every exit of a framed routine restores the frame; a conditional exit is conditional in both words
case("frame", "stmfd sp!, {r4-r11, lr}\nsub sp, sp, #8\n"
     "addeq sp, sp, #8\nldmfdeq sp!, {r4-r11, pc}\nadd sp, sp, #8\nldmfd sp!, {r4-r11, pc}",
     Prologue(8), Cond(0), Epilogue(), Epilogue())
case("frame", "stmfd sp!, {r4-r11, lr}\nsub sp, sp, #16\nadd sp, sp, #16\nldmfd sp!, {r4-r11, pc}\n"
     "stmfd sp!, {r4-r11, lr}\nldmfd sp!, {r4-r11, pc}",
     Prologue(16), Epilogue(), Prologue(0), Epilogue())
case("frame", "stmfd sp!, {r4-r11, lr}\nldmfd sp!, {r4-r11, pc}", Prologue(0x101), Epilogue())
case("frame", "stmfd sp!, {r4-r11, lr}\nsub sp, sp, #8", Flags(), Prologue(8))

# ---- branches, labels, data -----------------------------------------------------------------------
case("branch", "b 1f\n%s\n1:" % fill(2), Label(0), Branch("ARM_B", 14, 0), Fill(2), Place(0))
case("branch", "1:\n%s\nb 1b" % fill(3), Label(0), Place(0), Fill(3), Branch("ARM_B", 14, 0))
case("branch", "1:\nb 1b", Label(0), Place(0), Branch("ARM_B", 14, 0))
case("branch", "bl 1f\n1:", Label(0), Branch("ARM_BL", 14, 0), Place(0))
case("branch", "blne 1f\n%s\n1:" % fill(1), Label(0), Branch("ARM_BL", 1, 0), Fill(1), Place(0))
for c in range(15):
    case("branch-cond", "b%s 1f\n1:" % CONDS[c], Label(0), Branch("ARM_B", c, 0), Place(0))
case("branch", "b 1f\n1:", Cond(0), Label(0), Branch("ARM_B", 14, 0), Place(0))   # not the one-shot condition
case("branch", "", Label(0), Branch("ARM_B", 15, 0), Place(0))
case("branch", "", Label(0), Branch("'x'", 14, 0), Place(0))
case("label-load", "ldr r0, 1f\n%s\n1:" % fill(2), Label(0), LabelLoad("ARM_LDR", 0, 0), Fill(2), Place(0))
case("label-load", "1:\n%s\nldr r3, 1b" % fill(2), Label(0), Place(0), Fill(2), LabelLoad("ARM_LDR", 3, 0))
case("label-load", "ldr r0, 1f + 4\n1:", Label(0), LabelLoad("ARM_LDR", 0, 0, 4), Place(0))
case("label-load", "ldr r0, 1f - 12\n1:", Label(0), LabelLoad("ARM_LDR", 0, 0, -12), Place(0))
case("label-load", "ldrbeq r1, 1f\n1:", Cond(0), Byte(), Label(0), LabelLoad("ARM_LDR", 1, 0), Place(0))
case("label-load", "str r2, 1f\n%s\n1:" % fill(1), Label(0), LabelLoad("ARM_STR", 2, 0), Fill(1), Place(0))
case("label-load", "adr r4, 1f\n%s\n1:" % fill(3), Label(0), LabelLoad("ARM_MOV", 4, 0), Fill(3), Place(0))
case("label-load", "1:\nsub r4, pc, #8", Label(0), Place(0), LabelLoad("ARM_MOV", 4, 0))
case("label-load", "add r4, pc, #1020\n1:", Label(0), LabelLoad("ARM_MOV", 4, 0, 1024), Place(0))
case("label-load", "wldrd wr1, 1f\n%s\n1:" % fill(2), Label(0), LabelLoad("WMMX_WLDRD", WR(1), 0), Fill(2), Place(0))
case("label-load", "1:\nwldrw wr2, 1b", Label(0), Place(0), LabelLoad("WMMX_WLDRW", WR(2), 0))
# as takes the PC of byte-offset coprocessor loads as the word's own address when it resolves a label
# (its word-offset forms use address + 8, as the processor does), so this one is written out
case("label-load", "wldrh wr3, [pc, #-2]\n1:", Label(0), LabelLoad("WMMX_WLDRH", WR(3), 0, 2), Place(0))
case("label-load", "", Label(0), LabelLoad("ARM_ADD", 0, 0), Place(0))
case("data", "ldr r0, 1f\n1: .word 0x12345678", Data(0, "0x12345678", 4), LabelLoad("ARM_LDR", 0, 0), Place(0))
case("data", "ldr r0, 1f\n1: .byte 0x78, 0x56\n.balign 4, 0", Data(0, "0x12345678", 2),
     LabelLoad("ARM_LDR", 0, 0), Place(0), Align(4))
case("data", "1: .word 0, 0\nldr r0, 1b + 4", Data(0, 0, 8), Place(0), LabelLoad("ARM_LDR", 0, 0, 4))
case("align", "mov r0, #0\n.balign 16, 0\nmov r0, #1", Fill(1), Align(16), OpImm("ARM_MOV", 0, NONE, 1))
case("align", "%s\n.balign 16, 0\nmov r0, #1" % fill(5), Fill(5), Align(16), OpImm("ARM_MOV", 0, NONE, 1))
case("align", "%s\n.balign 8, 0\nmov r0, #1" % fill(2), Fill(2), Align(8), OpImm("ARM_MOV", 0, NONE, 1))
case("align", "%s\n.balign 8, 0\n.balign 16, 0\nmov r0, #1" % fill(1), Fill(1), Align(8), Align(16), OpImm("ARM_MOV", 0, NONE, 1))
case("align", "mov r0, #0", Align(0), Align(-4), Fill(1))

# ---- Wireless MMX ---------------------------------------------------------------------------------
BINARY = ["WAND", "WANDN", "WOR", "WXOR", "WADDB", "WADDH", "WADDW", "WADDBUS", "WADDHUS", "WADDBSS",
          "WADDHSS", "WSUBB", "WSUBH", "WSUBW", "WSUBBUS", "WSUBHUS", "WSUBHSS", "WMULUL", "WMULUM",
          "WMULSL", "WMULSM", "WMADDU", "WMADDS", "WAVG2B", "WAVG2BR", "WAVG2H", "WAVG2HR", "WPACKHUS",
          "WPACKHSS", "WPACKWUS", "WPACKWSS", "WUNPCKILB", "WUNPCKILH", "WUNPCKILW", "WUNPCKIHB",
          "WUNPCKIHH", "WUNPCKIHW", "WSRLH", "WSRAH", "WSLLH", "WSRLW", "WSRAW", "WSLLW", "WSRLD", "WSLLD"]
for name in BINARY:
    case("wmmx-binary", "%s wr1, wr2, wr3" % name.lower(), Op3("WMMX_" + name, WR(1), WR(2), WR(3)))
for name in ["WSRLHG", "WSRAHG", "WSLLHG", "WSRLWG", "WSRAWG", "WSLLWG", "WSRLDG", "WSLLDG"]:
    case("wmmx-binary", "%s wr4, wr5, wcgr1" % name.lower(), Op3("WMMX_" + name, WR(4), WR(5), WCGR(1)))
case("wmmx-binary", "waddbus wr15, wr14, wr13", Op3("WMMX_WADDBUS", WR(15), WR(14), WR(13)))
case("wmmx-binary", "waddbusne wr1, wr2, wr3", Cond(1), Op3("WMMX_WADDBUS", WR(1), WR(2), WR(3)))
case("wmmx-binary", "wor wr0, wr0, wr0", Flags(), Op3("WMMX_WOR", WR(0), WR(0), WR(0)))
case("wmmx-binary", "", Op3("WMMX_WOR", WR(0), 48, WR(0)))
for name in ["UNPCKELUB", "UNPCKELUH", "UNPCKELSB", "UNPCKELSH", "UNPCKEHUB", "UNPCKEHUH", "UNPCKEHSB",
             "UNPCKEHSH"]:
    case("wmmx-unary", "w%s wr6, wr7" % name.lower(), Op2("WMMX_W" + name, WR(6), WR(7)))
case("wmmx-unary", "tmrc r3, wcgr1", Op2("WMMX_TMRC", 3, WCGR(1)))
case("wmmx-unary", "tmrcgt r12, wcgr3", Cond(12), Op2("WMMX_TMRC", 12, WCGR(3)))
for name in ["TBCSTB", "TBCSTH", "TBCSTW"]:
    case("wmmx-xfer", "%s wr9, r10" % name.lower(), Op2("WMMX_" + name, WR(9), 10))
case("wmmx-xfer", "tmcr wcgr0, r3", Op2("WMMX_TMCR", WCGR(0), 3))
case("wmmx-xfer", "tmcr wcgr2, r14", Op2("WMMX_TMCR", WCGR(2), 14))
case("wmmx-xfer", "tmcrr wr1, r2, r3", Op3("WMMX_TMCRR", WR(1), 2, 3))
case("wmmx-xfer", "tmcrrls wr15, r11, r12", Cond(9), Op3("WMMX_TMCRR", WR(15), 11, 12))
for name, top in (("TINSRB", 7), ("TINSRH", 3), ("TINSRW", 1)):
    case("wmmx-insert", "%s wr1, r2, #%d" % (name.lower(), top), OpImm("WMMX_" + name, WR(1), 2, top))
case("wmmx-insert", "tinsrb wr1, r2, #0", OpImm("WMMX_TINSRB", WR(1), 2, 0))
case("wmmx-insert", "tinsrb wr1, r2, #0", Op2("WMMX_TINSRB", WR(1), 2))
case("wmmx-insert", "", OpImm("WMMX_TINSRB", WR(1), 2, 8))
case("wmmx-insert", "", OpImm("WMMX_TINSRB", WR(1), 2, -1))
case("wmmx-align", "waligni wr1, wr2, wr3, #5", OpImm3("WMMX_WALIGNI", WR(1), WR(2), WR(3), 5))
case("wmmx-align", "waligni wr4, wr5, wr6, #7", OpImm3("WMMX_WALIGNI", WR(4), WR(5), WR(6), 7))
case("wmmx-align", "walignieq wr4, wr5, wr6, #0", Cond(0), OpImm3("WMMX_WALIGNI", WR(4), WR(5), WR(6), 0))
case("wmmx-align", "", OpImm3("WMMX_WALIGNI", WR(1), WR(2), WR(3), 8))
case("wmmx-align", "", OpImm3("WMMX_WALIGNI", WR(1), WR(2), WR(3), -1))
case("wmmx-align", "", OpImm3("WMMX_WADDB", WR(1), WR(2), WR(3), 1))
case("wmmx-align", "", OpImm3("ARM_ADD", 1, 2, 3, 1))
case("wmmx-shuffle", "wshufh wr1, wr2, #0x1b", OpImm("WMMX_WSHUFH", WR(1), WR(2), 0x1b))
case("wmmx-shuffle", "wshufh wr1, wr2, #0xff", OpImm("WMMX_WSHUFH", WR(1), WR(2), 0xff))
case("wmmx-shuffle", "wshufh wr3, wr4, #0", OpImm("WMMX_WSHUFH", WR(3), WR(4), 0))
case("wmmx-shuffle", "", OpImm("WMMX_WSHUFH", WR(1), WR(2), 256))
for name, scale in (("WLDRB", 1), ("WLDRH", 1), ("WLDRW", 4), ("WLDRD", 4),
                    ("WSTRB", 1), ("WSTRH", 1), ("WSTRW", 4), ("WSTRD", 4)):
    low = name.lower()
    case("wmmx-ls", "%s wr1, [r2, #%d]" % (low, 255 * scale), OpImm("WMMX_" + name, WR(1), 2, 255 * scale))
    case("wmmx-ls", "%s wr1, [r2, #-%d]" % (low, 255 * scale), OpImm("WMMX_" + name, WR(1), 2, -255 * scale))
    case("wmmx-ls", "", OpImm("WMMX_" + name, WR(1), 2, 256 * scale))
    case("wmmx-ls", "%s wr3, [r4]" % low, Op2("WMMX_" + name, WR(3), 4))
    case("wmmx-ls", "%s wr5, [r6, #8]!" % low, OpImm("WmmxPreWriteBack(WMMX_%s)" % name, WR(5), 6, 8))
    case("wmmx-ls", "%s wr5, [r6], #-8" % low, OpImm("WmmxPostIndexed(WMMX_%s)" % name, WR(5), 6, -8))
case("wmmx-ls", "", OpImm("WMMX_WLDRD", WR(1), 2, 6))       # D offsets are whole words
case("wmmx-ls", "wldrdne wr1, [r2, #8]", Cond(1), OpImm("WMMX_WLDRD", WR(1), 2, 8))
case("wmmx-tag", "", OpImm("WMMX_WADDB", WR(1), WR(2), 0))  # a tag with the wrong operation
case("wmmx-tag", "", Op2("WMMX_WADDB", WR(1), WR(2)))
case("wmmx-tag", "", Op3("WMMX_TMCR", WR(1), WR(2), WR(3)))
case("wmmx-tag", "", OpShift("WMMX_WADDB", WR(1), WR(2), WR(3), "ARM_LSL", 0))
case("wmmx-tag", "", Mul4("WMMX_WADDB", 1, 2, 3, 4))


# ---- assembling ------------------------------------------------------------------------------------

def assemble(text):
    """Words and objdump lines of the text."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "case.s")
        obj = os.path.join(tmp, "case.o")
        binary = os.path.join(tmp, "case.bin")
        with open(src, "w") as f:
            f.write(".syntax unified\n.arm\n.text\n%s\n" % text)
        subprocess.run([AS, "-mcpu=iwmmxt", "-o", obj, src], check=True)
        relocs = subprocess.run([READELF, "-r", obj], check=True, capture_output=True, text=True).stdout
        if "R_ARM" in relocs:
            raise SystemExit("unresolved reference in:\n" + text)
        subprocess.run([OBJCOPY, "-O", "binary", "-j", ".text", obj, binary], check=True)
        data = open(binary, "rb").read() if os.path.exists(binary) else b""
        if len(data) % 4:
            raise SystemExit("not whole words:\n" + text)
        words = list(struct.unpack("<%dI" % (len(data) // 4), data))
        dump = subprocess.run([OBJDUMP, "-d", "-m", "iwmmxt", "-M", "reg-names-std", obj], check=True,
                              capture_output=True, text=True).stdout
        lines = []
        for line in dump.splitlines():
            parts = line.split("\t")
            if len(parts) >= 3 and parts[0].strip().endswith(":"):
                lines.append(" ".join(p.strip() for p in parts[2:]).split(";")[0].strip())
        return words, lines


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "; ") + '"'


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        results = list(pool.map(lambda c: assemble(c[1]), CASES))
    rows = []
    for (group, asm, steps), (words, lines) in zip(CASES, results):
        if not asm.strip() and words:
            raise SystemExit("empty case produced words")
        if len(words) > MAX_WORDS:
            raise SystemExit("too many words: " + asm)
        rows.append("    // %s\n    {%s, %s, %d, {%s}, %d, {%s}},"
                    % ("; ".join(lines) if lines else "(nothing)", c_string(group), c_string(asm), len(steps),
                       ", ".join(steps), len(words), ", ".join("0x%08xu" % w for w in words)))
    with open(out, "w") as f:
        f.write("// Generated by tools/armasm_table/make_table.py from GNU as (%s -mcpu=iwmmxt); do not edit.\n"
                "// Each row: group, assembly text, emitter calls, the words as assembles the text to.\n"
                "// The comment above a row is objdump's reading of those words.\n" % AS)
        f.write("\n".join(rows) + "\n")
    print("%d cases -> %s" % (len(rows), out))


if __name__ == "__main__":
    main()
