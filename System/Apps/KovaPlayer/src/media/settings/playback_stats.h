// What playback did, told to a counter that only the playback benchmark supplies.
//
// KovaPlaybackEvent is a weak function that nothing in the player defines: it stays null, and
// NotePlaybackEvent does nothing, unless bench/playback preloads its small counting library into
// the player. The shipped program has no switch for it and behaves the same either way.
#pragma once

#include <cstdint>

enum E_playback_event {
    PLAYBACK_VIDEO_PACKET,           // a video packet given to the decoder while playing
    PLAYBACK_VIDEO_PACKET_LATE,      // ... of them, one of several due in a tick (B frames may be skipped)
    PLAYBACK_MP3_FRAME,              // an MP3 frame decoded
    PLAYBACK_CONVERTED_PLAIN0,       // a picture converted, by the routine
    PLAYBACK_CONVERTED_PLAIN1,
    PLAYBACK_CONVERTED_WMMX,
    PLAYBACK_CONVERTED_ZOOMED0,
    PLAYBACK_CONVERTED_ZOOMED1,
    PLAYBACK_EVENTS,
};

extern "C" void KovaPlaybackEvent(int32_t event) __attribute__((weak));

inline void NotePlaybackEvent(E_playback_event event)
{
    if (KovaPlaybackEvent)
        KovaPlaybackEvent(event);
}
