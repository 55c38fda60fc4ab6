// Sound clips (WAV and ISND files, damaged ones too) and the voices that mix them.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "audio_out.h"
#include "audio_test_util.h"
#include "ce_wave_out.h"
#include "cehost.h"
#include "sound_clip.h"
#include "sound_voice.h"
#include "sound_clip_fixtures.h"

namespace {

TEST(SoundClip, LoadsMonoWavFiles)
{
    struct Case {
        const char *name;
        uint32_t rate;
        C_sound_clip::E_format format;
    };
    const Case cases[] = {
        {"mono16.wav", 8000, C_sound_clip::FORMAT_16BIT},
        {"mono8.wav", 11025, C_sound_clip::FORMAT_8BIT},
        {"sox.wav", 16000, C_sound_clip::FORMAT_16BIT},
        {"sox8.wav", 8000, C_sound_clip::FORMAT_8BIT},
    };
    for (const Case &c : cases) {
        S_wav reference = Reference(c.name);
        ASSERT_EQ(reference.channels, 1) << c.name;
        C_sound_clip clip;
        ASSERT_TRUE(clip.Load(DevicePath(c.name).c_str(), nullptr, nullptr)) << c.name;
        EXPECT_EQ(clip.GetSampleRate(), c.rate);
        EXPECT_EQ(clip.GetFormat(), c.format);
        ASSERT_EQ(clip.GetSampleCount(), uint32_t(reference.frames)) << c.name;
        EXPECT_EQ(clip.GetLengthMs(), uint32_t(uint64_t(reference.frames) * 1000 / c.rate));
        const uint8_t *data = clip.GetData();
        for (size_t i = 0; i < reference.data.size(); i++) {
            // 8-bit WAV data is unsigned: the clip holds it signed.
            uint8_t want = c.format == C_sound_clip::FORMAT_8BIT ? reference.data[i] ^ 0x80 : reference.data[i];
            ASSERT_EQ(data[i], want) << c.name << " " << i;
        }
    }
}

TEST(SoundClip, LoadsIsndFiles)
{
    struct Case {
        uint32_t count;   // in the header
        uint32_t kept;    // rounded down to even
    };
    const Case cases[] = {{6, 6}, {7, 6}, {1, 0}, {0, 0}};
    for (const Case &c : cases) {
        C_sound_clip clip;
        ASSERT_TRUE(LoadBytes(clip, Isnd(11025, {15, 0, 3, 8, 1, 2, 9, 9}, c.count))) << c.count;
        EXPECT_EQ(clip.GetFormat(), C_sound_clip::FORMAT_ISND);
        EXPECT_EQ(clip.GetSampleRate(), 11025u);
        EXPECT_EQ(clip.GetSampleCount(), c.kept);
        EXPECT_EQ(clip.GetLengthMs(), c.kept * 1000 / 11025);
        if (c.kept) {
            EXPECT_EQ(clip.GetData()[0], 0x0F);
        }
    }
}

// Headers that lie about the data: refused before anything is allocated or divided by, and
// the clip is left empty (also when it held a sound before).
TEST(SoundClip, RefusesDamagedHeaders)
{
    std::vector<uint8_t> wav = FileBytes(ClipFolder() + "/mono16.wav");
    ASSERT_EQ(wav.size(), 44u + 2000u);
    std::vector<uint8_t> isnd = Isnd(8000, std::vector<int>(100, 9));
    struct Case {
        const char *what;
        bool from_wav;
        size_t at;          // a 32-bit field to set, or none (SIZE_MAX)
        uint32_t value;
        size_t keep;        // bytes kept (SIZE_MAX: all)
    };
    const size_t ALL = size_t(-1), NONE = size_t(-1);
    const Case cases[] = {
        {"WAV rate 0", true, 24, 0, ALL},
        {"WAV data size beyond the file", true, 40, 2001, ALL},
        {"WAV data size 4 GB", true, 40, 0xFFFFFFF0u, ALL},
        {"WAV format size beyond the file", true, 16, 5000, ALL},
        {"WAV format size wrapping 32 bits", true, 16, 0xFFFFFFF0u, ALL},
        {"WAV 3 bytes a sample", true, 28, 24000, ALL},
        {"WAV 4 bytes a sample", true, 28, 32000, ALL},
        {"WAV 0 bytes a sample", true, 28, 7999, ALL},
        {"WAV two channels", true, 20, 0x00020001u, ALL},
        {"WAV no channel", true, 20, 0x00000001u, ALL},
        {"WAV other chunk after the format", true, 36, 0x5453494Cu /* LIST */, ALL},
        {"WAV not WAVE", true, 8, 0x45564157u + 1, ALL},
        {"WAV fmt missing", true, 12, 0x20746D67u, ALL},
        {"WAV cut in the header", true, NONE, 0, 30},
        {"WAV cut before the data chunk", true, NONE, 0, 40},
        {"WAV cut in the data", true, NONE, 0, 44 + 1999},
        {"ISND rate 0", false, 4, 0, ALL},
        {"ISND count beyond the file", false, 8, 102, ALL},
        {"ISND count 4 G", false, 8, 0xFFFFFFFEu, ALL},
        {"ISND cut in the header", false, NONE, 0, 12},
        {"3 bytes", true, NONE, 0, 3},
        {"empty", true, NONE, 0, 0},
        {"unknown kind", true, 0, 0x46464952u + 1, ALL},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = c.from_wav ? wav : isnd;
        if (c.at != NONE)
            Put32(bytes, c.at, c.value);
        if (c.keep != ALL)
            bytes.resize(c.keep);
        C_sound_clip clip;
        ASSERT_TRUE(clip.Load(DevicePath("mono16.wav").c_str(), nullptr, nullptr));
        EXPECT_FALSE(LoadBytes(clip, bytes)) << c.what;
        EXPECT_EQ(clip.GetSampleCount(), 0u) << c.what;
        EXPECT_EQ(clip.GetData(), nullptr) << c.what;
        EXPECT_EQ(clip.GetLengthMs(), 0u) << c.what;
    }
    // The data chunk may end the file exactly, and an odd 16-bit size drops the last byte.
    std::vector<uint8_t> odd = wav;
    Put32(odd, 40, 1999);
    odd.resize(44 + 1999);
    C_sound_clip clip;
    EXPECT_TRUE(LoadBytes(clip, odd));
    EXPECT_EQ(clip.GetSampleCount(), 999u);
    C_sound_clip never_loaded;
    EXPECT_EQ(never_loaded.GetLengthMs(), 0u);
    EXPECT_FALSE(never_loaded.Load(u"\\clips\\not there.wav", nullptr, nullptr));
}

TEST(SoundClip, OpenersGiveTheStreamAndItIsDeleted)
{
    ClipFolder();
    S_opener_log log;
    C_sound_clip clip;
    int fds = OpenFdCount();
    ASSERT_TRUE(clip.Load(u"\\clips\\mono8.wav", LoggingOpener, &log));
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_EQ(log.calls, 1);
    EXPECT_TRUE(log.asked == u"\\clips\\mono8.wav");
    EXPECT_EQ(clip.GetSampleCount(), 777u);
    ASSERT_FALSE(LoadBytes(clip, Isnd(0, {1, 2, 3, 4}), "rate0.isnd"));
    EXPECT_FALSE(clip.Load(u"\\clips\\rate0.isnd", LoggingOpener, &log));   // refused, and deleted all the same
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_EQ(log.calls, 2);
    log.refuse = true;
    EXPECT_FALSE(clip.Load(u"\\clips\\mono8.wav", LoggingOpener, &log));
    EXPECT_EQ(clip.GetSampleCount(), 0u);
    EXPECT_EQ(OpenFdCount(), fds);
}

TEST(SoundVoice, StepFromTheRates)
{
    struct Case {
        uint32_t clip_rate, output_rate, step;
    };
    const Case cases[] = {{8000, 22050, 92}, {22050, 22050, 256}, {44100, 22050, 512}, {11025, 22050, 128},
                          {8000, 8000, 256}, {96000, 8000, 3072},
                          // Below 1/256 of the output's rate the step stays 1: the clip moves on.
                          {100, 44100, 1}, {1, 8000, 1}, {172, 44100, 1}, {173, 44100, 1}};
    for (const Case &c : cases) {
        C_audio_out *out = QuietOutput(c.output_rate, 1);
        C_sound_clip *clip = out->CreateClip();
        ASSERT_TRUE(LoadBytes(*clip, Isnd(c.clip_rate, {8, 8})));
        C_sound_voice *voice = out->CreateVoice();
        EXPECT_EQ(voice->GetStep(), 0u);
        voice->SetClip(clip);
        EXPECT_EQ(voice->GetStep(), c.step) << c.clip_rate << " on " << c.output_rate;
        voice->Release();
        clip->Release();
        out->Release();
    }
}

// The clip's sample under the integer part of the position, scaled by volume x gain, is added
// to every channel of the frame.
TEST(SoundVoice, MixesResampledWavClips)
{
    struct Case {
        const char *name;
        uint32_t output_rate, channels;
    };
    const Case cases[] = {{"mono16.wav", 22050, 1}, {"mono16.wav", 22050, 2}, {"mono8.wav", 22050, 1},
                          {"mono8.wav", 8000, 2}};
    for (const Case &c : cases) {
        C_audio_out *out = QuietOutput(c.output_rate, c.channels);
        C_sound_clip *clip = out->CreateClip();
        ASSERT_TRUE(clip->Load(DevicePath(c.name).c_str(), nullptr, nullptr));
        C_sound_voice *voice = out->CreateVoice();
        voice->SetClip(clip);
        voice->Play();
        const uint32_t frames = 500;   // inside the clip at every step
        std::vector<int16_t> mixed = MixBy(voice, frames * c.channels, 100);
        uint32_t step = voice->GetStep();
        for (uint32_t f = 0; f < frames; f++) {
            uint32_t i = (f * step) >> 8;
            int32_t e = clip->GetFormat() == C_sound_clip::FORMAT_16BIT
                            ? (0x5555 * reinterpret_cast<const int16_t *>(clip->GetData())[i]) >> 16
                            : (0x5555 * int8_t(clip->GetData()[i])) >> 8;
            for (uint32_t ch = 0; ch < c.channels; ch++)
                ASSERT_EQ(mixed[f * c.channels + ch], int16_t(100 + e)) << c.name << " " << f;
        }
        EXPECT_TRUE(voice->IsPlaying());
        EXPECT_EQ(voice->GetPositionMs(), ((frames * step) >> 8) * 1000 / clip->GetSampleRate());
        voice->Release();
        clip->Release();
        out->Release();
    }
}

// The running value of the 4-bit codes is the sample: each code adds its step.
TEST(SoundVoice, DecodesIsndCodes)
{
    struct Case {
        std::vector<int> codes;
        std::vector<int> values;
    };
    const Case cases[] = {
        {{8, 8, 8, 8}, {0, 0, 0, 0}},
        {{15, 0}, {25, -8}},
        {{0, 0, 15, 7, 9, 9}, {-33, -66, -41, -42, -41, -40}},
        {{1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 15, 15}, {-25, -44, -57, -66, -71, -74, -71, -66, -57, -44, -25, 0, 25, 50}},
    };
    for (const Case &c : cases) {
        C_audio_out *out = QuietOutput(8000, 1);
        C_sound_clip *clip = out->CreateClip();
        ASSERT_TRUE(LoadBytes(*clip, Isnd(8000, c.codes)));
        C_sound_voice *voice = out->CreateVoice();
        voice->SetClip(clip);
        voice->Play();
        std::vector<int16_t> mixed = MixBy(voice, uint32_t(c.values.size() + 4), 7);
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(mixed[i], int16_t(7 + ((0x5555 * c.values[i]) >> 8))) << i;
        for (size_t i = c.values.size(); i < mixed.size(); i++)
            EXPECT_EQ(mixed[i], 7) << "past the end " << i;
        EXPECT_FALSE(voice->IsPlaying());
        voice->Release();
        clip->Release();
        out->Release();
    }
}

TEST(SoundVoice, EndsRestartsAndStops)
{
    C_audio_out *out = QuietOutput(8000, 1);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(LoadBytes(*clip, Wav16(8000, std::vector<int16_t>(10, 3000))));
    C_sound_voice *voice = out->CreateVoice();
    voice->Play();   // no clip yet: nothing
    EXPECT_FALSE(voice->IsPlaying());
    voice->SetClip(clip);
    EXPECT_EQ(voice->GetClipLengthMs(), 1u);
    voice->Play();
    std::vector<int16_t> first = MixBy(voice, 6);
    EXPECT_EQ(first[5], (0x5555 * 3000) >> 16);
    voice->Play();   // restarts, and is not registered twice (that would be fatal)
    EXPECT_EQ(voice->GetPositionMs(), 0u);
    std::vector<int16_t> whole = MixBy(voice, 30);
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(whole[i], i < 10 ? (0x5555 * 3000) >> 16 : 0) << i;
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->GetPositionMs(), 1u);
    voice->Play();   // it unregistered itself at the end, so it may come again
    EXPECT_TRUE(voice->IsPlaying());
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    voice->Stop();
    voice->Play();
    voice->SetClip(nullptr);   // stops
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->GetPositionMs(), 0u);
    voice->Release();
    clip->Release();
    out->Release();
}

