// The playback engine: opening a file into its screen, the audio decoder and its volume, the
// clock, the per-tick step that reads packets and decodes the pictures that are due, pause, the
// seek request and the held-key seek, and the 10 ms tick of a playback screen.
#include "media_application.h"

#include "audio_out.h"
#include "language_text_ids.h"
#include "language_texts.h"
#include "media_screen.h"
#include "charset.h"
#include "message_box.h"
#include "playback_rules.h"
#include "playback_stats.h"
#include "rich_text_codes.h"
#include "tick.h"

namespace {

const uint32_t MAX_AUDIO_RATE = 22050;
const uint32_t WHITE = 0xFFFFFFFF;

C_media_screen &AsScreen(C_window &window)
{
    return static_cast<C_media_screen &>(window);
}

// The part of the path behind its last backslash.
const char16_t *FileNameOf(const char16_t *path)
{
    const char16_t *name = path;
    for (const char16_t *p = path; *p; ++p) {
        if (*p == '\\')
            name = p + 1;
    }
    return name;
}

// An output whose wave-out device did not open has no buffers: it would take no sound, and
// its clock would stand.
bool OutputHasDevice(C_audio_out &out)
{
    int16_t *first = nullptr;
    uint32_t samples = 0;
    out.GetBufferInfo(first, samples);
    return first != nullptr;
}

}  // namespace

bool C_media_application::OpenMedia(C_window &window, const char16_t *path, C_archive *archive, int32_t,
                                    bool video_only)
{
    // The failure paths release the top window, which may be this screen.
    C_smart_ptr<C_window> hold(&window);
    C_media_screen &screen = AsScreen(window);
    if (!screen.file.Open(path, archive, 0)) {
        if (!video_only) {
            Cstr_w text;
            text.AddWideTextParam(Text(TEXT_CANNOT_OPEN_FILE)).AddWideTextParam(FileNameOf(path));
            ShowPlaybackError(text.Chars());
        }
        return false;
    }
    screen.path = Cstr_w(path);
    if (!OpenContainer(screen, video_only))
        return false;
    screen.rotation = screen.in_window ? 0 : media_settings->play_rotation;
    screen.video_decoder = BindVideoDecoder(screen.frame_width, screen.frame_height, screen.fourcc, video_only);
    if (!screen.video_decoder)
        return false;
    if (video_only)
        screen.chosen_audio = -1;
    else
        screen.picture_watch = FirstPicturePacketLimit(screen);
    if (screen.chosen_audio >= 0) {
        const S_audio_stream_info &info = screen.audio_streams[uint32_t(screen.chosen_audio)];
        uint32_t rate = info.sample_rate < MAX_AUDIO_RATE ? info.sample_rate : MAX_AUDIO_RATE;
        C_audio_out *out = CreateAudioOut(rate, info.channels, C_audio_out::FLAG_SOURCES_FILL);
        screen.audio_out = out;
        out->Release();
        // Without a working device the file plays silently on the screen's own clock.
        if (OutputHasDevice(*out))
            CreateAudioDecoder(screen);
        if (screen.audio_decoder.IsNull()) {
            screen.chosen_audio = -1;
            screen.audio_out = nullptr;
        }
    }
    return true;
}

void C_media_application::ApplyVolume(C_media_screen &screen)
{
    if (!screen.audio_decoder.IsNull())
        screen.audio_decoder->SetVolume(VolumeGain(media_settings->volume));
}

uint32_t C_media_application::GetPlaybackClock(C_media_screen &screen)
{
    if (screen.audio_decoder.IsNull())
        return screen.clock;
    return AudioPlaybackClock(screen.audio_decoder->GetPosition(), screen.audio_start_time, screen.duration);
}

// The audio clock has stood too long: the file plays on without sound, from where it stood.
void C_media_application::GiveUpAudio(C_media_screen &screen, uint32_t now)
{
    screen.audio_decoder = nullptr;
    screen.audio_out = nullptr;
    screen.chosen_audio = -1;
    screen.clock = now;
    screen.end_stalled_ms = 0;
}

