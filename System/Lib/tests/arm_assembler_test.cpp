// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// The instruction list: where hoisted words land, what they may not pass, the one-shot state,
// labels and data, and Assemble's placement and failures.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arm_assembler.h"
#include "arm_wireless_mmx.h"
#include "cehost.h"

namespace {

// This stands in operand positions an instruction lacks, such as the destination of CMP or the
// first operand of MOV.
const int32_t NONE = ARM_NO_REG;
// Cases hold emitter calls as values so the same calls can run in context and again alone on a
// fresh assembler through WordOf.
typedef std::function<void(C_arm_emitter *)> T_emit;

// The tests rely on CreateArmEmitter returning a C_arm_assembler; static_cast does not check this.
C_arm_assembler *NewAssembler() { return static_cast<C_arm_assembler *>(CreateArmEmitter()); }

// The assembled bytes are read as 32-bit words; a trailing part of a word is dropped by the
// division.
std::vector<uint32_t> Words(const C_arm_assembler *a)
{
    const uint32_t *w = reinterpret_cast<const uint32_t *>(a->CodeStart());
    return std::vector<uint32_t>(w, w + a->CodeSize() / 4);
}

// The word one call makes on its own (the encodings themselves are checked against GNU as).
uint32_t WordOf(const T_emit &emit)
{
    // A fresh assembler gives the word with no neighbours, hoisting or leftover one-shot state.
    // EXPECT instead of ASSERT lets this return a value; when nothing is emitted it returns 0, and
    // the caller's comparison reports the mismatch.
    C_arm_assembler *a = NewAssembler();
    emit(a);
    EXPECT_TRUE(a->Assemble());
    std::vector<uint32_t> w = Words(a);
    delete a;
    EXPECT_EQ(w.size(), 1u);
    return w.empty() ? 0 : w[0];
}

T_emit AddImm(int32_t rd, int32_t rn, int32_t v)
{
    return [=](C_arm_emitter *e) { e->EmitOpImm(ARM_ADD, rd, rn, v); };
}

// The condition is set just before the wrapped calls, so it applies only to the first node they
// emit.
T_emit Conditional(int32_t cond, T_emit emit)
{
    return [=](C_arm_emitter *e) {
        e->SetCondition(cond);
        emit(e);
    };
}

T_emit Flagged(T_emit emit)
{
    return [=](C_arm_emitter *e) {
        e->SetFlags();
        emit(e);
    };
}

T_emit Op(int32_t op, int32_t rd, int32_t rn, int32_t imm)
{
    return [=](C_arm_emitter *e) { e->EmitOpImm(op, rd, rn, imm); };
}

T_emit Op3(int32_t op, int32_t rd, int32_t rn, int32_t rm)
{
    return [=](C_arm_emitter *e) { e->EmitOp3(op, rd, rn, rm); };
}

// The protection of the host mapping that holds p, as /proc/self/maps shows it ("r-xp").
std::string MappingOf(const void *p)
{
    // If the maps cannot be read, the result is empty, and a caller comparing its first three
    // characters fails.
    FILE *f = fopen("/proc/self/maps", "r");
    std::string perms;
    if (!f)
        return perms;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char mode[8];
        // Each line begins with the half-open range start-end and the permission field; %7s keeps
        // the field within mode's 8 bytes.
        if (sscanf(line, "%lx-%lx %7s", &lo, &hi, mode) == 3 && uintptr_t(p) >= lo && uintptr_t(p) < hi)
            perms = mode;
    }
    fclose(f);
    return perms;
}

// The hoisted ADD r5 passes both independent adds and becomes the first word.
TEST(ArmHoisting, MovesToTheHeadOverIndependentWords)
{
    C_arm_assembler *a = NewAssembler();
    a->EmitOpImm(ARM_ADD, 1, 2, 1);
    a->EmitOpImm(ARM_ADD, 3, 4, 1);
    a->HoistNext();
    a->EmitOpImm(ARM_ADD, 5, 6, 1);
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(Words(a), (std::vector<uint32_t>{WordOf(AddImm(5, 6, 1)), WordOf(AddImm(1, 2, 1)),
                                               WordOf(AddImm(3, 4, 1))}));
    delete a;
}

