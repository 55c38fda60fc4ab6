// The player window's behaviour: its tick (playback, the held-key seek, the end of the file),
// its keys and pen (the slider and volume drags, pause, the browser, the menu, full screen), its
// menu, its pause, and the switches of the playing screen between the window and full screen.
#include "player_window.h"

#include "display_keys.h"
#include "image.h"
#include "language_text_ids.h"
#include "message_box.h"
#include "player_application.h"
#include "playback_rules.h"
#include "widgets.h"

namespace {

// How long the volume bar stays up after each volume key or drag step. CountDownOverlays counts it
// down on the tick, and the bar slides out once under 1000 ms remain.
const int32_t VOLUME_OVERLAY_MS = 4000;
// Period of the window's own timer, in ms. Each tick hands the elapsed time to OnPlayerWindowTick.
const int32_t WINDOW_TICK_MS = 10;
// Values of screen->drag_state, which tell which pen drag owns the pen events until the pen goes
// up.
const int32_t DRAG_NONE = 0, DRAG_SEEK = 1, DRAG_VOLUME = 2;
// The player window shows the picture upright: right seeks forward, left back.
const uint32_t FORWARD_KEY = KEY_STATE_RIGHT, BACK_KEY = KEY_STATE_LEFT;

}  // namespace

// Only a real change of state resets end_stalled_ms and stops or starts the audio decoder. The
// timer decision is made on every call: the timer runs while playing, and also while paused if a
// held-key seek is still counting down. A window with no timer gets one only when it must run.
void C_player_application::SetPlayerWindowPaused(C_player_window &w, bool paused)
{
    C_media_screen *screen = w.screen.Get();
    if (!screen)
        return;
    if ((screen->paused != 0) != paused) {
        screen->paused = paused ? 1 : 0;
        screen->end_stalled_ms = 0;
        if (!screen->audio_decoder.IsNull()) {
            if (paused)
                screen->audio_decoder->Stop();
            else
                screen->audio_decoder->Start();
        }
    }
    // Example: paused with seek_repeat_time 200 keeps run true, so the tick goes on and can land
    // the pending seek.
    const bool run = !paused || screen->seek_repeat_time != 0;
    if (!w.periodic_timer) {
        if (run)
            StartWindowTimer(w, WINDOW_TICK_MS);
    } else if (run) {
        w.periodic_timer->Start();
    } else {
        w.periodic_timer->Stop();
    }
}

void C_player_application::SwitchToWindow(C_media_screen &screen)
{
    // hold keeps a reference to the screen while the window opens and takes it over. It is
    // released once w->screen holds the screen.
    C_smart_ptr<C_window> hold(&screen);
    C_player_window *w = OpenPlayerWindow(false);
    w->screen = &screen;
    // The screen's own timer is dropped: from here the window's tick drives playback.
    screen.periodic_timer.reset();
    LayOutPlayerWindow(*w);
    // The picture on show until the next one is decoded.
    w->frame = screen.shown_frame;
    // From here w->screen alone keeps the screen alive.
    hold = nullptr;
    // A paused screen resumes in the window, and SetPlayerWindowPaused also starts the window's
    // timer.
    if (screen.paused)
        SetPlayerWindowPaused(*w, false);
}

void C_player_application::SwitchToFullscreen(C_player_window &w)
{
    // The local pointer keeps the screen alive after top_window replaces the window below.
    C_smart_ptr<C_media_screen> screen = w.screen;
    if (screen.IsNull())
        return;
    C_media_screen &s = *screen.Get();
    s.in_window = 0;
    s.rotation = media_settings->play_rotation;
    s.video_area = S_rect{0, 0, GetWidth(), GetHeight()};
    s.output_ready = 0;   // set up again for the whole canvas with the next picture
    s.info_overlay_time = INFO_OVERLAY_MS;
    // Unpausing restarts the audio decoder. It must come before the reset on the next line because
    // it uses the window's timer, which is then dropped since the screen gets its own.
    SetPlayerWindowPaused(w, false);
    w.periodic_timer.reset();
    top_window = screen.Get();   // releases the window
    StartWindowTimer(s, WINDOW_TICK_MS);
}

