// C_audio_decoder: an audio stream's decoder as the player sees it. Compressed packets go in on
// the user-interface thread, Decode runs ahead into PCM on the same thread, and the audio output
// pulls the PCM (Mix) on its callback thread. The decoder also keeps the playback clock.
#pragma once

#include <cstdint>

#include "audio_out.h"
#include "fixed.h"

class C_file;

class C_audio_decoder : public C_audio_source {
public:
    // Overwrites the buffer with the next count values; the gain is not used (the decoder
    // applies its own volume when it produces PCM).
    void Mix(int16_t *buffer, uint32_t count, uint32_t gain) override = 0;
    // Pause and resume: the decoder leaves and rejoins the output's sources.
    virtual void Stop() = 0;
    virtual void Start() = 0;
    // Play position in ms; never goes back.
    virtual uint32_t GetPosition() = 0;
    // Lets the decoder run ahead by about elapsed_ms of output (up to four times real time).
    virtual void Decode(uint32_t elapsed_ms) = 0;
    // Callers ask before each push; the pushes themselves do not wait for room.
    virtual bool CanAcceptPacket() = 0;
    virtual void PushPacket(const void *data, uint32_t length) = 0;
    // Reads length bytes of the file's stream as one packet; false when the read fails.
    virtual bool PushPacketFromStream(C_file &file, uint32_t length) = 0;
    virtual int32_t GetQueuedCount() = 0;
    // Sound decoded but not yet taken by the output, in ms (the end of a file waits for it).
    virtual uint32_t GetUnplayedMs() { return 0; }
    // 16.16 gain (1.0 unity) for the PCM produced from now on.
    virtual void SetVolume(C_fixed gain) = 0;
    // No packet follows those pushed so far: the stream has ended (a seek or a rewind makes a
    // new decoder instead), and its last frame is decoded too.
    virtual void EndStream() {}
};
