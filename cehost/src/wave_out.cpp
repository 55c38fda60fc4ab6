// Wave-out devices: a thread per open device plays the queued buffers against the wall clock at
// the opened rate, hands them to the sink as they start and back to the program (WOM_DONE) as
// they end, and makes every callback of that device.
#include "ce_wave_out.h"

#include <pthread.h>
#include <signal.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "internal.h"
#include "wave_out_sink.h"

namespace cehost {

namespace {

typedef std::chrono::steady_clock Clock;

// STUCK holds playback and the clock; STUCK_HARD also makes waveOutReset return at once with
// nothing done. Only UnstickWaveOut clears either.
enum Stuck { NOT_STUCK, STUCK, STUCK_HARD };

// Header flags are read by the program's other threads while the device changes them.
void SetFlags(WAVEHDR *h, DWORD flags) { __atomic_store_n(&h->dwFlags, flags, __ATOMIC_RELEASE); }
// Acquire pairs with the release in SetFlags, so a thread that sees WHDR_DONE also sees what the
// device stored before it.
DWORD Flags(const WAVEHDR *h) { return __atomic_load_n(&h->dwFlags, __ATOMIC_ACQUIRE); }

struct Callback {
    UINT message;
    WAVEHDR *header;
};

// Shared by the program's threads and the device thread; the fields below are used under lock, and
// thread is joined outside it.
struct Device {
    std::mutex lock;
    std::condition_variable changed;
    HWAVEOUT handle = nullptr;
    WAVEFORMATEX format = {};
    WAVEOUTPROC proc = nullptr;
    DWORD_PTR instance = 0;
    // When false, no WOM_OPEN is posted.
    bool open_notice = true;
    Stuck stuck = NOT_STUCK;
    std::unique_ptr<WaveSink> sink;

    std::deque<WAVEHDR *> queue;       // written, not yet done; the front one plays
    bool head_started = false;         // the front buffer went to the sink
    std::deque<Callback> pending;      // callbacks not yet made
    // Callbacks queued and callbacks made since open; waveOutReset waits for delivered to reach
    // posted.
    uint64_t posted = 0, delivered = 0;
    bool paused = false;
    bool closing = false;
    // Left level in the low word, right in the high; all ones passes the bytes untouched.
    DWORD volume = 0xFFFFFFFFu;

    // Position in frames: while the clock runs, anchor_frames + elapsed time x rate, never past
    // the end of the front buffer; while it stands (paused, nothing queued), frozen.
    uint64_t done_frames = 0;          // frames of the buffers finished since open or reset
    bool clock_running = false;
    Clock::time_point anchor_time;
    uint64_t anchor_frames = 0;
    // The position held while the clock is stopped.
    uint64_t frozen = 0;
    uint64_t played_before_reset = 0;  // frames played before the last reset

    std::thread thread;
    std::thread::id thread_id;

    // Whole frames only: a 10-byte buffer of 16-bit stereo (block 4) is 2 frames.
    uint64_t FramesOf(const WAVEHDR *h) const { return h->dwBufferLength / format.nBlockAlign; }

    uint64_t Limit() const { return done_frames + (queue.empty() ? 0 : FramesOf(queue.front())); }
    // Played since open, resets included.
    uint64_t PlayedMs(Clock::time_point now) const
    {
        // 44100 frames at 44100 Hz make 1000 ms.
        return (played_before_reset + Position(now)) * 1000 / format.nSamplesPerSec;
    }

    uint64_t Position(Clock::time_point now) const
    {
        if (!clock_running)
            return frozen;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_time).count();
        // Elapsed time is clamped at zero, then scaled: 0.5 s at 8000 Hz from anchor 0 gives 4000
        // frames, cut to Limit if the front buffer ends sooner.
        uint64_t p = anchor_frames + uint64_t(ns > 0 ? ns : 0) * format.nSamplesPerSec / 1000000000u;
        return p < Limit() ? p : Limit();
    }
    void StopClock(Clock::time_point now)
    {
        // The clock stops where it had got to; StartClock later counts on from that frame, so
        // stopped time adds nothing.
        frozen = Position(now);
        clock_running = false;
    }
    void StartClock(Clock::time_point now)
    {
        anchor_time = now;
        anchor_frames = frozen;
        clock_running = true;
    }
    Clock::time_point TimeOf(uint64_t frames) const
    {
        // The inverse of Position, for frames not below anchor_frames: an end at 22050 frames from
        // anchor 0 at 44100 Hz is due 0.5 s after anchor_time.
        uint64_t ns = (frames - anchor_frames) * 1000000000u / format.nSamplesPerSec;
        return anchor_time + std::chrono::nanoseconds(ns);
    }
    void Post(UINT message, WAVEHDR *header)
    {
        pending.push_back({message, header});
        posted++;
        // Wakes the device thread, which makes the callback, and any waveOutReset waiting for it.
        changed.notify_all();
    }
    // A buffer goes back to the program.
    void Finish(WAVEHDR *h)
    {
        // The flags change before the callback is queued, so the callback sees the header done.
        SetFlags(h, (Flags(h) & ~WHDR_INQUEUE) | WHDR_DONE);
        Post(WOM_DONE, h);
    }

