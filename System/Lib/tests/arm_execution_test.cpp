// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// Assembled routines really run: arithmetic, loads and stores, branches and loops, PC-relative
// data, jump tables, multiplication by constants, framed routines with several exits and hoisted
// words, each compared with the same computation in C. Runs on every CPU (no Wireless MMX here).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arm_emitter.h"

namespace {

typedef int32_t (*T_fn0)();
typedef int32_t (*T_fn1)(int32_t);
typedef int32_t (*T_fn2)(int32_t, int32_t);
typedef int32_t (*T_fn4)(int32_t, int32_t, int32_t, int32_t);
typedef uint64_t (*T_fn64)(uint32_t, uint32_t, uint32_t, uint32_t);
typedef int32_t (*T_ptr2)(void *, void *);

const int32_t NONE = ARM_NO_REG;

class ArmExecution : public ::testing::Test {
protected:
    void SetUp() override { e = CreateArmEmitter(); }
    void TearDown() override { delete e; }

    template <class T>
    T Entry(int32_t i)
    {
        return reinterpret_cast<T>(e->GetEntryPoint(i));
    }

    // ops without immediates or shifts, for readability
    void Op(int32_t op, int32_t rd, int32_t rn, int32_t rm) { e->EmitOp3(op, rd, rn, rm); }
    void Imm(int32_t op, int32_t rd, int32_t rn, int32_t v) { e->EmitOpImm(op, rd, rn, v); }
    void Mov(int32_t rd, int32_t rm) { e->EmitOp3(ARM_MOV, rd, NONE, rm); }

    C_arm_emitter *e;
};

const int32_t SAMPLES[] = {0, 1, -1, 2, 7, -13, 100, 12345, -54321, 0x7FFFFFFF, INT32_MIN, 0x40000000, 0x20000000,
                           0x12345678};

TEST_F(ArmExecution, ArithmeticMatchesC)
{
    e->EmitPrologue(0);
    Op(ARM_ADD, 4, 0, 1);                          // r4 = a + b
    Imm(ARM_ADD, 4, 4, -3);                        // SUB r4, r4, #3
    Op(ARM_MUL, 5, 4, 2);                          // r5 = r4 * c
    e->EmitOpShift(ARM_ADD, 5, 5, 3, ARM_LSL, 2);  // r5 += d << 2
    Op(ARM_MVN, 6, NONE, 5);
    Imm(ARM_AND, 6, 6, 0xFF00);
    e->EmitOpShift(ARM_EOR, 0, 5, 6, ARM_ROR, 8);
    e->EmitMul4(ARM_MLA, 0, 1, 2, 0);              // r0 = b * c + r0
    e->EmitOpShift(ARM_RSB, 0, 0, 3, ARM_ASR, -1); // RSB r0, r0, d LSL 1
    e->EmitOpShift(ARM_ORR, 0, 0, 0, ARM_LSR, 32); // r0 | (r0 >> 32) = r0
    Imm(ARM_BIC, 0, 0, int32_t(0xF0000000u));
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());
    T_fn4 f = Entry<T_fn4>(0);
    for (int32_t a : SAMPLES)
        for (int32_t b : {3, -7, 1000})
            for (int32_t c : {0, 5, -9})
                for (int32_t d : {1, -100000}) {
                    uint32_t r4 = uint32_t(a) + uint32_t(b) - 3;
                    uint32_t r5 = r4 * uint32_t(c) + (uint32_t(d) << 2);
                    uint32_t r6 = ~r5 & 0xFF00;
                    uint32_t r0 = r5 ^ ((r6 >> 8) | (r6 << 24));
                    r0 = uint32_t(b) * uint32_t(c) + r0;
                    r0 = (uint32_t(d) << 1) - r0;
                    r0 &= ~0xF0000000u;
                    EXPECT_EQ(uint32_t(f(a, b, c, d)), r0) << a << " " << b << " " << c << " " << d;
                }
}

