// The playback screen's picture: its video output (colour tables, destination rectangle and the
// generated routines) is set up on the first picture and again whenever the screen's rotation,
// area, the picture's size or the display changes; its colour tables and routines are built again
// when the picture settings differ from those they were built for. Then each picture is
// converted into the back buffer with the borders cleared and shown.
#include "media_application.h"

#include "display.h"
#include "media_screen.h"
#include "video_setup.h"

namespace {

// What the video output's callbacks draw for.
struct S_render_context {
    C_media_application *app;
    C_media_screen *screen;
};

bool OutputFits(const C_media_screen &screen, const S_video_output &out, const S_video_canvas &canvas,
                const S_media_settings &settings)
{
    return screen.output_ready && out.rotation == screen.rotation && out.frame_width == screen.frame_width &&
           out.frame_height == screen.frame_height && screen.output_canvas_width == canvas.width &&
           screen.output_canvas_height == canvas.height && screen.output_back_buffer == canvas.back_buffer &&
           screen.output_zoom_setting == settings.zoom_to_fullscreen;
}

}  // namespace

void C_media_application::ShowFrame(C_media_screen &screen, S_video_frame &frame)
{
    screen.shown_frame = frame;
    C_display *shown = C_application::display;
    if (!frame.ready || !shown || !shown->GetBackBuffer() || screen.frame_width <= 0 || screen.frame_height <= 0)
        return;
    S_video_canvas canvas;
    canvas.format = shown->GetPixelFormat();
    canvas.width = GetWidth();
    canvas.height = GetHeight();
    canvas.back_buffer = static_cast<uint8_t *>(shown->GetBackBuffer());
    S_video_output &out = screen.video_output;
    if (!OutputFits(screen, out, canvas, *media_settings)) {
        out.rotation = screen.rotation;
        out.frame_width = screen.frame_width;
        out.frame_height = screen.frame_height;
        out.has_wmmx = wireless_mmx;
        out.area = screen.video_area;
        BuildColourTables(out, *media_settings, canvas.format);
        S_render_context lay_out = {this, &screen};
        screen.output_ready = SetUpVideoOutput(
            out, canvas, *media_settings,
            [](void *c, int32_t) {
                S_render_context *x = static_cast<S_render_context *>(c);
                x->app->LayOutControls(*x->screen);
            },
            &lay_out, 0);
        screen.output_canvas_width = canvas.width;
        screen.output_canvas_height = canvas.height;
        screen.output_back_buffer = canvas.back_buffer;
        screen.output_zoom_setting = media_settings->zoom_to_fullscreen;
        screen.frame_drop.Reset();
        if (!screen.output_ready)
            return;
    } else if (out.tables_for != PictureSettingsOf(*media_settings)) {
        // New brightness, contrast or saturation: the rectangle and the overlays stay as laid out.
        BuildColourTables(out, *media_settings, canvas.format);
        screen.output_ready = GenerateYuvConverters(out, canvas);
        screen.frame_drop.Reset();
        if (!screen.output_ready)
            return;
    }
    S_frame_view view = {frame.y, frame.u, frame.v, frame.stride, screen.frame_width, screen.frame_height, 1,
                         frame.decode_calls};
    if (screen.in_window) {
        // A player window draws its frame, time and slider around the picture itself.
        if (BlitFrame(out, canvas, view, screen.frame_drop))
            NotePlaybackEvent(ConversionEvent(out, screen.frame_drop));
        return;
    }
    S_render_context context = {this, &screen};
    S_render_hooks hooks = {[](void *c, int32_t position) {
                                S_render_context *x = static_cast<S_render_context *>(c);
                                x->app->DrawOverlays(*x->screen, position);
                            },
                            [](void *c, const char *text) {
                                C_overlay_painter::DrawFps(*static_cast<S_render_context *>(c)->app, text);
                            },
                            &context};
    ComposeFrame(out, canvas, view, screen.frame_drop, screen.fps_shown ? &screen.fps_meter : nullptr, hooks);
    InvalidateAll();
    Flush();
}
