#include "mp3_decoder.h"

#include "file.h"
#include "mem_alloc.h"
#include "playback_stats.h"
#include "tick.h"

namespace {

const int32_t UNITY = 0x10000;

// What a stream keeps from its first frame to its last, from a raw frame header: MPEG version,
// layer, sample-rate index, and whether it is mono (the other channel modes change per frame).
inline uint32_t StreamIdentity(const unsigned char *h)
{
    return ((uint32_t(h[1]) << 8 | h[2]) & 0x1E0C) | ((h[3] >> 6) == 3 ? 1 : 0);
}

// Bytes of a Layer III frame at bit-rate index (0 for the free and the bad index).
inline uint32_t LayerThreeBytes(uint32_t index, bool lsf, uint32_t sample_rate, bool padding)
{
    static const uint16_t kbit[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    if (index == 0 || index >= 15 || sample_rate == 0)
        return 0;
    return (lsf ? 72 : 144) * 1000 * uint32_t(kbit[lsf][index]) / sample_rate + (padding ? 1 : 0);
}

// Whether h starts a Layer III frame header (sync word and layer bits).
inline bool IsLayerThreeHeader(const unsigned char *h)
{
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) == 0x02;
}

inline bool IsLowSamplingFrequency(const unsigned char *h) { return (h[1] & 0x08) == 0; }

// Sample rate of a raw header (0 for a reserved version or rate).
inline uint32_t SampleRateOf(const unsigned char *h)
{
    static const uint32_t rates[3] = {44100, 48000, 32000};
    uint32_t version = h[1] >> 3 & 3, index = h[2] >> 2 & 3;   // version 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    if (version == 1 || index == 3)
        return 0;
    return rates[index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
}

// The longest free-format Layer III frame of a raw header's rate (the format's 640 kbit/s), with
// the padding byte.
inline uint32_t LongestFreeFormatBytes(const unsigned char *h)
{
    uint32_t rate = SampleRateOf(h);
    return rate ? (IsLowSamplingFrequency(h) ? 72u : 144u) * 640000 / rate + 1 : 0;
}

// One libmad sample (28 fraction bits) as 16-bit PCM at volume (16.16). The rounding shift
// ((s + 4096) >> 13 without the addition, which could overflow) leaves a 19-bit value, and the
// product with the volume needs more than 32 bits once the material is loud and the volume high:
// it is formed in 64 bits and clipped, never wrapped.
inline int16_t ToPcm(int32_t s, int32_t volume_q14)
{
    int32_t rounded = (s >> 13) + ((s >> 12) & 1);
    int64_t v = int64_t(rounded) * volume_q14 >> 14;
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

C_mp3_decoder::C_mp3_decoder(C_audio_out *output)
    : flags_(0), open_(0), playing_(0), queued_(0), volume_(C_fixed::FromRaw(UNITY)), read_pos_(0),
      write_pos_(0), last_mix_tick_(0), reported_position_(0), current_(nullptr), channels_(0),
      sample_rate_(0), out_channels_(output ? output->GetChannels() : 0),
      out_rate_(output ? output->GetSampleRate() : 0), bit_rate_(0), state_(STATE_READY),
      pending_left_(nullptr), pending_right_(nullptr), pending_count_(0), budget_(0), decoded_frames_(0),
      stream_identity_(0), previous_identity_(0), identity_run_(0), resuming_(0), ended_(0), guarded_(0)
{
    output_ = output;
    for (C_buffer<uint8_t> *&p : queue_)
        p = nullptr;
    MemSet(converters_, 0, sizeof converters_);
    InitializeCriticalSection(&lock_);
    mad_stream_init(&stream_);
    mad_frame_init(&frame_);
    mad_synth_init(&synth_);
}

C_mp3_decoder::~C_mp3_decoder()
{
    Reset();
    DeleteCriticalSection(&lock_);
    mad_synth_finish(&synth_);
    mad_frame_finish(&frame_);
    mad_stream_finish(&stream_);
}

C_mp3_decoder *CreateMp3Decoder(C_audio_out *output, int32_t)
{
    C_mp3_decoder *decoder = new C_mp3_decoder(output);
    decoder->Restart();
    return decoder;
}

void C_mp3_decoder::Restart()
{
    mad_synth_finish(&synth_);
    mad_frame_finish(&frame_);
    mad_stream_finish(&stream_);
    mad_stream_init(&stream_);
    mad_frame_init(&frame_);
    mad_synth_init(&synth_);
    read_pos_.store(0);
    write_pos_.store(0);
    last_mix_tick_ = GetTickMs();
    reported_position_ = 0;
    open_ = 1;
    Start();
}

void C_mp3_decoder::Reset()
{
    if (!open_)
        return;
    if (playing_ && output_)
        output_->RemoveSource(this, true);
    playing_ = 0;
    for (int32_t i = 0; i < queued_; i++)
        delete queue_[i];
    queued_ = 0;
    delete current_;
    current_ = nullptr;
    open_ = 0;
}

void C_mp3_decoder::Start()
{
    if (!open_ || playing_)
        return;
    playing_ = 1;
    last_mix_tick_ = GetTickMs();
    if (output_) {
        output_->AddSource(this);
        output_->SetRunning(true);
    }
}

void C_mp3_decoder::Stop()
{
    if (!playing_)
        return;
    if (output_) {
        output_->RemoveSource(this, true);
        output_->SetRunning(false);
    }
    playing_ = 0;
}

C_buffer<uint8_t> *C_mp3_decoder::AppendPacket(uint32_t length)
{
    // Callers ask CanAcceptPacket first; one that did not loses the packet rather than
    // writing past the queue.
    if (queued_ >= QUEUE_SIZE)
        return nullptr;
    C_buffer<uint8_t> *packet = new C_buffer<uint8_t>;
    packet->Resize(length);
    return packet;
}

void C_mp3_decoder::PushPacket(const void *data, uint32_t length)
{
    EnterCriticalSection(&lock_);
    if (C_buffer<uint8_t> *packet = AppendPacket(length)) {
        if (length > 0)   // an empty packet has no data pointer
            MemCopy(packet->Data(), data, length);
        queue_[queued_++] = packet;
    }
    LeaveCriticalSection(&lock_);
}

bool C_mp3_decoder::PushPacketFromStream(C_file &file, uint32_t length)
{
    EnterCriticalSection(&lock_);
    C_buffer<uint8_t> *packet = AppendPacket(length);
    bool ok = packet && (length == 0 || file.Read(packet->Data(), length));
    // A short read leaves no half-filled packet (of whatever the heap held) for libmad.
    if (ok)
        queue_[queued_++] = packet;
    else
        delete packet;
    LeaveCriticalSection(&lock_);
    return ok;
}

void C_mp3_decoder::Mix(int16_t *buffer, uint32_t count, uint32_t)
{
    EnterCriticalSection(&lock_);
    uint32_t read = read_pos_.load(std::memory_order_relaxed);
    uint32_t available = write_pos_.load(std::memory_order_acquire) - read;
    uint32_t wanted = count * 2;
    uint32_t take = wanted < available ? wanted : available;
    uint32_t at = read % RING_BYTES;
    uint32_t first = RING_BYTES - at < take ? RING_BYTES - at : take;
    uint8_t *out = reinterpret_cast<uint8_t *>(buffer);
    const uint8_t *ring = reinterpret_cast<const uint8_t *>(ring_);
    MemCopy(out, ring + at, first);
    MemCopy(out + first, ring, take - first);
    MemSet(out + take, 0, wanted - take);
    read_pos_.store(read + take, std::memory_order_release);
    if (take > 0)
        last_mix_tick_ = GetTickMs();
    LeaveCriticalSection(&lock_);
}

uint32_t C_mp3_decoder::GetPosition()
{
    EnterCriticalSection(&lock_);
    // An output without a rate (a stream header that gave none) has no position from samples.
    uint64_t bytes_per_second = uint64_t(out_rate_) * out_channels_;
    uint32_t p = bytes_per_second
                     ? uint32_t(uint64_t(read_pos_.load(std::memory_order_relaxed)) * 1000 / bytes_per_second) / 2
                     : 0;
    if (playing_) {
        uint32_t since = GetTickMs() - last_mix_tick_;
        p += since < 1000 ? since : 1000;
    }
    if (p < reported_position_)
        p = reported_position_;
    reported_position_ = p;
    LeaveCriticalSection(&lock_);
    return p;
}

uint32_t C_mp3_decoder::GetUnplayedMs()
{
    uint64_t bytes_per_second = uint64_t(out_rate_) * out_channels_ * 2;
    if (!bytes_per_second)
        return 0;
    uint64_t bytes = uint64_t(write_pos_.load(std::memory_order_acquire) - read_pos_.load(std::memory_order_acquire));
    if (state_ == STATE_PENDING)
        bytes += uint64_t(pending_count_) * out_channels_ * 2;   // a frame waiting for room
    return uint32_t((bytes * 1000 + bytes_per_second - 1) / bytes_per_second);
}

void C_mp3_decoder::NextPacket()
{
    C_buffer<uint8_t> *next = queue_[0];
    if (stream_.buffer) {
        // The start of a frame that the old packet cut off goes in front of the new one.
        uint32_t left = uint32_t(stream_.bufend - stream_.next_frame);
        if (left > 0) {
            C_buffer<uint8_t> *joined = new C_buffer<uint8_t>;
            joined->Resize(left + next->Count());
            MemCopy(joined->Data(), stream_.next_frame, left);
            if (next->Count() > 0)
                MemCopy(joined->Data() + left, next->Data(), next->Count());
            delete next;
            next = joined;
        }
    }
    delete current_;
    current_ = next;
    for (int32_t i = 1; i < queued_; i++)
        queue_[i - 1] = queue_[i];
    queue_[--queued_] = nullptr;
    mad_stream_buffer(&stream_, current_->Data(), current_->Count());
}

// After a lost frame libmad's bit reservoir holds what the lost frame's successor needed, not what
// the frame found next refers to, and the filters hold the tail of the frame before: decoded,
// both give noise louder than the material. With the reservoir emptied the next frame that
// refers to it is skipped (libmad's bad data pointer) while refilling it, and the sound resumes
// from silence.
void C_mp3_decoder::ForgetLostFrame()
{
    stream_.md_len = 0;
    mad_frame_mute(&frame_);
    mad_synth_mute(&synth_);
    // Two granules are played as silence after the loss (see Decode).
    resuming_ = 2;
}

// Bytes of the frame whose header is at h (0 when that is not a Layer III header that tells):
// a free-format frame is as long as the stream's free rate makes it.
uint32_t C_mp3_decoder::FrameBytesAt(const unsigned char *h) const
{
    if (!IsLayerThreeHeader(h))
        return 0;
    uint32_t rate = SampleRateOf(h), index = h[2] >> 4;
    bool lsf = IsLowSamplingFrequency(h), padding = (h[2] & 2) != 0;
    if (index == 0 && rate && stream_.freerate)
        return uint32_t((lsf ? 72 : 144) * uint64_t(stream_.freerate) / rate) + padding;
    return LayerThreeBytes(index, lsf, rate, padding);
}

// A stream may change its version, rate or channel count from one frame to the next (streams
// joined one after the other, or a coder that alternates), and the output is set up again for
// it. A header that differs from the frames on both its sides, though, has a damaged bit that
// left its frame's length as it was (a mono bit: the side information is read at the wrong
// size) and decodes into noise: it is lost. So a frame of another kind is taken when its
// successor is of its kind (a lasting change), or its successor's successor is or it goes back
// to the kind before a single frame (alternation); the first frame of all the same way. (A
// single frame of another kind between frames of one kind cannot be told from damage: lost.)
// The stream's last frame has nothing behind it to confirm a change: of another kind it is
// taken only as the stream's one frame, or going back to the kind before a single frame.
C_mp3_decoder::E_take C_mp3_decoder::TakeForStream(bool last)
{
    uint32_t identity = StreamIdentity(stream_.this_frame);
    if (identity == stream_identity_) {
        identity_run_++;
        return TAKE_FRAME;
    }
    // But for the last frame, libmad took the header only with a sync word where it puts the
    // next frame, and with the guard bytes behind that in the buffer: the next header is there
    // to compare with.
    bool agrees = identity == StreamIdentity(stream_.next_frame) ||
                  (identity_run_ == 1 && identity == previous_identity_) || (last && stream_identity_ == 0);
    if (!agrees && !last) {
        uint32_t next_bytes = FrameBytesAt(stream_.next_frame);
        if (next_bytes == 0)
            return LOSE_FRAME;
        const unsigned char *after = stream_.next_frame + next_bytes;
        if (stream_.bufend - after < 4)
            return WAIT_FOR_DATA;
        agrees = IsLayerThreeHeader(after) && StreamIdentity(after) == identity;
    }
    if (!agrees)
        return LOSE_FRAME;
    previous_identity_ = stream_identity_;
    stream_identity_ = identity;
    identity_run_ = 1;
    return TAKE_FRAME;
}

// libmad measures a free-format frame by the distance to the next header: while that header has
// not come (the frame ends its packet), the search fails as if the sync were lost. Up to the
// longest such frame, the frame waits for more bytes instead.
bool C_mp3_decoder::AwaitsFreeFormatSuccessor() const
{
    const unsigned char *h = stream_.this_frame;
    if (stream_.error != MAD_ERROR_LOSTSYNC || stream_.bufend - h < 4 || !IsLayerThreeHeader(h) ||
        (h[2] >> 4) != 0)
        return false;
    uint32_t longest = LongestFreeFormatBytes(h);
    return longest && uint32_t(stream_.bufend - h) < longest + MAD_BUFFER_GUARD;
}

// The frame found last needs bytes that have not come yet: it is read again behind the next
// packet (false: there is none queued, and it waits for the next push).
bool C_mp3_decoder::ReadAgainWithNextPacket()
{
    stream_.next_frame = stream_.this_frame;
    if (queued_ == 0 && !QueueEndGuard())
        return false;
    NextPacket();
    return true;
}

// libmad reads a little beyond a frame's end (the next header's main-data pointer) and takes a
// frame only with MAD_BUFFER_GUARD bytes behind it: the stream's last frame needs them. Zero
// bytes hold no header, so they give that frame all of its main data and nothing more.
bool C_mp3_decoder::QueueEndGuard()
{
    if (!ended_ || guarded_ || !stream_.buffer)
        return false;
    EnterCriticalSection(&lock_);
    C_buffer<uint8_t> *guard = AppendPacket(MAD_BUFFER_GUARD);
    if (guard) {
        MemSet(guard->Data(), 0, MAD_BUFFER_GUARD);
        queue_[queued_++] = guard;
    }
    LeaveCriticalSection(&lock_);
    guarded_ = guard ? 1 : 0;
    return guarded_ != 0;
}

// With no header behind it to check, the last frame is taken only where the frame before it
// ended, and only when its length ends it exactly at the guard: a sync word in damaged or
// cut-off bytes at the end of a stream seldom does both.
bool C_mp3_decoder::AtLastFrame() const
{
    if (!guarded_ || queued_ != 0)
        return false;
    const unsigned char *h = stream_.next_frame;
    if (!h || stream_.bufend - h < 4 + MAD_BUFFER_GUARD)
        return false;
    uint32_t bytes = FrameBytesAt(h);
    return bytes != 0 && uint32_t(stream_.bufend - h) == bytes + MAD_BUFFER_GUARD;
}

// A bit-rate bit that makes a frame longer can make it span its successors exactly, and libmad's
// check then finds the header behind them where the damaged header says: the successors would
// be decoded as part of the frame and be missing from the sound, with no loss seen. Such a frame
// is told by a chain of headers of this stream inside it, the first at the length of one of the
// single-bit neighbours of its rate, each at the end of the one before and the last ending the
// span exactly.
uint32_t C_mp3_decoder::FirstOfSpannedFrames() const
{
    const mad_header &header = frame_.header;
    if (header.layer != MAD_LAYER_III)
        return 0;
    bool lsf = (header.flags & MAD_FLAG_LSF_EXT) != 0;
    const unsigned char *h = stream_.this_frame;
    uint32_t span = uint32_t(stream_.next_frame - h);
    for (uint32_t bit = 1; bit < 16; bit <<= 1) {
        uint32_t first = LayerThreeBytes((h[2] >> 4) ^ bit, lsf, header.samplerate, (h[2] & 2) != 0);
        uint32_t at = first;
        while (at != 0 && at + 4 <= span) {
            const unsigned char *next = h + at;
            if (next[0] != 0xFF || (next[1] & 0xE0) != 0xE0 || StreamIdentity(next) != stream_identity_)
                break;
            uint32_t bytes = LayerThreeBytes(next[2] >> 4, lsf, header.samplerate, (next[2] & 2) != 0);
            if (bytes == 0)
                break;
            at += bytes;
            if (at == span)
                return first;
        }
    }
    return 0;
}

void C_mp3_decoder::Decode(uint32_t elapsed_ms)
{
    if (!playing_ || state_ == STATE_FAILED)
        return;
    if (state_ == STATE_PENDING && !WritePending())
        return;
    // Wrapping arithmetic: a long stretch without packets must not overflow the budget.
    budget_ = int32_t(uint32_t(budget_) + (out_rate_ * elapsed_ms >> 8));
    if (budget_ < 1)
        return;
    for (;;) {
        // A header is taken only when the next frame's header follows it where it says (libmad
        // checks that whenever it is not synchronised). Without this, a sync word that random or
        // cut-off data happens to hold at a packet's end, or a header with damaged rate bits,
        // would be decoded into a burst of noise.
        // The last frame has no header behind it: libmad takes it as synchronised.
        const bool last = AtLastFrame();
        stream_.sync = last ? 1 : 0;
        const unsigned char *expected = stream_.next_frame;
        bool found = mad_header_decode(&frame_.header, &stream_) == 0;
        if (!found && AwaitsFreeFormatSuccessor()) {
            if (stream_.this_frame != expected)
                ForgetLostFrame();   // bytes passed over on the way to it
            if (!ReadAgainWithNextPacket())
                return;
            continue;
        }
        // Bytes passed over on the way to this header, or to the incomplete one at the end of
        // the buffer, were a lost frame.
        if (found ? stream_.this_frame != expected
                  : MAD_RECOVERABLE(stream_.error) || (stream_.error == MAD_ERROR_BUFLEN && stream_.next_frame != expected))
            ForgetLostFrame();
        if (!found) {
            if (MAD_RECOVERABLE(stream_.error))
                continue;
            if (stream_.error == MAD_ERROR_BUFLEN || stream_.error == MAD_ERROR_BUFPTR) {
                if (queued_ == 0 && !QueueEndGuard())
                    return;
                NextPacket();
                continue;
            }
            state_ = STATE_FAILED;
            return;
        }
        E_take take = TakeForStream(last);
        if (take == WAIT_FOR_DATA) {
            if (!ReadAgainWithNextPacket())
                return;
            continue;
        }
        if (take == LOSE_FRAME) {
            ForgetLostFrame();
            continue;   // next_frame is behind the frame
        }
        if (uint32_t first = FirstOfSpannedFrames()) {
            ForgetLostFrame();
            stream_.next_frame = stream_.this_frame + first;   // its successor is whole
            continue;
        }
        bool muted = false;
        if (mad_frame_decode(&frame_, &stream_) == -1) {
            if (stream_.error == MAD_ERROR_BUFLEN || stream_.error == MAD_ERROR_BUFPTR)
                return;
            if (!MAD_RECOVERABLE(stream_.error)) {
                // Out of memory inside libmad: the frame would be read again and again.
                state_ = STATE_FAILED;
                return;
            }
            // A frame whose bit reservoir is not there (the first frames after a seek or a lost
            // frame) plays as silence of its length, so that the position keeps to the stream's
            // time and the pictures stay in step with the sound. Any other error came from
            // damaged side information: what libmad kept of the frame for its successors and its
            // overlap are unsound, and the frame is lost.
            if (stream_.error != MAD_ERROR_BADDATAPTR) {
                ForgetLostFrame();
                continue;
            }
            mad_frame_mute(&frame_);
            muted = true;
        }
        if (frame_.header.samplerate >= 2 * out_rate_)
            frame_.options |= MAD_OPTION_HALFSAMPLERATE;
        else
            frame_.options &= ~MAD_OPTION_HALFSAMPLERATE;
        mad_synth_frame(&synth_, &frame_);
        if (synth_.pcm.channels == 1)
            HoldSecondChannelFilter();
        decoded_frames_++;
        NotePlaybackEvent(PLAYBACK_MP3_FRAME);
        if (resuming_ && !muted) {
            // (A muted frame leaves no overlap: the priming comes with the first frame decoded.)
            // The first granule after a loss overlaps silence where the lost frame's tail
            // belongs: without it the transform's aliasing is not cancelled and comes out louder
            // than the material, and the synthesis filter carries that into most of the second.
            // Both prime the overlap and the filter bank and are played as silence (one frame,
            // or two of one granule each).
            uint32_t granules = frame_.header.flags & MAD_FLAG_LSF_EXT ? 1 : 2;
            resuming_ = uint8_t(resuming_ > granules ? resuming_ - granules : 0);
            for (int c = 0; c < synth_.pcm.channels; c++)
                MemSet(synth_.pcm.samples[c], 0, synth_.pcm.length * sizeof synth_.pcm.samples[c][0]);
        }
        SetUpOutput(frame_.header, synth_.pcm);
        budget_ = int32_t(uint32_t(budget_) - pending_count_);
        if (!WritePending())
            return;
        if (budget_ <= 0)
            return;
    }
}

// libmad's filter bank moves one phase for both channels, also through mono frames, where the
// second channel's history stands still: a stereo frame after them would be filtered out of
// step with that history (noise on the right until it is full again, nearly a frame). The
// history is turned with the phase, so that the right channel goes on from its last stereo
// frame, the way ffmpeg keeps a phase for each channel.
void C_mp3_decoder::HoldSecondChannelFilter()
{
    // The phase moved by the frame's blocks of subband samples (18 or 36: an even step, which
    // moves each of the two planes of the history by half of it).
    const uint32_t moved = (MAD_NSBSAMPLES(&frame_.header) % 16) / 2;
    if (moved == 0)
        return;
    for (auto &half : synth_.filter[1])
        for (auto &plane : half)
            for (mad_fixed_t(&slots)[8] : plane) {
                mad_fixed_t turned[8];
                for (uint32_t s = 0; s < 8; s++)
                    turned[(s + moved) % 8] = slots[s];
                MemCopy(slots, turned, sizeof turned);
            }
}

void C_mp3_decoder::SetUpOutput(const mad_header &header, const mad_pcm &pcm)
{
    uint32_t channels = pcm.channels == 1 || header.mode == MAD_MODE_DUAL_CHANNEL ? 1 : 2;
    if (pcm.samplerate != sample_rate_) {
        sample_rate_ = pcm.samplerate;
        if (pcm.samplerate == out_rate_) {
            flags_ &= ~FLAG_CONVERT;
        } else {
            flags_ |= FLAG_CONVERT;
            converters_[0].SetRates(pcm.samplerate, out_rate_);
        }
        converters_[1] = converters_[0];
    } else if (channels != channels_) {
        // The rate goes on: the left converter keeps its phase, so that a stream switching
        // between mono and stereo neither repeats nor drops a sample at each switch, and the
        // right one (idle while mono) takes it over.
        converters_[1] = converters_[0];
    }
    channels_ = channels;
    const int32_t *left = pcm.samples[0];
    const int32_t *right = channels == 2 ? pcm.samples[1] : nullptr;
    bool stereo_out = out_channels_ == 2;
    if (stereo_out && !right)
        right = left;   // mono (or the first of dual channels) on both
    else if (!stereo_out)
        right = nullptr;   // left only
    if (flags_ & FLAG_CONVERT) {
        pending_count_ = converters_[0].Convert(pcm.length, left, converted_[0], CONVERT_CAPACITY);
        pending_left_ = converted_[0];
        if (right && right != left) {
            converters_[1].Convert(pcm.length, right, converted_[1], CONVERT_CAPACITY);
            pending_right_ = converted_[1];
        } else {
            pending_right_ = right ? converted_[0] : nullptr;
        }
    } else {
        pending_left_ = left;
        pending_right_ = right;
        pending_count_ = pcm.length;
    }
    state_ = STATE_PENDING;
    bit_rate_ = header.bitrate / 1000;
}

void C_mp3_decoder::WriteSamples(int16_t *to, uint32_t from, uint32_t count)
{
    int32_t volume = volume_.Raw() >> 2;
    const int32_t *left = pending_left_ + from;
    if (const int32_t *right = pending_right_) {
        right += from;
        for (uint32_t i = 0; i < count; i++) {
            to[2 * i] = ToPcm(left[i], volume);
            to[2 * i + 1] = ToPcm(right[i], volume);
        }
    } else {
        for (uint32_t i = 0; i < count; i++)
            to[i] = ToPcm(left[i], volume);
    }
}

bool C_mp3_decoder::WritePending()
{
    uint32_t per_sample = pending_right_ ? 4 : 2;
    uint32_t bytes = pending_count_ * per_sample;
    uint32_t write = write_pos_.load(std::memory_order_relaxed);
    if (write + bytes - read_pos_.load(std::memory_order_acquire) > RING_BYTES)
        return false;
    // Every write is whole samples of the output's layout, so the wrap falls between samples.
    uint32_t at = write % RING_BYTES;
    uint32_t first = (RING_BYTES - at < bytes ? RING_BYTES - at : bytes) / per_sample;
    WriteSamples(ring_ + at / 2, 0, first);
    WriteSamples(ring_, first, pending_count_ - first);
    state_ = STATE_READY;
    write_pos_.store(write + bytes, std::memory_order_release);
    return true;
}
