/*
 * Sets up the playback screen's video output and composes each frame into the canvas back buffer.
 * SetUpVideoOutput runs first: it fixes the area, lays out the controls, computes the video
 * rectangle and generates the conversion routines that the frame blit uses. ComposeFrame and
 * ComposePlayerFrame then build each picture without presenting it.
 */
#include "video_setup.h"

#include "player_settings.h"

bool SetUpVideoOutput(S_video_output &out, const S_video_canvas &canvas, const S_media_settings &settings,
                      T_lay_out_controls lay_out, void *context, int32_t argument)
{
    // Only an area at origin 0,0 is resized to the whole canvas; any other origin keeps its own
    // width and height.
    if (out.area.x == 0 && out.area.y == 0) {
        out.area.width = canvas.width;
        out.area.height = canvas.height;
    }
    if (lay_out)
        lay_out(context, argument);
    ComputeVideoRect(out, settings, false);
    return GenerateYuvConverters(out, canvas);
}

bool ComposeFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame, S_frame_drop &drop,
                  const S_fps_meter *shown_fps, const S_render_hooks &hooks)
{
    bool drawn = BlitFrame(out, canvas, frame, drop);
    if (drawn)
        NotePlaybackEvent(ConversionEvent(out, drop));
    // Borders, overlays and the rate text are painted even when BlitFrame drew nothing.
    ClearBorders(out, canvas);
    if (hooks.draw_overlays)
        hooks.draw_overlays(hooks.context, -1);
    if (shown_fps && hooks.draw_fps) {
        char text[40];
        FormatFps(shown_fps->rate, frame.decode_calls, text, sizeof text);
        hooks.draw_fps(hooks.context, text);
    }
    return drawn;
}

bool ComposePlayerFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame,
                        S_frame_drop &drop, const S_fps_meter *shown_fps, const S_render_hooks &hooks,
                        const S_bitmap_subtitle &subtitle)
{
    bool drawn = ComposeFrame(out, canvas, frame, drop, shown_fps, hooks);
    // Drawn after the overlays and rate text, so the subtitle lies over them; the result still
    // reports only the blit.
    if (subtitle.coded.Count() && canvas.format.bytes_per_pixel == 2 && out.rotation == 0)
        DrawBitmapSubtitle(subtitle, canvas.back_buffer, canvas.width, canvas.height);
    return drawn;
}
