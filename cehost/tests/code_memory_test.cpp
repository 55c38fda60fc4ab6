// KOVA_TEST_BOTH_CPUS: runs generated code (or asks for the CPU), so it runs with and without Wireless MMX.
// Code memory, the cache flush, the processor-feature query and the core module's exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ce_code_memory.h"
#include "ce_kernel.h"
#include "ce_library.h"
#include "ce_processor.h"
#include "cehost.h"

namespace {

// Protection of the mapping that holds p, as the kernel reports it ("r-xp"), or "" when unmapped.
std::string MappingOf(const void *p)
{
    // Each line of the maps file starts "lo-hi perms" with hex bounds. The loop keeps the first
    // three permission characters of the line whose half-open range [lo, hi) holds p, dropping the
    // private/shared flag, so "r-xp" gives "r-x". No matching line, or a file that cannot be
    // opened, leaves the result empty.
    FILE *f = fopen("/proc/self/maps", "r");
    std::string perms;
    if (!f)
        return perms;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char mode[8];
        // %7s leaves room for the terminator in mode[8]. Lines that do not give all three fields
        // are skipped.
        if (sscanf(line, "%lx-%lx %7s", &lo, &hi, mode) == 3 && uintptr_t(p) >= lo && uintptr_t(p) < hi)
            perms = std::string(mode).substr(0, 3);
    }
    fclose(f);
    return perms;
}

TEST(CodeMemory, ExecuteReadThenWritableThenExecutableAgain)
{
    // The committed region reads as zeros and is mapped read-and-execute. The test moves it to
    // writable and back, so the code is written and run without the region ever being writable and
    // executable at once.
    uint8_t *p = static_cast<uint8_t *>(VirtualAlloc(nullptr, 100, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MappingOf(p), "r-x");
    EXPECT_EQ(p[0], 0);
    DWORD old = 0;
    // The previous protection comes back through old with its extra flags. That is why the next
    // change expects PAGE_READWRITE | PAGE_NOCACHE rather than PAGE_READWRITE alone.
    ASSERT_TRUE(VirtualProtect(p, 100, PAGE_READWRITE | PAGE_NOCACHE, &old));
    EXPECT_EQ(old, PAGE_EXECUTE_READ);
    EXPECT_EQ(MappingOf(p), "rw-");
    // mov r0, #42; bx lr
    const uint32_t code[2] = {0xE3A0002A, 0xE12FFF1E};
    memcpy(p, code, sizeof code);
    ASSERT_TRUE(VirtualProtect(p, 100, PAGE_EXECUTE_READ, &old));
    EXPECT_EQ(old, PAGE_READWRITE | PAGE_NOCACHE);
    EXPECT_EQ(MappingOf(p), "r-x");
    // The instruction cache is synced after the bytes are written and before the call, so the call
    // runs the new bytes.
    CacheSync(CACHE_SYNC_INSTRUCTIONS);
    typedef int (*T_fn)();
    EXPECT_EQ(reinterpret_cast<T_fn>(p)(), 42);
    // Decommitting keeps the range reserved with no access ("---"). Releasing with size 0 gives
    // back the whole region, so no mapping holds p any more.
    EXPECT_TRUE(VirtualFree(p, 100, MEM_DECOMMIT));
    EXPECT_EQ(MappingOf(p), "---");
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(MappingOf(p), "");
}

TEST(CodeMemory, NeverWritableAndExecutableTogether)
{
    // Write together with execute is refused with ERROR_INVALID_PARAMETER, both when allocating
    // and when changing a region. A refused change leaves the region at "rw-".
    EXPECT_EQ(VirtualAlloc(nullptr, 64, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    void *p = VirtualAlloc(nullptr, 64, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(p, nullptr);
    DWORD old;
    EXPECT_FALSE(VirtualProtect(p, 64, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_EQ(MappingOf(p), "rw-");
    // A null pointer for the previous protection makes even an allowed change fail.
    EXPECT_FALSE(VirtualProtect(p, 64, PAGE_EXECUTE_READ, nullptr));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(CodeMemory, ReserveCommitDecommitAndRelease)
{
    // Reserving 8192 bytes gives two 4096-byte pages with no access. Committing 10 bytes at p +
    // 4096 commits that whole page and returns its start.
    uint8_t *p = static_cast<uint8_t *>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MappingOf(p), "---");
    EXPECT_EQ(VirtualAlloc(p + 4096, 10, MEM_COMMIT, PAGE_READWRITE), p + 4096);
    EXPECT_EQ(MappingOf(p + 4096), "rw-");
    p[4096] = 7;
    // decommitted pages come back as zeros
    EXPECT_TRUE(VirtualFree(p + 4096, 4096, MEM_DECOMMIT));
    EXPECT_EQ(VirtualAlloc(p + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), p + 4096);
    EXPECT_EQ(p[4096], 0);
    // outside any region, or not the region's start
    EXPECT_EQ(VirtualAlloc(p + 8192 * 16, 10, MEM_COMMIT, PAGE_READWRITE), nullptr);
    // A release must name the region's base. p + 4096 is refused, p succeeds once, and a second
    // release of p fails. A zero-size allocation returns null.
    EXPECT_FALSE(VirtualFree(p + 4096, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
}

TEST(CodeMemory, FaultSwitchRefusesNewRegions)
{
    // An empty value turns the switch on and nullptr clears it. GetLastError is read right after
    // the refused allocation, before the switch is cleared.
    cehost::SetFault("code-memory-none", "");
    void *p = VirtualAlloc(nullptr, 64, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
    DWORD error = GetLastError();
    cehost::SetFault("code-memory-none", nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_MEMORY));
    p = VirtualAlloc(nullptr, 64, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
    EXPECT_NE(p, nullptr);
    VirtualFree(p, 0, MEM_RELEASE);
}

TEST(ProcessorFeature, WirelessMmxFollowsTheCpu)
{
    // The test run must set KOVA_CPU. Wireless MMX is reported only for "pxa270", and feature 0
    // and an unknown feature number both read as absent.
    const char *cpu = getenv("KOVA_CPU");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_ARM_INTEL_WMMX) != 0, strcmp(cpu, "pxa270") == 0);
    EXPECT_FALSE(IsProcessorFeaturePresent(0));
    EXPECT_FALSE(IsProcessorFeaturePresent(0x80010001));
}

TEST(CoreModule, LoadsByNameAndFindsItsExports)
{
    // Lower case, mixed case, no extension and the full device path each load the core module. Its
    // exports resolve to the host's own functions.
    for (const char16_t *name : {u"coredll.dll", u"Coredll.dll", u"COREDLL", u"\\Windows\\coredll.dll"}) {
        HMODULE m = LoadLibraryW(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(reinterpret_cast<void *>(GetProcAddressW(m, u"CacheSync")), reinterpret_cast<void *>(&CacheSync));
        EXPECT_EQ(reinterpret_cast<void *>(GetProcAddressW(m, u"IsProcessorFeaturePresent")),
                  reinterpret_cast<void *>(&IsProcessorFeaturePresent));
        EXPECT_EQ(GetProcAddressW(m, u"cachesync"), nullptr);     // export names are exact
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(GetProcAddressW(m, u"NoSuchExport"), nullptr);
        // Each load in the loop is paired with one FreeLibrary.
        EXPECT_TRUE(FreeLibrary(m));
    }
    // A near-miss name, another library's name or an empty name fails with ERROR_MOD_NOT_FOUND.
    // For the null name below, only the null result is checked.
    for (const char16_t *name : {u"coredll.dl", u"coredlls.dll", u"gx.dll", u""}) {
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

}  // namespace
