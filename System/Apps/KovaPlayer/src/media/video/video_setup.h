// The full video output set-up of the playback screen: the area, the overlays' layout, the
// destination rectangle and the routines; and the media level's frame rendering around BlitFrame.
#pragma once

#include <cstdint>

#include "fps_meter.h"
#include "frame_blit.h"
#include "subtitle_bitmap.h"

struct S_media_settings;

// The layout callback the overlays are built by (the player level's LayOutControls).
typedef void (*T_lay_out_controls)(void *context, int32_t argument);

// Area defaults to the canvas, then LayOutControls, ComputeVideoRect and GenerateYuvConverters.
// False when no routine could be generated: nothing is then drawn.
bool SetUpVideoOutput(S_video_output &out, const S_video_canvas &canvas, const S_media_settings &settings,
                      T_lay_out_controls lay_out, void *context, int32_t argument);

// The overlays' painter (DrawOverlays at position -1) and the text painter of the frame rate.
struct S_render_hooks {
    void (*draw_overlays)(void *context, int32_t position);
    void (*draw_fps)(void *context, const char *text);
    void *context;
};

// The screen's picture composed in the back buffer: BlitFrame, the borders cleared, the overlays,
// and the frame rate when shown. Nothing is presented.
bool ComposeFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame, S_frame_drop &drop,
                  const S_fps_meter *shown_fps, const S_render_hooks &hooks);

// The player's level: the media level's, then the bitmap subtitle when one is set (2-byte pixels,
// no rotation).
bool ComposePlayerFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame,
                        S_frame_drop &drop, const S_fps_meter *shown_fps, const S_render_hooks &hooks,
                        const S_bitmap_subtitle &subtitle);
