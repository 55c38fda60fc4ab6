// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// Every encoding of the assembler against GNU as: the table holds, per case, a few emitter calls
// and the words that arm-linux-gnueabi-as gives for the expected instructions (regenerate with
// tools/armasm_table/make_table.py). An empty text means the calls must emit nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "arm_assembler.h"
#include "arm_wireless_mmx.h"

namespace {

// Each kind names one emitter call RunSteps makes. ST_FILL emits a run of MOV r0, #0 words to put
// later code a chosen distance away.
enum E_step {
    ST_COND, ST_FLAGS, ST_BYTE, ST_HALF, ST_SBYTE, ST_SHALF,
    ST_OPIMM3, ST_OP3, ST_OPSHIFT, ST_MUL4, ST_MOVIMM, ST_OP2, ST_OPIMM, ST_MULCONST,
    ST_PROLOGUE, ST_EPILOGUE, ST_LABEL, ST_PLACE, ST_BRANCH, ST_LABELLOAD, ST_DATA, ST_ALIGN, ST_FILL,
};

struct S_step {
    E_step kind;
    int64_t a[6];   // wide enough for coprocessor words written as unsigned constants
};

struct S_encoding_case {
    const char *group;
    // The GNU as source of the expected instructions, printed when a case fails.
    const char *text;
    int steps;
    S_step step[12];
    int words;
    // Up to 12 expected words; words gives how many, and 0 means the steps must emit nothing.
    uint32_t word[12];
};

const S_encoding_case CASES[] = {
#include "data/arm_encodings.inc"
};

// Each argument is narrowed to the emitter's int32_t; a constant stored as an unsigned 32-bit
// value keeps its bit pattern.
int32_t A(const S_step &s, int i) { return int32_t(s.a[i]); }

void RunSteps(C_arm_emitter *e, const S_encoding_case &c)
{
    // A case uses up to 4 labels, indexed by a step argument. Entries start null.
    S_asm_node *labels[4] = {};
    for (int i = 0; i < c.steps; i++) {
        const S_step &s = c.step[i];
        switch (s.kind) {
        case ST_COND: e->SetCondition(A(s, 0)); break;
        case ST_FLAGS: e->SetFlags(); break;
        case ST_BYTE: e->SetByteAccess(); break;
        case ST_HALF: e->SetHalfwordAccess(); break;
        case ST_SBYTE: e->SetSignedByteAccess(); break;
        case ST_SHALF: e->SetSignedHalfwordAccess(); break;
        case ST_OPIMM3: e->EmitOpImm3(A(s, 0), A(s, 1), A(s, 2), A(s, 3), A(s, 4)); break;
        case ST_OP3: e->EmitOp3(A(s, 0), A(s, 1), A(s, 2), A(s, 3)); break;
        case ST_OPSHIFT: e->EmitOpShift(A(s, 0), A(s, 1), A(s, 2), A(s, 3), A(s, 4), A(s, 5)); break;
        case ST_MUL4: e->EmitMul4(A(s, 0), A(s, 1), A(s, 2), A(s, 3), A(s, 4)); break;
        case ST_MOVIMM: e->EmitMovImm(A(s, 0), A(s, 1)); break;
        case ST_OP2: e->EmitOp2(A(s, 0), A(s, 1), A(s, 2)); break;
        case ST_OPIMM: e->EmitOpImm(A(s, 0), A(s, 1), A(s, 2), A(s, 3)); break;
        case ST_MULCONST: e->EmitMulConst(A(s, 0), A(s, 1), A(s, 2)); break;
        case ST_PROLOGUE: e->EmitPrologue(A(s, 0)); break;
        case ST_EPILOGUE: e->EmitEpilogue(); break;
        // Labels are created unplaced, so a case can place one before or after the words that
        // refer to it.
        case ST_LABEL: labels[s.a[0]] = e->NewLabel(false); break;
        case ST_PLACE: e->PlaceLabel(labels[s.a[0]]); break;
        case ST_BRANCH: e->EmitBranch(A(s, 0), A(s, 1), labels[s.a[2]]); break;
        case ST_LABELLOAD: e->EmitLabelLoad(A(s, 0), A(s, 1), labels[s.a[2]], A(s, 3)); break;
        case ST_DATA: {
            // The step holds at most one word of content; a zero word passes null, which gives
            // zero-filled data of size a[2].
            uint32_t word = uint32_t(s.a[1]);
            labels[s.a[0]] = e->NewData(word ? &word : nullptr, A(s, 2));
            break;
        }
        case ST_ALIGN: e->Align(A(s, 0)); break;
        case ST_FILL:
            for (int n = 0; n < s.a[0]; n++)
                e->EmitOpImm(ARM_MOV, 0, ARM_NO_REG, 0);
            break;
        }
    }
}

// Words are shown as 8 hex digits separated by spaces, and "(nothing)" stands for an empty list so
// an empty expectation reads clearly.
std::string Hex(const uint32_t *words, uint32_t n)
{
    std::string out;
    char buf[16];
    for (uint32_t i = 0; i < n; i++) {
        snprintf(buf, sizeof buf, "%s%08x", i ? " " : "", words[i]);
        out += buf;
    }
    return out.empty() ? "(nothing)" : out;
}

// Mismatches are counted and each one reported, so one run lists every wrong encoding. A failed
// Assemble still stops the test.
TEST(ArmEncoding, EveryCaseMatchesGnuAs)
{
    int failures = 0;
    for (const S_encoding_case &c : CASES) {
        C_arm_assembler *a = static_cast<C_arm_assembler *>(CreateArmEmitter());
        RunSteps(a, c);
        ASSERT_TRUE(a->Assemble()) << c.text;
        const uint32_t *got = reinterpret_cast<const uint32_t *>(a->CodeStart());
        uint32_t count = a->CodeSize() / 4;
        // A case matches only when the word count and every word agree.
        bool same = count == uint32_t(c.words);
        for (uint32_t i = 0; same && i < count; i++)
            same = got[i] == c.word[i];
        if (!same) {
            failures++;
            ADD_FAILURE() << "[" << c.group << "] " << c.text << "\n  expected " << Hex(c.word, c.words)
                          << "\n  emitted  " << Hex(got, count);
        }
        delete a;
    }
    EXPECT_EQ(failures, 0);
}

// The table reaches every family of the interface.
TEST(ArmEncoding, TableCoversEveryFamily)
{
    std::set<std::string> groups;
    for (const S_encoding_case &c : CASES)
        groups.insert(c.group);
    // Every group name must appear, so a regenerated table that drops a family fails here.
    for (const char *g : {"dp-imm", "dp-imm-cond", "dp-reg", "dp-op3", "dp-shift", "dp-shift-negative", "mul",
                          "saturating", "ls-imm", "ls-imm-half", "ls-imm-signed", "ls-imm-limit", "pld",
                          "ls-reg", "ls-reg-signed", "movimm", "mulconst", "mulconst-same", "mulconst-cond",
                          "frame", "branch", "branch-cond", "label-load", "data", "align", "wmmx-binary",
                          "wmmx-unary", "wmmx-xfer", "wmmx-insert", "wmmx-align", "wmmx-shuffle", "wmmx-ls", "block"})
        EXPECT_TRUE(groups.count(g)) << g;
}

}  // namespace
