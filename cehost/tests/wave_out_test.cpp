// Wave-out: buffer life and callbacks, real-time consumption, the sinks, the fault switches.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "ce.h"
#include "ce_wave_out.h"
#include "cehost.h"
#include "wav_reader.h"

namespace {

// Initialized during static initialization, before any test in this file runs.
const std::string &g_root = cehost::UseFreshDevice("cehost_wave_out");

typedef std::chrono::steady_clock Clock;

// Builds a consistent PCM format: for 22050 Hz, 2 channels and 16 bits, nBlockAlign is 2*16/8 = 4
// and nAvgBytesPerSec is 22050*4 = 88200. Tests break one field afterwards to get formats the
// device must refuse.
WAVEFORMATEX Format(DWORD rate, WORD channels, WORD bits)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// One callback and the thread it ran on, so tests can check that all callbacks share one thread
// that is not the test's.
struct S_event {
    UINT message;
    WAVEHDR *header;
    std::thread::id thread;
};

// Everything the device called back, in order.
struct S_recorder {
    std::mutex lock;
    std::vector<S_event> events;

    // instance is the recorder address given to waveOutOpen, and param1 is the header for
    // WOM_DONE. The lock is needed because the device's thread appends while the test thread
    // reads.
    static void CALLBACK Proc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        S_recorder *r = reinterpret_cast<S_recorder *>(instance);
        std::lock_guard<std::mutex> hold(r->lock);
        r->events.push_back({message, reinterpret_cast<WAVEHDR *>(param1), std::this_thread::get_id()});
    }
    int Count(UINT message)
    {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const S_event &e : events)
            n += e.message == message;
        return n;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return events.size();
    }
    // Waits (generously: the machine may be loaded) until message came n times.
    bool WaitFor(UINT message, int n, int timeout_ms = 20000)
    {
        // Polls every 5 ms, so the default of 20000 ms allows 4000 polls. The count after the loop
        // catches a callback that came during the final sleep.
        for (int waited = 0; waited < timeout_ms; waited += 5) {
            if (Count(message) >= n)
                return true;
            usleep(5000);
        }
        return Count(message) >= n;
    }
};

// Opens device 0 with Proc as the callback and the recorder as its instance. The recorder must
// outlive the handle, since callbacks keep coming until close. On failure the expectation fails
// and null comes back.
HWAVEOUT Open(const WAVEFORMATEX &format, S_recorder &recorder)
{
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, 0, &format, DWORD_PTR(&S_recorder::Proc), DWORD_PTR(&recorder), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return h;
}

// Buffers of 16-bit values (or bytes) made from a counter, so that every sample is different.
struct S_buffers {
    std::vector<std::vector<uint8_t>> data;
    std::vector<WAVEHDR> headers;

    // Byte i of buffer b is (seed + 131*b + 7*i + i/256) mod 256. For seed 0, buffer 1 and byte
    // 256 that is 1924 mod 256 = 132. dwUser holds the buffer's index. Each header points into its
    // own data vector, so neither vector may be resized once the headers are written.
    S_buffers(int count, size_t bytes, int seed = 0) : data(count), headers(count)
    {
        for (int b = 0; b < count; b++) {
            data[b].resize(bytes);
            for (size_t i = 0; i < bytes; i++)
                data[b][i] = uint8_t((seed + b * 131 + i * 7 + (i >> 8)) & 0xFF);
            headers[b] = WAVEHDR();
            headers[b].lpData = reinterpret_cast<LPSTR>(data[b].data());
            headers[b].dwBufferLength = DWORD(bytes);
            headers[b].dwUser = DWORD_PTR(b);
        }
    }
    // Prepares and queues each buffer in order; the assertion returns from this function at the
    // first failure and leaves the rest unqueued.
    void WriteAll(HWAVEOUT h)
    {
        for (WAVEHDR &hdr : headers) {
            ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
        }
    }
    void UnprepareAll(HWAVEOUT h)
    {
        for (WAVEHDR &hdr : headers)
            EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    }
    // All buffers in writing order: exactly what a sink is expected to receive.
    std::vector<uint8_t> Joined() const
    {
        std::vector<uint8_t> all;
        for (const auto &d : data)
            all.insert(all.end(), d.begin(), d.end());
        return all;
    }
};

// The process id keeps concurrent runs of this test from sharing files.
std::string TestFile(const std::string &name)
{
    return std::string(KOVA_BUILD_DIR) + "/wave_out_test_" + std::to_string(getpid()) + "_" + name;
}

using wav_reader::FileBytes;
using wav_reader::ReadWav;
using wav_reader::S_wav;

