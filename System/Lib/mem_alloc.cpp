// The allocator that never returns null.
// Depends only on the fatal-error box and the C library (the decoder library builds its own copy).
#include "mem_alloc.h"

#include "fatal_error.h"

void *MemAlloc(uint32_t size)
{
    if (!size)
        return nullptr;
    void *block = malloc(size);
    if (!block)
        FatalError("Failed to alloc memory", size);
    return block;
}
