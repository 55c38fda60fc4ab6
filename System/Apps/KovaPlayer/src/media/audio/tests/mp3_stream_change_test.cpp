// MP3 streams whose kind changes on the way (channel mode, sample rate) and free-format streams
// whose frames end their packets, against ffmpeg's decode of the same frames. The frames are
// coded by ffmpeg with libmp3lame without the bit reservoir, so that frames of different streams
// join into valid streams (no frame refers to the bytes of another).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "case_name.h"
#include "cehost.h"
#include "mp3_test_support.h"

namespace {

using namespace mp3_test;

const std::string &g_root = cehost::UseFreshDevice("media_mp3_stream_change");

typedef std::vector<std::vector<uint8_t>> t_frames;

const int FRAMES = 40;

struct S_source {
    const char *name;
    uint32_t rate;
    int channels, kbit;
    const char *signal;
};
const S_source SOURCES[] = {
    {"stereo22", 22050, 2, 64, "0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t)"},
    {"mono22", 22050, 1, 48, "0.4*sin(2*PI*550*t)"},
    {"stereo44", 44100, 2, 128, "0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t)"},
};
enum { STEREO22, MONO22, STEREO44 };

// The frames of a source, coded once per process.
const t_frames &SourceFrames(int which)
{
    static t_frames frames[3];
    t_frames &f = frames[which];
    if (!f.empty())
        return f;
    const S_source &s = SOURCES[which];
    std::string mp3 = MediaFolder() + "/" + s.name + ".mp3";
    char command[512];
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=%s:s=%u:d=1.3' -ac %d -c:a libmp3lame -b:a %dk "
                  "-reservoir 0 -joint_stereo 0 -write_xing 0 -id3v2_version 0 '%s' 2>&1",
                  s.signal, s.rate, s.channels, s.kbit, mp3.c_str());
    EXPECT_EQ(RunCommand(command), "") << command;
    std::vector<uint8_t> bytes = wav_reader::FileBytes(mp3);
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint32_t n = FrameBytes(&bytes[at]);
        if (n == 0 || at + n > bytes.size())
            break;
        f.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
        at += n;
    }
    EXPECT_GE(f.size(), size_t(FRAMES)) << s.name;
    return f;
}

// The frame as a free-format frame of 72 kbit/s at 22050 Hz (235 bytes, no padding): bit-rate
// index 0, and the bytes behind its audio data filled up with ancillary zeros.
std::vector<uint8_t> FreeFormat(std::vector<uint8_t> frame)
{
    const size_t bytes = 72 * 72000 / 22050;
    EXPECT_LE(frame.size(), bytes);
    frame[2] &= 0x0D;
    frame.resize(bytes, 0);
    return frame;
}

