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
    // Everything the device may touch: the callback's target, the lock it takes, the flags it
    // sets and reads, the headers and buffers it holds. A device that cannot be closed may go on
    // using them after the output is gone, so they live apart from it and are freed only once
    // the device is closed (never, when it cannot be).
    struct S_device_link {
        CRITICAL_SECTION lock;
        std::atomic<uint8_t> closing;   // set under the lock: no refill, no buffer back to the device
        std::atomic<uint8_t> opened;
        C_wave_audio_out *owner;        // refills while not closing
        S_slot slots[BUFFER_COUNT];
    };

    static void CALLBACK WaveOutProc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);
    static void OnWaveMessage(S_device_link *link, HWAVEOUT device, UINT message, WAVEHDR *header);
    void FillBuffer(int slot);
    bool Registered(C_audio_source *source);
    bool AnyPrepared();
    void CloseDevice();
    void Destroy();

    uint32_t flags_;
    uint32_t rate_;
    uint32_t channels_;
    uint32_t samples_per_buffer_;
    S_device_link *link_;
    S_slot *slots_;              // the link's
    CRITICAL_SECTION &lock_;     // the link's
    C_audio_source *sources_;
    uint32_t source_count_;
    // The source that the running refill mixes next: a source removed from inside a Mix moves
    // it on, so the walk never reaches a source that is no longer in the list.
    C_audio_source *mix_next_;
    int32_t current_volume_;
    std::atomic<int32_t> requested_volume_;
    std::atomic<uint8_t> running_;
    HWAVEOUT device_;
    bool device_kept_;   // the device would not close: it keeps the link
};

C_wave_audio_out::C_wave_audio_out(uint32_t sample_rate, uint32_t channels, uint32_t flags)
    : flags_(flags), rate_(sample_rate), channels_(channels), link_(new S_device_link), slots_(link_->slots),
      lock_(link_->lock), sources_(nullptr), source_count_(0), mix_next_(nullptr), current_volume_(0x20000),
      requested_volume_(0x10000), running_(0), device_(nullptr), device_kept_(false)
{
    uint32_t per_second = sample_rate * channels;
    samples_per_buffer_ = (flags & FLAG_SHORT_BUFFERS ? per_second / 25 : per_second / 16) & ~15u;
    link_->closing.store(0);
    link_->opened.store(0);
    link_->owner = this;
    for (int i = 0; i < BUFFER_COUNT; i++) {
        slots_[i].buffer = nullptr;
        MemSet(&slots_[i].header, 0, sizeof slots_[i].header);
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
        if (waveOutOpen(&device, i, &format, DWORD_PTR(&WaveOutProc), DWORD_PTR(link_), CALLBACK_FUNCTION) ==
            MMSYSERR_NOERROR)
            device_ = device;
    }
    if (!device_)
        return;   // silent
    // The device sends its open notice on its own thread. One that never does is given up.
    for (int round = 0; !link_->opened.load() && round < WAIT_ROUNDS; round++)
        Sleep(10);
    if (!link_->opened.load()) {
        CloseDevice();
        return;
    }
    waveOutPause(device_);
    uint32_t bytes = samples_per_buffer_ * 2;
    for (int i = 0; i < BUFFER_COUNT; i++)
        slots_[i].buffer = static_cast<int16_t *>(malloc(bytes ? bytes : 1));
    for (int i = 0; i < BUFFER_COUNT; i++) {
        if (!slots_[i].buffer) {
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
    OnWaveMessage(reinterpret_cast<S_device_link *>(instance), device, message, reinterpret_cast<WAVEHDR *>(param1));
}

// Touches only the link: after the output's end the device may still call, and then finds the
// link closing.
void C_wave_audio_out::OnWaveMessage(S_device_link *link, HWAVEOUT device, UINT message, WAVEHDR *header)
{
    switch (message) {
    case WOM_OPEN:
        link->opened.store(1);
        break;
    case WOM_CLOSE:
        link->opened.store(0);
        break;
    case WOM_DONE: {
        int slot = int(header->dwUser);
        waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
        // Closing is set under the lock: once it is, no buffer goes back to the device.
        EnterCriticalSection(&link->lock);
        if (!link->closing.load()) {
            link->owner->FillBuffer(slot);
            waveOutWrite(device, header, sizeof(WAVEHDR));
        }
        LeaveCriticalSection(&link->lock);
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
    for (int i = 0; i < BUFFER_COUNT; i++)
        if (__atomic_load_n(&slots_[i].header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_PREPARED)
            return true;
    return false;
}

// A device that will not close keeps what it may still use: device_kept_ tells Destroy to leave
// the link alone.
void C_wave_audio_out::CloseDevice()
{
    if (!device_)
        return;
    if (AnyPrepared())
        waveOutReset(device_);
    device_kept_ = waveOutClose(device_) != MMSYSERR_NOERROR;
    device_ = nullptr;
}

void C_wave_audio_out::Destroy()
{
    // Under the lock, so no refill is under way and none starts: from here on no source is
    // mixed and no buffer goes back to the device.
    EnterCriticalSection(&lock_);
    link_->closing.store(1);
    while (C_audio_source *s = sources_) {
        sources_ = NextOf(s);
        NextOf(s) = nullptr;
        ClearOutput(s);
    }
    source_count_ = 0;
    ForgetAttached();
    LeaveCriticalSection(&lock_);

    if (device_ && link_->opened.load()) {
        if (!running_.load())
            waveOutRestart(device_);   // queued buffers finish and come back
        for (int round = 0; AnyPrepared() && round < WAIT_ROUNDS; round++)
            Sleep(10);
    }
    // The buffers still out are taken back by a reset before the close.
    CloseDevice();
    if (device_kept_) {
        // The device may still hand the buffers back and call: the link stays, closing, with
        // its lock, headers and buffers, for as long as the program runs.
        EnterCriticalSection(&lock_);
        link_->owner = nullptr;
        LeaveCriticalSection(&lock_);
        return;
    }
    for (int i = 0; i < BUFFER_COUNT; i++)
        free(slots_[i].buffer);
    DeleteCriticalSection(&lock_);
    delete link_;
}

}  // namespace

C_audio_out *CreateAudioOut(uint32_t sample_rate, uint32_t channels, uint32_t flags)
{
    return new C_wave_audio_out(sample_rate, channels, flags);
}