    void ToSink(const WAVEHDR *h);
    void Run();
};

void Device::ToSink(const WAVEHDR *h)
{
    // Bytes past the last whole frame are not written.
    size_t bytes = size_t(FramesOf(h)) * format.nBlockAlign;
    if (volume == 0xFFFFFFFFu || bytes == 0) {
        sink->Write(reinterpret_cast<const uint8_t *>(h->lpData), bytes);
        return;
    }
    // Mono uses the left level for every sample.
    DWORD left = volume & 0xFFFF, right = format.nChannels == 2 ? volume >> 16 : left;
    std::vector<uint8_t> scaled(bytes);
    const uint8_t *in = reinterpret_cast<const uint8_t *>(h->lpData);
    if (format.wBitsPerSample == 16) {
        for (size_t i = 0; i < bytes / 2; i++) {
            // 16-bit samples are little-endian and interleaved, and the sample index modulo the
            // channel count picks left (0) or right (1). Sample 1000 at level 0x8000 becomes 1000
            // x 32768 / 65535 = 500.
            int32_t s = int16_t(in[2 * i] | (in[2 * i + 1] << 8));
            s = s * int32_t(i % format.nChannels ? right : left) / 0xFFFF;
            scaled[2 * i] = uint8_t(s);
            scaled[2 * i + 1] = uint8_t(s >> 8);
        }
    } else {
        // 8-bit samples are unsigned around 128: byte 228 at level 0x8000 is 100 x 32768 / 65535 =
        // 50 above centre, so 178.
        for (size_t i = 0; i < bytes; i++)
            scaled[i] = uint8_t((int32_t(in[i]) - 128) * int32_t(i % format.nChannels ? right : left) / 0xFFFF + 128);
    }
    sink->Write(scaled.data(), bytes);
}

void Device::Run()
{
    // A sink command that has gone must not end the program: the write fails instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // Blocked for this thread only.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    // Held except while a callback runs or the thread waits.
    std::unique_lock<std::mutex> hold(lock);
    if (open_notice)
        Post(WOM_OPEN, nullptr);
    for (;;) {
        // Pending callbacks come first, before closing or playing, so every WOM_DONE is made
        // before WOM_CLOSE.
        if (!pending.empty()) {
            Callback c = pending.front();
            pending.pop_front();
            // The lock is dropped for the call, so the callback may call this device's functions;
            // waveOutClose and waveOutReset check the thread id to tell this case.
            hold.unlock();
            if (proc)
                proc(handle, c.message, instance, DWORD_PTR(c.header), 0);
            hold.lock();
            // Counted only after the callback returns.
            delivered++;
            changed.notify_all();
            continue;
        }
        if (closing)
            break;
        Clock::time_point now = Clock::now();
        // Nothing to play, paused or stuck: the position freezes and the thread sleeps until
        // notified.
        if (queue.empty() || paused || stuck != NOT_STUCK) {
            if (clock_running)
                StopClock(now);
            changed.wait(hold);
            continue;
        }
        WAVEHDR *h = queue.front();
        if (!clock_running)
            StartClock(now);
        // Each buffer goes to the sink once, when it first reaches the front with the clock
        // running.
        if (!head_started) {
            head_started = true;
            ToSink(h);
        }
        uint64_t end = Limit();
        Clock::time_point due = TimeOf(end);
        // A write, pause, reset or close can end the wait early, so the loop checks everything
        // again.
        if (now < due) {
            changed.wait_until(hold, due);
            continue;
        }
        // done_frames moves to the buffer's end, so Limit now reaches the end of the next one.
        done_frames = end;
        queue.pop_front();
        head_started = false;
        Finish(h);
        if (queue.empty()) {
            // Nothing more to play: the position stands at the end until more comes.
            frozen = done_frames;
            clock_running = false;
        }
    }
    hold.unlock();
    // The sink is released outside the lock; WOM_CLOSE is made directly, after every pending
    // callback.
    sink.reset();
    if (proc)
        proc(handle, WOM_CLOSE, instance, 0, 0);
}

std::mutex g_devices_lock;
// Never destroyed: a device that could not be closed keeps its thread until the process ends.
std::map<uintptr_t, std::shared_ptr<Device>> &Devices()
{
    static auto *devices = new std::map<uintptr_t, std::shared_ptr<Device>>;
    return *devices;
}
// Handles are consecutive numbers handed out under g_devices_lock and never reused while the
// process runs.
uintptr_t g_next_handle = 0x5700;
HWAVEOUT g_last_opened = nullptr;
uint64_t g_closed_ms = 0;   // what the devices closed so far had played

std::shared_ptr<Device> Find(HWAVEOUT handle)
{
    std::lock_guard<std::mutex> hold(g_devices_lock);
    auto it = Devices().find(uintptr_t(handle));
    // The copy of the shared pointer keeps the device alive for the caller even if waveOutClose
    // erases it meanwhile.
    return it == Devices().end() ? nullptr : it->second;
}

bool FormatValid(const WAVEFORMATEX *f)
{
    if (f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2))
        return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return false;
    if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 192000)
        return false;
    // For 44100 Hz 16-bit stereo, nBlockAlign must be 4 and nAvgBytesPerSec 176400.
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

