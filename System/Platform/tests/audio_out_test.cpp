// The audio output over the emulated wave-out device: buffer sizes, what reaches the device,
// volume, sources that come and go (also from inside Mix), and teardown with devices that
// misbehave.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio_out.h"
#include "audio_test_util.h"
#include "ce_wave_out.h"
#include "cehost.h"
#include "sound_voice.h"

namespace {

using namespace audio_test;

const std::string &g_root = cehost::UseFreshDevice("platform_audio_out");

// The value a test source gives to the n-th sample it makes.
int16_t Value(int mul, uint32_t n) { return int16_t(mul * int(n % 1000)); }

// Writes (or adds) values from its own counter and records every call.
class C_test_source : public C_audio_source {
public:
    enum E_mode { WRITE, ADD };
    explicit C_test_source(E_mode mode = WRITE, int mul = 1) : mode_(mode), mul_(mul) {}

    void Mix(int16_t *buffer, uint32_t count, uint32_t gain) override
    {
        int call;
        {
            std::lock_guard<std::mutex> hold(lock_);
            call = int(counts_.size());
            counts_.push_back(count);
            gains_.push_back(gain);
            at_entry_.push_back(buffer[0]);
        }
        for (uint32_t i = 0; i < count; i++) {
            int16_t v = Value(mul_, made_ + i);
            buffer[i] = mode_ == WRITE ? v : int16_t(buffer[i] + v);
        }
        if (mode_ == WRITE)
            buffer[0] = int16_t(call + 1);   // marks the buffer with the call that wrote it
        made_ += count;
        if (on_mix)
            on_mix(call);
    }

    int Calls()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return int(counts_.size());
    }
    std::vector<uint32_t> Counts()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return counts_;
    }
    std::vector<uint32_t> Gains()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return gains_;
    }
    std::vector<int16_t> AtEntry()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return at_entry_;
    }

    // Runs on the callback thread with the output's lock held, after the call'th Mix.
    std::function<void(int call)> on_mix;

private:
    std::mutex lock_;
    E_mode mode_;
    int mul_;
    uint32_t made_ = 0;
    std::vector<uint32_t> counts_, gains_;
    std::vector<int16_t> at_entry_;
};

struct S_sink_reset {
    ~S_sink_reset() { cehost::SetWaveOutSink(""); }
};

struct S_fault {
    const char *name;
    explicit S_fault(const char *n, const char *arg = "") : name(n) { cehost::SetFault(name, arg); }
    ~S_fault() { cehost::SetFault(name, nullptr); }
};

// Pauses the output and waits until a refill under way has finished (a probe source is mixed
// no more), so that the sources added next all start with the same refill.
void PauseQuietly(C_audio_out *out)
{
    C_test_source probe(C_test_source::ADD);
    out->AddSource(&probe);
    out->SetRunning(false);
    int calls;
    do {
        calls = probe.Calls();
        usleep(150000);
    } while (probe.Calls() != calls);
    out->RemoveSource(&probe, true);
}

DWORD DeviceVolume()
{
    DWORD v = 0;
    waveOutGetVolume(cehost::LastOpenedWaveOut(), &v);
    return v;
}

TEST(AudioOut, BufferSizesAndFormat)
{
    struct Case {
        uint32_t rate, channels, flags, samples;
    };
    const Case cases[] = {
        {22050, 2, 2, 2752},   // 44100 / 16 = 2756, down to a multiple of 16
        {22050, 2, 1, 1760},   // 44100 / 25 = 1764, down to 1760
        {44100, 2, 1, 3520},
        {22050, 1, 0, 1376},
        {8000, 1, 1, 320},
        {11025, 2, 3, 880},
    };
    for (const Case &c : cases) {
        C_audio_out *out = CreateAudioOut(c.rate, c.channels, c.flags);
        int16_t *first = nullptr;
        uint32_t samples = 0;
        out->GetBufferInfo(first, samples);
        EXPECT_EQ(samples, c.samples) << c.rate << " " << c.channels;
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(out->GetSampleRate(), c.rate);
        EXPECT_EQ(out->GetChannels(), c.channels);
        EXPECT_EQ(out->GetMaxVolume(), 0x10000);
        EXPECT_EQ(out->Release(), 0);
    }
    EXPECT_EQ(cehost::OpenWaveOutCount(), 0);
}