int32_t C_media_application::AdvancePlayback(C_media_screen &screen, uint32_t elapsed, S_video_frame &frame)
{
    screen.clock = AdvanceOwnClock(screen.clock, elapsed, screen.duration, screen.paused != 0);
    C_audio_decoder *audio = screen.audio_decoder.Get();
    if (audio)
        audio->Decode(elapsed);
    uint32_t now = GetPlaybackClock(screen);
    // The decoder's own position (not held to the duration) shows whether sound still plays.
    uint32_t sound = audio ? audio->GetPosition() : now;
    screen.end_stalled_ms = sound != screen.end_last_clock || screen.paused ? 0 : screen.end_stalled_ms + elapsed;
    screen.end_last_clock = sound;
    if (audio && screen.end_stalled_ms >= AUDIO_STALL_LIMIT_MS) {
        GiveUpAudio(screen, now);
        audio = nullptr;
    }
    for (;;) {
        int32_t result = ReadPacket(screen);
        if (result == PACKET_READ)
            continue;
        if (result == PACKET_ERROR)
            return ADVANCE_READ_ERROR;
        if (result == PACKET_END) {
            // The end of the movi list: the file has ended once the queued pictures are shown and
            // the sound has played out.
            bool holds_sound = audio && audio->GetUnplayedMs() > 0;
            screen.end_drained_ms = holds_sound ? 0 : screen.end_drained_ms + elapsed;
            S_end_state state = {screen.packet_ring.count, audio != nullptr, screen.end_drained_ms};
            // A file that ends before its first picture was due ends without one too.
            if (DecideAtMoviEnd(state) == END_OF_FILE)
                return screen.picture_watch > 0 && screen.decode_counter > 0 ? ADVANCE_NO_PICTURE : ADVANCE_ENDED;
        }
        break;
    }
    S_packet_ring &ring = screen.packet_ring;
    int32_t due = CountDuePackets(ring.count, now, [&ring](int32_t i) { return ring.At(i).time; });
    frame.ready = 0;
    int32_t bodies = 0;   // packets that gave the decoder something (not dropped frames)
    for (int32_t i = 0; i < due; i++) {
        bodies += ring.At(0).data.Count() > VIDEO_PACKET_PADDING ? 1 : 0;
        DecodeVideoPacket(screen, ring.At(0), frame, due > 1);
        NotePlaybackEvent(PLAYBACK_VIDEO_PACKET);
        if (due > 1)
            NotePlaybackEvent(PLAYBACK_VIDEO_PACKET_LATE);
        frame.decode_calls++;
        ring.PopOldest();
    }
    // A picture ends the watch (DecodeVideoPacket); packets without one count down to it.
    if (screen.picture_watch > 0 && bodies > 0) {
        screen.picture_watch = screen.picture_watch > bodies ? screen.picture_watch - bodies : 0;
        if (screen.picture_watch == 0)
            return ADVANCE_NO_PICTURE;
    }
    return ADVANCE_GO_ON;
}

void C_media_application::LeavePlayback(C_media_screen &screen, int32_t result)
{
    Cstr_w text(Text(TEXT_FILE_CANNOT_BE_READ));
    if (result == ADVANCE_NO_PICTURE) {
        NoDecoderText(screen.fourcc, text);
        OnNoPicture(screen);
    }
    ShowPlaybackError(text.Chars());
}

void C_media_application::SetPaused(C_window &window, bool paused, bool show, int32_t caption)
{
    C_media_screen &screen = AsScreen(window);
    if ((screen.paused != 0) == paused)
        return;
    screen.paused = paused ? 1 : 0;
    if (!screen.audio_decoder.IsNull()) {
        if (paused)
            screen.audio_decoder->Stop();
        else
            screen.audio_decoder->Start();
    }
    screen.info_overlay_time = INFO_OVERLAY_MS;
    screen.end_stalled_ms = 0;
    if (paused) {
        ShowPausedFrame(screen, false, show, caption);
    } else if (!screen.in_window) {
        // Inside a player window the window's own timer drives the screen.
        if (screen.periodic_timer)
            screen.periodic_timer->Start();
        else
            StartWindowTimer(screen, 10);
    }
}

bool C_media_application::IsScreenPaused(C_window &window)
{
    return AsScreen(window).paused != 0;
}

// ShowFrame: playback_render.cpp.

void C_media_application::RedrawPausedFrame(C_media_screen &screen, int32_t caption)
{
    if (!screen.shown_frame.ready) {
        ShowPausedFrame(screen, false, true, caption);
        return;
    }
    S_video_frame frame = screen.shown_frame;
    ShowFrame(screen, frame);
    if (caption != int32_t(TEXT_NONE))
        DrawCaption(screen, caption);
    InvalidateAll();
    Flush();
}

