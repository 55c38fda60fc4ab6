// The full-screen screen's keys and pen: leaving full screen, the held-key seek, pause, the
// picture and overlay settings, the seek and volume drags, taps, and the volume keys.
#include "player_application.h"

#include "display_keys.h"
#include "image.h"
#include "language_text_ids.h"
#include "media_screen.h"
#include "playback_overlays.h"
#include "playback_rules.h"

namespace {

// How long each overlay shows after it is triggered, in ms.
const int32_t VOLUME_OVERLAY_MS = 4000;
const int32_t BRIGHTNESS_OVERLAY_MS = 2000;
const int32_t BRIGHTNESS_STEP = 10;
// Values of screen.drag_state; anything other than DRAG_NONE routes pen events to OnPlaybackDrag.
const int32_t DRAG_NONE = 0, DRAG_SEEK = 1, DRAG_VOLUME = 2;

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

}  // namespace

S_overlay_layout C_player_application::PlaybackOverlayLayout(const C_media_screen &screen, int32_t &knob_w,
                                                             int32_t &knob_h)
{
    const int32_t W = GetWidth(), H = GetHeight();
    int32_t font_index = OverlayFontIndex(W, H, screen.rotation);
    const S_font_metrics &m = GetMetrics(font_index);
    const S_overlay_font font = {m.cell_width, m.cell_height, m.line_height};
    // The width of a sample time text in the overlay font sizes the time fields of the layout.
    int32_t tw = MeasureText("-1:59:99", false, CHARSET_LATIN1, font_index, 0, 0, nullptr);
    S_overlay_layout layout = LayOutOverlays(W, H, screen.rotation, font, tw);
    // The knob picture as the overlays draw it; a line-high square until it is loaded.
    const C_image *knob = screen.overlay_painter.Knob();
    knob_w = knob && knob->GetWidth() ? knob->GetWidth() : layout.line_height;
    knob_h = knob && knob->GetHeight() ? knob->GetHeight() : layout.line_height;
    return layout;
}

// Returns false when VolumeKeyStep gives 0, meaning the key is not a volume key in this rotation.
bool C_player_application::HandleVolumeKeys(C_media_screen &screen, const S_input_event &event)
{
    int32_t step = VolumeKeyStep(screen.rotation, event.key);
    if (step == 0)
        return false;
    // The first press only shows the bar with the current volume.
    if (screen.volume_overlay_time > 0) {
        media_settings->volume = Clamp(media_settings->volume + step, 0, MEDIA_VOLUME_MAX);
        ApplyVolume(screen);
    }
    // Every press restarts the bar's 4000 ms. A second press within that time changes the volume
    // by step.
    screen.volume_overlay_time = VOLUME_OVERLAY_MS;
    return true;
}

void C_player_application::LeaveFullScreen(C_media_screen &screen)
{
    SwitchToWindow(screen);
}

// Returns true when the key changed something; setting keys save the settings at once.
bool C_player_application::HandlePlaybackSettingKey(C_media_screen &screen, int32_t key, uint32_t key_state)
{
    S_media_settings &s = *media_settings;
    switch (key) {
    case '3':
    case '1':
        // '3' raises and '1' lowers brightness by 10, clamped to the picture range.
        s.brightness = key == '3' ? Clamp(s.brightness + BRIGHTNESS_STEP, MEDIA_PICTURE_MIN, MEDIA_PICTURE_MAX)
                                  : Clamp(s.brightness - BRIGHTNESS_STEP, MEDIA_PICTURE_MIN, MEDIA_PICTURE_MAX);
        screen.brightness_overlay_time = BRIGHTNESS_OVERLAY_MS;
        // No tick draws a paused screen: its picture is converted again at once, with the
        // overlay. A seek drag's picture comes with its end.
        if (screen.paused && screen.drag_state != DRAG_SEEK)
            RedrawPausedFrame(screen, TEXT_PAUSED);
        break;
    case '2':
        s.always_show_seek = !s.always_show_seek;
        break;
    case '5':
        s.play_rotation = int8_t(NextPlayRotation(s.play_rotation));
        // The screen follows the saved rotation at once.
        screen.rotation = s.play_rotation;
        screen.output_ready = 0;   // set up again for the new rotation with the next picture
        break;
    case '7':
        s.always_show_time = !s.always_show_time;
        break;
    case '8':
        s.time_remaining = !s.time_remaining;
        break;
    case KEY_HASH:
        // '#' acts only while 0 is held; it toggles the FPS display and saves nothing.
        if (!(key_state & KEY_STATE_DIGIT_0))
            return false;
        ToggleFpsDisplay(screen.fps_shown, screen.fps_meter);
        return true;   // not a setting
    default:
        return false;
    }
    SaveSettings();
    return true;
}

