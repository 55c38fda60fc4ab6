// mp3_bench object|libmad|baseline IN.avi: decodes the AVI's MP3 stream once.
//   object: through the decoder object on a 22050 Hz stereo output, every sample mixed out;
//   libmad: a bare loop over mad_frame_decode and mad_synth_frame with half-rate synthesis on
//           the stream as one buffer (what libmad itself costs for the same frames);
//   baseline: everything but the decoding (reading the file, copying the packets),
// so that the difference of two runs' instruction counts is the decoding alone.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mad.h>

#include "avi_chunks.h"
#include "fake_audio_out.h"
#include "mp3_decoder.h"

namespace {

const uint32_t OUTPUT_RATE = 22050;

uint32_t DecodeWithObject(const S_avi_audio &audio)
{
    mp3_test::C_fake_audio_out out(OUTPUT_RATE, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    static int16_t buffer[C_mp3_decoder::RING_BYTES / 2];
    size_t next = 0;
    uint32_t taken = 0;
    for (int idle = 0; idle < 2;) {
        while (next < audio.chunks.size() && decoder->CanAcceptPacket()) {
            decoder->PushPacket(audio.chunks[next].data(), uint32_t(audio.chunks[next].size()));
            if (++next == audio.chunks.size())
                decoder->EndStream();
        }
        decoder->Decode(100);
        uint32_t values = (decoder->GetWrittenBytes() - taken) / 2;
        decoder->Mix(buffer, values, C_audio_out::MIX_GAIN);
        taken += values * 2;
        idle = values == 0 && next == audio.chunks.size() ? idle + 1 : 0;
    }
    uint32_t frames = decoder->GetDecodedFrames();
    decoder->Release();
    return frames;
}

uint32_t DecodeWithLibmad(const std::vector<uint8_t> &stream)
{
    mad_stream s;
    mad_frame f;
    mad_synth synth;
    mad_stream_init(&s);
    mad_frame_init(&f);
    mad_synth_init(&synth);
    mad_stream_options(&s, MAD_OPTION_HALFSAMPLERATE);
    mad_stream_buffer(&s, stream.data(), stream.size());
    uint32_t frames = 0;
    for (;;) {
        if (mad_frame_decode(&f, &s) == -1) {
            if (MAD_RECOVERABLE(s.error))
                continue;
            break;
        }
        mad_synth_frame(&synth, &f);
        frames++;
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&f);
    mad_stream_finish(&s);
    return frames;
}

}  // namespace

int main(int argc, char **argv)
{
    S_avi_audio audio;
    std::string error;
    if (argc != 3 || !ReadAviAudio(argv[2], audio, error)) {
        fprintf(stderr, "usage: mp3_bench object|libmad|baseline IN.avi %s\n", error.c_str());
        return 1;
    }
    // All three modes copy the packets into one buffer (libmad's input, with its guard bytes).
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t> &chunk : audio.chunks)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    stream.resize(stream.size() + MAD_BUFFER_GUARD, 0);
    std::string mode = argv[1];
    uint32_t frames = mode == "object" ? DecodeWithObject(audio) : mode == "libmad" ? DecodeWithLibmad(stream) : 0;
    printf("frames: %u\n", frames);
    return 0;
}