TEST(SoundVoice, SetPositionClampsAndKeepsTheRunningValue)
{
    C_audio_out *out = QuietOutput(8000, 1);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(LoadBytes(*clip, Isnd(8000, std::vector<int>(16000, 9))));   // +1 a sample, 2 s
    C_sound_voice *voice = out->CreateVoice();
    voice->SetClip(clip);
    voice->Play();
    std::vector<int16_t> a = MixBy(voice, 800);   // 0.1 s: the value climbs to 800 (and wraps)
    EXPECT_EQ(a[799], int16_t((0x5555 * 800) >> 8));
    EXPECT_EQ(voice->GetPositionMs(), 100u);
    voice->SetPositionMs(1500);
    EXPECT_EQ(voice->GetPositionMs(), 1500u);
    std::vector<int16_t> b = MixBy(voice, 1);   // decodes on from there with the value it had
    EXPECT_EQ(b[0], int16_t((0x5555 * 801) >> 8));
    voice->SetPositionMs(0xFFFFFFFFu);   // past the end: the end
    EXPECT_EQ(voice->GetPositionMs(), 2000u);
    std::vector<int16_t> c = MixBy(voice, 16, 5);
    for (int16_t v : c)
        EXPECT_EQ(v, 5);
    EXPECT_FALSE(voice->IsPlaying());
    voice->Release();
    clip->Release();
    out->Release();
}

