/*
 * Defines the zoomed and Wireless MMX entry points with empty bodies, so they emit no code and
 * build no tables.
 */
#include "yuv_generators.h"
void EmitZoomedYuvRoutine(C_arm_emitter *, const S_yuv_routine_spec &, int32_t, const S_colour_table_set &) {}
void EmitWirelessMmxYuvRoutine(C_arm_emitter *, const S_yuv_routine_spec &, int32_t) {}
// Returns false for every call and reads none of its arguments.
bool ConvertFrameZoomed(S_video_output &, uint8_t *, int32_t, int32_t, int32_t, const uint8_t *, const uint8_t *, const uint8_t *, int32_t, int32_t, int32_t) { return false; }
void BuildZoomTables(S_video_output &, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
