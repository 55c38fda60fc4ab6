// The player window: its geometry, opening it, its layout over the playing screen, and its
// painting (the framed picture, the paused text, the time, the slider and the soft keys).
#include "player_window.h"

#include "display.h"
#include "language_text_ids.h"
#include "image.h"
#include "player_application.h"
#include "playback_overlays.h"
#include "rich_text_codes.h"

namespace {

// Period in milliseconds of the window's timer, started as soon as the window is pushed.
const int32_t WINDOW_TICK_MS = 10;
const uint32_t WHITE = 0xFFFFFFFFu;
const uint32_t DARK = 0x80000000u, LIGHT = 0x80FFFFFFu;
const int32_t TIME_TEXT_FLAGS = TextDrawFlags(0, 0xC0, 0);   // a shadow under the digits
// The drag_state value that counts as seeking, in the same way as a running held-key seek repeat.
const int32_t DRAG_SEEK = 1;

// The rectangle cut to the canvas.
S_rect OnCanvas(const C_canvas &canvas, const S_rect &r)
{
    // Clips by corners and keeps a non-negative size: r = {-5, 10, 20, 8} on a canvas 100 wide
    // gives x0 = 0 and x1 = 15, so the width is 15; a rectangle wholly off the canvas gets width
    // or height 0.
    int32_t x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    int32_t x1 = r.x + r.width, y1 = r.y + r.height;
    x1 = x1 > canvas.GetWidth() ? canvas.GetWidth() : x1;
    y1 = y1 > canvas.GetHeight() ? canvas.GetHeight() : y1;
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

// Keeps the back buffer's pixels of the rectangle in the buffer (save), or puts them back.
// False when nothing was put back: a buffer kept for another size (or none) is not used.
bool CopyPixels(C_canvas &canvas, C_buffer<uint8_t> &kept, const S_rect &area, bool save)
{
    // Without a display or back buffer, or with an empty clipped area, nothing is saved or
    // restored and false is returned.
    C_display *display = canvas.GetDisplay();
    uint8_t *back = display ? static_cast<uint8_t *>(display->GetBackBuffer()) : nullptr;
    const S_rect r = OnCanvas(canvas, area);
    if (!back || r.width == 0 || r.height == 0)
        return false;
    const uint32_t bpp = canvas.GetPixelFormat().bytes_per_pixel;
    // The pitch assumes rows packed at canvas width times bytes per pixel. For example, a
    // 40-pixel-wide area at 2 bytes per pixel copies 80 bytes per row.
    const uint32_t row = uint32_t(r.width) * bpp, pitch = uint32_t(canvas.GetWidth()) * bpp;
    // Saving resizes the buffer to the area. Restoring needs exactly that size, so a resized area
    // makes the caller save afresh instead of pasting old pixels.
    if (save)
        kept.Resize(row * uint32_t(r.height));
    else if (kept.Count() != row * uint32_t(r.height))
        return false;
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t *pixels = back + uint32_t(r.y + y) * pitch + uint32_t(r.x) * bpp;
        uint8_t *copy = kept.Data() + uint32_t(y) * row;
        for (uint32_t i = 0; i < row; ++i) {
            if (save)
                copy[i] = pixels[i];
            else
                pixels[i] = copy[i];
        }
    }
    // Only a restore invalidates and returns true. A save also returns false, so callers use false
    // to mean "background not put back".
    if (!save)
        canvas.Invalidate(r);
    return !save;
}

}  // namespace

// The frame is W less an eighth, rounded to a multiple of 8: W = 240 gives (210 + 4) & ~7 = 208 at
// x = 16. The picture sits half a line into it and leaves a strip below. The time box is
// right-aligned and centred in that strip, and the slider fills the strip up to two cells before
// the box.
S_player_window_layout LayOutPlayerWindowAreas(int32_t W, int32_t H, const S_font_metrics &f0,
                                               const S_font_metrics &f1, int32_t tw)
{
    S_player_window_layout l;
    const int32_t fw = ((W - W / 8) + 4) & ~7;
    l.frame = {(W - fw) / 2, H / 8, fw, H - H / 4};
    const int32_t pw = ((fw - f1.average_width) + 4) & ~7;
    l.picture = {l.frame.x + (fw - pw) / 2, l.frame.y + f1.line_height / 2, pw,
                 l.frame.height - f1.line_height - f0.line_height};
    const int32_t picture_bottom = l.picture.y + l.picture.height, frame_bottom = l.frame.y + l.frame.height;
    const int32_t box_h = f0.cell_height + 2;
    l.time_box = {l.frame.x + fw - 2 * f0.cell_width - tw - 1, picture_bottom + (frame_bottom - picture_bottom - box_h) / 2,
                  tw + f0.cell_width, box_h};
    l.slider = {l.frame.x + f1.cell_width, picture_bottom + 1, l.time_box.x - 2 * f1.cell_width - l.frame.x,
                frame_bottom - picture_bottom - 2};
    return l;
}