TEST_F(ArmExecution, FlagsCarryAndLongMultiplies)
{
    // 0: signed max through a compare and a conditional move
    e->EmitPrologue(0);
    Op(ARM_CMP, NONE, 0, 1);
    e->SetCondition(ARM_LT);
    Mov(0, 1);
    e->EmitEpilogue();
    // 1: 64-bit add with the carry
    e->EmitPrologue(0);
    e->SetFlags();
    Op(ARM_ADD, 0, 0, 2);
    Op(ARM_ADC, 1, 1, 3);
    e->EmitEpilogue();
    // 2-5: long multiplies, result in r1:r0 (UMLAL/SMLAL add r3:r2)
    const int32_t longs[] = {ARM_UMULL, ARM_SMULL, ARM_UMLAL, ARM_SMLAL};
    for (int32_t op : longs) {
        e->EmitPrologue(0);
        Mov(4, 2);
        Mov(5, 3);
        e->EmitMul4(op, 4, 5, 0, 1);
        Mov(0, 4);
        Mov(1, 5);
        e->EmitEpilogue();
    }
    // 6-9: saturating arithmetic
    for (int32_t op = ARM_QADD; op <= ARM_QDSUB; op++) {
        e->EmitPrologue(0);
        Op(op, 0, 0, 1);
        e->EmitEpilogue();
    }
    ASSERT_TRUE(e->Assemble());

    for (int32_t a : SAMPLES)
        for (int32_t b : SAMPLES)
            EXPECT_EQ(Entry<T_fn2>(0)(a, b), a < b ? b : a);
    for (uint64_t x : {0ull, 1ull, 0xFFFFFFFFull, 0x1FFFFFFFFull, 0x123456789ABCDEFull})
        for (uint64_t y : {0ull, 1ull, 0xFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}) {
            uint64_t got = Entry<T_fn64>(1)(uint32_t(x), uint32_t(x >> 32), uint32_t(y), uint32_t(y >> 32));
            EXPECT_EQ(got, x + y);
        }
    for (int32_t a : SAMPLES)
        for (int32_t b : SAMPLES) {
            uint32_t lo = 0x89ABCDEF, hi = 0x01234567;
            uint64_t acc = uint64_t(hi) << 32 | lo;
            EXPECT_EQ(Entry<T_fn64>(2)(a, b, lo, hi), uint64_t(uint32_t(a)) * uint32_t(b));
            EXPECT_EQ(Entry<T_fn64>(3)(a, b, lo, hi), uint64_t(int64_t(a) * b));
            EXPECT_EQ(Entry<T_fn64>(4)(a, b, lo, hi), uint64_t(uint32_t(a)) * uint32_t(b) + acc);
            EXPECT_EQ(Entry<T_fn64>(5)(a, b, lo, hi), uint64_t(int64_t(a) * b) + acc);
        }
    auto sat = [](int64_t v) { return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
    for (int32_t a : SAMPLES)
        for (int32_t b : SAMPLES) {
            EXPECT_EQ(Entry<T_fn2>(6)(a, b), sat(int64_t(a) + b));
            EXPECT_EQ(Entry<T_fn2>(7)(a, b), sat(int64_t(a) - b));
            EXPECT_EQ(Entry<T_fn2>(8)(a, b), sat(int64_t(a) + sat(2 * int64_t(b))));
            EXPECT_EQ(Entry<T_fn2>(9)(a, b), sat(int64_t(a) - sat(2 * int64_t(b))));
        }
}

TEST_F(ArmExecution, LoadsAndStoresInEveryForm)
{
    // 0 (p, q): q[0] = p[1]; a sum over every addressing form; q[1] = where p ends up.
    e->EmitPrologue(0);
    Imm(ARM_LDR, 4, 0, 4);
    Imm(ARM_STR, 4, 1, 0);
    Imm(ARM_LDR_POST, 5, 0, 8);                    // p[0], p = &p[2]
    Imm(ARM_LDR_PRE_WB, 6, 0, 4);                  // p[3], p = &p[3]
    Imm(ARM_LDR_POST_DOWN, 7, 0, 4);               // p[3], p = &p[2]
    Imm(ARM_LDR_PRE_WB_DOWN, 8, 0, 8);             // p[0], p = &p[0]
    Imm(ARM_MOV, 2, NONE, 2);
    e->EmitOpShift(ARM_LDR, 9, 0, 2, ARM_LSL, 2);  // p[2]
    e->EmitOpShift(ARM_LDR_POST, 10, 0, 2, ARM_LSL, 3);   // p[0], p = &p[4]
    Imm(ARM_MOV, 3, NONE, 8);
    Op(ARM_LDR_PRE_WB_DOWN, 11, 0, 3);             // p[2], p = &p[2]
    Imm(ARM_STR, 0, 1, 4);
    Op(ARM_ADD, 0, 5, 6);
    for (int32_t r = 7; r <= 11; r++)
        Op(ARM_ADD, 0, 0, r);
    e->EmitEpilogue();

    // 1 (p, out): sub-word loads
    e->EmitPrologue(0);
    enum { BYTE, SIGNED_BYTE, HALF, SIGNED_HALF };
    const struct {
        int access;
        int32_t offset;
    } loads[] = {{BYTE, 1}, {SIGNED_BYTE, 1}, {HALF, 2}, {SIGNED_HALF, 2}, {SIGNED_BYTE, 3}, {SIGNED_HALF, 6}};
    for (const auto &l : loads) {
        switch (l.access) {
        case BYTE: e->SetByteAccess(); break;
        case SIGNED_BYTE: e->SetSignedByteAccess(); break;
        case HALF: e->SetHalfwordAccess(); break;
        default: e->SetSignedHalfwordAccess(); break;
        }
        Imm(ARM_LDR, 2, 0, l.offset);
        Imm(ARM_STR, 2, 1, int32_t(4 * (&l - loads)));
    }
    Imm(ARM_MOV, 3, NONE, 4);
    e->SetSignedHalfwordAccess();
    Op(ARM_LDR, 2, 0, 3);
    Imm(ARM_STR, 2, 1, 24);
    e->EmitEpilogue();

    // 2 (p, v): sub-word stores; a signed store stores the plain byte or halfword
    e->EmitPrologue(0);
    e->SetByteAccess();
    Imm(ARM_STR, 1, 0, 0);
    e->SetSignedByteAccess();
    Imm(ARM_STR, 1, 0, 1);
    e->SetHalfwordAccess();
    Imm(ARM_STR, 1, 0, 2);
    e->SetSignedHalfwordAccess();
    Imm(ARM_STR_PRE_WB, 1, 0, 4);                  // p = &p[4]
    Imm(ARM_MOV, 3, NONE, 2);
    e->SetSignedHalfwordAccess();
    Op(ARM_STR, 1, 0, 3);
    e->SetSignedByteAccess();
    Op(ARM_STR_POST, 1, 0, 3);                     // byte at p[4], p = &p[6]
    Mov(0, 0);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    uint32_t p[6] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666};
    uint32_t q[2] = {};
    uint32_t sum = uint32_t(Entry<T_ptr2>(0)(p, q));
    EXPECT_EQ(q[0], p[1]);
    EXPECT_EQ(q[1], uint32_t(uintptr_t(&p[2])));
    EXPECT_EQ(sum, p[0] + p[3] + p[3] + p[0] + p[2] + p[0] + p[2]);

    uint8_t bytes[8] = {0x12, 0xF3, 0x85, 0x9C, 0x44, 0x55, 0x02, 0x80};
    int32_t out[7];
    Entry<T_ptr2>(1)(bytes, out);
    EXPECT_EQ(out[0], 0xF3);
    EXPECT_EQ(out[1], int32_t(int8_t(0xF3)));
    EXPECT_EQ(out[2], 0x9C85);
    EXPECT_EQ(out[3], int32_t(int16_t(0x9C85)));
    EXPECT_EQ(out[4], int32_t(int8_t(0x9C)));
    EXPECT_EQ(out[5], int32_t(int16_t(0x8002)));
    EXPECT_EQ(out[6], int32_t(int16_t(0x5544)));

    uint8_t buf[16];
    memset(buf, 0xEE, sizeof buf);
    typedef uint8_t *(*T_store)(uint8_t *, int32_t);
    uint8_t *end = Entry<T_store>(2)(buf, 0xA1B2);
    const uint8_t expected[16] = {0xB2, 0xB2, 0xB2, 0xA1, 0xB2, 0xA1, 0xB2, 0xA1,
                                  0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(memcmp(buf, expected, 16), 0);
    EXPECT_EQ(end, buf + 6);
}

TEST_F(ArmExecution, BlockTransfersMoveRegistersInOrder)
{
    // 0 (from, to): three words through r2, r5, r11 in that order (lowest register at the lowest
    // address), both pointers advanced past them; returns where `to` ends.
    e->EmitPrologue(0);
    Imm(ARM_LDM_WB, NONE, 0, 1 << 2 | 1 << 5 | 1 << 11);
    Imm(ARM_STM_WB, NONE, 1, 1 << 2 | 1 << 5 | 1 << 11);
    Imm(ARM_LDM_WB, NONE, 0, 1 << 3);              // the fourth word, alone
    Imm(ARM_STM, NONE, 1, 1 << 3);
    Mov(0, 1);
    e->EmitEpilogue();
    // 1 (p): the base itself in the list (no write-back): r0 + r1 + r12 as loaded.
    e->EmitPrologue(0);
    Imm(ARM_LDM, NONE, 0, 1 << 1 | 1 << 12 | 1 << 0);
    Op(ARM_ADD, 0, 0, 1);
    Op(ARM_ADD, 0, 0, 12);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    uint32_t from[5] = {0x01020304, 0xA0B0C0D0, 0x7FFFFFFF, 0x13572468, 0xDEAD};
    uint32_t to[5] = {};
    uint32_t *end = reinterpret_cast<uint32_t *>(Entry<T_ptr2>(0)(from, to));
    EXPECT_EQ(0, memcmp(from, to, 4 * sizeof(uint32_t)));
    EXPECT_EQ(0u, to[4]);
    EXPECT_EQ(to + 3, end);
    uint32_t three[3] = {5, 7, 11};
    EXPECT_EQ(5 + 7 + 11, Entry<T_ptr2>(1)(three, nullptr));
}

TEST_F(ArmExecution, LoopsBranchesAndSubroutines)
{
    // 0 (words, n): sum of n words, n may be 0
    e->EmitPrologue(0);
    S_asm_node *loop = e->NewLabel(false);
    S_asm_node *done = e->NewLabel(false);
    Imm(ARM_MOV, 2, NONE, 0);
    Imm(ARM_CMP, NONE, 1, 0);
    e->EmitBranch(ARM_B, ARM_EQ, done);
    e->PlaceLabel(loop);
    Imm(ARM_LDR_POST, 3, 0, 4);
    Op(ARM_ADD, 2, 2, 3);
    e->SetFlags();
    Imm(ARM_SUB, 1, 1, 1);
    e->EmitBranch(ARM_B, ARM_NE, loop);
    e->PlaceLabel(done);
    Mov(0, 2);
    e->EmitEpilogue();

    // a subroutine reached by BL, before its callers and after them
    S_asm_node *triple = e->NewLabel(true);
    e->EmitOpShift(ARM_ADD, 0, 0, 0, ARM_LSL, 1);
    Mov(ARM_PC, ARM_LR);
    S_asm_node *plus_one = e->NewLabel(false);

    // 1 (x): 9x + 1
    e->EmitPrologue(0);
    e->EmitBranch(ARM_BL, ARM_AL, triple);
    e->EmitBranch(ARM_BL, ARM_AL, triple);
    e->EmitBranch(ARM_BL, ARM_AL, plus_one);
    e->EmitEpilogue();

    e->PlaceLabel(plus_one);
    Imm(ARM_ADD, 0, 0, 1);
    Mov(ARM_PC, ARM_LR);

    // 2 (x): clamp to 0..255 with conditional moves
    e->EmitPrologue(0);
    Imm(ARM_CMP, NONE, 0, 0);
    e->SetCondition(ARM_LT);
    Imm(ARM_MOV, 0, NONE, 0);
    Imm(ARM_CMP, NONE, 0, 255);
    e->SetCondition(ARM_GT);
    Imm(ARM_MOV, 0, NONE, 255);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    std::vector<int32_t> words;
    for (int32_t n = 0; n < 50; n++) {
        int32_t expect = 0;
        for (int32_t v : words)
            expect += v;
        EXPECT_EQ(Entry<T_ptr2>(0)(words.data(), reinterpret_cast<void *>(intptr_t(n))), expect);
        words.push_back(n * 37 - 500);
    }
    for (int32_t x : SAMPLES)
        EXPECT_EQ(Entry<T_fn1>(1)(x), int32_t(uint32_t(x) * 9 + 1));
    for (int32_t x : {-1000, -1, 0, 1, 128, 255, 256, 100000})
        EXPECT_EQ(Entry<T_fn1>(2)(x), x < 0 ? 0 : x > 255 ? 255 : x);
}

TEST_F(ArmExecution, PcRelativeDataAndJumpTables)
{
    const int32_t table[8] = {5, -6, 70000, 0x7FFFFFFF, INT32_MIN, 0, 42, -1};
    const uint8_t small[3] = {200, 7, 99};
    S_asm_node *words = e->NewData(table, sizeof table);
    S_asm_node *bytes = e->NewData(small, sizeof small);
    S_asm_node *zeros = e->NewData(nullptr, 8);

    // 0 (i): table[i] through the table's address
    e->EmitPrologue(0);
    e->EmitLabelLoad(ARM_MOV, 1, words, 0);
    e->EmitOpShift(ARM_LDR, 0, 1, 0, ARM_LSL, 2);
    e->EmitEpilogue();
    // 1: table[2] + table[7] + small[1] + zeros, loaded straight from their labels
    e->EmitPrologue(0);
    e->EmitLabelLoad(ARM_LDR, 0, words, 8);
    e->EmitLabelLoad(ARM_LDR, 1, words, 28);
    Op(ARM_ADD, 0, 0, 1);
    e->SetByteAccess();
    e->EmitLabelLoad(ARM_LDR, 1, bytes, 1);
    Op(ARM_ADD, 0, 0, 1);
    e->EmitLabelLoad(ARM_LDR, 1, zeros, 4);
    Op(ARM_ADD, 0, 0, 1);
    e->EmitEpilogue();
    // 2 (i): a jump table of label addresses; every case leaves through its own epilogue
    S_asm_node *cases[3];
    for (S_asm_node *&c : cases)
        c = e->NewLabel(false);
    S_asm_node *jump = e->NewLabel(false);
    e->EmitPrologue(8);
    Imm(ARM_STR, 0, ARM_SP, 4);
    e->EmitLabelLoad(ARM_MOV, 1, jump, 0);
    e->EmitOpShift(ARM_LDR, ARM_PC, 1, 0, ARM_LSL, 2);
    e->Align(4);
    e->PlaceLabel(jump);
    for (S_asm_node *c : cases)
        e->EmitLabelAddress(c);
    const int32_t results[3] = {10, 200, 3072};
    for (int i = 0; i < 3; i++) {
        e->PlaceLabel(cases[i]);
        Imm(ARM_LDR, 2, ARM_SP, 4);
        Imm(ARM_ADD, 0, 2, results[i]);
        e->EmitEpilogue();
    }
    // words and bytes placed after the code; they can be reached from both sides
    e->Align(4);
    e->PlaceLabel(words);
    e->PlaceLabel(bytes);
    e->Align(4);
    e->PlaceLabel(zeros);
    // 3: a routine after the data, loading backwards
    e->EmitPrologue(0);
    e->EmitLabelLoad(ARM_LDR, 0, words, 12);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    for (int32_t i = 0; i < 8; i++)
        EXPECT_EQ(Entry<T_fn1>(0)(i), table[i]);
    EXPECT_EQ(Entry<T_fn0>(1)(), table[2] + table[7] + small[1]);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(Entry<T_fn1>(2)(i), i + results[i]);
    EXPECT_EQ(Entry<T_fn0>(3)(), table[3]);
}

// Framed routines with a conditional early exit, a second exit and a final one: each must
// restore SP, or the caller's registers come back wrong (or the return goes astray).
TEST_F(ArmExecution, FramedRoutineWithSeveralExitsKeepsSp)
{
    e->EmitPrologue(16);
    Imm(ARM_STR, 0, ARM_SP, 0);
    Imm(ARM_STR, 1, ARM_SP, 12);
    Imm(ARM_CMP, NONE, 0, 0);
    e->SetCondition(ARM_EQ);
    Imm(ARM_MOV, 0, NONE, 100);
    e->SetCondition(ARM_EQ);
    e->EmitEpilogue();                              // x == 0: 100
    Imm(ARM_CMP, NONE, 0, 1);
    S_asm_node *other = e->NewLabel(false);
    e->EmitBranch(ARM_B, ARM_NE, other);
    Imm(ARM_LDR, 0, ARM_SP, 12);
    e->EmitEpilogue();                              // x == 1: y
    e->PlaceLabel(other);
    Imm(ARM_LDR, 2, ARM_SP, 0);
    Imm(ARM_LDR, 3, ARM_SP, 12);
    Op(ARM_ADD, 0, 2, 3);
    e->EmitEpilogue();                              // else x + y
    ASSERT_TRUE(e->Assemble());
    T_fn2 f = Entry<T_fn2>(0);

    volatile int32_t check = 0;
    int32_t local_a = 11, local_b = 22;
    for (int32_t i = 0; i < 3000; i++) {
        int32_t x = i % 3, y = i * 7;
        int32_t r = f(x, y);
        ASSERT_EQ(r, x == 0 ? 100 : x == 1 ? y : x + y) << i;
        check = check + r;
        local_a += 1;
        local_b -= 1;
    }
    EXPECT_EQ(local_a + local_b, 33);
}

// rd = rn * k for every k of the sequence table and some others, with rd apart from rn and equal
// to it, under a condition and with the flags set.
TEST_F(ArmExecution, MultiplyByEveryConstant)
{
    std::vector<int32_t> ks;
    for (int32_t k = 0; k <= 17; k++)
        ks.push_back(k);
    for (int32_t k : {100, -3, -1, 255, 0x3FC, 0x40000000})
        ks.push_back(k);
    for (int32_t k : ks) {
        // (x, y) -> x * k ^ y, rd apart: y must survive
        e->EmitPrologue(0);
        e->EmitMulConst(4, 0, k);
        Op(ARM_EOR, 0, 4, 1);
        e->EmitEpilogue();
        // rd = rn = r0 (a scratch register, if any, is r1, which must survive)
        e->EmitPrologue(0);
        e->EmitMulConst(0, 0, k);
        Op(ARM_EOR, 0, 0, 1);
        e->EmitEpilogue();
        // rd = rn = r4 (scratch r0 must survive)
        e->EmitPrologue(0);
        Mov(4, 0);
        e->EmitMulConst(4, 4, k);
        Op(ARM_EOR, 0, 4, 0);
        e->EmitEpilogue();
        // (x, c): r2 = 77, then r2 = x * k only when c == 0
        e->EmitPrologue(0);
        Imm(ARM_MOV, 2, NONE, 77);
        Imm(ARM_CMP, NONE, 1, 0);
        e->SetCondition(ARM_EQ);
        e->EmitMulConst(2, 0, k);
        Mov(0, 2);
        e->EmitEpilogue();
        // the same with rd = rn
        e->EmitPrologue(0);
        Mov(2, 0);
        Imm(ARM_CMP, NONE, 1, 0);
        e->SetCondition(ARM_EQ);
        e->EmitMulConst(2, 2, k);
        Mov(0, 2);
        e->EmitEpilogue();
        // (x): the flags describe the product: 1 zero, 2 negative
        e->EmitPrologue(0);
        e->SetFlags();
        e->EmitMulConst(3, 0, k);
        Imm(ARM_MOV, 0, NONE, 0);
        e->SetCondition(ARM_EQ);
        Imm(ARM_MOV, 0, NONE, 1);
        e->SetCondition(ARM_MI);
        Imm(ARM_MOV, 0, NONE, 2);
        e->EmitEpilogue();
    }
    ASSERT_TRUE(e->Assemble());
    for (size_t i = 0; i < ks.size(); i++) {
        int32_t k = ks[i];
        for (int32_t x : SAMPLES) {
            int32_t p = int32_t(uint32_t(x) * uint32_t(k));
            const int32_t y = 0x5A5A1234;
            SCOPED_TRACE(::testing::Message() << "k " << k << " x " << x);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i))(x, y), p ^ y);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 1))(x, y), p ^ y);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 2))(x, y), p ^ x);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 3))(x, 0), p);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 3))(x, 1), 77);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 4))(x, 0), p);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 4))(x, 1), x);
            EXPECT_EQ(Entry<T_fn2>(int32_t(6 * i + 5))(x, 0), p == 0 ? 1 : p < 0 ? 2 : 0);
        }
    }
}

