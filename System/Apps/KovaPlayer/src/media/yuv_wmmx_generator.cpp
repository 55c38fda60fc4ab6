/*
 * The Wireless MMX generator's body is empty, so no code is emitted.
 */
#include "yuv_generators.h"
void EmitWirelessMmxYuvRoutine(C_arm_emitter *, const S_yuv_routine_spec &, int32_t) {}