TEST(AudioOut, DeviceGetsTheSourceSamplesInWholeBuffers)
{
    S_sink_reset reset;
    std::string path = TestFile("write.wav");
    cehost::SetWaveOutSink("wav:" + path);
    C_test_source source(C_test_source::WRITE, 7);
    C_audio_out *out = CreateAudioOut(22050, 2, C_audio_out::FLAG_SOURCES_FILL);
    out->AddSource(&source);
    ASSERT_TRUE(WaitUntil([&] { return source.Calls() >= 8; }));
    out->Release();
    EXPECT_EQ(source.GetOutput(), nullptr);

    const uint32_t per_buffer = 2752;
    int calls = source.Calls();
    for (uint32_t count : source.Counts())
        EXPECT_EQ(count, per_buffer);
    for (uint32_t gain : source.Gains())
        EXPECT_EQ(gain, 0x5555u);
    S_wav w = ReadWav(path);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.width, 2);
    EXPECT_EQ(w.rate, 22050);
    ASSERT_EQ(w.data.size() % (per_buffer * 2), 0u);
    std::vector<int16_t> s = w.Samples16();
    // Silent buffers from before the source came, then every buffer it wrote, in order.
    int silent = int(s.size() / per_buffer) - calls;
    ASSERT_GE(silent, 3);
    for (size_t i = 0; i < size_t(silent) * per_buffer; i++)
        ASSERT_EQ(s[i], 0) << i;
    for (int call = 0; call < calls; call++) {
        const int16_t *b = &s[(silent + call) * per_buffer];
        ASSERT_EQ(b[0], call + 1);
        for (uint32_t i = 1; i < per_buffer; i++)
            ASSERT_EQ(b[i], Value(7, call * per_buffer + i)) << call << " " << i;
    }
    std::remove(path.c_str());
}

TEST(AudioOut, SourcesAreAddedTogether)
{
    S_sink_reset reset;
    std::string path = TestFile("add.wav");
    cehost::SetWaveOutSink("wav:" + path);
    C_test_source a(C_test_source::ADD, 3), b(C_test_source::ADD, -5);
    C_audio_out *out = CreateAudioOut(11025, 1, 0);
    PauseQuietly(out);
    out->AddSource(&a);
    out->AddSource(&b);
    out->SetRunning(true);
    ASSERT_TRUE(WaitUntil([&] { return a.Calls() >= 6; }));
    out->Release();
    ASSERT_EQ(a.Calls(), b.Calls());
    const uint32_t per_buffer = 688;   // 11025 / 16 = 689, down to 688
    S_wav w = ReadWav(path);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 11025);
    std::vector<int16_t> s = w.Samples16();
    int silent = int(s.size() / per_buffer) - a.Calls();
    ASSERT_GE(silent, 3);
    ASSERT_EQ(s.size() % per_buffer, 0u);
    for (size_t i = 0; i < s.size(); i++) {
        int64_t k = int64_t(i) - int64_t(silent) * per_buffer;
        int16_t want = k < 0 ? 0 : int16_t(Value(3, uint32_t(k)) + Value(-5, uint32_t(k)));
        ASSERT_EQ(s[i], want) << i;
    }
    std::remove(path.c_str());
}

// With the sources filling the buffer it is not cleared first: a source finds what it wrote
// into that buffer three refills before. Otherwise it always finds silence.
TEST(AudioOut, ClearingFollowsTheFillFlag)
{
    struct Case {
        uint32_t flags;
        bool cleared;
    };
    const Case cases[] = {{0, true}, {C_audio_out::FLAG_SOURCES_FILL, false}};
    for (const Case &c : cases) {
        C_test_source source(C_test_source::WRITE);
        C_audio_out *out = CreateAudioOut(22050, 1, c.flags);
        PauseQuietly(out);
        out->AddSource(&source);
        out->SetRunning(true);
        ASSERT_TRUE(WaitUntil([&] { return source.Calls() >= 7; }));
        out->Release();
        std::vector<int16_t> seen = source.AtEntry();
        // (Not cleared, the first three hold what was there before the source came.)
        for (size_t call = c.cleared ? 0 : 3; call < seen.size(); call++) {
            int16_t want = c.cleared ? 0 : int16_t(call - 3 + 1);
            EXPECT_EQ(seen[call], want) << c.flags << " " << call;
        }
    }
}