// The cast is made only after the kind check, so any other top window yields null.
C_player_window *C_player_application::TopPlayerWindow()
{
    C_window *top = top_window.Get();
    return top && top->kind == WINDOW_PLAYER ? static_cast<C_player_window *>(top) : nullptr;
}

C_player_window *C_player_application::OpenPlayerWindow(bool paint)
{
    // Each callback turns the framework's C_window back into the player window it was created as.
    auto own = [](C_window &w) -> C_player_window & { return static_cast<C_player_window &>(w); };
    C_player_window *window = new C_player_window(
        nullptr, [this, own](C_window &w) { LayOutPlayerWindow(own(w)); },
        [this, own](C_window &w) { PaintPlayerWindow(own(w)); },
        [this, own](C_window &w, S_input_event &e, uint8_t &redraw) { return OnPlayerWindowInput(own(w), e, redraw); },
        [this, own](C_window &w, int32_t command, int32_t) { OnPlayerWindowMenu(own(w), command); },
        [this, own](C_window &w, uint32_t elapsed, uint8_t &redraw) { OnPlayerWindowTick(own(w), elapsed, redraw); });
    window->kind = WINDOW_PLAYER;
    // The areas are laid out before the push, so the first paint already has them.
    LayOutPlayerWindow(*window);
    // The window replaces the stack: a caller that keeps a window of it holds a reference.
    PushWindow(window, paint);
    StartWindowTimer(*window, WINDOW_TICK_MS);
    return window;
}

void C_player_application::LayOutPlayerWindow(C_player_window &w)
{
    // Measured on a fixed sample rather than the current time, so the box width does not change
    // while the clock runs.
    const int32_t tw = MeasureText("-1:59:99", false, CHARSET_LATIN1, 0, 0, 0, nullptr);
    S_player_window_layout l = LayOutPlayerWindowAreas(GetWidth(), GetHeight(), GetMetrics(0), GetMetrics(1), tw);
    w.frame_area = l.frame;
    w.picture_area = l.picture;
    w.time_box = l.time_box;
    w.slider_area = l.slider;
    // Emptying the kept backgrounds and setting the last values to -1 makes the next draws save
    // new backgrounds at the new areas.
    w.slider_background.Resize(0);
    w.time_background.Resize(0);
    w.last_slider_position = w.last_time_drawn = -1;
    w.needs_full_repaint = 1;
    C_media_screen *screen = w.screen.Get();
    if (!screen)
        return;
    // The playing screen now draws into the window's picture area, unrotated.
    screen->video_area = l.picture;
    screen->in_window = 1;
    screen->rotation = 0;
    // The video output is set up again for the new area with the next picture.
    screen->output_ready = 0;
}

C_image *C_player_application::PlayerWindowKnob(C_player_window &w)
{
    C_media_screen *screen = w.screen.Get();
    return screen ? screen->overlay_painter.Knob() : nullptr;
}

void C_player_application::DrawPlayerWindowVolume(C_player_window &w)
{
    if (C_media_screen *screen = w.screen.Get())
        screen->overlay_painter.DrawVolume(*this, OverlayState(*screen, -1));
}

void C_player_application::PaintPlayerWindow(C_player_window &w)
{
    w.needs_full_repaint = 0;
    C_media_screen *screen = w.screen.Get();
    // A first picture sets the output up (which may clear the canvas) before anything is drawn.
    if (screen && w.frame.ready && !screen->output_ready)
        ShowFrame(*screen, w.frame);
    DrawScreenBackground(&w, false);
    const int32_t W = GetWidth(), H = GetHeight();
    if (screen) {
        const S_video_output &out = screen->video_output;
        if (screen->output_ready && out.dst_width > 0 && out.dst_height > 0)
            DrawFrame({out.dst_x, out.dst_y, out.dst_width, out.dst_height}, DARK, LIGHT);
        if (w.frame.ready)
            ShowFrame(*screen, w.frame);
        // While seeking, the time and slider show the seek target rather than the playback clock.
        const bool seeking = screen->seek_repeat_time != 0 || screen->drag_state == DRAG_SEEK;
        const int32_t p = seeking ? screen->seek_target : -1;
        if (screen->paused)
            DrawText(Text(seeking ? TEXT_SEEKING : TEXT_PAUSED), true, W / 2, H - GetMetrics(0).line_height,
                     CHARSET_UNKNOWN, 0, TEXT_CENTRE | TEXT_ITALIC, WHITE, 0);
        DrawPlayerWindowVolume(w);
        // After the full repaint, the time and slider are forced to draw even when their values
        // are unchanged.
        w.last_time_drawn = w.last_slider_position = -1;
        DrawPlayerWindowTime(w, p);
        DrawPlayerWindowSlider(w, p);
    }
    DrawSoftKeys(w, TEXT_FILE_LIST, TEXT_MENU);
    InvalidateAll();
}

