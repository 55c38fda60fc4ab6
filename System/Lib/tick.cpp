// The platform's millisecond tick.
#include "tick.h"

#include "ce_kernel.h"

uint32_t GetTickMs()
{
    return GetTickCount();
}
