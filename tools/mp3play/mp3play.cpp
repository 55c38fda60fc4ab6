// mp3play IN.avi: plays the AVI's first audio stream, which must be MP3, through the MP3 decoder
// object and the audio output in real time, as the player would set them up (the stream's rate
// limited to 22050 Hz, its channels, the decoder filling whole buffers). The sound goes to the
// device's sink (KOVA_AUDIO_SINK: a WAV file, a host player...). Prints the frames decoded; exits
// non-zero when the file has no playable MP3 stream or nothing could be decoded.
#include <cstdio>
#include <string>

#include "audio_out.h"
#include "avi_chunks.h"
#include "ce_kernel.h"
#include "mp3_decoder.h"
#include "tick.h"

namespace {

const uint32_t FORMAT_MP3 = 85;
const uint32_t MAX_OUTPUT_RATE = 22050;
const uint32_t STALL_MS = 3000;   // no progress this long: the output has stopped taking samples

int Fail(const std::string &message)
{
    fprintf(stderr, "mp3play: %s\n", message.c_str());
    return 1;
}

}    // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Fail("usage: mp3play IN.avi");
    S_avi_audio audio;
    std::string error;
    if (!ReadAviAudio(argv[1], audio, error))
        return Fail(error);
    if (audio.format_tag != FORMAT_MP3)
        return Fail("the audio stream is not MP3 (format " + std::to_string(audio.format_tag) + ")");
    if (audio.channels != 1 && audio.channels != 2)
        return Fail("the audio stream has " + std::to_string(audio.channels) + " channels");
    if (audio.sample_rate == 0)
        return Fail("the audio stream's header gives no sample rate");

    uint32_t rate = audio.sample_rate < MAX_OUTPUT_RATE ? audio.sample_rate : MAX_OUTPUT_RATE;
    C_audio_out *output = CreateAudioOut(rate, audio.channels, C_audio_out::FLAG_SOURCES_FILL);
    C_mp3_decoder *decoder = CreateMp3Decoder(output, 0);
    const uint64_t bytes_per_second = uint64_t(rate) * audio.channels * 2;

    size_t next = 0;
    uint32_t last = GetTickMs();
    uint32_t progress_tick = last, progress_position = 0, progress_written = 0;
    bool stalled = false;
    for (;;) {
        while (next < audio.chunks.size() && decoder->CanAcceptPacket()) {
            const std::vector<uint8_t> &chunk = audio.chunks[next++];
            decoder->PushPacket(chunk.data(), uint32_t(chunk.size()));
            if (next == audio.chunks.size())
                decoder->EndStream();
        }
        uint32_t now = GetTickMs();
        decoder->Decode(now - last);
        last = now;
        // Done once every packet is in and the clock has run its full second past the last PCM.
        uint32_t written_ms = uint32_t(decoder->GetWrittenBytes() * 1000 / bytes_per_second);
        uint32_t position = decoder->GetPosition();
        if (next == audio.chunks.size() && decoder->GetQueuedCount() == 0 && position >= written_ms + 1000)
            break;
        if (position != progress_position || decoder->GetWrittenBytes() != progress_written) {
            progress_position = position;
            progress_written = decoder->GetWrittenBytes();
            progress_tick = now;
        } else if (now - progress_tick > STALL_MS) {
            stalled = true;
            break;
        }
        Sleep(10);
    }
    uint32_t frames = decoder->GetDecodedFrames();
    decoder->Release();
    output->Release();
    printf("frames decoded: %u\n", frames);
    if (stalled)
        return Fail("the audio output stopped taking samples");
    return frames > 0 ? 0 : Fail("no frame could be decoded");
}