// ADD r7 passes ADD r3 but stops after ADD r1, whose result it reads, giving r1, r7, r3, r8. The
// second request leaves ADD r8 last, because it reads r3.
TEST(ArmHoisting, StopsAfterTheWordItDependsOn)
{
    C_arm_assembler *a = NewAssembler();
    a->EmitOpImm(ARM_ADD, 1, 2, 1);
    a->EmitOpImm(ARM_ADD, 3, 4, 1);
    a->HoistNext();
    a->EmitOpImm(ARM_ADD, 7, 1, 1);   // reads r1
    a->HoistNext();
    a->EmitOpImm(ARM_ADD, 8, 3, 1);   // reads r3, the last word's result: appended
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(Words(a), (std::vector<uint32_t>{WordOf(AddImm(1, 2, 1)), WordOf(AddImm(7, 1, 1)),
                                               WordOf(AddImm(3, 4, 1)), WordOf(AddImm(8, 3, 1))}));
    delete a;
}

// The AND emits nothing, so the request still applies to ADD r5, which moves to the head; ADD r7
// is appended.
TEST(ArmHoisting, AnOperationThatEmitsNothingLeavesTheRequestPending)
{
    C_arm_assembler *a = NewAssembler();
    a->EmitOpImm(ARM_ADD, 1, 2, 1);
    a->HoistNext();
    a->EmitOpImm(ARM_AND, 0, 1, 0x101);   // no encoding
    a->EmitOpImm(ARM_ADD, 5, 6, 1);
    a->EmitOpImm(ARM_ADD, 7, 8, 1);       // the request was used once
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(Words(a), (std::vector<uint32_t>{WordOf(AddImm(5, 6, 1)), WordOf(AddImm(1, 2, 1)),
                                               WordOf(AddImm(7, 8, 1))}));
    delete a;
}

// An earlier word, a hoisted later one, and whether the later one may pass the earlier.
struct S_dependency {
    const char *what;
    T_emit earlier;
    T_emit later;
    // True means the expected order is later then earlier.
    bool moves;
};

TEST(ArmHoisting, NeverPassesARegisterFlagOrMemoryDependency)
{
    // The load and store use different base registers, so the memory cases show that any pair
    // containing a store is kept in order whatever the addresses.
    T_emit ldr = Op(ARM_LDR, 3, 4, 0), str = Op(ARM_STR, 1, 2, 0);
    const S_dependency cases[] = {
        {"independent", AddImm(1, 2, 1), AddImm(3, 4, 1), true},
        {"reads a result", AddImm(1, 2, 1), AddImm(3, 1, 1), false},
        {"overwrites an operand", AddImm(3, 1, 1), Op(ARM_MOV, 1, NONE, 5), false},
        {"overwrites a result", Op(ARM_MOV, 1, NONE, 1), Op(ARM_MOV, 1, NONE, 2), false},
        {"conditional after compare", Op(ARM_CMP, NONE, 1, 0), Conditional(ARM_EQ, Op(ARM_MOV, 2, NONE, 1)), false},
        {"compare after conditional", Conditional(ARM_EQ, Op(ARM_MOV, 2, NONE, 1)), Op(ARM_CMP, NONE, 1, 0), false},
        {"register compare sets flags", Op3(ARM_TST, NONE, 1, 2), Conditional(ARM_NE, AddImm(5, 6, 1)), false},
        {"both set flags", Flagged(AddImm(1, 2, 1)), Flagged(AddImm(3, 4, 1)), false},
        {"carry after compare", Op(ARM_CMP, NONE, 1, 0), Op3(ARM_ADC, 2, 3, 4), false},
        {"carry after compare (sub)", Op(ARM_CMP, NONE, 1, 0), Op(ARM_RSC, 2, 3, 0), false},
        {"plain after compare", Op(ARM_CMP, NONE, 1, 0), AddImm(5, 6, 1), true},
        {"load after store", str, ldr, false},
        {"store after load", ldr, str, false},
        {"store after store", str, Op(ARM_STR, 5, 6, 4), false},
        {"load after load", ldr, Op(ARM_LDR, 5, 6, 4), true},
        {"byte store, coprocessor load", [](C_arm_emitter *e) { e->SetByteAccess(); e->EmitOpImm(ARM_STR, 1, 2, 0); },
         Op(WMMX_WLDRD, ARM_WR0, 6, 0), false},
        {"coprocessor store, load", Op(WMMX_WSTRD, ARM_WR0, 6, 0), ldr, false},
        {"post-indexed base written", Op(ARM_LDR_POST_DOWN, 0, 1, 8), AddImm(2, 1, 0), false},
        {"offset 0 leaves the base", Op(ARM_LDR_POST_DOWN, 0, 1, 0), AddImm(2, 1, 0), true},
        {"accumulate after its input", AddImm(1, 2, 1),
         [](C_arm_emitter *e) { e->EmitMul4(ARM_UMLAL, 1, 5, 3, 4); }, false},
        {"shared control register bits", [](C_arm_emitter *e) { e->EmitOp2(WMMX_TMCR, ARM_WCGR0, 1); }, Op3(WMMX_WOR, ARM_WR0 + 1, ARM_WR0, ARM_WR0), false},
        {"return", [](C_arm_emitter *e) { e->EmitEpilogue(); }, Op(ARM_MOV, 0, NONE, 1), false},
        {"return hoisted", Op(ARM_MOV, 0, NONE, 1), [](C_arm_emitter *e) { e->EmitEpilogue(); }, false},
        {"jump hoisted", Op(ARM_MOV, 0, NONE, 1), Op3(ARM_MOV, ARM_PC, NONE, ARM_LR), false},
        {"earlier reads its own PC", Op(ARM_ADD, 0, ARM_PC, 0), AddImm(5, 6, 1), false},
        {"later reads its own PC", AddImm(5, 6, 1), Op(ARM_ADD, 0, ARM_PC, 4), false},
    };
    // Each case emits earlier, asks to hoist, then emits later on its own assembler.
    for (const S_dependency &c : cases) {
        C_arm_assembler *a = NewAssembler();
        c.earlier(a);
        a->HoistNext();
        c.later(a);
        ASSERT_TRUE(a->Assemble()) << c.what;
        std::vector<uint32_t> w = Words(a);
        // Comparing against each call's standalone word also checks that moving a word does not
        // change its encoding.
        uint32_t first = WordOf(c.earlier), second = WordOf(c.later);
        // Every call in the table, the epilogue included, must give exactly one word here.
        ASSERT_EQ(w.size(), 2u) << c.what;
        EXPECT_EQ(w, c.moves ? (std::vector<uint32_t>{second, first}) : (std::vector<uint32_t>{first, second}))
            << c.what;
        delete a;
    }
}