void C_player_application::OnPlaybackPenDown(C_media_screen &screen, const S_input_event &event)
{
    // A volume drag measures its movement from this origin.
    screen.drag_origin_x = event.x;
    screen.drag_origin_y = event.y;
    int32_t kw = 0, kh = 0;
    S_overlay_layout l = PlaybackOverlayLayout(screen, kw, kh);
    const int32_t W = GetWidth(), H = GetHeight();
    switch (PlaybackPenArea({W, H, l.panel_w, l.panel_h, l.bar_w, l.bar_h}, screen.rotation, event.x, event.y)) {
    case PEN_AREA_PANEL:
        // A file without an index cannot seek: nothing to drag, playback goes on.
        if (GetIndexKind(screen) == INDEX_NONE)
            return;
        screen.drag_state = DRAG_SEEK;
        BeginSeek(screen);
        DrawOverlays(screen, screen.seek_target);
        InvalidateAll();
        return;
    case PEN_AREA_VOLUME:
        // Dragging starts from the volume at the press, so the movement adjusts it relative to
        // that value.
        screen.drag_state = DRAG_VOLUME;
        screen.volume_overlay_time = VOLUME_OVERLAY_MS;
        screen.drag_volume = media_settings->volume;
        return;
    case PEN_AREA_FPS_CORNER:
        ToggleFpsDisplay(screen.fps_shown, screen.fps_meter);
        return;
    case PEN_AREA_ELSEWHERE:
        break;
    }
    if (screen.paused) {
        SetPaused(screen, false, true, TEXT_PAUSED);
    } else if (screen.info_overlay_time > 999 && screen.volume_overlay_time > 999) {
        LeaveFullScreen(screen);   // a second tap while the overlays show
    } else {
        screen.info_overlay_time = INFO_OVERLAY_MS;   // a tap shows the overlays
        screen.volume_overlay_time = VOLUME_OVERLAY_MS;
    }
}

void C_player_application::OnPlaybackDrag(C_media_screen &screen, const S_input_event &event)
{
    int32_t kw = 0, kh = 0;
    S_overlay_layout l = PlaybackOverlayLayout(screen, kw, kh);
    // Rotations 1 and -1 turn the screen sideways, so the knob's other side and the bar's other
    // dimension apply.
    const bool odd = screen.rotation == 1 || screen.rotation == -1;
    if (screen.drag_state == DRAG_SEEK) {
        if (event.IsPenMove()) {
            // Seeking uses each move's own delta along the track, with its sign set by the
            // rotation.
            int32_t d = screen.rotation == -1 ? event.dy : screen.rotation == 1 ? -event.dy : event.dx;
            int32_t k = odd ? kh : kw;
            // The usable track is shortened by the knob and 2 pixels.
            screen.seek_target = DragSeekTarget(screen.seek_target, d, screen.duration, l.track_end - k - 2);
            DrawOverlays(screen, screen.seek_target);
            InvalidateAll();
        }
        if (event.IsPenUp()) {
            FinishSeek(screen);
            screen.drag_state = DRAG_NONE;
        }
        return;
    }
    if (event.IsPenMove()) {
        // Volume uses the whole offset from the pen-down point, so drag_volume plus this offset
        // gives the new level.
        int32_t d = screen.rotation == -1  ? event.x - screen.drag_origin_x
                    : screen.rotation == 1 ? screen.drag_origin_x - event.x
                                           : screen.drag_origin_y - event.y;
        int32_t length = odd ? l.bar_w : l.bar_h;
        int32_t k = kw < kh ? kw : kh;
        // The travel excludes a 1/32 margin at each end, the knob and 1 pixel. Example: a bar of
        // 128 with a 16-pixel knob gives 128 - 8 - 16 - 1 = 103.
        media_settings->volume = DragVolume(screen.drag_volume, d, length - 2 * (length / 32) - k - 1);
        ApplyVolume(screen);
    }
    // The volume bar stays visible for the whole drag.
    screen.volume_overlay_time = VOLUME_OVERLAY_MS;
    if (event.IsPenUp())
        screen.drag_state = DRAG_NONE;
}

