// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// Wireless MMX: detected at run time, and assembled routines compute what the lanes mean. The
// routines run only where the processor has Wireless MMX (pxa270); elsewhere detection must say no.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "arm_emitter.h"
#include "arm_wireless_mmx.h"

namespace {

const int32_t NONE = ARM_NO_REG;
int32_t WR(int n) { return ARM_WR0 + n; }

bool CpuIs(const char *name)
{
    const char *cpu = getenv("KOVA_CPU");
    return cpu && strcmp(cpu, name) == 0;
}

TEST(WirelessMmx, DetectedOnlyWhereTheProcessorHasIt)
{
    ASSERT_TRUE(CpuIs("pxa270") || CpuIs("arm926")) << "run through scripts/qemu-run with KOVA_CPU set";
    EXPECT_EQ(IsWirelessMmxPresent(), CpuIs("pxa270"));
    EXPECT_EQ(IsWirelessMmxPresent(), IsWirelessMmxPresent());
}

class WirelessMmxRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsWirelessMmxPresent()) {
            EXPECT_TRUE(CpuIs("arm926"));
            GTEST_SKIP() << "no Wireless MMX on this processor";
        }
        e = CreateArmEmitter();
    }
    void TearDown() override { delete e; }

    typedef void (*T_fn3)(const void *, const void *, void *);
    T_fn3 Entry(int i) { return reinterpret_cast<T_fn3>(e->GetEntryPoint(i)); }

    // A routine (a, b, out): wR0 = a[0..7], wR1 = b[0..7], body, out[0..7] = wR2.
    void Binary(const std::function<void()> &body)
    {
        e->EmitPrologue(0);
        e->EmitOpImm(WMMX_WLDRD, WR(0), 0, 0);
        e->EmitOpImm(WMMX_WLDRD, WR(1), 1, 0);
        body();
        e->EmitOpImm(WMMX_WSTRD, WR(2), 2, 0);
        e->EmitEpilogue();
    }

    C_arm_emitter *e = nullptr;
};

// The emulator (qemu-arm 7.2) wraps the saturating byte adds and subtracts instead of saturating
// them (checked with the same instructions from GNU as), so the byte lanes below stay in range:
// these tests check what the emitted words compute, not the emulator's saturation.
uint8_t SatU8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

TEST_F(WirelessMmxRoutines, LaneArithmetic)
{
    Binary([&] { e->EmitOp3(WMMX_WADDBUS, WR(2), WR(0), WR(1)); });                  // 0
    Binary([&] { e->EmitOp3(WMMX_WSUBBUS, WR(2), WR(0), WR(1)); });                  // 1
    Binary([&] { e->EmitOp3(WMMX_WAVG2BR, WR(2), WR(0), WR(1)); });                  // 2
    Binary([&] { e->EmitOp3(WMMX_WADDHSS, WR(2), WR(0), WR(1)); });                  // 3
    Binary([&] { e->EmitOp3(WMMX_WMULSM, WR(2), WR(0), WR(1)); });                   // 4
    Binary([&] { e->EmitOpImm3(WMMX_WALIGNI, WR(2), WR(0), WR(1), 3); });            // 5
    Binary([&] { e->EmitOpImm(WMMX_WSHUFH, WR(2), WR(0), 0x1B); });                  // 6
    Binary([&] {                                                                     // 7
        e->EmitOp2(WMMX_WUNPCKELUB, WR(3), WR(0));
        e->EmitOp2(WMMX_WUNPCKEHUB, WR(4), WR(1));
        e->EmitOp3(WMMX_WPACKHUS, WR(2), WR(3), WR(4));
    });
    Binary([&] {                                                                     // 8: shift by wCGR1
        e->EmitOpImm(ARM_MOV, 3, NONE, 3);
        e->EmitOp2(WMMX_TMCR, ARM_WCGR0 + 1, 3);
        e->EmitOp3(WMMX_WSRLHG, WR(2), WR(0), ARM_WCGR0 + 1);
    });
    Binary([&] { e->EmitOp3(WMMX_WUNPCKILB, WR(2), WR(0), WR(1)); });                // 9
    ASSERT_TRUE(e->Assemble());

    uint8_t a[8] = {0, 1, 100, 200, 254, 128, 9, 250};
    uint8_t b[8] = {0, 0, 100, 55, 1, 127, 7, 3};
    uint8_t out[8];
    int16_t ha[4], hb[4], hout[4];
    memcpy(ha, a, 8);
    memcpy(hb, b, 8);

    Entry(0)(a, b, out);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], SatU8(a[i] + b[i])) << i;
    Entry(1)(a, b, out);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], SatU8(a[i] - b[i])) << i;
    Entry(2)(a, b, out);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], (a[i] + b[i] + 1) >> 1) << i;
    Entry(3)(a, b, hout);
    for (int i = 0; i < 4; i++) {
        int v = ha[i] + hb[i];
        EXPECT_EQ(hout[i], v > 32767 ? 32767 : v < -32768 ? -32768 : v) << i;
    }
    Entry(4)(a, b, hout);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(hout[i], int16_t((int32_t(ha[i]) * hb[i]) >> 16)) << i;
    Entry(5)(a, b, out);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[i], i + 3 < 8 ? a[i + 3] : b[i + 3 - 8]) << i;
    Entry(6)(a, b, hout);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(hout[i], ha[(0x1B >> (2 * i)) & 3]) << i;
    Entry(7)(a, b, out);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(out[i], a[i]) << i;
        EXPECT_EQ(out[4 + i], b[4 + i]) << i;
    }
    Entry(8)(a, b, hout);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(uint16_t(hout[i]), uint16_t(ha[i]) >> 3) << i;
    Entry(9)(a, b, out);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(out[2 * i], a[i]) << i;
        EXPECT_EQ(out[2 * i + 1], b[i]) << i;
    }
}