TEST(ArmHoisting, NothingPassesABarrierAndBarriersAreNotHoisted)
{
    const struct {
        const char *what;
        std::function<void(C_arm_emitter *, S_asm_node *)> barrier;
        // The number of words the barrier itself emits, used to index past it.
        uint32_t words;
    } barriers[] = {
        {"label", [](C_arm_emitter *e, S_asm_node *) { e->NewLabel(true); }, 0},
        {"branch", [](C_arm_emitter *e, S_asm_node *l) { e->EmitBranch(ARM_B, ARM_AL, l); }, 1},
        {"label address", [](C_arm_emitter *e, S_asm_node *l) { e->EmitLabelAddress(l); }, 1},
        {"data", [](C_arm_emitter *e, S_asm_node *) { e->PlaceLabel(e->NewData("abcd", 4)); }, 1},
        {"alignment", [](C_arm_emitter *e, S_asm_node *) { e->Align(4); }, 0},
        {"routine entry", [](C_arm_emitter *e, S_asm_node *) { e->EmitPrologue(0); }, 1},
    };
    for (const auto &b : barriers) {
        C_arm_assembler *a = NewAssembler();
        // The label is placed at the end, so the branch and the label-address barriers refer
        // forward.
        S_asm_node *end = a->NewLabel(false);
        a->EmitOpImm(ARM_ADD, 1, 2, 1);
        // The expected layout is ADD r1, the barrier's words, ADD r5, ADD r3. The hoisted ADD r5
        // passes ADD r3 but stops right after the barrier.
        b.barrier(a, end);
        a->EmitOpImm(ARM_ADD, 3, 4, 1);
        a->HoistNext();
        a->EmitOpImm(ARM_ADD, 5, 6, 1);
        a->PlaceLabel(end);
        ASSERT_TRUE(a->Assemble()) << b.what;
        std::vector<uint32_t> w = Words(a);
        ASSERT_EQ(w.size(), 3 + b.words) << b.what;
        EXPECT_EQ(w[0], WordOf(AddImm(1, 2, 1))) << b.what;
        EXPECT_EQ(w[1 + b.words], WordOf(AddImm(5, 6, 1))) << b.what;
        EXPECT_EQ(w[2 + b.words], WordOf(AddImm(3, 4, 1))) << b.what;
        delete a;
    }
    // a label asked to be hoisted stays where it is put
    C_arm_assembler *a = NewAssembler();
    a->EmitOpImm(ARM_ADD, 1, 2, 1);
    a->HoistNext();
    // The label is placed after the first word, and the label-address word follows it at offset 4,
    // so that word must hold its own address. A hoisted label would have given CodeStart.
    S_asm_node *label = a->NewLabel(true);
    a->EmitLabelAddress(label);
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(Words(a)[1], uint32_t(uintptr_t(a->CodeStart() + 4)));
    delete a;
}