void C_media_application::DrawCentredCaption(C_media_screen &screen, int32_t text_id, bool present)
{
    int32_t w = GetWidth(), h = GetHeight();
    int32_t x = 0, y = 0;
    CaptionCentre(w, h, screen.rotation, x, y);
    const int32_t flags = TextDrawFlags(TEXT_CENTRE, 0xFF, screen.rotation);
    bool odd = (screen.rotation & 1) != 0;
    int32_t font = h == w || (h < w) != odd ? 1 : 0;
    DrawText(Text(text_id), true, x, y, CHARSET_UNKNOWN, font, flags, WHITE, 0);
    if (present) {
        InvalidateAll();
        Flush();
    }
}

void C_media_application::DrawCaption(C_media_screen &screen, int32_t text_id)
{
    screen.overlay_painter.DrawCaption(*this, Text(text_id), screen.rotation);
}

void C_media_application::BeginSeek(C_media_screen &screen)
{
    screen.info_overlay_time = INFO_OVERLAY_MS;
    screen.seek_target = int32_t(GetPlaybackClock(screen));
    SetPaused(screen, true, true, TEXT_SEEKING);
}

void C_media_application::FinishSeek(C_media_screen &screen)
{
    if (uint32_t(screen.seek_target) > screen.duration)
        screen.seek_target = int32_t(screen.duration);
    C_application::display->Clear(0xFF000000);
    DrawOverlays(screen, screen.seek_target);
    DrawCentredCaption(screen, TEXT_SEEKING, true);
    S_video_frame frame = S_video_frame();
    SeekTo(screen, uint32_t(screen.seek_target), frame);
    screen.frame_drop.Reset();
    ShowFrame(screen, frame);
    InvalidateAll();
    Flush();
}

void C_media_application::OnPlaybackTick(C_media_screen &screen, uint32_t elapsed, uint8_t &redraw)
{
    if (screen.seek_repeat_time != 0) {
        screen.seek_repeat_time -= int32_t(elapsed);
        if (screen.seek_repeat_time <= 0) {
            screen.seek_repeat_time = 0;
            FinishSeek(screen);
            screen.drag_state = 0;
            return;
        }
        S_seek_arrows arrows = SeekArrows(screen.rotation);
        bool forward = (screen.held_keys & arrows.forward) != 0;
        if (!forward && !(screen.held_keys & arrows.back)) {
            screen.seek_step = SEEK_STEP_START;
            return;
        }
        S_held_seek seek = StepHeldSeek({screen.seek_target, screen.seek_step}, elapsed, forward, screen.duration);
        screen.seek_target = seek.target;
        screen.seek_step = seek.step;
        screen.seek_repeat_time = SEEK_REPEAT_MS;
        DrawOverlays(screen, screen.seek_target);
        InvalidateAll();
        redraw = 1;
        return;
    }
    if (screen.paused) {
        if (screen.periodic_timer)
            screen.periodic_timer->Stop();
        return;
    }
    C_smart_ptr<C_window> hold(&screen);
    S_video_frame frame = S_video_frame();
    int32_t result = AdvancePlayback(screen, elapsed, frame);
    if (result == ADVANCE_ENDED) {
        if (!top_window.IsNull() && top_window->kind == WINDOW_INTRO_PLAYBACK) {
            FinishIntro();
            return;
        }
        int32_t info_time = screen.info_overlay_time;
        if (OnPlaybackEnd(screen, frame))
            return;
        screen.info_overlay_time = info_time;
    } else if (result != ADVANCE_GO_ON) {
        LeavePlayback(screen, result);
        return;
    }
    CountDownOverlays(screen, elapsed);
    if (!frame.ready)
        return;
    ShowFrame(screen, frame);
    if (screen.fps_shown) {
        const int32_t now = int32_t(GetTickMs());
        screen.fps_meter.AddInterval(now - screen.last_frame_tick);
        screen.last_frame_tick = now;
    }
    InvalidateAll();
    redraw = 1;
}

void C_media_application::CountDownOverlays(C_media_screen &screen, uint32_t elapsed)
{
    // The renderer slides the overlays out as their times run down.
    int32_t *times[] = {&screen.volume_overlay_time, &screen.info_overlay_time, &screen.brightness_overlay_time};
    for (int32_t *t : times)
        *t = *t > int32_t(elapsed) ? *t - int32_t(elapsed) : 0;
}