// A clip far slower than the output (step 1) plays to its end and ends.
TEST(SoundVoice, ClipFarBelowTheOutputRateEnds)
{
    C_audio_out *out = QuietOutput(44100, 1);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(LoadBytes(*clip, Wav16(100, {1000, -1000})));
    C_sound_voice *voice = out->CreateVoice();
    voice->SetClip(clip);
    voice->Play();
    std::vector<int16_t> mixed = MixBy(voice, 600);   // two samples of 256 frames each
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_NE(mixed[255], 0);
    EXPECT_NE(mixed[256], mixed[255]);
    EXPECT_EQ(mixed[512], 0);
    voice->Release();
    clip->Release();
    out->Release();
}

// A position set while a refill mixes the voice is not lost: the refill's own end position does
// not overwrite it. (A set that came before the refill began shows as 3 s plus the refill, and
// the round is tried again.)
TEST(SoundVoice, PositionSetDuringARefillHolds)
{
    C_audio_out *out = QuietOutput(256000, 1);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(LoadBytes(*clip, Wav16(1000, std::vector<int16_t>(20000, 7))));   // 20 s, step 1
    C_sound_voice *voice = out->CreateVoice();
    voice->SetClip(clip);
    ASSERT_EQ(voice->GetStep(), 1u);
    std::vector<int16_t> buffer(4000000);   // one long refill: 15625 ms of the clip
    const uint32_t refill_ms = 15625;
    uint32_t got = 0;
    for (int round = 0; round < 5; round++) {
        voice->Play();
        std::atomic<bool> mixing(false);
        std::thread refill([&] {
            mixing = true;
            voice->Mix(buffer.data(), uint32_t(buffer.size()), C_audio_out::MIX_GAIN);
        });
        while (!mixing)
            usleep(100);
        usleep(20000);
        voice->SetPositionMs(3000);
        refill.join();
        got = voice->GetPositionMs();
        if (got != 3000 + refill_ms)
            break;
    }
    EXPECT_EQ(got, 3000u) << (got == refill_ms ? "the position set during the refill was lost" : "");
    voice->Release();
    clip->Release();
    out->Release();
}