// Steps that only create a label or data, adding nothing to the list, keep the pending condition
// or S flag. Placing a node, a refused call, or an operation that emits nothing uses it up.
TEST(ArmOneShotState, AppliesToTheNextNodeOnly)
{
    uint32_t plain = WordOf(AddImm(0, 1, 1));
    uint32_t eq = WordOf(Conditional(ARM_EQ, AddImm(0, 1, 1)));
    uint32_t with_s = WordOf(Flagged(AddImm(0, 1, 1)));
    const struct {
        const char *what;
        T_emit between;
        bool kept;
    } cases[] = {
        {"nothing emitted", Op(ARM_AND, 0, 1, 0x101), false},
        {"label placed", [](C_arm_emitter *e) { e->NewLabel(true); }, false},
        {"label made", [](C_arm_emitter *e) { e->NewLabel(false); }, true},
        {"data made", [](C_arm_emitter *e) { e->NewData(nullptr, 4); }, true},
        {"label placed later", [](C_arm_emitter *e) { e->PlaceLabel(e->NewLabel(false)); }, false},
        {"alignment", [](C_arm_emitter *e) { e->Align(8); }, false},
        {"refused alignment", [](C_arm_emitter *e) { e->Align(0); }, false},
        {"label address", [](C_arm_emitter *e) { e->EmitLabelAddress(e->NewLabel(true)); }, false},
        {"branch", [](C_arm_emitter *e) { e->EmitBranch(ARM_B, ARM_AL, e->NewLabel(true)); }, false},
        {"refused branch", [](C_arm_emitter *e) { e->EmitBranch('x', ARM_AL, nullptr); }, false},
        {"multiply by a constant", [](C_arm_emitter *e) { e->EmitMulConst(5, 6, 7); }, false},
    };
    for (const auto &c : cases) {
        // s = 0 tests a pending EQ condition and s = 1 a pending S flag; both must behave the
        // same.
        for (int s = 0; s < 2; s++) {
            C_arm_assembler *a = NewAssembler();
            if (s)
                a->SetFlags();
            else
                a->SetCondition(ARM_EQ);
            c.between(a);
            a->EmitOpImm(ARM_ADD, 0, 1, 1);
            ASSERT_TRUE(a->Assemble()) << c.what;
            std::vector<uint32_t> w = Words(a);
            ASSERT_FALSE(w.empty());
            // Only the last word is checked, since some steps emit words of their own.
            EXPECT_EQ(w.back(), c.kept ? (s ? with_s : eq) : plain) << c.what;
            delete a;
        }
    }
    // nor across Assemble
    C_arm_assembler *a = NewAssembler();
    // State set before an Assemble of an empty list must not reach the first word of the next
    // list.
    a->SetCondition(ARM_EQ);
    a->SetByteAccess();
    ASSERT_TRUE(a->Assemble());
    a->EmitOpImm(ARM_ADD, 0, 1, 1);
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(Words(a), std::vector<uint32_t>{plain});
    delete a;
}

// GetEntryPoint(i) gives the start of the i-th prologue, or null outside the assembled routines.
// The second routine starts at 8 and, with its frame of 8, takes the remaining 16 of the 24 bytes.
TEST(ArmAssemble, EntryPointsInPrologueOrder)
{
    C_arm_assembler *a = NewAssembler();
    EXPECT_EQ(a->GetEntryPoint(0), nullptr);
    a->EmitPrologue(0);
    a->EmitEpilogue();
    a->EmitPrologue(8);
    a->EmitEpilogue();
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(a->GetEntryPoint(0), a->CodeStart());
    EXPECT_EQ(a->GetEntryPoint(1), a->CodeStart() + 8);
    EXPECT_EQ(a->GetEntryPoint(2), nullptr);
    EXPECT_EQ(a->GetEntryPoint(-1), nullptr);
    EXPECT_EQ(a->CodeSize(), 24u);
    // the next Assemble replaces them
    a->EmitPrologue(0);
    a->EmitEpilogue();
    ASSERT_TRUE(a->Assemble());
    EXPECT_NE(a->GetEntryPoint(0), nullptr);
    EXPECT_EQ(a->GetEntryPoint(1), nullptr);
    // and an empty list assembles to nothing
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(a->GetEntryPoint(0), nullptr);
    EXPECT_EQ(a->CodeSize(), 0u);
    delete a;
}

