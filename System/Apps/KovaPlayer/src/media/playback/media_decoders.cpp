// The playback layer's decoder operations on a screen: a video packet through the decoder
// binding, and the audio decoder of the chosen stream.
#include "media_application.h"
#include "media_screen.h"
#include "mp3_decoder.h"

void C_media_application::DecodeVideoPacket(C_window &window, S_packet &packet, S_video_frame &frame, bool skip_b)
{
    C_media_screen &screen = static_cast<C_media_screen &>(window);
    ++screen.decode_counter;
    if (!screen.video_decoder || packet.data.Count() < VIDEO_PACKET_PADDING)
        return;
    // A packet that gives no picture (a skipped B frame) keeps the one an earlier packet of the
    // same step gave.
    const int32_t body = int32_t(packet.data.Count() - VIDEO_PACKET_PADDING);
    if (int32_t ready = DecodeVideoFrame(screen.video_decoder, packet.data.Data(), body, &frame, skip_b ? 1 : 0)) {
        frame.ready = ready;
        screen.picture_watch = 0;   // the decoder shows this stream
    }
}

// MP3 streams get the MP3 decoder object, at the volume of the setting; any other format plays
// silently.
void C_media_application::CreateAudioDecoder(C_window &window)
{
    C_media_screen &screen = static_cast<C_media_screen &>(window);
    screen.audio_decoder = nullptr;
    if (screen.chosen_audio < 0 || uint32_t(screen.chosen_audio) >= screen.audio_streams.Count() ||
        screen.audio_out.IsNull())
        return;
    if (screen.audio_streams[uint32_t(screen.chosen_audio)].format_tag != AUDIO_FORMAT_MP3)
        return;
    C_mp3_decoder *decoder = CreateMp3Decoder(screen.audio_out.Get(), 0);
    screen.audio_decoder = decoder;
    if (decoder)
        decoder->Release();
    ApplyVolume(screen);
}

void C_media_application::OnSeekDone(C_window &)
{
}
