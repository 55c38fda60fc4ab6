// Virtual memory for code that the program writes at run time, and the instruction-cache flush.
// A block is never writable and executable at once: code is written into a read-write block,
// which is then made execute-read, and the instruction cache is synchronised.
#pragma once

#include "ce_types.h"

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u    // refused: never writable and executable together
#define PAGE_NOCACHE 0x200u             // accepted and ignored

// address null: a new region (MEM_RESERVE, optionally with MEM_COMMIT). address inside a reserved
// region with MEM_COMMIT: commits those pages with the given protection. Null on failure
// (GetLastError: ERROR_INVALID_PARAMETER, ERROR_NOT_ENOUGH_MEMORY). Committed pages read as zero.
// Fault switch "code-memory-none": every new region fails with ERROR_NOT_ENOUGH_MEMORY.
LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD type, DWORD protect);
// MEM_DECOMMIT: the pages lose their contents and become inaccessible. MEM_RELEASE (size 0,
// address the region's start): the whole region is given back.
BOOL VirtualFree(LPVOID address, DWORD size, DWORD type);
// Changes the protection of committed pages; old_protect (required) receives the region's
// previous protection.
BOOL VirtualProtect(LPVOID address, DWORD size, DWORD new_protect, DWORD *old_protect);

#define CACHE_SYNC_DISCARD 0x001
#define CACHE_SYNC_INSTRUCTIONS 0x002
#define CACHE_SYNC_WRITEBACK 0x004

// Makes what was written to memory visible to instruction fetch: with CACHE_SYNC_INSTRUCTIONS
// (or any flag), every executable region of VirtualAlloc is synchronised.
void CacheSync(int flags);