TEST(ArmAssemble, AlignmentPadsWithZerosFromTheAlignedStart)
{
    C_arm_assembler *a = NewAssembler();
    for (int i = 0; i < 5; i++)
        a->EmitOpImm(ARM_MOV, 0, NONE, i);
    a->Align(16);
    a->EmitOpImm(ARM_MOV, 0, NONE, 9);
    a->Align(32);
    ASSERT_TRUE(a->Assemble());
    // The code start is aligned to the largest Align, so padding counts from a real 32-byte
    // boundary.
    EXPECT_EQ(uintptr_t(a->CodeStart()) % 32, 0u);
    // 20 bytes, 12 zero bytes to 32, one word, zeros to 64
    std::vector<uint32_t> w = Words(a);
    ASSERT_EQ(w.size(), 16u);
    for (size_t i = 5; i < 16; i++)
        EXPECT_EQ(w[i], i == 8 ? WordOf(Op(ARM_MOV, 0, NONE, 9)) : 0u) << i;
    delete a;
}

// The layout is two address words at 0 and 4, the 6 bytes at 8, "xyz" at 14, and padding to 20.
// The 8 zero bytes follow, then the label and the MOV at 28, making the size 32.
TEST(ArmAssemble, DataAndLabelAddresses)
{
    C_arm_assembler *a = NewAssembler();
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    S_asm_node *d6 = a->NewData(six, 6);
    // Null content gives zero-filled data of the given size.
    S_asm_node *zero = a->NewData(nullptr, 8);
    S_asm_node *three = a->NewData("xyz", 3);
    S_asm_node *label = a->NewLabel(false);
    a->EmitLabelAddress(label);
    a->EmitLabelAddress(d6);
    a->PlaceLabel(d6);
    a->PlaceLabel(three);
    a->Align(4);
    a->PlaceLabel(zero);
    a->PlaceLabel(label);
    a->PlaceLabel(label);              // placed once only
    a->EmitOpImm(ARM_MOV, 0, NONE, 1);
    ASSERT_TRUE(a->Assemble());
    const uint8_t *code = a->CodeStart();
    ASSERT_EQ(a->CodeSize(), 4u + 4 + 6 + 3 + 3 + 8 + 4);
    uint32_t w[2];
    memcpy(w, code, 8);
    // The label is placed at 28, where the MOV sits.
    EXPECT_EQ(w[0], uint32_t(uintptr_t(code + 28)));
    EXPECT_EQ(w[1], uint32_t(uintptr_t(code + 8)));
    EXPECT_EQ(memcmp(code + 8, six, 6), 0);
    EXPECT_EQ(memcmp(code + 14, "xyz\0\0\0", 6), 0);
    EXPECT_EQ(memcmp(code + 20, "\0\0\0\0\0\0\0\0", 8), 0);
    delete a;
}

// A label that was never placed survives Assemble and can be placed in the next set.
TEST(ArmAssemble, UnplacedLabelStaysValidAcrossAssemble)
{
    // The label and data are made before the first Assemble but placed only in the second. That
    // gives a branch, a load and 8 data bytes: 16 bytes.
    C_arm_assembler *a = NewAssembler();
    S_asm_node *later = a->NewLabel(false);
    S_asm_node *data = a->NewData("abcdefgh", 8);
    a->EmitOpImm(ARM_MOV, 0, NONE, 1);
    ASSERT_TRUE(a->Assemble());
    a->EmitBranch(ARM_B, ARM_AL, later);
    a->PlaceLabel(later);
    a->EmitLabelLoad(ARM_LDR, 0, data, 0);
    a->PlaceLabel(data);
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(a->CodeSize(), 16u);
    delete a;
}