void C_player_application::DrawPlayerWindowTime(C_player_window &w, int32_t p)
{
    C_media_screen *screen = w.screen.Get();
    if (!screen)
        return;
    // With time remaining on, duration 90000 at 30500 shows 59500, that is 59 s. Redrawing happens
    // only when the whole second changes, and a clock past the end shows 0.
    uint32_t at = p < 0 ? GetPlaybackClock(*screen) : uint32_t(p);
    const bool remaining = media_settings->time_remaining != 0;
    const uint32_t shown = remaining ? (at < screen->duration ? screen->duration - at : 0) : at;
    if (int32_t(shown / 1000) == w.last_time_drawn)
        return;
    // The box background is put back, or, when none is kept yet, the current pixels are kept as
    // the background before the text goes on top.
    if (!CopyPixels(*this, w.time_background, w.time_box, false))
        CopyPixels(*this, w.time_background, w.time_box, true);
    char text[24];
    FormatPlaybackTime(at, screen->duration, remaining, text, sizeof text);
    DrawText(text, false, w.time_box.x + 1, w.time_box.y + 1, CHARSET_LATIN1, 0, TIME_TEXT_FLAGS, WHITE, 0);
    w.last_time_drawn = int32_t(shown / 1000);
    Invalidate(w.time_box);
}

void C_player_application::DrawPlayerWindowSlider(C_player_window &w, int32_t p)
{
    C_media_screen *screen = w.screen.Get();
    if (!screen || screen->duration == 0)
        return;
    C_image *knob = PlayerWindowKnob(w);
    const int32_t kw = knob ? knob->GetWidth() : 0, kh = knob ? knob->GetHeight() : 0;
    // The knob's smaller side is what the travel leaves room for and what the knob is centred on.
    const int32_t k = kw < kh ? kw : kh;
    uint32_t at = p < 0 ? GetPlaybackClock(*screen) : uint32_t(p);
    at = at < screen->duration ? at : screen->duration;
    const S_rect &s = w.slider_area;
    const int32_t travel = s.width - k - 2 > 0 ? s.width - k - 2 : 0;
    // With width 100 and k 10, travel is 88; at 45000 of 90000 the position is 44. The 64-bit
    // product keeps travel × at from overflowing on long files.
    const int32_t position = int32_t(uint64_t(uint32_t(travel)) * at / screen->duration);
    if (position == w.last_slider_position)
        return;
    const int32_t centre = s.y + s.height / 2 - 1;
    // Track thickness from the screen size, by the same formula as the soft-key inset: W + H = 560
    // gives 229600 >> 16 = 3.
    const int32_t T = (GetWidth() + GetHeight()) * 410 >> 16;
    // What the knob covers and the framed track, across the whole slider.
    const int32_t knob_y = centre - k / 2, track_y = centre - T / 2;
    // The band spans both the knob and the track with its one-pixel frame, so one restore erases
    // the old knob wherever it was.
    const int32_t top = knob_y < track_y - 1 ? knob_y : track_y - 1;
    const int32_t bottom = knob_y + kh > track_y + T + 1 ? knob_y + kh : track_y + T + 1;
    const S_rect band = {s.x, top, s.width, bottom - top};
    // The track is drawn the first time, and again when the knob (and with it the band) changed.
    if (!CopyPixels(*this, w.slider_background, band, false)) {
        const S_rect track = {s.x + 1, track_y, s.width - 2, T};
        FillRect(track, DARK);
        DrawFrame(track, LIGHT, LIGHT);
        CopyPixels(*this, w.slider_background, band, true);
    }
    // The one-pixel offset keeps the knob inside the track's left frame line.
    if (knob)
        knob->Draw(s.x + position + 1, knob_y, 0);
    w.last_slider_position = position;
    Invalidate(band);
}