// Each voice is scaled by the gain 0x5555: three at full scale fill the 16-bit range, a fourth
// wraps round (voices add without saturation).
TEST(SoundVoice, VolumeAndVoicesTogether)
{
    C_audio_out *out = QuietOutput(8000, 1);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(LoadBytes(*clip, Wav16(8000, std::vector<int16_t>(100, 32767))));
    struct Case {
        int voices;
        int32_t volume;
        int16_t sum;
    };
    const Case cases[] = {{1, 0x10000, 10922}, {3, 0x10000, 32766}, {4, 0x10000, int16_t(43688 - 65536)},
                          {1, 0x8000, 5460}, {1, 0x20000, 21844}, {1, 0, 0}};
    for (const Case &c : cases) {
        std::vector<C_sound_voice *> voices;
        std::vector<int16_t> buffer(8, 0);
        for (int i = 0; i < c.voices; i++) {
            C_sound_voice *v = out->CreateVoice();
            v->SetClip(clip);
            v->SetVolume(c.volume);
            int32_t got = -1;
            v->GetVolume(got);
            EXPECT_EQ(got, c.volume);
            v->Play();
            v->Mix(buffer.data(), 8, C_audio_out::MIX_GAIN);
            voices.push_back(v);
        }
        EXPECT_EQ(buffer[7], c.sum) << c.voices << " x " << c.volume;
        for (C_sound_voice *v : voices)
            v->Release();
    }
    clip->Release();
    out->Release();
}

