// C_mp3_decoder: the MP3 decoder object over libmad. Packets wait in a queue of 32; Decode turns
// them into 16-bit PCM in the output's channel layout and rate (half-rate synthesis for streams
// at twice the output's rate or more, nearest-sample conversion for the rest) and writes it, with
// the volume applied, into a 32 KB ring that the audio output's Mix empties. A frame is taken
// when the next one's header follows it; the stream's last, once EndStream has told that no more
// comes, when it ends where the stream does.
//
// Threads: push, Decode, GetPosition, Start, Stop and SetVolume on the user-interface thread, Mix
// on the output's callback thread with the output's lock held. The decoder's own lock (Mix,
// GetPosition, the pushes) is always taken after the output's. The ring has one writer (Decode,
// without the lock) and one reader (Mix): the samples are in place before the write position
// moves, and the reader only moves the read position.
#pragma once

#include <atomic>
#include <cstdint>

#include <mad.h>

#include "audio_decoder.h"
#include "buffer.h"
#include "ce_kernel.h"
#include "rate_converter.h"

class C_mp3_decoder : public C_audio_decoder {
public:
    static const int32_t QUEUE_SIZE = 32;
    static const uint32_t RING_BYTES = 32768;
    // Output samples per channel one frame may become: far more than any stream gives at a
    // handheld's output rates, and always room for in an empty ring.
    static const uint32_t CONVERT_CAPACITY = 4096;

    explicit C_mp3_decoder(C_audio_out *output);
    ~C_mp3_decoder() override;

    void Mix(int16_t *buffer, uint32_t count, uint32_t gain) override;
    void Stop() override;
    void Start() override;
    uint32_t GetPosition() override;
    void Decode(uint32_t elapsed_ms) override;
    bool CanAcceptPacket() override { return queued_ < QUEUE_SIZE; }
    void PushPacket(const void *data, uint32_t length) override;
    bool PushPacketFromStream(C_file &file, uint32_t length) override;
    int32_t GetQueuedCount() override { return queued_; }
    uint32_t GetUnplayedMs() override;
    void SetVolume(C_fixed gain) override { volume_ = gain; }
    void EndStream() override { ended_ = 1; }

    // For the developer tools and tests: frames synthesized, and PCM bytes written to the ring.
    uint32_t GetDecodedFrames() const { return decoded_frames_; }
    uint32_t GetWrittenBytes() const { return write_pos_.load(std::memory_order_acquire); }

private:
    friend C_mp3_decoder *CreateMp3Decoder(C_audio_out *output, int32_t reserved);
    enum E_state { STATE_READY, STATE_FAILED, STATE_PENDING };
    enum { FLAG_CONVERT = 1 };

    void Restart();
    void Reset();
    // The oldest queued packet becomes libmad's input, behind what is left of the current one.
    void NextPacket();
    void ForgetLostFrame();
    enum E_take { TAKE_FRAME, LOSE_FRAME, WAIT_FOR_DATA };
    // Whether the frame just found is taken, lost (a damaged header) or must wait for more bytes
    // to tell (a change of the stream's kind that only the frames behind it confirm); last: the
    // stream's last frame.
    E_take TakeForStream(bool last);
    uint32_t FrameBytesAt(const unsigned char *h) const;
    bool AwaitsFreeFormatSuccessor() const;
    bool ReadAgainWithNextPacket();
    // At the end of the stream, once its bytes are used up: queues the guard bytes behind them
    // (once; false when there is nothing more to queue).
    bool QueueEndGuard();
    // Whether the frame at libmad's next-frame pointer is the stream's last, ending at the guard.
    bool AtLastFrame() const;
    // Bytes of the first of the frames that the header just found spans with a damaged bit-rate
    // bit (0: it spans one).
    uint32_t FirstOfSpannedFrames() const;
    void HoldSecondChannelFilter();
    void SetUpOutput(const mad_header &header, const mad_pcm &pcm);
    bool WritePending();
    void WriteSamples(int16_t *to, uint32_t from, uint32_t count);
    // Appends an empty packet of length bytes (null when the queue is full).
    C_buffer<uint8_t> *AppendPacket(uint32_t length);

    uint32_t flags_;
    uint8_t open_;
    uint8_t playing_;
    C_buffer<uint8_t> *queue_[QUEUE_SIZE];
    int32_t queued_;
    C_fixed volume_;
    CRITICAL_SECTION lock_;
    mad_stream stream_;
    mad_frame frame_;
    mad_synth synth_;
    int16_t ring_[RING_BYTES / 2];
    std::atomic<uint32_t> read_pos_;    // bytes; both only grow, the ring index is modulo RING_BYTES
    std::atomic<uint32_t> write_pos_;
    uint32_t last_mix_tick_;
    uint32_t reported_position_;
    C_buffer<uint8_t> *current_;
    uint32_t channels_;          // of the PCM the current set-up was made for
    uint32_t sample_rate_;
    uint32_t out_channels_;
    uint32_t out_rate_;
    S_rate_converter converters_[2];
    int32_t converted_[2][CONVERT_CAPACITY];
    uint32_t bit_rate_;          // kbit/s of the last frame
    int32_t state_;
    const int32_t *pending_left_;
    const int32_t *pending_right_;   // null for a mono output
    uint32_t pending_count_;
    int32_t budget_;             // output samples
    uint32_t decoded_frames_;
    uint32_t stream_identity_;   // of the last frame taken: version, layer, sample-rate index and
                                 // mono bit; 0 until known
    uint32_t previous_identity_; // the one before it changed last
    uint32_t identity_run_;      // frames taken since then
    uint8_t resuming_;           // granules after a lost frame that only prime the filters
    uint8_t ended_;              // EndStream was called
    uint8_t guarded_;            // the guard bytes behind the stream's last byte are queued
};

// The decoder, registered with the output and playing, with one reference.
C_mp3_decoder *CreateMp3Decoder(C_audio_out *output, int32_t reserved);
