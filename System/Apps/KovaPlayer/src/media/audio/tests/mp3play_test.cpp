// mp3play end to end: MP3-in-AVI streams made by ffmpeg with libmp3lame at every rate and channel
// mode, CBR and VBR, played in real time through the decoder object and the audio output into
// the WAV sink, and compared with ffmpeg's own decode of the same stream, brought to the output's
// rate the same way (half-rate synthesis keeps every other sample, the converter takes the
// sample at the converter's 16.16 step).
// KOVA_TEST_CPU_QUARTERS 3: the sound plays in real time, so part of each case waits.
// KOVA_TEST_USES mp3play
#include <gtest/gtest.h>

#include <algorithm>

#include "build_product.h"
#include "cehost.h"
#include "mp3_test_support.h"

namespace {

using namespace mp3_test;

const std::string &g_root = cehost::UseFreshDevice("media_mp3play");

const char SIGNAL[] = "0.5*sin(2*PI*(200+300*t)*t)|0.4*sin(2*PI*(500-100*t)*t)";
const uint32_t MAX_OUTPUT_RATE = 22050;

struct S_run {
    int status;
    std::string output;
};

S_run RunMp3play(const std::string &avi, const std::string &wav)
{
    S_run run;
    run.output = RunCommand("KOVA_AUDIO_SINK='wav:" + wav + "' '" KOVA_SOURCE_DIR "/scripts/qemu-run' '"
                            KOVA_PRODUCT(mp3play) "' '" + avi + "' 2>&1",
                            &run.status);
    return run;
}

// ffmpeg's decode as the output should carry it: the first of dual channels on both, every
// other sample for half-rate synthesis, then for output sample k the input sample k x step, the
// step being in / out in 16.16 (both rates halved until they are below 32768).
std::vector<int16_t> Expected(const std::vector<int16_t> &ref, const S_media &m, uint32_t out_rate)
{
    const size_t channels = m.mode == MONO ? 1 : 2;
    const uint32_t decimate = m.rate >= 2 * out_rate ? 2 : 1;
    uint64_t in = m.rate / decimate, out = out_rate;
    while (in > 32767 || out > 32767) {
        in /= 2;
        out /= 2;
    }
    const uint64_t step = (in << 16) / out;
    const size_t in_frames = ref.size() / channels / decimate;
    std::vector<int16_t> expected;
    for (uint64_t k = 0;; k++) {
        uint64_t i = k * step >> 16;
        if (i >= in_frames)
            break;
        for (size_t c = 0; c < channels; c++)
            expected.push_back(ref[(i * decimate) * channels + (m.mode == DUAL ? 0 : c)]);
    }
    return expected;
}

class Mp3play : public testing::TestWithParam<S_media> {};

TEST_P(Mp3play, MatchesFfmpegsDecode)
{
    const S_media &m = GetParam();
    std::string name = std::to_string(m.rate) + ModeName(m.mode) + std::to_string(m.kbit);
    std::string avi = MakeAvi(name, m);
    const size_t channels = m.mode == MONO ? 1 : 2;
    const uint32_t out_rate = std::min(m.rate, MAX_OUTPUT_RATE);
    const uint32_t per_frame = m.rate >= 32000 ? 1152 : 576;
    std::vector<int16_t> ref = ReferenceDecode(avi);
    const size_t ref_frames = ref.size() / channels / per_frame;
    std::vector<int16_t> want = Expected(ref, m, out_rate);

    // The sound starts at a buffer's start after the silent buffers queued before it.
    const size_t buffer_values = (out_rate * channels / 16) & ~size_t(15);
    const size_t frame_values = (per_frame * out_rate + m.rate - 1) / m.rate * channels;
    ASSERT_GT(want.size(), 4 * frame_values);
    // Every frame, the last one too.
    const size_t compare = want.size();

    // Playback is real time: on a machine so loaded that the player's thread misses the ring's
    // 0.37 s the capture has gaps, and the stream is played again (at most three times).
    unsigned decoded = 0;
    double best = -100;
    size_t length = 0;
    int attempt = 0;
    while (attempt++ < 3) {
        std::string wav_path = MediaFolder() + "/" + name + ".wav";
        S_run run = RunMp3play(avi, wav_path);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(std::sscanf(run.output.c_str(), "frames decoded: %u", &decoded), 1) << run.output;
        wav_reader::S_wav wav = wav_reader::ReadWav(wav_path);
        ASSERT_EQ(wav.rate, int(out_rate));
        ASSERT_EQ(wav.channels, int(channels));
        std::vector<int16_t> got = wav.Samples16();
        best = -100;
        size_t lead = 0;
        for (size_t at = 0; at + compare <= got.size() && at <= 40 * buffer_values; at += buffer_values) {
            double snr = Snr(got.data() + at, want.data(), compare);
            if (snr > best) {
                best = snr;
                lead = at;
            }
        }
        size_t last = got.size();
        while (last > lead && got[last - 1] == 0)
            last--;
        length = last - lead;
        if (best >= 40)
            break;
    }
    EXPECT_EQ(decoded, ref_frames);
    // Same length: sound up to the end of the last frame, silence after it.
    EXPECT_NEAR(double(length), double(want.size()), 200 * channels);

    const bool converted = m.rate / (m.rate >= 2 * out_rate ? 2 : 1) != out_rate;
    RecordProperty("snr_db", std::to_string(best));
    printf("%u Hz %s %s -> %u Hz: %u frames, SNR %.1f dB%s%s\n", m.rate, ModeName(m.mode),
           m.kbit ? (std::to_string(m.kbit) + " kbit/s").c_str() : "VBR", out_rate, decoded, best,
           converted ? " (nearest-sample conversion)" : "", attempt > 1 ? ", played again" : "");
    EXPECT_GE(best, 40);
}

INSTANTIATE_TEST_SUITE_P(RatesAndModes, Mp3play,
                         testing::Values(S_media{8000, MONO, 16, SIGNAL, 1.5}, S_media{8000, STEREO, 0, SIGNAL, 1.5},
                                         S_media{11025, JOINT, 32, SIGNAL, 1.5}, S_media{11025, DUAL, 32, SIGNAL, 1.5},
                                         S_media{16000, DUAL, 48, SIGNAL, 1.5}, S_media{16000, MONO, 0, SIGNAL, 1.5},
                                         S_media{22050, STEREO, 64, SIGNAL, 1.5}, S_media{22050, MONO, 0, SIGNAL, 1.5},
                                         S_media{24000, JOINT, 0, SIGNAL, 1.5}, S_media{24000, DUAL, 64, SIGNAL, 1.5},
                                         S_media{32000, STEREO, 96, SIGNAL, 1.5}, S_media{32000, MONO, 0, SIGNAL, 1.5},
                                         S_media{44100, JOINT, 128, SIGNAL, 1.5}, S_media{44100, DUAL, 128, SIGNAL, 1.5},
                                         S_media{44100, STEREO, 0, SIGNAL, 1.5}, S_media{48000, STEREO, 0, SIGNAL, 1.5},
                                         S_media{48000, MONO, 64, SIGNAL, 1.5}, S_media{48000, JOINT, 128, SIGNAL, 1.5}),
                         [](const testing::TestParamInfo<S_media> &info) {
                             return std::to_string(info.param.rate) + ModeName(info.param.mode) +
                                    (info.param.kbit ? "Cbr" : "Vbr");
                         });

// A stream header without a sample rate, a file that is no AVI, an AVI whose audio is not MP3:
// a clear message and a failure status.
TEST(Mp3playErrors, RefusesWhatItCannotPlay)
{
    std::string avi = MakeAvi("norate", {22050, STEREO, 64, SIGNAL, 0.5});
    std::vector<uint8_t> bytes = wav_reader::FileBytes(avi);
    auto strf = std::search(bytes.begin(), bytes.end(), "strf", "strf" + 4);
    ASSERT_NE(strf, bytes.end());
    std::fill(strf + 12, strf + 16, 0);   // nSamplesPerSec
    WriteFile(avi, bytes);
    S_run run = RunMp3play(avi, MediaFolder() + "/norate.wav");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("gives no sample rate"), std::string::npos) << run.output;

    WriteFile(MediaFolder() + "/text.avi", std::vector<uint8_t>(100, 'x'));
    run = RunMp3play(MediaFolder() + "/text.avi", MediaFolder() + "/text.wav");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("is not an AVI file"), std::string::npos) << run.output;

    std::string pcm = MediaFolder() + "/pcm.avi";
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=d=0.3' -c:a pcm_s16le '" + pcm + "' 2>&1"), "");
    run = RunMp3play(pcm, MediaFolder() + "/pcm.wav");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("is not MP3"), std::string::npos) << run.output;
}

}  // namespace
