// Voices: clips mixed into the output's buffers on its callback thread.
#include "sound_voice.h"

#include "fixed.h"

// Starts at full volume (0x10000, 16.16), at position 0 and not playing.
C_sound_voice::C_sound_voice(C_audio_out *output)
    : playing_(0), position_(0), volume_(0x10000), step_(0), running_value_(0), codes_decoded_(0)
{
    InitializeCriticalSection(&position_lock_);
    output_ = output;
    if (output)
        output->AttachSource(this);
}

C_sound_voice::~C_sound_voice()
{
    // Stop comes first so the voice leaves the source list before it is detached and its lock is
    // deleted.
    Stop();
    if (output_)
        output_->DetachSource(this);
    DeleteCriticalSection(&position_lock_);
}

void C_sound_voice::SetClip(C_sound_clip *clip)
{
    Stop();
    clip_ = clip;
    step_ = 0;
    if (clip && output_ && output_->GetSampleRate()) {
        // The rate ratio is formed in 16.16 and shifted to 8.8: an 11025 Hz clip on a 22050 Hz
        // output gives 0x8000 >> 8 = 0x80, half a clip sample per frame.
        step_ = uint32_t((uint64_t(clip->GetSampleRate()) << 16) / output_->GetSampleRate()) >> 8;
        if (!step_)
            step_ = 1;   // below 1/256 of the output's rate: the clip would never move on
    }
}

void C_sound_voice::Play()
{
    if (clip_.IsNull() || !output_)
        return;
    // A restart leaves the list first, so no refill is using the old position meanwhile.
    if (playing_.load())
        output_->RemoveSource(this, true);
    // The position and decoder are reset before playing_ is set and the voice is added, so its
    // first refill starts at sample 0.
    position_.store(0);
    running_value_ = 0;
    codes_decoded_.store(0);
    playing_.store(1);
    output_->AddSource(this);
}

void C_sound_voice::Stop()
{
    if (!playing_.load())
        return;
    if (output_)
        output_->RemoveSource(this, true);
    playing_.store(0);
}

bool C_sound_voice::IsPlaying() { return playing_.load() != 0; }
void C_sound_voice::SetVolume(int32_t volume) { volume_.store(volume); }
void C_sound_voice::GetVolume(int32_t &volume) { volume = volume_.load(); }

uint32_t C_sound_voice::GetClipLengthMs()
{
    return clip_.IsNull() ? 0 : clip_->GetLengthMs();
}

uint32_t C_sound_voice::GetPositionMs()
{
    if (clip_.IsNull() || !clip_->GetSampleRate())
        return 0;
    return uint32_t(uint64_t(position_.load() >> 8) * 1000 / clip_->GetSampleRate());
}

void C_sound_voice::SetPositionMs(uint32_t ms)
{
    if (clip_.IsNull())
        return;
    // 500 ms at 8000 Hz is sample 4000; codes_decoded_ moves there too, so the codes before it are
    // never added.
    uint64_t sample = uint64_t(ms) * clip_->GetSampleRate() / 1000;
    if (sample > clip_->GetSampleCount())
        sample = clip_->GetSampleCount();
    EnterCriticalSection(&position_lock_);
    codes_decoded_.store(uint32_t(sample));
    position_.store(uint32_t(sample) << 8);
    LeaveCriticalSection(&position_lock_);
}

// Called from Mix, under the output's lock.
void C_sound_voice::End()
{
    if (output_)
        output_->RemoveSource(this, false);
    playing_.store(0);
}

void C_sound_voice::Mix(int16_t *buffer, uint32_t count, uint32_t gain)
{
    C_sound_clip *clip = clip_.Get();
    if (!clip) {
        End();
        return;
    }
    EnterCriticalSection(&position_lock_);
    // Volume and the output's gain are combined once per refill, under the position lock.
    int64_t v = C_fixed::FromRaw(volume_.load()).Mul(C_fixed::FromRaw(int32_t(gain))).Raw();
    uint32_t channels = output_ && output_->GetChannels() == 2 ? 2 : 1;
    // count holds interleaved samples; each stereo frame gets the same value in both channels.
    uint32_t frames = count / channels;
    const uint8_t *data = clip->GetData();
    const uint32_t samples = clip->GetSampleCount();
    // Position and decoder state are worked on in locals and stored back before the lock is
    // released.
    uint32_t position = position_.load();
    uint32_t decoded = codes_decoded_.load();
    bool ended = false;
    for (uint32_t f = 0; f < frames; f++) {
        uint32_t i = position >> 8;
        // Also for a voice set to the very end: nothing past the last sample is read.
        if (i >= samples) {
            ended = true;
            break;
        }
        int32_t e;
        switch (clip->GetFormat()) {
        case C_sound_clip::FORMAT_8BIT:
            // With v at 0x10000, an 8-bit sample of 100 becomes 100 * 0x10000 >> 8 = 25600, the
            // level of a 16-bit sample of 25600.
            e = int32_t(v * int8_t(data[i]) >> 8);
            break;
        case C_sound_clip::FORMAT_16BIT:
            e = int32_t(v * reinterpret_cast<const int16_t *>(data)[i] >> 16);
            break;
        default:
            // Codes are decoded in order up to sample i, so a step above 1.0 still adds every
            // skipped code; decoded only grows here.
            while (decoded <= i) {
                uint8_t b = data[decoded >> 1];
                running_value_ += C_sound_clip::ISND_STEPS[decoded & 1 ? b >> 4 : b & 15];
                decoded++;
            }
            e = int32_t(v * running_value_ >> 8);
            break;
        }
        // Voices add with 16-bit wrap-around; the gain keeps three of them in range.
        for (uint32_t c = 0; c < channels; c++) {
            int16_t &out = buffer[f * channels + c];
            out = int16_t(uint16_t(uint16_t(out) + uint16_t(e)));
        }
        position += step_;
        // The end is caught right after the last sample is mixed, so the voice is removed in the
        // same refill rather than the next.
        if ((position >> 8) >= samples) {
            ended = true;
            break;
        }
    }
    position_.store(position);
    codes_decoded_.store(decoded);
    LeaveCriticalSection(&position_lock_);
    // End runs after the position is stored and the lock is released; a later Play starts again
    // from 0.
    if (ended)
        End();
}
