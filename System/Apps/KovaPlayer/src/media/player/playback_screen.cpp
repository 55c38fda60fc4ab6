// The player level's part of playback: the full-screen screen, playing a list entry, the end of
// a file in each play mode, resume positions and their question, and the screen's keys as far as
// the engine needs them (pause and the held-key seek).
#include "player_application.h"

#include "display_keys.h"
#include "language_text_ids.h"
#include "media_screen.h"
#include "playback_rules.h"
#include "player_window.h"

namespace {

enum E_play_mode { PLAY_MODE_BROWSER = 0, PLAY_MODE_NEXT = 1, PLAY_MODE_REPEAT = 2 };

}  // namespace

C_window *C_player_application::CreatePlaybackScreen()
{
    C_playback_screen *screen = new C_playback_screen(
        nullptr, WINDOW_FULL_SCREEN_PLAYBACK,
        [this](C_window &w, S_input_event &e, uint8_t &redraw) {
            return OnPlaybackInput(static_cast<C_media_screen &>(w), e, redraw);
        },
        [this](C_window &w, uint32_t elapsed, uint8_t &redraw) {
            OnPlaybackTick(static_cast<C_media_screen &>(w), elapsed, redraw);
        });
    screen->video_area = S_rect{0, 0, GetWidth(), GetHeight()};
    // The screen replaces the window stack.
    top_window = screen;
    screen->Release();
    StartWindowTimer(*screen, 10);
    return screen;
}

C_media_screen *C_player_application::FindPlayingScreen()
{
    C_window *top = top_window.Get();
    if (top && top->kind == WINDOW_FULL_SCREEN_PLAYBACK)
        return static_cast<C_media_screen *>(top);
    if (top && top->kind == WINDOW_PLAYER)
        return static_cast<C_player_window *>(top)->screen.Get();
    return nullptr;
}

namespace {

// From the top window down its parents: the first full-screen (or intro) screen, or with
// player windows counted, the screen of the first player window met before it.
C_media_screen *FindScreenBelow(C_window *top, bool in_player_windows)
{
    for (C_window *w = top; w; w = w->parent.Get()) {
        if (w->kind == WINDOW_FULL_SCREEN_PLAYBACK || w->kind == WINDOW_INTRO_PLAYBACK)
            return static_cast<C_media_screen *>(w);
        if (in_player_windows && w->kind == WINDOW_PLAYER)
            return static_cast<C_player_window *>(w)->screen.Get();
    }
    return nullptr;
}

}  // namespace

C_media_screen *C_player_application::FindPlaybackScreen()
{
    return FindScreenBelow(top_window.Get(), true);
}

C_media_screen *C_player_application::FindFullscreenScreen()
{
    return FindScreenBelow(top_window.Get(), false);
}

void C_player_application::PlayListEntry(bool continuing)
{
    if (current_index < 0 || uint32_t(current_index) >= file_list.Size())
        return;
    SavePlayPosition(false);
    Cstr_w path = file_list[uint32_t(current_index)].path;
    if (!settings_record.start_in_fullscreen) {
        C_smart_ptr<C_window> window(OpenPlayerWindow(false));
        C_player_window &w = static_cast<C_player_window &>(*window.Get());
        w.frame = S_video_frame();
        C_media_screen *screen = static_cast<C_media_screen *>(CreatePlaybackScreen());
        // The window drives the screen with its own timer and becomes the top window again.
        w.screen = screen;
        top_window = window;
        screen->periodic_timer.reset();
        LayOutPlayerWindow(w);
        PaintPlayerWindow(w);
        if (!OpenMedia(*screen, path.Chars(), nullptr, 0, false))
            return;
        PaintPlayerWindow(w);
    } else {
        C_window *screen = CreateShownPlaybackScreen();
        if (!OpenMedia(*screen, path.Chars(), nullptr, 0, false))
            return;
    }
    AddRecent(path);
    if (continuing && settings_record.play_mode != PLAY_MODE_BROWSER)
        return;
    C_media_screen *playing = FindPlayingScreen();
    if (playing && resume_list.Find(path) != 0) {
        SetPaused(*playing, true, false, TEXT_PAUSED);
        // The window shows the paused picture under the question.
        if (C_player_window *w = TopPlayerWindow())
            w->frame = playing->shown_frame;
        AskQuestion(
            TEXT_RESUME_PLAYBACK, Text(TEXT_CONTINUE_WHERE_STOPPED), [this] { OnResumeYes(); }, [this] { OnResumeNo(); },
            TEXT_YES, TEXT_NO, box_background);
    }
}

int32_t C_player_application::OnPlaybackEnd(C_media_screen &screen, S_video_frame &frame)
{
    SavePlayPosition(true);
    if (settings_record.play_mode == PLAY_MODE_REPEAT) {
        // A file without an index cannot seek: it starts again from its first chunk.
        if (GetIndexKind(screen) != INDEX_NONE)
            SeekTo(screen, 0, frame);
        else
            RewindToStart(screen);
        return 0;
    }
    top_window = nullptr;
    if (settings_record.play_mode == PLAY_MODE_NEXT && file_list.Size() > 0) {
        current_index = current_index + 1 < int32_t(file_list.Size()) ? current_index + 1 : 0;
        PlayListEntry(true);
    } else {
        OpenBrowser();
    }
    return 1;
}

void C_player_application::SavePlayPosition(bool at_end)
{
    if (C_media_screen *screen = FindPlayingScreen())
        SaveScreenPosition(*screen, at_end);
}

void C_player_application::SaveScreenPosition(C_media_screen &screen, bool at_end)
{
    if (screen.path.Length() == 0)
        return;
    // A file that cannot seek could never resume there: it keeps no position.
    int32_t position = at_end || GetIndexKind(screen) == INDEX_NONE ? 0 : int32_t(GetPlaybackClock(screen));
    resume_list.Update(position, screen.path);
}

// Its resume position (a stop before the box) stays: a file whose start gives no picture may
// still play from a later key frame.
void C_player_application::OnNoPicture(C_media_screen &screen)
{
    RemoveRecent(screen.path);
}

void C_player_application::OnResumeYes()
{
    C_media_screen *screen = FindPlayingScreen();
    if (!screen)
        return;
    int32_t position = resume_list.Find(screen->path);
    if (position == 0) {
        SetPaused(*screen, false, true, TEXT_PAUSED);
        return;
    }
    C_smart_ptr<C_window> hold(screen);
    S_video_frame frame = S_video_frame();
    SeekTo(*screen, uint32_t(position), frame);
    if (screen->paused)
        SetPaused(*screen, false, true, TEXT_PAUSED);   // no index: play on from where it is
    if (C_player_window *w = TopPlayerWindow()) {
        w->frame = frame;
        w->needs_full_repaint = 1;
        return;
    }
    ShowFrame(*screen, frame);
}

void C_player_application::OnResumeNo()
{
    if (C_media_screen *screen = FindPlayingScreen())
        SetPaused(*screen, false, true, TEXT_PAUSED);
}

// DrawOverlays and LayOutControls: playback_overlay_drawing.cpp.
