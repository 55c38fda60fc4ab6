// C_sound_voice: plays one C_sound_clip at a time through an audio output, as one more source
// of it, resampling the clip to the output's rate in 8.8 fixed point.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio_out.h"
#include "ce_kernel.h"
#include "smart_ptr.h"
#include "sound_clip.h"

class C_sound_voice : public C_audio_source {
public:
    // Made by C_audio_out::CreateVoice; stopped until Play.
    explicit C_sound_voice(C_audio_out *output);
    ~C_sound_voice() override;

    // Adds the clip from the current position; at its end the voice unregisters itself.
    void Mix(int16_t *buffer, uint32_t count, uint32_t gain) override;

    // Stops, then holds clip (null allowed).
    virtual void SetClip(C_sound_clip *clip);
    // From the start; a playing voice restarts. Needs a clip and an output.
    virtual void Play();
    virtual void Stop();
    virtual bool IsPlaying();
    // 16.16, 0x10000 full.
    virtual void SetVolume(int32_t volume);
    virtual void GetVolume(int32_t &volume);
    virtual uint32_t GetClipLengthMs();
    virtual uint32_t GetPositionMs();
    // Clamped to the clip's end. A 4-bit clip goes on decoding from there with the value it had.
    // During a refill it waits for the refill's end, so the refill does not overwrite it.
    virtual void SetPositionMs(uint32_t ms);

    // The clip samples that one output frame moves on, 8.8; at least 1, so that a clip far
    // slower than the output still advances and ends.
    uint32_t GetStep() const { return step_; }

private:
    void End();

    C_smart_ptr<C_sound_clip> clip_;
    // Set while registered; the callback thread clears it at the clip's end.
    std::atomic<uint8_t> playing_;
    std::atomic<uint32_t> position_;      // 8.8 in clip samples
    std::atomic<int32_t> volume_;
    uint32_t step_;
    int32_t running_value_;               // of the 4-bit decoder
    std::atomic<uint32_t> codes_decoded_; // 4-bit codes taken into the running value
    // Held by Mix (inside the output's lock) and by SetPositionMs: a position set from the
    // user-interface thread lands between refills.
    CRITICAL_SECTION position_lock_;
};