// An MP3-in-WAV file of the frames for ffmpeg (its MP3 reader wants two alike headers at the
// start, which an alternating stream never has).
void WriteWav(const std::string &path, const t_frames &frames)
{
    std::vector<uint8_t> data;
    for (const std::vector<uint8_t> &f : frames)
        data.insert(data.end(), f.begin(), f.end());
    auto le = [](std::vector<uint8_t> &out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> w(4, 0);
    std::memcpy(w.data(), "RIFF", 4);
    le(w, uint32_t(4 + 8 + 16 + 8 + data.size()), 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(w, 16, 4);
    le(w, 0x55, 2);     // MPEG Layer-3
    le(w, 2, 2);
    le(w, 22050, 4);
    le(w, 8000, 4);
    le(w, 1, 2);
    le(w, 0, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    le(w, uint32_t(data.size()), 4);
    w.insert(w.end(), data.begin(), data.end());
    WriteFile(path, w);
}

// ffmpeg's decode as 16-bit stereo, each channel as decoded (ffmpeg would mix a mono frame up at
// a lower level, or a stereo one down): a mono frame's right channel is 0.
std::vector<int16_t> FfmpegStereo(const std::string &wav)
{
    std::string raw = wav + ".s16";
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + wav + "' -af 'pan=stereo|c0=c0|c1=c1' -f s16le '" + raw +
                         "' 2>&1"),
              "");
    std::vector<uint8_t> bytes = wav_reader::FileBytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The samples of each frame as ffmpeg decodes them (its frame list).
std::vector<uint32_t> FfmpegFrameSamples(const std::string &wav)
{
    std::string out = RunCommand("ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -of csv=p=0 '" + wav +
                                 "' 2>&1");
    std::vector<uint32_t> samples;
    for (const char *p = out.c_str(); *p;) {
        char *end;
        unsigned long n = std::strtoul(p, &end, 10);
        if (end == p)
            break;
        samples.push_back(uint32_t(n));
        p = end;
        while (*p == '\n')
            p++;
    }
    return samples;
}

struct S_change_case {
    const char *name;
    int (*source_of)(int frame);
    bool free_format;
    int frames_per_packet;
    uint32_t out_rate;
    // No rate conversion and no half-rate synthesis: ffmpeg's samples are the oracle; else its
    // frame list (the same frames, each as long as its rate makes it).
    bool same_samples;
};

void PrintTo(const S_change_case &c, std::ostream *out) { *out << c.name; }

int StereoToMonoOnce(int k) { return k < FRAMES / 2 ? STEREO22 : MONO22; }
int MonoToStereo(int k) { return k < FRAMES / 3 ? MONO22 : STEREO22; }
int AlternatingModes(int k) { return k % 2 ? MONO22 : STEREO22; }
int AlternatingRates(int k) { return k % 2 ? STEREO44 : STEREO22; }
int StereoOnly(int) { return STEREO22; }

const S_change_case CASES[] = {
    {"stereo to mono once", StereoToMonoOnce, false, 1, 22050, true},
    {"mono to stereo", MonoToStereo, false, 1, 22050, true},
    {"mono and stereo alternating", AlternatingModes, false, 1, 22050, true},
    {"22.05 and 44.1 kHz alternating on 22.05", AlternatingRates, false, 1, 22050, false},
    {"22.05 and 44.1 kHz alternating on 44.1", AlternatingRates, false, 1, 44100, false},
    {"mono and stereo alternating on 32", AlternatingModes, false, 1, 32000, false},
    {"free format one frame a packet", StereoOnly, true, 1, 22050, true},
    {"free format three frames a packet", StereoOnly, true, 3, 22050, true},
};

class Mp3StreamChange : public testing::TestWithParam<S_change_case> {};

// Every frame, the last one too, is decoded and played at the output's rate in the output's
// channels; without conversion the sound is ffmpeg's.
TEST_P(Mp3StreamChange, EveryFrameIsPlayed)
{
    const S_change_case &c = GetParam();
    t_frames frames, reference_frames;
    std::vector<uint32_t> rates;
    std::vector<bool> mono;
    for (int k = 0; k < FRAMES; k++) {
        const int which = c.source_of(k);
        const std::vector<uint8_t> &frame = SourceFrames(which).at(size_t(k));
        frames.push_back(c.free_format ? FreeFormat(frame) : frame);
        reference_frames.push_back(frame);
        rates.push_back(SOURCES[which].rate);
        mono.push_back(SOURCES[which].channels == 1);
    }
    // Free format: ffmpeg does not read it; its decode of the frames before the rewrite is the
    // same sound.
    const std::string wav = MediaFolder() + "/change.wav";
    WriteWav(wav, reference_frames);
    std::vector<uint32_t> ffmpeg_frames = FfmpegFrameSamples(wav);
    ASSERT_EQ(ffmpeg_frames.size(), size_t(FRAMES));
    // The sound a stereo output gets at the stream's rate: mono frames on both channels. (With
    // the rate changing, ffmpeg's own conversion of its output to one rate loses the frames'
    // places: there its frame list is the oracle.)
    const bool one_rate = std::count(rates.begin(), rates.end(), rates[0]) == FRAMES;
    std::vector<int16_t> reference = one_rate ? FfmpegStereo(wav) : std::vector<int16_t>();
    for (size_t k = 0, at = 0; k < frames.size() && one_rate; at += 2 * ffmpeg_frames[k++])
        for (size_t i = at; mono[k] && i + 1 < reference.size() && i < at + 2 * ffmpeg_frames[k]; i += 2)
            reference[i + 1] = reference[i];
    t_frames packets;
    for (int k = 0; k < FRAMES; k += c.frames_per_packet) {
        packets.emplace_back();
        for (int j = k; j < k + c.frames_per_packet && j < FRAMES; j++)
            packets.back().insert(packets.back().end(), frames[size_t(j)].begin(), frames[size_t(j)].end());
    }
    // The output's samples of every frame: synthesized at half its rate when that
    // is twice the output's or more, and converted in runs of one rate, each run continuing
    // one phase (a sample at every step of in / out from the run's start).
    uint64_t want_samples = 0;
    for (int k = 0; k < FRAMES;) {
        const bool half = rates[size_t(k)] >= 2 * c.out_rate;
        const uint64_t rate = half ? rates[size_t(k)] / 2 : rates[size_t(k)];
        uint64_t run = 0;
        for (; k < FRAMES && rates[size_t(k)] == (half ? 2 * rate : rate); k++)
            run += half ? ffmpeg_frames[size_t(k)] / 2 : ffmpeg_frames[size_t(k)];
        const uint64_t step = (rate << 16) / c.out_rate;
        want_samples += rate == c.out_rate ? run : ((run << 16) + step - 1) / step;
    }
    for (uint32_t channels : {2u, 1u}) {
        SCOPED_TRACE(std::to_string(channels) + " output channels");
        C_fake_audio_out out(c.out_rate, channels);
        C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
        std::vector<int16_t> pcm = DecodeAll(decoder, packets);
        EXPECT_EQ(decoder->GetDecodedFrames(), uint32_t(FRAMES));
        decoder->Release();
        ASSERT_EQ(pcm.size(), want_samples * channels);
        if (!one_rate) {
            // Both streams code the same tone on the left: its level throughout, behind the
            // coder's lead-in (each join of the two codings' frames cancels a little where
            // their transforms overlap).
            const double tone = 0.5 * 32768 / std::sqrt(2.0);
            std::vector<int16_t> behind(pcm.begin() + long(pcm.size() / 8), pcm.end());
            EXPECT_NEAR(Rms(behind, 0, channels), tone, tone * 0.15);
            continue;
        }
        ASSERT_GE(reference.size(), FRAMES * 576 * 2);
        if (!c.same_samples) {
            // Converted: each channel at ffmpeg's level.
            std::vector<int16_t> played(reference.begin(), reference.begin() + FRAMES * 576 * 2);
            for (uint32_t ch = 0; ch < channels; ch++)
                EXPECT_NEAR(Rms(pcm, ch, channels), Rms(played, ch, 2), Rms(played, ch, 2) * 0.03) << ch;
            continue;
        }
        ASSERT_GE(reference.size(), pcm.size() / channels * 2);
        std::vector<int16_t> want(pcm.size());
        for (size_t i = 0; i < pcm.size(); i++)
            want[i] = channels == 2 ? reference[i] : reference[2 * i];
        EXPECT_GE(Snr(pcm.data(), want.data(), pcm.size()), 40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3StreamChange, testing::ValuesIn(CASES), case_name::OfName<S_change_case>);

}  // namespace