// Hoisted words keep the order of what they depend on: memory, the carry, compares.
TEST_F(ArmExecution, HoistedWordsKeepTheirDependencies)
{
    // 0 (p, v): store v to p, then a hoisted load from p must see it
    e->EmitPrologue(0);
    Mov(3, 0);
    Imm(ARM_STR, 1, 0, 0);
    e->HoistNext();
    Imm(ARM_LDR, 2, 3, 0);
    Mov(0, 2);
    e->EmitEpilogue();
    // 1: 64-bit add whose hoisted ADC needs the carry of the ADDS
    e->EmitPrologue(0);
    e->SetFlags();
    Op(ARM_ADD, 0, 0, 2);
    e->HoistNext();
    Op(ARM_ADC, 1, 1, 3);
    e->EmitEpilogue();
    // 2 (a, b): a hoisted conditional move after a compare, a hoisted compare after a
    // conditional move
    e->EmitPrologue(0);
    Imm(ARM_MOV, 2, NONE, 0);
    Imm(ARM_MOV, 3, NONE, 9);
    Op(ARM_CMP, NONE, 0, 1);
    e->HoistNext();
    e->SetCondition(ARM_GT);
    Imm(ARM_MOV, 2, NONE, 1);
    e->SetCondition(ARM_EQ);
    Imm(ARM_MOV, 3, NONE, 4);
    e->HoistNext();
    Imm(ARM_CMP, NONE, 0, 0);
    e->SetCondition(ARM_NE);
    Imm(ARM_MOV, 3, NONE, 0);
    Op(ARM_ADD, 0, 2, 3);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    int32_t cell = 0;
    EXPECT_EQ(Entry<T_ptr2>(0)(&cell, reinterpret_cast<void *>(intptr_t(1234))), 1234);
    EXPECT_EQ(cell, 1234);
    EXPECT_EQ(Entry<T_fn64>(1)(0xFFFFFFFF, 0, 1, 0), 0x100000000ull);
    for (int32_t a : {-5, 0, 3})
        for (int32_t b : {-5, 0, 3}) {
            int32_t r2 = a > b ? 1 : 0;
            int32_t r3 = a != 0 ? 0 : a == b ? 4 : 9;
            EXPECT_EQ(Entry<T_fn2>(2)(a, b), r2 + r3) << a << " " << b;
        }
}

}  // namespace