// Through the device: the clip appears in the output, from the start of a buffer, exactly.
TEST(SoundVoice, PlaysThroughTheDevice)
{
    std::string path = TestFile("voice.wav");
    cehost::SetWaveOutSink("wav:" + path);
    C_audio_out *out = CreateAudioOut(22050, 1, 0);
    C_sound_clip *clip = out->CreateClip();
    ASSERT_TRUE(clip->Load(DevicePath("loud.wav").c_str(), nullptr, nullptr));
    C_sound_voice *voice = out->CreateVoice();
    voice->SetClip(clip);
    voice->Play();
    EXPECT_TRUE(WaitUntil([&] { return !voice->IsPlaying(); }));
    out->Release();
    cehost::SetWaveOutSink("");
    S_wav w = ReadWav(path);
    EXPECT_EQ(w.rate, 22050);
    std::vector<int16_t> s = w.Samples16();
    size_t start = 0;
    while (start < s.size() && s[start] == 0)
        start++;
    ASSERT_LT(start, s.size());
    EXPECT_EQ(start % 1376, 0u);
    const int16_t *clip_samples = reinterpret_cast<const int16_t *>(clip->GetData());
    ASSERT_GE(s.size(), start + 3000);
    for (size_t i = 0; i < s.size() - start; i++)
        ASSERT_EQ(s[start + i], i < 3000 ? (0x5555 * clip_samples[i]) >> 16 : 0) << i;
    voice->Release();
    clip->Release();
    std::remove(path.c_str());
}

}  // namespace