// hold and held_screen keep the window and screen alive through calls that may switch or close
// windows. A pending held-key seek is handled first: it steps the target while a seek key is held
// and lands the seek when its countdown runs out. Otherwise a paused screen only stops the timer,
// and a playing one advances, handles the end or an error, and paints a new frame.
void C_player_application::OnPlayerWindowTick(C_player_window &w, uint32_t elapsed, uint8_t &redraw)
{
    C_smart_ptr<C_window> hold(&w);
    C_smart_ptr<C_media_screen> held_screen = w.screen;
    C_media_screen *screen = held_screen.Get();
    if (!screen)
        return;
    if (screen->seek_repeat_time != 0) {
        redraw = 1;
        screen->seek_repeat_time -= int32_t(elapsed);
        // The countdown has run out. The frame is cleared so SeekTo can fill it, and frame
        // dropping starts over at the new place.
        if (screen->seek_repeat_time <= 0) {
            screen->seek_repeat_time = 0;
            w.frame = S_video_frame();
            SeekTo(*screen, uint32_t(screen->seek_target), w.frame);
            screen->frame_drop.Reset();
            screen->drag_state = DRAG_NONE;
            return;
        }
        const bool forward = (screen->held_keys & FORWARD_KEY) != 0;
        // No seek key is held: the step goes back to its start size, and the countdown runs on
        // toward the landing without being re-armed.
        if (!forward && !(screen->held_keys & BACK_KEY)) {
            screen->seek_step = SEEK_STEP_START;
            return;
        }
        // While a key is held, each tick moves the target within the duration and re-arms the
        // countdown. The seek therefore lands SEEK_REPEAT_MS after the key is let go.
        S_held_seek seek = StepHeldSeek({screen->seek_target, screen->seek_step}, elapsed, forward, screen->duration);
        screen->seek_target = seek.target;
        screen->seek_step = seek.step;
        screen->seek_repeat_time = SEEK_REPEAT_MS;
        return;
    }
    // Paused with no seek pending, the timer stops until SetPlayerWindowPaused starts it again.
    if (screen->paused) {
        if (w.periodic_timer)
            w.periodic_timer->Stop();
        return;
    }
    // This is taken before the countdown so that redraws are asked only while a bar that was
    // showing slides out.
    const bool volume_shown = screen->volume_overlay_time > 0;
    CountDownOverlays(*screen, elapsed);
    // The bar slides out in its last second, and goes with the repaint after it.
    if (volume_shown && screen->volume_overlay_time < 1000)
        redraw = 1;
    S_video_frame frame = S_video_frame();
    int32_t result = AdvancePlayback(*screen, elapsed, frame);
    // When OnPlaybackEnd returns true the tick stops here. Any result other than ADVANCE_GO_ON
    // leaves playback.
    if (result == ADVANCE_ENDED) {
        if (OnPlaybackEnd(*screen, frame))
            return;
    } else if (result != ADVANCE_GO_ON) {
        LeavePlayback(*screen, result);
        return;
    }
    if (frame.ready) {
        w.frame = frame;
        // Fast path: the frame and the volume, time and slider overlays are drawn straight onto
        // the canvas, with no full repaint.
        if (w.menu.IsNull() && !w.needs_full_repaint && screen->output_ready) {
            ShowFrame(*screen, w.frame);
            DrawPlayerWindowVolume(w);
            DrawPlayerWindowTime(w, -1);
            DrawPlayerWindowSlider(w, -1);
            InvalidateAll();
            return;
        }
        // Over a menu, or with an output still to set up (which may clear the canvas), the
        // whole window is painted.
        w.needs_full_repaint = 1;
    }
    // redraw asks the caller for a full paint of the window.
    if (w.needs_full_repaint)
        redraw = 1;
}