TEST(AudioOut, VolumeReachesTheDeviceAtTheNextRefill)
{
    C_test_source source(C_test_source::ADD);
    C_audio_out *out = CreateAudioOut(22050, 2, 0);
    // Current 2.0 against requested 1.0: the first refill sets full volume.
    EXPECT_EQ(DeviceVolume(), 0xFFFFFFFFu);
    out->AddSource(&source);
    struct Case {
        int32_t volume;
        bool output_volume;
        DWORD device;
    };
    const Case cases[] = {
        {0x8000, false, 0x80008000u}, {0x20000, false, 0xFFFFFFFFu}, {0x4000, true, 0x40004000u},
        {0x10000, true, 0xFFFFFFFFu}, {0, false, 0},
    };
    for (const Case &c : cases) {
        if (c.output_volume)
            out->SetOutputVolume(c.volume);
        else
            out->SetVolume(c.volume);
        int calls = source.Calls();
        ASSERT_TRUE(WaitUntil([&] { return source.Calls() > calls + 1; }));
        EXPECT_EQ(DeviceVolume(), c.device) << c.volume;
    }
    out->Release();
}

TEST(AudioOutDeathTest, SourceRegisteredTwiceIsFatal)
{
    // Registered again while at the head of the list, or further down, where its next link
    // is empty (the tail): either would tie the list into a ring.
    for (int again = 0; again < 2; again++) {
        EXPECT_EXIT(
            {
                cehost::SetFault("wave-out-missing", "");
                C_audio_out *out = CreateAudioOut(22050, 2, 0);
                C_test_source tail;
                C_test_source head;
                out->AddSource(&tail);
                out->AddSource(&head);
                out->AddSource(again ? &tail : &head);
                std::exit(0);
            },
            testing::ExitedWithCode(1), "Can't snd reg\\.");
    }
}

TEST(AudioOut, SourcesAddedAndRemovedInsideMix)
{
    C_test_source quits, remover, removed, adder, added, steady;
    C_audio_out *out = CreateAudioOut(22050, 1, 0);
    quits.on_mix = [&](int call) {
        if (call == 2)
            out->RemoveSource(&quits, false);
    };
    // remover runs just before removed (the list is newest first) and takes it out on its
    // second refill: removed must not be mixed that time.
    remover.on_mix = [&](int call) {
        if (call == 1)
            out->RemoveSource(&removed, false);
    };
    adder.on_mix = [&](int call) {
        if (call == 0)
            out->AddSource(&added);
    };
    PauseQuietly(out);
    out->AddSource(&steady);
    out->AddSource(&removed);
    out->AddSource(&remover);
    out->AddSource(&quits);
    out->AddSource(&adder);
    out->SetRunning(true);
    ASSERT_TRUE(WaitUntil([&] { return steady.Calls() >= 6; }));
    EXPECT_EQ(quits.Calls(), 3);
    EXPECT_EQ(removed.Calls(), 1);
    EXPECT_GE(added.Calls(), steady.Calls() - 2);
    EXPECT_GE(remover.Calls(), steady.Calls() - 1);
    out->RemoveSource(&removed, true);   // not registered: nothing happens
    out->Release();
    int counts[] = {steady.Calls(), added.Calls(), remover.Calls(), adder.Calls()};
    usleep(200000);
    EXPECT_EQ(steady.Calls(), counts[0]);   // nothing is mixed once the output is gone
    EXPECT_EQ(added.Calls(), counts[1]);
    EXPECT_EQ(remover.Calls(), counts[2]);
    EXPECT_EQ(adder.Calls(), counts[3]);
}

TEST(AudioOut, DestroyedWhilePaused)
{
    S_sink_reset reset;
    std::string path = TestFile("paused.wav");
    cehost::SetWaveOutSink("wav:" + path);
    C_test_source source(C_test_source::WRITE);
    C_audio_out *out = CreateAudioOut(22050, 1, C_audio_out::FLAG_SOURCES_FILL);
    out->AddSource(&source);
    ASSERT_TRUE(WaitUntil([&] { return source.Calls() >= 2; }));
    out->SetRunning(false);
    out->SetRunning(false);
    out->Release();
    EXPECT_EQ(cehost::OpenWaveOutCount(), 0);
    // The queued buffers were played out before the device closed, the last one too.
    S_wav w = ReadWav(path);
    std::vector<int16_t> s = w.Samples16();
    ASSERT_GE(s.size(), 1376u);
    EXPECT_GE(int(s.size() / 1376) - source.Calls(), 3);
    EXPECT_EQ(s[s.size() - 1376], source.Calls());
    std::remove(path.c_str());
}

