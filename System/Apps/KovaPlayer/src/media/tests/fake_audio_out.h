// An audio output for the MP3 decoder's tests and benchmark: it plays nothing, has a rate and
// channels, and records registrations; the caller pulls the PCM with Mix itself.
#pragma once

#include <cstdint>

#include "audio_out.h"

namespace mp3_test {

// An audio output that plays nothing: it has a rate and channels and records registrations.
class C_fake_audio_out : public C_audio_out {
public:
    C_fake_audio_out(uint32_t rate, uint32_t channels) : rate_(rate), channels_(channels) {}
    C_sound_clip *CreateClip() override { return nullptr; }
    C_sound_voice *CreateVoice() override { return nullptr; }
    void AddSource(C_audio_source *) override { sources++; }
    void RemoveSource(C_audio_source *, bool) override { sources--; }
    uint32_t GetSampleRate() override { return rate_; }
    uint32_t GetChannels() override { return channels_; }
    void SetRunning(bool run) override { running = run; }
    void SetVolume(int32_t) override {}
    void GetBufferInfo(int16_t *&first, uint32_t &count) override
    {
        first = nullptr;
        count = 0;
    }
    int32_t GetMaxVolume() override { return MAX_VOLUME; }
    void SetOutputVolume(int32_t) override {}

    int sources = 0;
    bool running = false;

private:
    uint32_t rate_, channels_;
};

}  // namespace mp3_test
