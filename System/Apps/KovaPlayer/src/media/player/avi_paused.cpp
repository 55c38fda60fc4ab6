// The AVI level's paused picture, and the rewind of a file that has no index.
#include "avi_reader.h"

#include "avi_container.h"
#include "ce_kernel.h"
#include "language_texts.h"
#include "media_screen.h"
#include "media_time.h"
#include "tick.h"

namespace {

// The paused picture's sound is waited for at most this long beyond the picture's time (a
// decoder that failed or a device that takes no sound must not hold the interface).
const uint32_t PAUSED_SOUND_WAIT_MS = 500;
const uint32_t PAUSED_SOUND_MARGIN_MS = 20;

}  // namespace

void C_avi_reader::RewindToStart(C_media_screen &media_screen)
{
    C_avi_screen &screen = static_cast<C_avi_screen &>(media_screen);
    if (!screen.file.IsOpen())
        return;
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

void C_avi_reader::ShowPausedFrame(C_window &window, bool restart_audio, bool update_display, int32_t caption)
{
    C_media_screen &screen = static_cast<C_media_screen &>(window);
    // A screen without an open file has no picture to read.
    if (!screen.paused || !screen.file.IsOpen())
        return;
    C_audio_decoder *audio = restart_audio ? screen.audio_decoder.Get() : nullptr;
    if (audio) {
        audio->Start();
        audio->Decode(SixteenthsToMs(screen.frame_time));
    }
    while (ReadPacket(screen) == PACKET_READ) {
    }
    S_packet_ring &ring = screen.packet_ring;
    if (ring.count == 0)
        return;
    S_packet &packet = ring.At(0);
    int32_t time = packet.time;
    S_video_frame frame = S_video_frame();
    DecodeVideoPacket(screen, packet, frame, false);
    ring.PopOldest();
    if (frame.ready) {
        screen.frame_drop.Reset();
        ShowFrame(screen, frame);
        if (caption != int32_t(TEXT_NONE))
            DrawCaption(screen, caption);
        if (update_display) {
            InvalidateAll();
            Flush();
        }
    }
    if (!audio)
        return;
    uint32_t wanted = uint32_t(time < 0 ? 0 : time) + PAUSED_SOUND_MARGIN_MS;
    uint32_t start = GetTickMs();
    uint32_t limit = SixteenthsToMs(screen.frame_time) + PAUSED_SOUND_WAIT_MS;
    while (GetPlaybackClock(screen) < wanted && GetTickMs() - start < limit) {
        audio->Decode(5);
        Sleep(5);
    }
    audio->Stop();
}