// Devices that never open, or never send their open notice: the output is silent, and every
// operation (sources, voices, running, teardown) still works.
TEST(AudioOut, SilentWithoutADevice)
{
    const char *faults[] = {"wave-out-missing", "wave-out-open-fails", "wave-out-no-open-notice"};
    for (const char *fault : faults) {
        S_fault on(fault);
        C_test_source source;
        C_audio_out *out = CreateAudioOut(22050, 2, 2);
        int16_t *first = reinterpret_cast<int16_t *>(1);
        uint32_t samples = 0;
        out->GetBufferInfo(first, samples);
        EXPECT_EQ(first, nullptr) << fault;
        EXPECT_EQ(samples, 2752u);
        EXPECT_EQ(cehost::OpenWaveOutCount(), 0) << fault;
        out->SetRunning(false);
        out->SetRunning(true);
        out->SetVolume(0x8000);
        out->AddSource(&source);
        C_sound_voice *voice = out->CreateVoice();
        C_sound_clip *clip = out->CreateClip();
        voice->SetClip(clip);
        voice->Play();
        usleep(100000);
        EXPECT_EQ(source.Calls(), 0);
        out->Release();
        EXPECT_EQ(source.GetOutput(), nullptr);
        EXPECT_EQ(voice->GetOutput(), nullptr);
        voice->Release();
        clip->Release();
    }
}

// A device that keeps its buffers: teardown waits its second, takes them back with a reset and
// closes; one that does not even give them back on a reset is left open with them.
TEST(AudioOut, DeviceThatKeepsItsBuffers)
{
    struct Case {
        const char *arg;
        int left_open;
    };
    const Case cases[] = {{"", 0}, {"hard", 1}};
    for (const Case &c : cases) {
        int open_before = cehost::OpenWaveOutCount();
        C_test_source source;
        C_audio_out *out;
        {
            S_fault on("wave-out-stuck", c.arg);
            out = CreateAudioOut(22050, 1, 0);
        }
        out->AddSource(&source);
        usleep(100000);
        EXPECT_EQ(source.Calls(), 0);
        out->Release();
        EXPECT_EQ(source.GetOutput(), nullptr);
        EXPECT_EQ(cehost::OpenWaveOutCount(), open_before + c.left_open) << c.arg;
    }
}

// A device that would not close, and comes loose after the output is gone: what it still held
// (headers, buffers, the callback's target) is alive, whatever the heap does meanwhile. It
// plays the buffers, hands them back without a refill, and can then be closed.
TEST(AudioOut, DeviceThatComesLooseAfterTheOutputIsGone)
{
    int open_before = cehost::OpenWaveOutCount();
    C_test_source source;
    C_audio_out *out;
    {
        S_fault on("wave-out-stuck", "hard");
        out = CreateAudioOut(22050, 1, 0);
    }
    HWAVEOUT device = cehost::LastOpenedWaveOut();
    out->AddSource(&source);
    out->Release();
    ASSERT_EQ(cehost::OpenWaveOutCount(), open_before + 1);
    // Memory freed with the output is handed out again and written over.
    std::vector<void *> reused;
    for (size_t size = 8; size <= 4096; size += 4) {
        void *p = malloc(size);
        memset(p, 0xA5, size);
        reused.push_back(p);
    }
    cehost::UnstickWaveOut(device);
    ASSERT_TRUE(WaitUntil([&] { return waveOutClose(device) == MMSYSERR_NOERROR; }));
    EXPECT_EQ(cehost::OpenWaveOutCount(), open_before);
    EXPECT_EQ(source.Calls(), 0);   // nothing was refilled for the device
    for (void *p : reused)
        free(p);
}

TEST(AudioOut, DestructionClearsTheOutputOfEveryVoice)
{
    C_audio_out *out = CreateAudioOut(22050, 1, 0);
    C_sound_clip *clip = out->CreateClip();
    C_sound_voice *playing = out->CreateVoice(), *idle = out->CreateVoice(), *stopped = out->CreateVoice();
    C_sound_voice *gone = out->CreateVoice();
    EXPECT_EQ(idle->GetOutput(), out);
    gone->Release();
    for (C_sound_voice *v : {playing, stopped})
        v->SetClip(clip);
    // An empty clip ends at the first refill; a long silent one keeps the voice registered.
    std::vector<uint8_t> isnd = {'I', 'S', 'N', 'D', 0x22, 0x56, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    isnd.resize(16 + 0x8000, 0x88);
    WriteBytes(g_root + "/long.isnd", isnd);
    ASSERT_TRUE(clip->Load(u"\\long.isnd", nullptr, nullptr));
    playing->Play();
    stopped->Play();
    stopped->Stop();
    EXPECT_TRUE(playing->IsPlaying());
    out->Release();
    for (C_sound_voice *v : {playing, idle, stopped}) {
        EXPECT_EQ(v->GetOutput(), nullptr);
        v->Play();   // no output: nothing happens
        EXPECT_EQ(v->IsPlaying(), v == playing);
        v->Stop();
        EXPECT_FALSE(v->IsPlaying());
        v->Release();
    }
    clip->Release();
}

}  // namespace