// The caller has already checked that w.screen is set. A pen down outside any drag starts a seek
// drag on the slider, which pauses, or a volume drag on a strip at the right edge. Pen moves
// change the target or the volume from the drag's start, and pen up lands the seek and resumes. A
// tap on the picture that starts no drag becomes KEY_ENTER, so OnPlayerWindowInput toggles pause.
void C_player_application::OnPlayerWindowPen(C_player_window &w, S_input_event &event, uint8_t &redraw)
{
    C_media_screen &screen = *w.screen.Get();
    const int32_t W = GetWidth(), H = GetHeight();
    int32_t kw = 0, kh = 0;
    // kw from PlaybackOverlayLayout is the knob width used when PlayerWindowKnob gives no image.
    const S_overlay_layout overlays = PlaybackOverlayLayout(screen, kw, kh);
    const C_image *knob = PlayerWindowKnob(w);
    const int32_t knob_w = knob ? knob->GetWidth() : kw;
    bool started = false;
    if (event.IsPenDown() && screen.drag_state == DRAG_NONE) {
        screen.drag_origin_x = event.x;
        screen.drag_origin_y = event.y;
        if (PointInRect(event, w.slider_area)) {
            // A file without an index cannot seek: the slider only shows where it plays.
            if (GetIndexKind(screen) == INDEX_NONE)
                return;
            screen.drag_state = DRAG_SEEK;
            // The seek drag starts from the current playback clock.
            screen.seek_target = int32_t(GetPlaybackClock(screen));
            SetPlayerWindowPaused(w, true);
            redraw = 1;
            started = true;
        } else if (PointInRect(event, S_rect{W - W / 8, H / 4, W / 8, H / 2})) {
            screen.drag_state = DRAG_VOLUME;
            screen.volume_overlay_time = VOLUME_OVERLAY_MS;
            screen.drag_volume = media_settings->volume;
            started = true;
        }
    }
    if (screen.drag_state == DRAG_SEEK && event.IsPenMove()) {
        // The travel is the slider width less the knob and 2 px, which is the span the knob can
        // move.
        screen.seek_target = DragSeekTarget(screen.seek_target, event.dx, screen.duration,
                                            w.slider_area.width - knob_w - 2);
        redraw = 1;
    }
    if (screen.drag_state == DRAG_SEEK && event.IsPenUp()) {
        w.frame = S_video_frame();
        SeekTo(screen, uint32_t(screen.seek_target), w.frame);
        screen.frame_drop.Reset();
        screen.drag_state = DRAG_NONE;
        SetPlayerWindowPaused(w, false);
        redraw = 1;
    }
    if (screen.drag_state == DRAG_VOLUME) {
        if (event.IsPenMove()) {
            const int32_t bh = overlays.bar_h;
            // The volume is worked out from its value at drag start and the upward distance from
            // the pen-down point. The travel is the bar height less bh/32 at each end, the knob
            // and 1 px. For example, bh 128 gives 128 - 8 - knob_w - 1.
            media_settings->volume =
                DragVolume(screen.drag_volume, screen.drag_origin_y - event.y, bh - 2 * (bh / 32) - knob_w - 1);
            ApplyVolume(screen);
        }
        // Every pen event of a volume drag keeps the bar up for another 4 s. A paused screen gets
        // no tick repaint, so the redraw is asked for here.
        screen.volume_overlay_time = VOLUME_OVERLAY_MS;
        if (screen.paused)
            redraw = 1;
    }
    // Pen up ends either kind of drag. A slider press on a file with no index returned earlier, so
    // it never becomes a pause tap.
    if (event.IsPenUp())
        screen.drag_state = DRAG_NONE;
    else if (!started && event.IsPenDown() && screen.drag_state == DRAG_NONE && PointInRect(event, w.picture_area))
        event.key = KEY_ENTER;
}

