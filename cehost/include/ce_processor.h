// Processor features of the device, asked at run time (one program runs on every processor).
#pragma once

#include "ce_types.h"

#define PF_ARM_INTEL_WMMX 0x80010003u

// TRUE when the processor has the feature. Known: PF_ARM_INTEL_WMMX (Linux: the IWMMXT bit of
// the auxiliary vector's hardware capabilities). Every other feature: FALSE.
BOOL IsProcessorFeaturePresent(DWORD feature);
