// C_audio_out: 16-bit PCM through the platform's wave-out device, three buffers in rotation.
// The output makes no sound of its own: whenever the device hands a buffer back, every
// registered C_audio_source mixes into it (on the wave-out callback thread, under the output's
// lock) before it goes back to the device.
//
// Lock order: the output's lock first, a source's own lock second. Code on the user-interface
// thread never takes the output's lock while holding a source's lock.
#pragma once

#include <cstdint>

#include "ref_object.h"

class C_audio_out;
class C_sound_clip;
class C_sound_voice;

class C_audio_source : public C_ref_object {
public:
    C_audio_source() : next_(nullptr), output_(nullptr), attached_next_(nullptr) {}

    // Adds (or, for a source that owns the whole buffer, writes) its next count 16-bit values
    // into buffer; gain is a 16-bit factor (0x5555 from the output, so three sources fit).
    // Runs on the callback thread with the output's lock held.
    virtual void Mix(int16_t *buffer, uint32_t count, uint32_t gain) = 0;

    // The output the source plays through (not counted); cleared when that output is destroyed.
    C_audio_out *GetOutput() const { return output_; }

protected:
    friend class C_audio_out;
    C_audio_source *next_;            // next registered source of the output; null at the end
    C_audio_out *output_;
    C_audio_source *attached_next_;   // the output's list of sources that point at it
};

class C_audio_out : public C_ref_object {
public:
    enum {
        FLAG_SHORT_BUFFERS = 1,   // 1/25 s buffers instead of 1/16 s
        FLAG_SOURCES_FILL = 2,    // the sources write the whole buffer: it is not cleared first
    };
    static const uint32_t MIX_GAIN = 0x5555;
    static const int32_t MAX_VOLUME = 0x10000;

    virtual C_sound_clip *CreateClip() = 0;
    // A voice that plays through this output.
    virtual C_sound_voice *CreateVoice() = 0;
    // Fatal "Can't snd reg." for a source that is registered already.
    virtual void AddSource(C_audio_source *source) = 0;
    // Unregisters source (nothing when it is not registered); take_lock false only from inside
    // a Mix, where the caller holds the lock.
    virtual void RemoveSource(C_audio_source *source, bool take_lock) = 0;
    virtual uint32_t GetSampleRate() = 0;
    virtual uint32_t GetChannels() = 0;
    // Pauses or resumes the device.
    virtual void SetRunning(bool run) = 0;
    // 16.16 (0x10000 full); applied to the device at the next refill.
    virtual void SetVolume(int32_t volume) = 0;
    // The first buffer (null without a device) and the 16-bit values of each buffer.
    virtual void GetBufferInfo(int16_t *&first_buffer, uint32_t &samples_per_buffer) = 0;
    virtual int32_t GetMaxVolume() = 0;
    virtual void SetOutputVolume(int32_t volume) = 0;

    // A source created for this output (a voice) is attached, so that the output's destruction
    // can clear its output even while it is not registered. Both on the user-interface thread.
    void AttachSource(C_audio_source *source);
    void DetachSource(C_audio_source *source);

protected:
    C_audio_out() : attached_(nullptr) {}
    // Clears the output of every attached source.
    void ForgetAttached();
    static C_audio_source *&NextOf(C_audio_source *source) { return source->next_; }
    static void ClearOutput(C_audio_source *source) { source->output_ = nullptr; }

private:
    C_audio_source *attached_;
};

// The output with one reference. Without a wave-out device that opens it stays silent, and
// every operation that needs the device does nothing.
C_audio_out *CreateAudioOut(uint32_t sample_rate, uint32_t channels, uint32_t flags);