// Assemble reports what it could not write, and then offers no routine at all.
TEST(ArmAssemble, FailsInsteadOfLeavingUnwrittenCode)
{
    // Each body sits between a prologue and an epilogue. A failed Assemble must return false and
    // leave both the entry point and the code start null.
    const struct {
        const char *what;
        std::function<void(C_arm_emitter *)> body;
        bool ok;
    } cases[] = {
        {"unplaced label", [](C_arm_emitter *e) { e->EmitBranch(ARM_B, ARM_NE, e->NewLabel(false)); }, false},
        {"unplaced data", [](C_arm_emitter *e) { e->EmitLabelLoad(ARM_LDR, 0, e->NewData("abcd", 4), 0); }, false},
        {"address 1020 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(ARM_MOV, 0, l, 1024); e->PlaceLabel(l); }, true},
        {"address 1025 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(ARM_MOV, 0, l, 1029); e->PlaceLabel(l); }, false},
        {"address -1020 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(true); e->EmitLabelLoad(ARM_MOV, 0, l, -1012); }, true},
        {"load 4095 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(ARM_LDR, 0, l, 4099); e->PlaceLabel(l); }, true},
        {"load 4096 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(ARM_LDR, 0, l, 4100); e->PlaceLabel(l); }, false},
        {"load -4096 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(true); e->EmitLabelLoad(ARM_STR, 0, l, -4088); }, false},
        {"coprocessor load 1020 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(WMMX_WLDRD, ARM_WR0, l, 1024); e->PlaceLabel(l); }, true},
        {"coprocessor load 1024 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(WMMX_WLDRD, ARM_WR0, l, 1028); e->PlaceLabel(l); }, false},
        {"coprocessor load off a word",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(WMMX_WLDRW, ARM_WR0, l, 6); e->PlaceLabel(l); }, false},
        {"byte coprocessor load 255 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(WMMX_WLDRB, ARM_WR0, l, 259); e->PlaceLabel(l); }, true},
        {"byte coprocessor load 256 away",
         [](C_arm_emitter *e) { S_asm_node *l = e->NewLabel(false); e->EmitLabelLoad(WMMX_WLDRB, ARM_WR0, l, 260); e->PlaceLabel(l); }, false},
        {"instruction after odd data", [](C_arm_emitter *e) { e->PlaceLabel(e->NewData("abc", 3)); e->EmitOpImm(ARM_MOV, 0, NONE, 1); }, false},
        {"aligned after odd data",
         [](C_arm_emitter *e) { e->PlaceLabel(e->NewData("abc", 3)); e->Align(4); e->EmitOpImm(ARM_MOV, 0, NONE, 1); }, true},
    };
    for (const auto &c : cases) {
        C_arm_assembler *a = NewAssembler();
        a->EmitPrologue(0);
        c.body(a);
        a->EmitEpilogue();
        EXPECT_EQ(a->Assemble(), c.ok) << c.what;
        EXPECT_EQ(a->GetEntryPoint(0) != nullptr, c.ok) << c.what;
        EXPECT_EQ(a->CodeStart() != nullptr, c.ok) << c.what;
        delete a;
    }
}

TEST(ArmAssemble, NoExecutableMemoryIsReportedAndTheListKept)
{
    C_arm_assembler *a = NewAssembler();
    a->EmitOpImm(ARM_MOV, 0, NONE, 1);
    a->Align(64);
    a->EmitPrologue(0);
    a->EmitOpImm(ARM_MOV, 0, NONE, 5);
    a->EmitEpilogue();
    // The fault makes code memory unavailable. It is lifted with null before any assertion, so a
    // failure cannot leave it set for later tests.
    cehost::SetFault("code-memory-none", "");
    bool ok = a->Assemble();
    cehost::SetFault("code-memory-none", nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(a->GetEntryPoint(0), nullptr);
    // The list from the failed call is still there, so this Assemble builds the same routine.
    ASSERT_TRUE(a->Assemble());
    EXPECT_EQ(uintptr_t(a->GetEntryPoint(0)) % 64, 0u);     // the alignment was kept with the list
    typedef int32_t (*T_fn)();
    // The generated routine is run; MOV r0, #5 is its return value.
    EXPECT_EQ(reinterpret_cast<T_fn>(a->GetEntryPoint(0))(), 5);
    delete a;
}

TEST(ArmAssemble, CodeIsNeverWritable)
{
    C_arm_assembler *a = NewAssembler();
    a->EmitPrologue(0);
    a->EmitEpilogue();
    ASSERT_TRUE(a->Assemble());
    // The code's mapping must allow reading and execution but not writing.
    EXPECT_EQ(MappingOf(a->CodeStart()).substr(0, 3), "r-x");
    delete a;
}

}  // namespace