int32_t C_player_application::OnPlaybackInput(C_media_screen &screen, S_input_event &event, uint8_t &redraw)
{
    // Keeps the screen referenced until return, because leaving full screen or exiting may replace
    // top_window.
    C_smart_ptr<C_window> hold(&screen);
    // The leave and exit keys act only when the screen itself is the top window, not when it is
    // shown inside a player window.
    if (top_window.Get() == &screen) {
        if (event.key == KEY_SOFT_LEFT || event.key == KEY_SOFT_RIGHT || event.key == KEY_ESCAPE ||
            event.key == KEY_STAR) {
            LeaveFullScreen(screen);
            return 1;
        }
        if (event.key == KEY_END) {
            Exit();
            return 1;
        }
    }
    S_seek_arrows arrows = SeekArrows(screen.rotation);
    // The held-key seek starts once, while an arrow for this rotation is held and the file has an
    // index; afterwards a nonzero seek_repeat_time swallows all input.
    if (screen.seek_repeat_time == 0 && (event.key_state & (arrows.forward | arrows.back)) &&
        GetIndexKind(screen) != INDEX_NONE) {
        screen.info_overlay_time = INFO_OVERLAY_MS;
        BeginSeek(screen);
        screen.seek_step = SEEK_STEP_START;
        screen.seek_repeat_time = SEEK_REPEAT_MS;
        StartWindowTimer(screen, 10);
    }
    screen.held_keys = event.key_state;
    if (screen.seek_repeat_time != 0)
        return 1;
    // '9' pauses only while playing; while paused it goes to ShowPausedFrame below.
    if (event.key == KEY_ENTER || event.key == KEY_SPACE || (event.key == '9' && !screen.paused)) {
        SetPaused(screen, !screen.paused, true, TEXT_PAUSED);
        if (screen.paused) {
            // While paused the periodic timer is stopped, so the screen is invalidated here to
            // show the paused picture.
            if (screen.periodic_timer)
                screen.periodic_timer->Stop();
            InvalidateAll();
            redraw = 1;
        }
        return 1;
    }
    if (HandlePlaybackSettingKey(screen, event.key, event.key_state)) {
        redraw = 1;
        return 1;
    }
    // Pen events are always consumed: an active drag takes moves and the pen-up, and otherwise
    // only a pen-down acts.
    if (event.IsPen()) {
        if (screen.drag_state != DRAG_NONE)
            OnPlaybackDrag(screen, event);
        else if (event.IsPenDown())
            OnPlaybackPenDown(screen, event);
        redraw = 1;
        return 1;
    }
    if (screen.paused) {
        if (event.key >= KEY_LEFT && event.key <= KEY_DOWN) {
            SetPaused(screen, false, true, TEXT_PAUSED);
            return 1;
        }
        if (event.key == '9') {
            ShowPausedFrame(screen, true, true, TEXT_PAUSED);
            return 1;
        }
        // Other keys return 0 while paused, so volume keys act only during playback.
        return 0;
    }
    return HandleVolumeKeys(screen, event) ? 1 : 0;
}
