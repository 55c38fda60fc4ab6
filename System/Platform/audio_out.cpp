// The wave-out output: three buffers in rotation, refilled from the registered sources on the
// device's callback thread.
#include "audio_out.h"

#include <atomic>
#include <cstdlib>

#include "ce_kernel.h"
#include "ce_wave_out.h"
#include "fatal_error.h"
#include "mem_alloc.h"
#include "sound_clip.h"
#include "sound_voice.h"

void C_audio_out::AttachSource(C_audio_source *source)
{
    source->attached_next_ = attached_;
    attached_ = source;
}

void C_audio_out::DetachSource(C_audio_source *source)
{
    for (C_audio_source **p = &attached_; *p; p = &(*p)->attached_next_) {
        if (*p == source) {
            *p = source->attached_next_;
            source->attached_next_ = nullptr;
            return;
        }
    }
}

void C_audio_out::ForgetAttached()
{
    while (C_audio_source *s = attached_) {
        attached_ = s->attached_next_;
        s->attached_next_ = nullptr;
        s->output_ = nullptr;
    }
}

namespace {

const int BUFFER_COUNT = 3;
const int WAIT_ROUNDS = 100;   // of 10 ms: how long the device may take to open or give buffers back

class C_wave_audio_out : public C_audio_out {
public:
    C_wave_audio_out(uint32_t sample_rate, uint32_t channels, uint32_t flags);
    ~C_wave_audio_out() override { Destroy(); }

    C_sound_clip *CreateClip() override { return new C_sound_clip; }
    C_sound_voice *CreateVoice() override { return new C_sound_voice(this); }
    void AddSource(C_audio_source *source) override;
    void RemoveSource(C_audio_source *source, bool take_lock) override;
    uint32_t GetSampleRate() override { return rate_; }
    uint32_t GetChannels() override { return channels_; }
    void SetRunning(bool run) override;
    void SetVolume(int32_t volume) override { requested_volume_.store(volume); }
    void GetBufferInfo(int16_t *&first_buffer, uint32_t &samples_per_buffer) override
    {
        first_buffer = slots_[0].buffer;
        samples_per_buffer = samples_per_buffer_;
    }
    int32_t GetMaxVolume() override { return MAX_VOLUME; }
    void SetOutputVolume(int32_t volume) override { SetVolume(volume); }
    virtual int32_t QueryZero() { return 0; }

private:
    struct S_slot {
        int16_t *buffer;
        WAVEHDR header;
    };

    static void CALLBACK WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);
    void OnWaveMessage(HWAVEOUT device, UINT message, WAVEHDR *header);
    void FillBuffer(int slot);
    bool Registered(C_audio_source *source);
    bool AnyPrepared();
    void CloseDevice();
    void Destroy();

    uint32_t flags_;
    uint32_t rate_;
    uint32_t channels_;
    uint32_t samples_per_buffer_;
    S_slot slots_[BUFFER_COUNT];
    CRITICAL_SECTION lock_;
    C_audio_source *sources_;
    uint32_t source_count_;
    // The source that the running refill mixes next: a source removed from inside a Mix moves
    // it on, so the walk never reaches a source that is no longer in the list.
    C_audio_source *mix_next_;
    int32_t current_volume_;
    std::atomic<int32_t> requested_volume_;
    std::atomic<uint8_t> closing_;
    std::atomic<uint8_t> running_;
    std::atomic<uint8_t> opened_;
    HWAVEOUT device_;
};

C_wave_audio_out::C_wave_audio_out(uint32_t sample_rate, uint32_t channels, uint32_t flags)
    : flags_(flags), rate_(sample_rate), channels_(channels), sources_(nullptr), source_count_(0),
      mix_next_(nullptr), current_volume_(0x20000), requested_volume_(0x10000), closing_(0), running_(0),
      opened_(0), device_(nullptr)
{
    uint32_t per_second = sample_rate * channels;
    samples_per_buffer_ = (flags & FLAG_SHORT_BUFFERS ? per_second / 25 : per_second / 16) & ~15u;
    for (S_slot &s : slots_) {
        s.buffer = nullptr;
        MemSet(&s.header, 0, sizeof s.header);
    }
    InitializeCriticalSection(&lock_);

    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = sample_rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(channels * 2);
    format.nAvgBytesPerSec = sample_rate * format.nBlockAlign;
    format.cbSize = 0;
    UINT devices = waveOutGetNumDevs();
    for (UINT i = 0; i < devices && !device_; i++) {
        HWAVEOUT device;
        if (waveOutOpen(&device, i, &format, DWORD_PTR(&WaveOutProc), DWORD_PTR(this), CALLBACK_FUNCTION) ==
            MMSYSERR_NOERROR)
            device_ = device;
    }
    if (!device_)
        return;   // silent
    // The device sends its open notice on its own thread. One that never does is given up.
    for (int round = 0; !opened_.load() && round < WAIT_ROUNDS; round++)
        Sleep(10);
    if (!opened_.load()) {
        waveOutClose(device_);
        device_ = nullptr;
        return;
    }
    waveOutPause(device_);
    uint32_t bytes = samples_per_buffer_ * 2;
    for (S_slot &s : slots_)
        s.buffer = static_cast<int16_t *>(malloc(bytes ? bytes : 1));
    for (S_slot &s : slots_) {
        if (!s.buffer) {
            // Out of memory: no device rather than buffers that are not there.
            CloseDevice();
            return;
        }
    }
    for (int i = 0; i < BUFFER_COUNT; i++) {
        MemSet(slots_[i].buffer, 0, bytes);
        EnterCriticalSection(&lock_);
        FillBuffer(i);
        waveOutWrite(device_, &slots_[i].header, sizeof(WAVEHDR));
        LeaveCriticalSection(&lock_);
    }
    waveOutRestart(device_);
    running_.store(1);
}

