// Virtual memory over mmap/mprotect. Regions are remembered so that a release can give back the
// whole mapping and CacheSync knows which memory holds code.
#include "ce_code_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "ce_kernel.h"
#include "cehost.h"

namespace {

// One entry per mapping made by VirtualAlloc without an address; base and size are page-aligned,
// and size is the whole mapping that VirtualFree releases.
struct S_region {
    uintptr_t base;
    size_t size;
    DWORD protect;     // the last protection given to the region
};

std::mutex g_lock;
std::vector<S_region> g_regions;

size_t PageSize()
{
    // Queried once; the masks in PageRange and VirtualAlloc assume it is a power of two.
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// mmap protection of a platform protection; false for unknown values and for writable code.
bool HostProtection(DWORD protect, int &prot)
{
    // PAGE_NOCACHE is ignored, and PAGE_EXECUTE maps with read access too; any value not listed,
    // such as one with both execute and write, is refused.
    switch (protect & ~PAGE_NOCACHE) {
    case PAGE_NOACCESS: prot = PROT_NONE; return true;
    case PAGE_READONLY: prot = PROT_READ; return true;
    case PAGE_READWRITE: prot = PROT_READ | PROT_WRITE; return true;
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ: prot = PROT_READ | PROT_EXEC; return true;
    default: return false;
    }
}

// Tests bits, so a code protection with PAGE_NOCACHE added still counts as code for CacheSync.
bool Executable(DWORD protect) { return (protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ)) != 0; }

// The region that holds [address, address + size), or null. Caller holds the lock.
S_region *FindRegion(uintptr_t address, size_t size)
{
    // Compares offsets from the base, so address + size is never computed and cannot overflow: the
    // range must start inside the region and end no later than its end.
    for (S_region &r : g_regions)
        if (address >= r.base && address - r.base < r.size && size <= r.size - (address - r.base))
            return &r;
    return nullptr;
}

// The page range covering [address, address + size).
void PageRange(uintptr_t address, size_t size, uintptr_t &first, size_t &length)
{
    size_t page = PageSize();
    // With 4096-byte pages, address 0x1010 and size 0x20 give first 0x1000 and length 0x1000,
    // while address 0x1ff0 and size 0x20 cross a page boundary and give length 0x2000.
    first = address & ~(page - 1);
    uintptr_t end = (address + size + page - 1) & ~(page - 1);
    length = end - first;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD type, DWORD protect)
{
    int prot;
    // The type must name reserve, commit or both, and nothing else; a size of zero or an
    // unsupported protection fails before the lock is taken.
    if (size == 0 || !HostProtection(protect, prot) || !(type & (MEM_RESERVE | MEM_COMMIT)) ||
        (type & ~(MEM_RESERVE | MEM_COMMIT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    // With an address, no memory is mapped: the range must lie inside one known region and the
    // call must commit, so reserving at an address fails. On success it returns the start of the
    // first page, not the address that was passed.
    if (address) {
        // Committing pages of a region reserved earlier.
        S_region *r = FindRegion(uintptr_t(address), size);
        uintptr_t first;
        size_t length;
        PageRange(uintptr_t(address), size, first, length);
        if (!r || !(type & MEM_COMMIT) || mprotect(reinterpret_cast<void *>(first), length, prot) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Records one protection for the whole region even when only some pages were committed;
        // CacheSync decides from this value.
        r->protect = protect;
        return reinterpret_cast<void *>(first);
    }
    // Applies only to new regions; committing pages in an existing reservation ignores this
    // switch.
    if (cehost::Fault("code-memory-none")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t page = PageSize();
    // Rounded up to whole pages: a size of 1 maps one page.
    size_t length = (size_t(size) + page - 1) & ~(page - 1);
    if (!(type & MEM_COMMIT))
        prot = PROT_NONE;
    void *p = mmap(nullptr, length, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    g_regions.push_back({uintptr_t(p), length, (type & MEM_COMMIT) ? protect : PAGE_NOACCESS});
    return p;
}

BOOL VirtualFree(LPVOID address, DWORD size, DWORD type)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (type == MEM_RELEASE) {
        for (size_t i = 0; i < g_regions.size(); i++) {
            // Release needs the exact base of a region and a size of 0; a pointer into the middle
            // or a nonzero size falls through to the error.
            if (g_regions[i].base == uintptr_t(address) && size == 0) {
                munmap(address, g_regions[i].size);
                g_regions.erase(g_regions.begin() + i);
                return TRUE;
            }
        }
    } else if (type == MEM_DECOMMIT) {
        // A size of 0 decommits the whole region that holds address, starting from its base; a
        // nonzero size decommits only the pages it covers.
        S_region *r = FindRegion(uintptr_t(address), size ? size : 1);
        if (r) {
            uintptr_t first;
            size_t length = r->size;
            if (size == 0)
                first = r->base;
            else
                PageRange(uintptr_t(address), size, first, length);
            // Fresh zero pages on the next commit, no access until then.
            void *p = reinterpret_cast<void *>(first);
            // Mapping anonymous memory with MAP_FIXED over the range drops the old contents, so
            // the next commit sees zero-filled pages.
            if (mmap(p, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                // Only a whole-region decommit resets the recorded protection; after a partial
                // one, CacheSync may still treat the region as code.
                if (first == r->base && length == r->size)
                    r->protect = PAGE_NOACCESS;
                return TRUE;
            }
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL VirtualProtect(LPVOID address, DWORD size, DWORD new_protect, DWORD *old_protect)
{
    int prot;
    std::lock_guard<std::mutex> hold(g_lock);
    // A size of 0 is refused, the range must lie in one region, and old_protect must be given.
    S_region *r = size ? FindRegion(uintptr_t(address), size) : nullptr;
    if (!r || !old_protect || !HostProtection(new_protect, prot)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t first;
    size_t length;
    PageRange(uintptr_t(address), size, first, length);
    if (mprotect(reinterpret_cast<void *>(first), length, prot) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *old_protect = r->protect;
    r->protect = new_protect;
    return TRUE;
}

void CacheSync(int flags)
{
    // Any nonzero flags flush every region whose recorded protection is executable, each one
    // whole; the individual flag bits are not told apart.
    if (flags == 0)
        return;
    std::lock_guard<std::mutex> hold(g_lock);
    for (const S_region &r : g_regions) {
        if (Executable(r.protect)) {
            char *p = reinterpret_cast<char *>(r.base);
            // Compiler builtin that makes instruction fetches see the bytes written to this range.
            __builtin___clear_cache(p, p + r.size);
        }
    }
}