// "[*]" is shown beside full screen to match KEY_STAR in OnPlayerWindowInput. The chosen commands
// come back through OnPlayerWindowMenu.
void C_player_application::OpenPlayerWindowMenu(C_player_window &w)
{
    C_menu *menu = CreateMenu(w.menu, nullptr);
    menu->AddItem(TEXT_FILE_LIST, 0, nullptr, -1);
    menu->AddItem(TEXT_FULL_SCREEN, 0, "[*]", -1);
    AddCommonMenuItems(*menu);
    menu->AddItem(TEXT_PLAYER_EXIT, 0, nullptr, -1);
    LayoutMenu(*menu, 0, true);
}

// Soft keys are checked first. Other pen events go to OnPlayerWindowPen, which may rewrite
// event.key to KEY_ENTER, so the switch below also sees taps on the picture.
int32_t C_player_application::OnPlayerWindowInput(C_player_window &w, S_input_event &event, uint8_t &redraw)
{
    C_smart_ptr<C_window> hold(&w);
    C_smart_ptr<C_media_screen> held_screen = w.screen;
    C_media_screen *screen = held_screen.Get();
    if (!screen)
        return 0;
    if (!HandleSoftKeys(event, redraw) && event.IsPen())
        OnPlayerWindowPen(w, event, redraw);
    switch (event.key) {
    case KEY_SOFT_LEFT:
        SetPlayerWindowPaused(w, true);
        OpenBrowser();
        // The browser opens over the paused window, which paints itself whole when it shows again.
        w.needs_full_repaint = 1;
        return 1;
    case KEY_SOFT_RIGHT:
        OpenPlayerWindowMenu(w);
        redraw = 1;
        return 1;
    case KEY_ENTER:
        SetPlayerWindowPaused(w, !screen->paused);
        redraw = 1;
        return 1;
    case KEY_END:
    case KEY_ESCAPE:
        // The play position is saved before the program exits.
        SavePlayPosition(false);
        Exit();
        return 1;
    case KEY_STAR:
        SwitchToFullscreen(w);
        return 1;
    case KEY_0:
        SetPlayerWindowPaused(w, true);
        OpenSettings();
        return 1;
    default:
        break;
    }
    // The first press of a seek key on a file with an index starts a held seek: playback pauses,
    // the target starts at the clock and the countdown is armed. The tick then moves the target.
    if (screen->seek_repeat_time == 0 && (event.key_state & (FORWARD_KEY | BACK_KEY)) &&
        GetIndexKind(*screen) != INDEX_NONE) {
        screen->info_overlay_time = INFO_OVERLAY_MS;
        screen->seek_target = int32_t(GetPlaybackClock(*screen));
        screen->seek_step = SEEK_STEP_START;
        screen->seek_repeat_time = SEEK_REPEAT_MS;
        SetPlayerWindowPaused(w, true);
        redraw = 1;
    }
    // The tick reads held_keys to decide whether to keep stepping the seek.
    screen->held_keys = event.key_state;
    const bool volume_key = HandleVolumeKeys(*screen, event);
    if (screen->paused && screen->volume_overlay_time > 0)
        redraw = 1;
    // Volume keys and every pen event count as handled.
    return volume_key || event.IsPen() ? 1 : 0;
}

void C_player_application::OnPlayerWindowMenu(C_player_window &w, int32_t command)
{
    // Any command not matched below goes to HandleCommand after a full repaint is marked, because
    // the menu has covered the picture.
    C_smart_ptr<C_window> hold(&w);
    switch (command) {
    case TEXT_EXIT:
    case TEXT_PLAYER_EXIT:
        SavePlayPosition(false);
        Exit();
        return;
    case TEXT_FILE_LIST:
        // As with the soft key: the file waits, paused, under the browser.
        SetPlayerWindowPaused(w, true);
        OpenBrowser();
        w.needs_full_repaint = 1;
        return;
    case TEXT_FULL_SCREEN:
        SwitchToFullscreen(w);
        return;
    default:
        w.needs_full_repaint = 1;
        HandleCommand(command);
        return;
    }
}