void CALLBACK C_wave_audio_out::WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                            DWORD_PTR)
{
    reinterpret_cast<C_wave_audio_out *>(instance)->OnWaveMessage(device, message,
                                                                  reinterpret_cast<WAVEHDR *>(param1));
}

void C_wave_audio_out::OnWaveMessage(HWAVEOUT device, UINT message, WAVEHDR *header)
{
    switch (message) {
    case WOM_OPEN:
        opened_.store(1);
        break;
    case WOM_CLOSE:
        opened_.store(0);
        break;
    case WOM_DONE: {
        int slot = int(header->dwUser);
        waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
        // Closing is set under the lock: once it is, no buffer goes back to the device.
        EnterCriticalSection(&lock_);
        if (!closing_.load()) {
            FillBuffer(slot);
            waveOutWrite(device, header, sizeof(WAVEHDR));
        }
        LeaveCriticalSection(&lock_);
        break;
    }
    }
}

void C_wave_audio_out::FillBuffer(int slot)
{
    EnterCriticalSection(&lock_);
    int16_t *buffer = slots_[slot].buffer;
    if (!(flags_ & FLAG_SOURCES_FILL && source_count_ > 0))
        MemSet(buffer, 0, samples_per_buffer_ * 2);
    int32_t requested = requested_volume_.load();
    if (requested != current_volume_) {
        current_volume_ = requested;
        uint32_t v = requested < 0 ? 0 : requested > 0xFFFF ? 0xFFFF : uint32_t(requested);
        waveOutSetVolume(device_, v | v << 16);
    }
    for (C_audio_source *s = sources_; s; s = mix_next_) {
        mix_next_ = NextOf(s);
        s->Mix(buffer, samples_per_buffer_, MIX_GAIN);
    }
    mix_next_ = nullptr;
    WAVEHDR &h = slots_[slot].header;
    h.lpData = reinterpret_cast<LPSTR>(buffer);
    h.dwBufferLength = samples_per_buffer_ * 2;
    h.dwUser = DWORD_PTR(slot);
    __atomic_store_n(&h.dwFlags, DWORD(0), __ATOMIC_RELEASE);
    waveOutPrepareHeader(device_, &h, sizeof(WAVEHDR));
    LeaveCriticalSection(&lock_);
}

bool C_wave_audio_out::Registered(C_audio_source *source)
{
    for (C_audio_source *s = sources_; s; s = NextOf(s))
        if (s == source)
            return true;
    return false;
}

void C_wave_audio_out::AddSource(C_audio_source *source)
{
    EnterCriticalSection(&lock_);
    // A source already in the list would close it into a ring (a tail has no next link), so
    // the whole list is looked through, not only the head.
    bool twice = NextOf(source) != nullptr || Registered(source);
    if (!twice) {
        NextOf(source) = sources_;
        sources_ = source;
        source_count_++;
    }
    LeaveCriticalSection(&lock_);
    if (twice)
        FatalError("Can't snd reg.", 0);
}

void C_wave_audio_out::RemoveSource(C_audio_source *source, bool take_lock)
{
    if (take_lock)
        EnterCriticalSection(&lock_);
    for (C_audio_source **p = &sources_; *p; p = &NextOf(*p)) {
        if (*p == source) {
            if (mix_next_ == source)
                mix_next_ = NextOf(source);
            *p = NextOf(source);
            NextOf(source) = nullptr;
            source_count_--;
            break;
        }
    }
    if (take_lock)
        LeaveCriticalSection(&lock_);
}

void C_wave_audio_out::SetRunning(bool run)
{
    if (!device_ || run == (running_.load() != 0))
        return;
    if (run)
        waveOutRestart(device_);
    else
        waveOutPause(device_);
    running_.store(run);
}

bool C_wave_audio_out::AnyPrepared()
{
    for (S_slot &s : slots_)
        if (__atomic_load_n(&s.header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_PREPARED)
            return true;
    return false;
}

// Frees the buffers only once the device has given them back and is closed: a device that
// keeps them (it cannot be closed) keeps them for good.
void C_wave_audio_out::CloseDevice()
{
    bool closed = true;
    if (device_) {
        if (AnyPrepared())
            waveOutReset(device_);
        closed = waveOutClose(device_) == MMSYSERR_NOERROR;
        device_ = nullptr;
    }
    if (!closed)
        return;
    for (S_slot &s : slots_) {
        free(s.buffer);
        s.buffer = nullptr;
    }
}

void C_wave_audio_out::Destroy()
{
    // Under the lock, so no refill is under way and none starts: from here on no source is
    // mixed and no buffer goes back to the device.
    EnterCriticalSection(&lock_);
    closing_.store(1);
    while (C_audio_source *s = sources_) {
        sources_ = NextOf(s);
        NextOf(s) = nullptr;
        ClearOutput(s);
    }
    source_count_ = 0;
    ForgetAttached();
    LeaveCriticalSection(&lock_);

    if (device_ && opened_.load()) {
        if (!running_.load())
            waveOutRestart(device_);   // queued buffers finish and come back
        for (int round = 0; AnyPrepared() && round < WAIT_ROUNDS; round++)
            Sleep(10);
    }
    // The buffers still out are taken back by a reset before the close.
    CloseDevice();
    DeleteCriticalSection(&lock_);
}

}  // namespace

C_audio_out *CreateAudioOut(uint32_t sample_rate, uint32_t channels, uint32_t flags)
{
    return new C_wave_audio_out(sample_rate, channels, flags);
}
