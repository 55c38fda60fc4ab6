// Wave-out: the handheld's PCM sound output. Buffers written to an open device are played in real
// time at the opened rate (whatever the sink on the host) and handed back through the callback,
// which runs on a thread of the device's own (one per open device), never on the caller's.
//
// Buffer life: the program prepares a header, writes it (WHDR_INQUEUE), the device plays it and
// marks it WHDR_DONE, then calls back with WOM_DONE and the header. The program may prepare, write,
// unprepare and set the volume from inside the callback; reset and close it may not (they wait for
// the callback thread). After waveOutClose returns, the device calls back no more.
#pragma once

#include <string>
#include "ce_types.h"

typedef struct HWAVEOUT__ *HWAVEOUT;
typedef HWAVEOUT *LPHWAVEOUT;
typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_PCM 1

// waveOutOpen flags: the callback kind, and a format query that opens nothing.
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_TYPEMASK 0x00070000u
#define WAVE_FORMAT_QUERY 0x00000001u

// Callback messages.
#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD    // param1: the WAVEHDR

struct WAVEFORMATEX {
    WORD wFormatTag;        // WAVE_FORMAT_PCM
    WORD nChannels;         // 1 or 2
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;  // nSamplesPerSec x nBlockAlign
    WORD nBlockAlign;       // nChannels x wBitsPerSample / 8
    WORD wBitsPerSample;    // 8 (unsigned) or 16 (signed little-endian)
    WORD cbSize;
};
typedef WAVEFORMATEX *LPWAVEFORMATEX;
typedef const WAVEFORMATEX *LPCWAVEFORMATEX;

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;   // bytes; a partial frame at the end is not played
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;       // the program's own value
    DWORD dwFlags;          // WHDR_*: changed by the device on its own thread
    DWORD dwLoops;          // loops are not played (the flags are ignored)
    WAVEHDR *lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR *LPWAVEHDR;

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
#define TIME_TICKS 0x0020

struct MMTIME {
    UINT wType;             // asked for; a kind the device lacks is answered as TIME_BYTES
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        BYTE reserved[8];
    } u;
};
typedef MMTIME *LPMMTIME;

typedef void(CALLBACK *WAVEOUTPROC)(HWAVEOUT device, UINT message, DWORD_PTR instance,
                                    DWORD_PTR param1, DWORD_PTR param2);

UINT waveOutGetNumDevs();
// device: 0 .. waveOutGetNumDevs() - 1 or WAVE_MAPPER. With CALLBACK_FUNCTION, callback is a
// WAVEOUTPROC called with instance; WOM_OPEN comes on the device's thread after the open returns.
MMRESULT waveOutOpen(LPHWAVEOUT device_out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// WAVERR_STILLPLAYING while buffers are queued; otherwise WOM_CLOSE is delivered, the device's
// thread ends, and only then does the call return.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Pausing holds the position; restarting goes on where it stopped.
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Every queued buffer is marked done and handed back (their WOM_DONE callbacks have run when the
// call returns), and the position goes back to 0. A paused device stays paused.
MMRESULT waveOutReset(HWAVEOUT device);
// Samples played since the open or the last reset.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
// Low word left, high word right (a mono device uses the low word); 0xFFFF is full, samples
// are scaled by v / 0xFFFF on their way to the sink.
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);

namespace cehost {

// Where played samples go, chosen per open by env KOVA_AUDIO_SINK (or SetWaveOutSink):
//   none (default)   nothing;
//   wav:PATH         a WAV file at the host path PATH, rewritten by each open, its header kept
//                    current after every buffer;
//   pipe:COMMAND     raw PCM into the stdin of a host command run by /bin/sh; "%r", "%c" and
//                    "%b" in it become the rate, channels and bits ("pipe:aplay -q -t raw -f
//                    S16_LE -r %r -c %c"); samples that the command does not take at once are
//                    dropped, so a stalled player never stalls the device;
//   pipe             pacat, else aplay, with the opened format (none when neither is there).
// A sink that cannot be set up is logged and played to none.
void SetWaveOutSink(const std::string &sink);   // "" goes back to the environment's choice

// Fault switches (cehost.h) read at each open:
//   wave-out-missing         the device has no wave-out: no devices, every open fails
//   wave-out-open-fails      the open fails with MMSYSERR_ALLOCATED (the device is busy)
//   wave-out-no-open-notice  the open succeeds but WOM_OPEN never comes
//   wave-out-stuck[=hard]    written buffers are never played nor handed back; a reset hands
//                            them back, except with "hard", where reset keeps them and close
//                            fails with WAVERR_STILLPLAYING for good

// Tests: the number of devices open now (a device that could not be closed stays counted), and
// the last one opened (null when none was).
int OpenWaveOutCount();
HWAVEOUT LastOpenedWaveOut();
// Tests: a stuck device (even "hard") comes loose, as a real one may long after its program
// gave up on it: it plays its queued buffers and hands them back through its callback.
void UnstickWaveOut(HWAVEOUT device);
// The ms of sound the program's devices have played since it started: the positions of the
// devices open now and the last positions of those closed (input scripts wait on it).
uint64_t PlayedWaveOutMs();

}  // namespace cehost
