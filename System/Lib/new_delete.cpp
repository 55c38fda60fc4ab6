// Object creation goes through MemAlloc, so creators never test for null: running out of memory
// ends the program with the allocator's fatal error instead of an unhandled exception.
#include <new>

#include "mem_alloc.h"

// Every object gets a block, also of size 0, so that distinct objects have distinct addresses.
static void *NewBlock(std::size_t size) { return MemAlloc(size ? uint32_t(size) : 1u); }

void *operator new(std::size_t size) { return NewBlock(size); }
void *operator new[](std::size_t size) { return NewBlock(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return NewBlock(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return NewBlock(size); }
void operator delete(void *block) noexcept { MemFree(block); }
void operator delete[](void *block) noexcept { MemFree(block); }
void operator delete(void *block, std::size_t) noexcept { MemFree(block); }
void operator delete[](void *block, std::size_t) noexcept { MemFree(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { MemFree(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { MemFree(block); }