bool HeaderValid(const WAVEHDR *h, UINT size)
{
    // Null data is allowed only with zero length.
    return h && size >= sizeof(WAVEHDR) && (h->lpData || h->dwBufferLength == 0);
}

// Prepares or unprepares a header; not while the device holds it.
MMRESULT SetPrepared(HWAVEOUT device, WAVEHDR *header, UINT size, bool prepared)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!HeaderValid(header, size))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(d->lock);
    DWORD flags = Flags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    SetFlags(header, prepared ? flags | WHDR_PREPARED : flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

}  // namespace

int OpenWaveOutCount()
{
    std::lock_guard<std::mutex> hold(g_devices_lock);
    return int(Devices().size());
}

HWAVEOUT LastOpenedWaveOut()
{
    std::lock_guard<std::mutex> hold(g_devices_lock);
    return g_last_opened;
}

uint64_t PlayedWaveOutMs()
{
    std::lock_guard<std::mutex> hold(g_devices_lock);
    uint64_t ms = g_closed_ms;
    Clock::time_point now = Clock::now();
    for (const auto &d : Devices()) {
        // The global lock is taken before each device's lock, the same order as in waveOutClose.
        std::lock_guard<std::mutex> device(d.second->lock);
        ms += d.second->PlayedMs(now);
    }
    return ms;
}

void UnstickWaveOut(HWAVEOUT device)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return;
    std::lock_guard<std::mutex> hold(d->lock);
    d->stuck = NOT_STUCK;
    d->changed.notify_all();
}

}  // namespace cehost

using namespace cehost;

UINT waveOutGetNumDevs()
{
    // No device while the wave-out-missing fault is set.
    return Fault("wave-out-missing") ? 0 : 1;
}