// A generated DC add over 8 rows, as the decoder's: broadcast, post-indexed row loads and
// stores, a counted loop, and a control register read back.
TEST_F(WirelessMmxRoutines, BroadcastLoopAndTransfers)
{
    // 0 (dst, pred, n)
    e->EmitPrologue(0);
    e->EmitOp2(WMMX_TBCSTB, WR(3), 2);
    e->EmitOpImm(ARM_MOV, 12, NONE, 8);
    S_asm_node *row = e->NewLabel(true);
    e->EmitOpImm(WmmxPostIndexed(WMMX_WLDRD), WR(0), 1, 8);
    e->EmitOp3(WMMX_WADDBUS, WR(0), WR(0), WR(3));
    e->EmitOpImm(WmmxPostIndexed(WMMX_WSTRD), WR(0), 0, 8);
    e->SetFlags();
    e->EmitOpImm(ARM_SUB, 12, 12, 1);
    e->EmitBranch(ARM_B, ARM_NE, row);
    e->EmitEpilogue();
    // 1 (lo, hi, out): out = hi:lo through TMCRR, then lane 1 of the words replaced by lo + 1
    e->EmitPrologue(0);
    e->EmitOp3(WMMX_TMCRR, WR(5), 0, 1);
    e->EmitOpImm(WMMX_WSTRD, WR(5), 2, 0);
    e->EmitOpImm(ARM_ADD, 3, 0, 1);
    e->EmitOpImm(WMMX_TINSRW, WR(5), 3, 1);
    e->EmitOpImm(WMMX_WSTRD, WR(5), 2, 8);
    e->EmitEpilogue();
    // 2 (v): v written to wCGR2 and read back, plus one
    e->EmitPrologue(0);
    e->EmitOp2(WMMX_TMCR, ARM_WCGR0 + 2, 0);
    e->EmitOpImm(ARM_MOV, 0, NONE, 0);
    e->EmitOp2(WMMX_TMRC, 1, ARM_WCGR0 + 2);
    e->EmitOpImm(ARM_ADD, 0, 1, 1);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());

    uint8_t pred[64], dst[64];
    for (int i = 0; i < 64; i++)
        pred[i] = uint8_t(i * 3);
    typedef void (*T_dc)(uint8_t *, const uint8_t *, int32_t);
    reinterpret_cast<T_dc>(e->GetEntryPoint(0))(dst, pred, 40);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(dst[i], SatU8(pred[i] + 40)) << i;

    uint32_t out[4];
    typedef void (*T_pair)(uint32_t, uint32_t, uint32_t *);
    reinterpret_cast<T_pair>(e->GetEntryPoint(1))(0x11223344, 0xAABBCCDD, out);
    EXPECT_EQ(out[0], 0x11223344u);
    EXPECT_EQ(out[1], 0xAABBCCDDu);
    EXPECT_EQ(out[2], 0x11223344u);
    EXPECT_EQ(out[3], 0x11223345u);

    typedef int32_t (*T_fn1)(int32_t);
    EXPECT_EQ(reinterpret_cast<T_fn1>(e->GetEntryPoint(2))(0x5A5A), 0x5A5B);
}

// Coprocessor loads from tables placed in the code block, by word and by byte offsets.
TEST_F(WirelessMmxRoutines, PcRelativeTables)
{
    const uint8_t table[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    S_asm_node *before = e->NewData(table, 16);
    S_asm_node *after = e->NewData(table, 16);
    e->Align(8);
    e->PlaceLabel(before);
    // 0 (unused, unused, out): out = table[8..15] from before the routine, then table[2..3] by halfword
    e->EmitPrologue(0);
    e->EmitLabelLoad(WMMX_WLDRD, WR(2), before, 8);
    e->EmitOpImm(WMMX_WSTRD, WR(2), 2, 0);
    e->EmitLabelLoad(WMMX_WLDRH, WR(2), after, 2);
    e->EmitOpImm(WMMX_WSTRD, WR(2), 2, 8);
    e->EmitLabelLoad(WMMX_WLDRW, WR(2), after, 4);
    e->EmitOpImm(WMMX_WSTRD, WR(2), 2, 16);
    e->EmitEpilogue();
    e->Align(8);
    e->PlaceLabel(after);
    ASSERT_TRUE(e->Assemble());

    uint8_t out[24];
    memset(out, 0xEE, sizeof out);
    Entry(0)(nullptr, nullptr, out);
    EXPECT_EQ(memcmp(out, table + 8, 8), 0);
    const uint8_t half[8] = {3, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(out + 8, half, 8), 0);
    const uint8_t word[8] = {5, 6, 7, 8, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(out + 16, word, 8), 0);
}

// A hoisted coprocessor load does not pass the store it depends on.
TEST_F(WirelessMmxRoutines, HoistedLoadAfterStore)
{
    e->EmitPrologue(0);
    e->EmitOpImm(WMMX_WLDRD, WR(0), 0, 0);
    e->EmitOpImm(WMMX_WSTRD, WR(0), 2, 0);
    e->HoistNext();
    e->EmitOpImm(WMMX_WLDRD, WR(1), 2, 0);
    e->EmitOpImm(WMMX_WSTRD, WR(1), 1, 0);
    e->EmitEpilogue();
    ASSERT_TRUE(e->Assemble());
    uint8_t a[8] = {9, 8, 7, 6, 5, 4, 3, 2}, out[8] = {}, copy[8] = {};
    Entry(0)(a, copy, out);
    EXPECT_EQ(memcmp(copy, a, 8), 0);
}

}  // namespace
