// The allocator that never returns null, and the byte primitives.
// Depends only on the fatal-error box and the C library (the decoder library builds its own copy).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

// size 0 gives null; otherwise a block from malloc, or the fatal error "Failed to alloc memory"
// with the size when there is no memory. Never returns null for a non-zero size.
void *MemAlloc(uint32_t size);

// Releases a block of MemAlloc (null allowed).
inline void MemFree(void *block) { free(block); }

inline void MemSet(void *block, int value, uint32_t n) { memset(block, value, n); }
inline void MemCopy(void *dst, const void *src, uint32_t n) { memcpy(dst, src, n); }
// 0 when equal.
inline int MemCompare(const void *a, const void *b, uint32_t n) { return memcmp(a, b, n); }

// count x size as a block size; a product that does not fit 32 bits becomes 0xFFFFFFFF, which
// MemAlloc refuses with its fatal error instead of handing out a short block.
inline uint32_t BlockBytes(uint32_t count, uint32_t size)
{
    uint64_t bytes = uint64_t(count) * size;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}
