// The player level's overlays on the playing screen: the painter's pictures are made for the
// screen's canvas and rotation with its video output, and drawn over each picture with the
// screen's overlay times, the position and the overlay settings.
#include "player_application.h"

#include "archive.h"
#include "language_text_ids.h"
#include "media_screen.h"

void C_player_application::LayOutControls(C_media_screen &screen)
{
    C_archive *archive = OpenResourceArchive();
    screen.overlay_painter.LayOutControls(*this, screen.rotation, archive);
    if (archive)
        archive->Release();
}

void C_player_application::DrawOverlays(C_media_screen &screen, int32_t position_ms)
{
    S_overlay_state s = OverlayState(screen, position_ms);
    screen.overlay_painter.DrawOverlays(*this, s);
}

S_overlay_state C_player_application::OverlayState(C_media_screen &screen, int32_t position_ms)
{
    S_overlay_state s = S_overlay_state();
    s.rotation = screen.rotation;
    s.times = {screen.volume_overlay_time, screen.info_overlay_time, screen.brightness_overlay_time};
    s.duration = screen.duration;
    s.position = position_ms < 0 ? GetPlaybackClock(screen) : uint32_t(position_ms);
    if (s.position > s.duration)
        s.position = s.duration;
    s.volume = media_settings->volume;
    s.brightness = media_settings->brightness;
    s.always_show_seek = media_settings->always_show_seek;
    s.always_show_time = media_settings->always_show_time;
    s.time_remaining = media_settings->time_remaining;
    s.top_window_is_intro = screen.kind == WINDOW_INTRO_PLAYBACK;
    for (int32_t i = 0; i < 4; ++i)
        s.ease[i] = ease_curve.p[i];
    s.brightness_text = Text(TEXT_BRIGHTNESS);
    return s;
}
