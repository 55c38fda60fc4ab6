// Processor features from the kernel's hardware capabilities.
#include "ce_processor.h"

#include <sys/auxv.h>

namespace {
const unsigned long HWCAP_IWMMXT_BIT = 1ul << 9;
}

BOOL IsProcessorFeaturePresent(DWORD feature)
{
    if (feature == PF_ARM_INTEL_WMMX)
        return (getauxval(AT_HWCAP) & HWCAP_IWMMXT_BIT) ? TRUE : FALSE;
    return FALSE;
}