// Reads u.sample for every type, because the union's members are all DWORDs at the same place, so
// this also gives milliseconds and bytes. Checking wType catches a device that answers in another
// unit.
DWORD PositionOf(HWAVEOUT h, UINT type)
{
    MMTIME t = {};
    t.wType = type;
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.wType, type);
    return t.u.sample;
}

// Clears the sink setting on scope exit, also when an assertion ends the test early.
struct S_sink_reset {
    ~S_sink_reset() { cehost::SetWaveOutSink(""); }
};

TEST(WaveOut, FormatsFlagsAndDevices)
{
    struct Case {
        WAVEFORMATEX format;
        DWORD flags;
        MMRESULT result;
    };
    // Inconsistent formats: stereo 16-bit needs an nBlockAlign of 4, and mono 16-bit at 22050 Hz
    // needs an nAvgBytesPerSec of 44100.
    WAVEFORMATEX odd_align = Format(22050, 2, 16);
    odd_align.nBlockAlign = 2;
    WAVEFORMATEX odd_rate_bytes = Format(22050, 1, 16);
    odd_rate_bytes.nAvgBytesPerSec = 22050;
    WAVEFORMATEX not_pcm = Format(22050, 1, 16);
    not_pcm.wFormatTag = 0x55;
    const Case cases[] = {
        {Format(22050, 2, 16), WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {Format(8000, 1, 8), WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {Format(44100, 1, 16), WAVE_FORMAT_QUERY | CALLBACK_FUNCTION, MMSYSERR_NOERROR},
        {Format(0, 1, 16), WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {Format(22050, 3, 16), WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {Format(22050, 1, 24), WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {odd_align, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {odd_rate_bytes, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {not_pcm, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
        {Format(22050, 1, 16), 0x00050000u, MMSYSERR_INVALFLAG},   // a callback kind it lacks
    };
    int open_before = cehost::OpenWaveOutCount();
    // With the query flag, or with a refused format or flag, nothing is opened: the handle stays
    // null and the open count does not change.
    for (const Case &c : cases) {
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, 0, &c.format, 0, 0, c.flags), c.result) << c.format.nSamplesPerSec;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    HWAVEOUT h = nullptr;
    WAVEFORMATEX f = Format(22050, 1, 16);
    EXPECT_EQ(waveOutOpen(&h, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&h, 0, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(cehost::OpenWaveOutCount(), open_before);
    // The mapper is device 0; without a callback the device plays all the same.
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(cehost::OpenWaveOutCount(), open_before + 1);
    EXPECT_EQ(cehost::LastOpenedWaveOut(), h);
    // 882 bytes make 441 mono 16-bit samples, 20 ms at 22050 Hz. With no callback, the test polls
    // the done flag up to 4000 times 5 ms, 20 s in all.
    S_buffers b(1, 441 * 2);
    b.WriteAll(h);
    for (int i = 0; i < 4000 && !(b.headers[0].dwFlags & WHDR_DONE); i++)
        usleep(5000);
    EXPECT_TRUE(b.headers[0].dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(cehost::OpenWaveOutCount(), open_before);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

// Expects every callback on one thread that is not the test's, with open first, one done per
// buffer and close last.
TEST(WaveOut, CallbacksComeInOrderOnTheDeviceThread)
{
    S_recorder rec;
    WAVEFORMATEX f = Format(22050, 2, 16);
    HWAVEOUT h = Open(f, rec);
    ASSERT_TRUE(rec.WaitFor(WOM_OPEN, 1));
    // Three buffers of 1024 stereo 16-bit frames, about 46 ms each at 22050 Hz.
    S_buffers b(3, 1024 * 4);
    b.WriteAll(h);
    // Right after writing, a buffer is either queued or, if the device already played it, done.
    for (const WAVEHDR &hdr : b.headers)
        EXPECT_TRUE(hdr.dwFlags & WHDR_INQUEUE || hdr.dwFlags & WHDR_DONE);
    ASSERT_TRUE(rec.WaitFor(WOM_DONE, 3));
    for (const WAVEHDR &hdr : b.headers) {
        // Once returned, a buffer is done and still prepared, but no longer queued.
        EXPECT_EQ(hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
    }
    b.UnprepareAll(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Close returns after the last callback: nothing comes later.
    size_t seen = rec.Size();
    usleep(100000);
    ASSERT_EQ(rec.Size(), seen);
    ASSERT_EQ(seen, 5u);
    std::vector<UINT> order;
    for (const S_event &e : rec.events) {
        order.push_back(e.message);
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_EQ(e.thread, rec.events[0].thread);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE, WOM_DONE, WOM_CLOSE}));
    // Done notices come in the order the buffers were written, each carrying its own header.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(rec.events[1 + i].header, &b.headers[i]);
    MMTIME t = {};
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_INVALHANDLE);   // the handle is gone
}

// Covers the misuse a device refuses while buffers are queued, and shows how a reset empties the
// queue so that close succeeds.
TEST(WaveOut, HeaderRulesResetAndClose)
{
    S_recorder rec;
    WAVEFORMATEX f = Format(22050, 1, 16);
    HWAVEOUT h = Open(f, rec);
    S_buffers b(3, 22050);   // half a second each
    WAVEHDR &first = b.headers[0];
    // Writing needs a prepared header, and preparing needs the full header size and a valid
    // handle.
    EXPECT_EQ(waveOutWrite(h, &first, sizeof first), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(h, &first, sizeof first - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(nullptr, &first, sizeof first), MMSYSERR_INVALHANDLE);
    b.WriteAll(h);
    // A queued header can be neither written again nor unprepared, and a device with queued
    // buffers cannot be closed.
    EXPECT_EQ(waveOutWrite(h, &first, sizeof first), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &first, sizeof first), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    // Reset: every buffer back and its callback made before it returns; the position is 0.
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // There is no wait here: three half-second buffers could not have finished on their own.
    EXPECT_EQ(rec.Count(WOM_DONE), 3);
    for (const WAVEHDR &hdr : b.headers)
        EXPECT_EQ(hdr.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 0u);
    b.UnprepareAll(h);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.Count(WOM_CLOSE), 1);
}

// For three formats, the WAV header the sink writes matches the opened format and its frames equal
// the bytes written.
TEST(WaveOut, WavSinkHoldsExactlyTheSamplesPlayed)
{
    S_sink_reset reset;
    struct Case {
        DWORD rate;
        WORD channels, bits;
        size_t bytes;
    };
    // Each case writes four buffers. For example, 5504 bytes of 4-byte stereo frames is 1376
    // frames each, 5504 in all, as the frame check computes.
    const Case cases[] = {{22050, 2, 16, 5504}, {8000, 1, 8, 500}, {44100, 1, 16, 3528}};
    for (const Case &c : cases) {
        std::string path = TestFile("sink.wav");
        cehost::SetWaveOutSink("wav:" + path);
        S_recorder rec;
        HWAVEOUT h = Open(Format(c.rate, c.channels, c.bits), rec);
        // Seeding with the rate makes each case's data differ, so a file left by an earlier case
        // would not match.
        S_buffers b(4, c.bytes, int(c.rate));
        b.WriteAll(h);
        ASSERT_TRUE(rec.WaitFor(WOM_DONE, 4));
        b.UnprepareAll(h);
        ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        S_wav w = ReadWav(path);
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.width, c.bits / 8);
        EXPECT_EQ(w.rate, int(c.rate));
        EXPECT_EQ(w.frames, int(4 * c.bytes / (c.channels * c.bits / 8)));
        // The sink must add, drop and change nothing: Python's reader gives back the very bytes
        // written.
        EXPECT_TRUE(w.data == b.Joined()) << c.rate;
        std::remove(path.c_str());
    }
}

TEST(WaveOut, VolumeScalesWhatReachesTheSink)
{
    S_sink_reset reset;
    std::string path = TestFile("volume.wav");
    cehost::SetWaveOutSink("wav:" + path);
    S_recorder rec;
    HWAVEOUT h = Open(Format(22050, 2, 16), rec);
    DWORD v = 0;
    EXPECT_EQ(waveOutGetVolume(h, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(waveOutSetVolume(h, 0x40008000u), MMSYSERR_NOERROR);   // right a quarter, left a half
    EXPECT_EQ(waveOutGetVolume(h, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x40008000u);
    S_buffers b(1, 2048);
    b.WriteAll(h);
    ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
    b.UnprepareAll(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    S_wav w = ReadWav(path);
    ASSERT_EQ(w.data.size(), 2048u);
    const int16_t *in = reinterpret_cast<const int16_t *>(b.data[0].data());
    const int16_t *out = reinterpret_cast<const int16_t *>(w.data.data());
    // Samples are interleaved left then right, so even indices take the left factor 0x8000. For
    // example, an input of 1000 becomes 1000*32768/65535 = 500 after truncation.
    for (int i = 0; i < 1024; i++) {
        int32_t factor = i % 2 ? 0x4000 : 0x8000;
        ASSERT_EQ(out[i], int16_t(in[i] * factor / 0xFFFF)) << i;
    }
    std::remove(path.c_str());
}

// A second of sound takes a second: never less, and more only by what the host's lateness in
// waking threads explains, measured on this loop's own sleeps (the device's thread wakes as late
// for its last buffer, this loop for seeing it).
TEST(WaveOut, ConsumesInRealTimeAndThePositionFollows)
{
    S_recorder rec;
    WAVEFORMATEX f = Format(22050, 1, 16);
    HWAVEOUT h = Open(f, rec);
    ASSERT_TRUE(rec.WaitFor(WOM_OPEN, 1));
    S_buffers b(10, 2205 * 2);   // ten of 0.1 s
    Clock::time_point start = Clock::now();
    b.WriteAll(h);
    std::vector<DWORD> seen;
    double late = 0;   // the most one sleep of this loop overran
    while (rec.Count(WOM_DONE) < 10 && Clock::now() - start < std::chrono::seconds(20)) {
        seen.push_back(PositionOf(h, TIME_SAMPLES));
        Clock::time_point before = Clock::now();
        usleep(20000);
        late = std::max(late, std::chrono::duration<double>(Clock::now() - before).count() - 0.02);
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(rec.Count(WOM_DONE), 10);
    printf("1 s of sound took %.3f s; the loop's sleeps overran by up to %.3f s\n", elapsed, late);
    EXPECT_GE(elapsed, 0.999);
    // The allowance is 70 ms plus the larger of 100 ms and three times the worst overrun. For
    // example, a worst overrun of 50 ms allows up to 1.22 s.
    EXPECT_LT(elapsed, 1.0 + 0.07 + std::max(0.1, 3 * late));
    for (size_t i = 1; i < seen.size(); i++)
        EXPECT_GE(seen[i], seen[i - 1]);
    // At least one reading must fall strictly between start and end, so the position advances
    // during playing and not only at the end.
    bool between = false;
    for (DWORD p : seen)
        between |= p > 0 && p < 22050;
    EXPECT_TRUE(between);
    // After one second the position is 22050 samples, 1000 ms and, at 2 bytes per sample, 44100
    // bytes.
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 22050u);
    EXPECT_EQ(PositionOf(h, TIME_MS), 1000u);
    EXPECT_EQ(PositionOf(h, TIME_BYTES), 44100u);
    MMTIME other = {};
    other.wType = TIME_TICKS;   // not kept by the device: answered in bytes
    EXPECT_EQ(waveOutGetPosition(h, &other, sizeof other), MMSYSERR_NOERROR);
    EXPECT_EQ(other.wType, UINT(TIME_BYTES));
    EXPECT_EQ(other.u.cb, 44100u);
    b.UnprepareAll(h);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// The sound played, which input scripts wait on, counts every device's position; a pause adds
// nothing, a reset keeps what was played before it, a closed device keeps its part.
TEST(WaveOut, PauseHoldsThePositionAndRestartGoesOn)
{
    // The host's running total of milliseconds played, taken before this device adds to it.
    uint64_t played = cehost::PlayedWaveOutMs();
    S_recorder rec;
    HWAVEOUT h = Open(Format(22050, 1, 16), rec);
    S_buffers b(1, 22050);   // half a second
    // Paused before anything is written, so the device must hold the buffer without playing it.
    EXPECT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    b.WriteAll(h);
    usleep(200000);
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 0u);
    EXPECT_EQ(rec.Count(WOM_DONE), 0);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    // Waits up to about 4 s for playing to start, then pauses at whatever position it reached.
    for (int i = 0; i < 4000 && PositionOf(h, TIME_SAMPLES) == 0; i++)
        usleep(1000);
    EXPECT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    DWORD held = PositionOf(h, TIME_SAMPLES);
    EXPECT_GT(held, 0u);
    usleep(200000);
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), held);
    // The total gains the held samples in whole milliseconds; for example, 2205 held samples add
    // 2205*1000/22050 = 100 ms.
    EXPECT_EQ(cehost::PlayedWaveOutMs(), played + held * 1000 / 22050);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(rec.WaitFor(WOM_DONE, 1));
    // The whole buffer of 22050 bytes of 16-bit mono is 11025 samples.
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 11025u);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 0u);
    EXPECT_EQ(cehost::PlayedWaveOutMs(), played + 500);
    b.UnprepareAll(h);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(cehost::PlayedWaveOutMs(), played + 500);
}

// A pipe sink runs a host command that gets the raw sample bytes on its input; each case opens
// 11025 Hz stereo 16-bit.
TEST(WaveOut, PipeSinkFeedsAHostCommand)
{
    S_sink_reset reset;
    std::string path = TestFile("pipe.raw");
    struct Case {
        std::string sink;
        bool kept;   // the command keeps what it gets
    };
    const Case cases[] = {
        {"pipe:cat > '" + path + "'", true},
        {"pipe:exit 0", false},   // gone at once: the device plays on, the program lives
        {"pipe:echo %r %c %b > '" + path + ".format'; cat > /dev/null", false},
    };
    for (const Case &c : cases) {
        cehost::SetWaveOutSink(c.sink);
        S_recorder rec;
        HWAVEOUT h = Open(Format(11025, 2, 16), rec);
        // Gives the sink command time to start, or in the exit case to end, before any buffer is
        // written.
        usleep(100000);
        S_buffers b(3, 2000);
        b.WriteAll(h);
        ASSERT_TRUE(rec.WaitFor(WOM_DONE, 3));
        b.UnprepareAll(h);
        ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        // Only the cat case keeps its input; the others need only let the device play on and hand
        // every buffer back.
        if (c.kept) {
            EXPECT_TRUE(FileBytes(path) == b.Joined());
        }
    }
    // Written by the third case, with %r, %c and %b expanded to the rate, channels and bits of the
    // opened format.
    std::vector<uint8_t> format = FileBytes(path + ".format");
    EXPECT_EQ(std::string(format.begin(), format.end()), "11025 2 16\n");
    std::remove(path.c_str());
    std::remove((path + ".format").c_str());
}

// Each fault switch is set before the calls it affects and cleared after them, so later cases see
// a normal device.
TEST(WaveOut, FaultSwitches)
{
    WAVEFORMATEX f = Format(22050, 1, 16);
    HWAVEOUT h = nullptr;

    // An empty value turns a switch on, and null turns it off.
    cehost::SetFault("wave-out-missing", "");
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    // With no device present, neither device 0 nor the mapper opens.
    EXPECT_NE(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    cehost::SetFault("wave-out-missing", nullptr);

    cehost::SetFault("wave-out-open-fails", "");
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    // The device still exists, but opening it reports it as taken.
    EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    cehost::SetFault("wave-out-open-fails", nullptr);

    {
        cehost::SetFault("wave-out-no-open-notice", "");
        S_recorder rec;
        h = Open(f, rec);
        // The switch is cleared right after opening, so what follows shows that the fault stays
        // with the device opened under it.
        cehost::SetFault("wave-out-no-open-notice", nullptr);
        usleep(200000);
        EXPECT_EQ(rec.Count(WOM_OPEN), 0);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        // No open notice was sent, yet closing still sends its close notice.
        EXPECT_EQ(rec.Count(WOM_CLOSE), 1);
    }
    {
        cehost::SetFault("wave-out-stuck", "");
        S_recorder rec;
        h = Open(f, rec);
        cehost::SetFault("wave-out-stuck", nullptr);
        S_buffers b(2, 200);
        b.WriteAll(h);
        usleep(300000);
        // A stuck device neither plays nor returns its buffers, so the position stays 0 and close
        // refuses while they are queued.
        EXPECT_EQ(rec.Count(WOM_DONE), 0);
        EXPECT_EQ(PositionOf(h, TIME_SAMPLES), 0u);
        EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
        EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);   // a reset gets them back
        EXPECT_EQ(rec.Count(WOM_DONE), 2);
        b.UnprepareAll(h);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    }
    {
        int open_before = cehost::OpenWaveOutCount();
        cehost::SetFault("wave-out-stuck", "hard");
        S_recorder *rec = new S_recorder;   // the device keeps it for good
        h = Open(f, *rec);
        cehost::SetFault("wave-out-stuck", nullptr);
        // Allocated on the heap like the recorder because the device still holds this header; both
        // are freed only after the buffer comes back and the device closes.
        S_buffers *b = new S_buffers(1, 200);
        b->WriteAll(h);
        // When hard stuck, even a reset returns nothing and the buffer stays queued, so the device
        // cannot close and stays counted as open.
        EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
        EXPECT_EQ(rec->Count(WOM_DONE), 0);
        EXPECT_TRUE(b->headers[0].dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
        EXPECT_EQ(cehost::OpenWaveOutCount(), open_before + 1);
        // Come loose, it plays the buffer, hands it back and can be closed.
        cehost::UnstickWaveOut(h);
        // Polls up to 200 times at 10 ms, 2 s in all, for the buffer to come back.
        for (int i = 0; i < 200 && rec->Count(WOM_DONE) < 1; i++)
            usleep(10000);
        EXPECT_EQ(rec->Count(WOM_DONE), 1);
        b->UnprepareAll(h);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        EXPECT_EQ(cehost::OpenWaveOutCount(), open_before);
        delete b;
        delete rec;
    }
}

}  // namespace
