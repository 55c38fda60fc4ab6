#include "avi_seek.h"

#include <memory>

#include "avi_container.h"
#include "avi_index.h"
#include "language_text_ids.h"
#include "media_time.h"

std::unique_ptr<C_avi_index> MakeIndexWalk(C_avi_screen &screen, int32_t kind, bool audio)
{
    if (kind == INDEX_OPENDML)
        return std::unique_ptr<C_avi_index>(
            new C_odml_index(screen.file, audio ? screen.audio_index_pages : screen.video_index_pages));
    return std::unique_ptr<C_avi_index>(new C_idx1_index(screen.file, screen.movi_start, screen.idx1_position,
                                                         audio ? screen.audio_stream_number : screen.video_stream_number));
}

namespace {

// The video walk without audio timing: stops at the first entry due at or after the target
// (its time in clock), remembering the last key frame before it.
void WalkVideoToTarget(C_avi_screen &screen, C_avi_index &v, uint32_t target, uint32_t &clock, int32_t &key)
{
    for (; !v.AtEnd(); v.Next()) {
        uint32_t t = uint32_t(SixteenthsToMs(uint64_t(uint32_t(v.entry_number)) * screen.frame_time));
        if (target <= t) {
            clock = t;
            return;
        }
        if (v.IsKeyFrame())
            key = v.entry_number;
    }
}

// Reads the chunk at the walk's position into the packet and decodes it; false when it cannot
// be read. The file is left behind the chunk and its pad byte.
bool DecodeChunk(C_avi_screen &screen, C_avi_index &v, S_packet &packet, S_video_frame &frame, C_avi_seek_host &host)
{
    C_file &f = screen.file;
    uint32_t id, size;
    const uint64_t at = v.GetOffset();
    if (at + 8 > f.GetSize() || !f.GetStream()->Seek(uint32_t(at)) || !f.ReadDword(id) || !f.ReadDword(size))
        return false;
    if (uint64_t(size) > f.GetSize() - at - 8)
        return false;
    if (!ReadVideoPacket(screen, size, packet))
        return false;
    screen.video_header_pending = 0;
    uint8_t pad;
    if ((size & 1) && !f.AtEnd())
        f.ReadByte(pad);
    host.DecodeVideoPacket(screen, packet, frame, true);
    return true;
}

}    // namespace

void SeekAviTo(C_avi_screen &screen, uint32_t target, S_video_frame &frame, C_avi_seek_host &host)
{
    const int32_t kind = GetAviIndexKind(screen);
    if (kind == INDEX_NONE)
        return;
    std::unique_ptr<C_avi_index> v = MakeIndexWalk(screen, kind, false);
    if (v->AtEnd())
        return;    // the index lists no video: nothing to seek to
    screen.paused = 1;
    if (!screen.audio_decoder.IsNull())
        screen.audio_decoder->Stop();
    if (target > screen.duration)
        target = screen.duration;
    uint32_t clock = target, audio_position = 0;
    int32_t key = 0;
    const bool with_audio = screen.chosen_audio >= 0;
    // The frame at the resume point stands before the audio chunk where reading resumes, so it
    // is decoded here too (else the picture is wrong until the next key frame).
    bool decode_current = false;
    if (!with_audio) {
        WalkVideoToTarget(screen, *v, target, clock, key);
    } else if (!HasAudioBitRate(screen)) {
        // Audio without a bit rate: the video's times decide; reading resumes at the first
        // audio chunk behind the last decoded frame, at the latest at the resume frame.
        WalkVideoToTarget(screen, *v, target, clock, key);
        uint64_t resume = v->AtEnd() ? screen.movi_end : v->GetOffset();
        uint64_t after = resume;
        if (!v->AtFirst() && v->entry_number > key) {
            v->Previous();
            after = v->GetOffset();
            v->Next();
        }
        std::unique_ptr<C_avi_index> a = MakeIndexWalk(screen, kind, true);
        while (!a->AtEnd() && a->GetOffset() <= after)
            a->Next();
        uint64_t pa = a->AtEnd() ? screen.movi_end : a->GetOffset();
        audio_position = uint32_t(pa < resume ? pa : resume);
    } else {
        std::unique_ptr<C_avi_index> a = MakeIndexWalk(screen, kind, true);
        for (; !a->AtEnd(); a->Next()) {
            uint32_t t = AudioBytesToMs(screen, a->running_total);
            if (target <= t) {
                clock = t;
                break;
            }
        }
        // Past the stream's last audio chunk everything before the end of movi counts.
        uint32_t pa = a->AtEnd() ? screen.movi_end : a->GetOffset();
        for (; !v->AtEnd(); v->Next()) {
            if (v->IsKeyFrame())
                key = v->entry_number;
            if (v->GetOffset() > pa)
                break;
        }
        if (!v->AtEnd()) {
            if (!v->AtFirst() && v->entry_number != key)
                v->Previous();
            while (!a->AtFirst()) {
                a->Previous();
                if (a->GetOffset() < v->GetOffset())
                    break;
                clock = AudioBytesToMs(screen, a->running_total);
                pa = a->GetOffset();
            }
            decode_current = v->GetOffset() < pa;
        }
        audio_position = pa;
    }
    screen.packet_ring.Clear();
    const int32_t n = v->entry_number;
    while (v->entry_number > key && !v->AtFirst())
        v->Previous();
    screen.decode_counter = uint32_t(key);
    screen.video_clock = MsToSixteenths(clock);
    const int32_t end = decode_current ? n + 1 : n;
    S_packet packet;
    int32_t last = key;
    if (DecodeChunk(screen, *v, packet, frame, host)) {
        for (int32_t e = key + 1; e < end; ++e) {
            v->Next();
            if (v->AtEnd() || !DecodeChunk(screen, *v, packet, frame, host))
                break;
            last = e;
        }
    }
    // Without audio reading goes on behind the last decoded chunk: when that is the due frame
    // itself (a key frame at the very start), the clock is the next frame's time, in whole ms.
    if (!with_audio && last == n) {
        const uint64_t next = uint64_t(uint32_t(n + 1)) * screen.frame_time;
        screen.video_clock = uint32_t(MsToSixteenths(SixteenthsToMs(next)));
    }
    packet.data.Resize(0);
    if (with_audio) {
        screen.audio_decoder = nullptr;
        screen.audio_start_time = int32_t(clock);
        screen.audio_byte_count = 0;
        if (audio_position <= screen.file.GetSize())
            screen.file.GetStream()->Seek(audio_position);
        host.CreateAudioDecoder(screen);
    }
    v.reset();
    host.OnSeekDone(screen);
    host.SetPaused(screen, false, true, TEXT_PAUSED);
}
