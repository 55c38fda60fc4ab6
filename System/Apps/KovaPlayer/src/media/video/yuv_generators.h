// The conversion routine generators behind GenerateYuvConverters.
#pragma once

#include <cstdint>

#include "video_output.h"

class C_arm_emitter;

// What one routine is built for.
struct S_yuv_routine_spec {
    S_display_layout display;
    int32_t rotation;            // fixes which luma step is +-1
    int32_t line_bytes;          // destination line length
    bool carry;                  // right-aligned set with error carrying
};

// Plain routine: arguments as listed for ConvertFrame's routines.
void EmitPlainYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables);
// Zoomed routine 0 (interpolated luma) or 1 (nearest sample): arguments as ConvertFrameZoomed
// passes them.
void EmitZoomedYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t routine,
                          const S_colour_table_set &tables);
// Zoomed routine 0 itself (yuv_zoom_interpolated_generator.cpp).
void EmitInterpolatedZoomRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, const S_colour_table_set &tables);
// The Wireless MMX routine (2-byte pixels, unscaled, widths a multiple of 8).
void EmitWirelessMmxYuvRoutine(C_arm_emitter *e, const S_yuv_routine_spec &spec, int32_t brightness);
