// Seeking an AVI file through its index: the last key frame before the target is found and
// decoded up to the resume point, and the audio restarts at the matching chunk. What belongs to
// the playback engine (decoding a packet, making the audio decoder, pausing) is asked of the host.
#pragma once

#include <cstdint>
#include <memory>

#include "avi_index.h"
#include "codec_binding.h"
#include "media_screen.h"

class C_avi_seek_host {
public:
    // Decodes the packet (body + VIDEO_PACKET_PADDING zero bytes) into the frame; adds 1 to the
    // decode counter.
    virtual void DecodeVideoPacket(C_media_screen &screen, S_packet &packet, S_video_frame &frame, bool skip_b) = 0;
    // A new audio decoder for the chosen stream (or none).
    virtual void CreateAudioDecoder(C_media_screen &screen) = 0;
    virtual void OnSeekDone(C_media_screen &screen) = 0;
    virtual void SetPaused(C_media_screen &screen, bool paused, bool show, int32_t caption) = 0;

protected:
    ~C_avi_seek_host() {}
};

// A walk over the video (or audio) stream's entries of the file's index of that kind
// (INDEX_IDX1 or INDEX_OPENDML), at its first entry.
std::unique_ptr<C_avi_index> MakeIndexWalk(C_avi_screen &screen, int32_t kind, bool audio);

// Restarts playback at target ms; nothing happens when the file has no index (or the index
// lists no video). The decoded picture is in frame; the caller shows it.
void SeekAviTo(C_avi_screen &screen, uint32_t target, S_video_frame &frame, C_avi_seek_host &host);