MMRESULT waveOutOpen(LPHWAVEOUT device_out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    UINT devices = waveOutGetNumDevs();
    if (devices == 0)
        return MMSYSERR_NODRIVER;
    if (device != WAVE_MAPPER && device >= devices)
        return MMSYSERR_BADDEVICEID;
    DWORD kind = flags & CALLBACK_TYPEMASK;
    // Only no callback or a function callback, with WAVE_FORMAT_QUERY the one other flag allowed.
    if ((kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION) || (flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)))
        return MMSYSERR_INVALFLAG;
    if (!FormatValid(format))
        return WAVERR_BADFORMAT;
    // A query only checks the format; nothing opens and device_out may be null.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!device_out)
        return MMSYSERR_INVALPARAM;
    if (Fault("wave-out-open-fails"))
        return MMSYSERR_ALLOCATED;

    auto d = std::make_shared<Device>();
    d->format = *format;
    d->format.cbSize = 0;
    d->proc = kind == CALLBACK_FUNCTION ? reinterpret_cast<WAVEOUTPROC>(callback) : nullptr;
    d->instance = instance;
    d->open_notice = !Fault("wave-out-no-open-notice");
    if (const char *stuck = Fault("wave-out-stuck"))
        d->stuck = std::string(stuck) == "hard" ? STUCK_HARD : STUCK;
    d->sink = OpenWaveSink(d->format);
    {
        std::lock_guard<std::mutex> hold(g_devices_lock);
        d->handle = reinterpret_cast<HWAVEOUT>(g_next_handle++);
        Devices()[uintptr_t(d->handle)] = d;
        g_last_opened = d->handle;
    }
    *device_out = d->handle;
    // The thread starts holding the device lock, so it cannot call back before the handle is out.
    std::lock_guard<std::mutex> hold(d->lock);
    // A raw pointer suffices: the map holds the device until waveOutClose has joined the thread.
    Device *raw = d.get();
    d->thread = std::thread([raw] { raw->Run(); });
    // Lets waveOutClose and waveOutReset tell a call made from the device's own callback.
    d->thread_id = d->thread.get_id();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> hold(d->lock);
        if (std::this_thread::get_id() == d->thread_id)
            return MMSYSERR_ERROR;   // from its own callback: it cannot wait for itself
        if (d->closing)
            return MMSYSERR_INVALHANDLE;
        // Buffers must be reset or finished first.
        if (!d->queue.empty())
            return WAVERR_STILLPLAYING;
        // The thread delivers what is pending, makes WOM_CLOSE and ends.
        d->closing = true;
        d->changed.notify_all();
    }
    // Joined without the device lock, which the thread needs in order to finish.
    d->thread.join();
    std::lock_guard<std::mutex> hold(g_devices_lock);
    {
        std::lock_guard<std::mutex> played(d->lock);
        // Added before the erase and under the same global lock, so PlayedWaveOutMs never drops
        // when a device closes.
        g_closed_ms += d->PlayedMs(Clock::now());
    }
    Devices().erase(uintptr_t(device));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    return SetPrepared(device, header, size, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    return SetPrepared(device, header, size, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!HeaderValid(header, size))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(d->lock);
    if (d->closing)
        return MMSYSERR_INVALHANDLE;
    DWORD flags = Flags(header);
    // Must be prepared and not already queued.
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // A header written again loses WHDR_DONE until it finishes.
    SetFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    d->queue.push_back(header);
    d->changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> hold(d->lock);
    // Stopping the clock here freezes the position at the call, not when the thread wakes; a
    // second pause changes nothing.
    if (!d->paused) {
        d->paused = true;
        if (d->clock_running)
            d->StopClock(Clock::now());
        d->changed.notify_all();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> hold(d->lock);
    // The clock starts again when the thread next finds something to play.
    d->paused = false;
    d->changed.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock<std::mutex> hold(d->lock);
    // STUCK_HARD: reports success with the buffers left in place.
    if (d->stuck == STUCK_HARD)
        return MMSYSERR_NOERROR;
    // Frames played so far are kept for PlayedMs.
    d->played_before_reset += d->Position(Clock::now());
    // Every queued buffer comes back with WOM_DONE, in queue order.
    for (WAVEHDR *h : d->queue)
        d->Finish(h);
    d->queue.clear();
    d->head_started = false;
    // The position starts again from 0.
    d->done_frames = 0;
    d->frozen = 0;
    d->clock_running = false;
    // From another thread: the buffers are back, callbacks made, when the call returns. From the
    // device's own callback they follow it.
    if (std::this_thread::get_id() != d->thread_id) {
        uint64_t target = d->posted;
        // Waits for every callback posted so far, including those queued before this call.
        d->changed.wait(hold, [&] { return d->delivered >= target; });
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(d->lock);
    uint64_t frames = d->Position(Clock::now());
    // 22050 frames of 44100 Hz 16-bit stereo give 22050 samples, 500 ms or 88200 bytes.
    switch (time->wType) {
    case TIME_SAMPLES:
        time->u.sample = DWORD(frames);
        break;
    case TIME_MS:
        time->u.ms = DWORD(frames * 1000 / d->format.nSamplesPerSec);
        break;
    default:
        // Any other type is answered in bytes, and wType says so.
        time->wType = TIME_BYTES;
        time->u.cb = DWORD(frames * d->format.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> hold(d->lock);
    // Applies from the next buffer sent to the sink; one already sent keeps its level.
    d->volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume)
{
    std::shared_ptr<Device> d = Find(device);
    if (!d)
        return MMSYSERR_INVALHANDLE;
    if (!volume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> hold(d->lock);
    *volume = d->volume;
    return MMSYSERR_NOERROR;
}
