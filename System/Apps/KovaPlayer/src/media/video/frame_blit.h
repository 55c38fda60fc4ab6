// Converting a decoded picture into the back buffer: source start and steps for the rotation and
// crop, the frame-drop levels that choose the faster routine, strips of turned pictures.
#pragma once

#include <cstdint>

#include "playback_stats.h"
#include "video_output.h"

// The planes of a decoded picture as the blit reads them.
struct S_frame_view {
    uint8_t *y, *u, *v;
    int32_t stride;              // luma; chroma is half
    int32_t width, height;
    int32_t ready;               // 1: a picture
    int32_t decode_calls;        // in this tick
};

// Where the top-left destination pixel's samples are, and the source steps between destination
// columns and rows.
struct S_blit_source {
    const uint8_t *y, *u, *v;
    int32_t column_step, row_step;
};
S_blit_source BlitSource(const S_video_output &out, const S_frame_view &frame);

// The lateness counter's levels: its top, where dropping goes to level 2; where it starts
// (level 1) and where level 2 falls back to 1; below which level 1 falls back to 0.
const int32_t LATENESS_MAX = 20;
const int32_t LATENESS_DROP = 10;
const int32_t LATENESS_RECOVERED = 5;

// Lateness counter (0 to LATENESS_MAX) and drop level (0-2) of the playback screen.
struct S_frame_drop {
    int32_t level;
    int32_t counter;

    // After a rendered tick that decoded k packets; the routine index to convert with.
    int32_t Update(int32_t k);
    void Reset() { level = counter = 0; }
};

// Converts the frame into the canvas's back buffer; false when nothing was drawn (no picture,
// or no routine: without executable memory nothing may be called).
bool BlitFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame, S_frame_drop &drop);

// The routine a BlitFrame that drew converted with, as a playback event.
E_playback_event ConversionEvent(const S_video_output &out, const S_frame_drop &drop);

// Zeroes the canvas around the destination rectangle.
void ClearBorders(const S_video_output &out, const S_video_canvas &canvas);
