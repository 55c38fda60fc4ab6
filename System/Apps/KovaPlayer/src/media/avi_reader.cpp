// The AVI level's operations: the container, its packets, its index and seeking on the screen
// given, and the paused picture.
#include "avi_reader.h"

#include "avi_container.h"
#include "avi_seek.h"
#include "language_texts.h"
#include "message_box.h"
#include "ce_kernel.h"
#include "tick.h"

namespace {

const int32_t TEXT_NOT_PLAYABLE = 64;
const int32_t TEXT_ERROR_TITLE = 61;
// The paused picture's sound is waited for at most this long beyond the picture's time (a
// decoder that failed or a device that takes no sound must not hold the interface).
const uint32_t PAUSED_SOUND_WAIT_MS = 500;
const uint32_t PAUSED_SOUND_MARGIN_MS = 20;

// The cast is unchecked, so every screen passed to the AVI operations must really be a
// C_avi_screen.
C_avi_screen &AsAvi(C_media_screen &screen)
{
    return static_cast<C_avi_screen &>(screen);
}

// What seeking asks of the engine.
class C_seek_host : public C_avi_seek_host {
public:
    // Each seeking callback is forwarded to the application given here, and only the reference is
    // held. SeekTo builds one on the stack for the length of a single seek.
    explicit C_seek_host(C_media_application &app) : app_(app) {}
    void DecodeVideoPacket(C_media_screen &screen, S_packet &packet, S_video_frame &frame, bool skip_b) override
    {
        app_.DecodeVideoPacket(screen, packet, frame, skip_b);
    }
    void CreateAudioDecoder(C_media_screen &screen) override { app_.CreateAudioDecoder(screen); }
    void OnSeekDone(C_media_screen &screen) override { app_.OnSeekDone(screen); }
    void SetPaused(C_media_screen &screen, bool paused, bool show, int32_t caption) override
    {
        app_.SetPaused(screen, paused, show, caption);
    }

private:
    C_media_application &app_;
};

}  // namespace

// On failure, unless quiet, the message is the not-playable text, a space and the part of the path
// after its last backslash. For example, "E:\Videos\clip.avi" gives "clip.avi", and a path with no
// backslash is used whole.
bool C_avi_reader::OpenContainer(C_media_screen &screen, bool quiet)
{
    if (ParseAviContainer(AsAvi(screen)))
        return true;
    if (!quiet) {
        // Holds the screen so that screen.path, which name and text point into, stays alive after
        // top_window is cleared, until the message box has been shown.
        C_smart_ptr<C_window> hold(&screen);
        const char16_t *path = screen.path.Chars();
        const char16_t *name = path;
        for (const char16_t *p = path; *p; ++p) {
            if (*p == '\\')
                name = p + 1;
        }
        Cstr_w text;
        text.AddWideTextParam(Text(TEXT_NOT_PLAYABLE)).AddWideTextParam(u" ").AddWideTextParam(name);
        // The playback screens are released and the browser shown before the error box is placed
        // over it.
        top_window = nullptr;
        ShowBrowser();
        ShowMessageOfType(TEXT_ERROR_TITLE, text.Chars(), MESSAGE_ERROR, box_background);
    }
    return false;
}

int32_t C_avi_reader::ReadPacket(C_media_screen &screen)
{
    return ReadAviPacket(AsAvi(screen), media_settings->audio_preroll);
}

int32_t C_avi_reader::GetIndexKind(C_media_screen &screen)
{
    return GetAviIndexKind(AsAvi(screen));
}

// The seek calls back into this application through host. After it, the end-of-file trackers
// restart from zero, so end detection begins again at the new position.
void C_avi_reader::SeekTo(C_media_screen &screen, uint32_t position_ms, S_video_frame &frame)
{
    C_seek_host host(*this);
    SeekAviTo(AsAvi(screen), position_ms, frame, host);
    screen.end_drained_ms = screen.end_stalled_ms = 0;
}

// Puts the stream back at movi_start and drops queued packets and all clocks and counters. The
// audio decoder is replaced only when a stream is chosen, and the old one is released before its
// successor is made.
void C_avi_reader::RewindToStart(C_media_screen &media_screen)
{
    C_avi_screen &screen = AsAvi(media_screen);
    screen.file.GetStream()->Seek(screen.movi_start);
    screen.packet_ring.Clear();
    screen.video_clock = 0;
    screen.audio_byte_count = 0;
    screen.audio_start_time = 0;
    screen.clock = 0;
    screen.decode_counter = 0;
    screen.end_drained_ms = screen.end_stalled_ms = screen.end_last_clock = 0;
    if (screen.chosen_audio >= 0) {
        screen.audio_decoder = nullptr;
        CreateAudioDecoder(screen);
    }
}

// Does nothing unless the screen is paused. It fills the packet ring, decodes the oldest packet as
// the picture, and draws it with the caption. With restart_audio it then lets sound play up to
// just past that packet's time.
void C_avi_reader::ShowPausedFrame(C_window &window, bool restart_audio, bool update_display, int32_t caption)
{
    C_media_screen &screen = static_cast<C_media_screen &>(window);
    if (!screen.paused)
        return;
    C_audio_decoder *audio = restart_audio ? screen.audio_decoder.Get() : nullptr;
    if (audio) {
        audio->Start();
        audio->Decode(screen.frame_time / 16);
    }
    // Reads until ReadPacket stops returning PACKET_READ, so the picture's packet is queued.
    while (ReadPacket(screen) == PACKET_READ) {
    }
    S_packet_ring &ring = screen.packet_ring;
    if (ring.count == 0)
        return;
    S_packet &packet = ring.At(0);
    // The time is copied because packet refers to the ring slot that PopOldest frees.
    int32_t time = packet.time;
    S_video_frame frame = S_video_frame();
    DecodeVideoPacket(screen, packet, frame, false);
    ring.PopOldest();
    if (frame.ready) {
        // A shown picture restarts frame dropping and lateness from zero.
        screen.frame_drop_level = 0;
        screen.lateness_counter = 0;
        RenderFrame(screen, frame);
        if (caption != int32_t(TEXT_NONE))
            DrawCentredCaption(screen, caption, false);
        if (update_display) {
            InvalidateAll();
            Flush();
        }
    }
    if (!audio)
        return;
    // A negative time counts as 0. For example, a packet at 1000 ms makes wanted 1020.
    uint32_t wanted = uint32_t(time < 0 ? 0 : time) + PAUSED_SOUND_MARGIN_MS;
    uint32_t start = GetTickMs();
    uint32_t limit = screen.frame_time / 16 + PAUSED_SOUND_WAIT_MS;
    // Stops when the clock reaches wanted or limit ms have passed. The unsigned subtraction still
    // gives the elapsed time across a tick wrap.
    while (GetPlaybackClock(screen) < wanted && GetTickMs() - start < limit) {
        audio->Decode(5);
        Sleep(5);
    }
    // Sound stops whether the target was reached or the wait timed out.
    audio->Stop();
}
