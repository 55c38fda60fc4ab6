// The playback engine's decisions that depend on numbers only: the playback clock, how many queued pictures are due, when a file has ended, the volume gains,
// the held-key seek's steps and the arrows that mean forward and back in each rotation.
#pragma once

#include <cstdint>

#include "fixed.h"

// The audio decoder's position moved by the audio start time, never beyond the duration; a
// position before the start time (after a seek) counts from 0.
uint32_t AudioPlaybackClock(uint32_t decoder_position, int32_t audio_start, uint32_t duration);
// The screen's own clock after elapsed ms (it stands while paused).
uint32_t AdvanceOwnClock(uint32_t clock, uint32_t elapsed, uint32_t duration, bool paused);

// At most this many pictures are decoded in one step.
const int32_t MAX_DUE_PACKETS = 8;
// The number of queued pictures, oldest first, whose times are at most now: at most 8, ending at
// the first one that is not due. TimeOf(i) gives the i-th oldest packet's time.
template <class T_time_of>
int32_t CountDuePackets(int32_t queued, uint32_t now, T_time_of time_of)
{
    int32_t n = 0;
    while (n < queued && n < MAX_DUE_PACKETS && int64_t(time_of(n)) <= int64_t(now))
        n++;
    return n;
}

// What the reader's end of the movi list means for the step: the file has ended only when no
// picture is queued and the audio decoder (when there is one) has held no sound that the output
// has not taken for long enough that the output's own buffers have played out. (Compressed
// packets that a failed decoder keeps give no sound and do not hold the end.)
const uint32_t OUTPUT_TAIL_MS = 250;     // the output's three buffers of 1/16 s, and a margin
struct S_end_state {
    int32_t queued_pictures;
    bool has_audio;
    uint32_t drained_ms;   // since the decoder last held sound the output had not taken
};

// An audio decoder whose position has stood this long while playing (a decoder that failed, a
// device that takes no more sound) is given up: the file plays on silently on the screen's own clock. The
// decoder's position runs on for up to a second after the output last took sound.
const uint32_t AUDIO_STALL_LIMIT_MS = 1500;
enum E_end_decision { END_KEEP_PLAYING, END_STOP_READING, END_OF_FILE };
E_end_decision DecideAtMoviEnd(const S_end_state &state);

// A decoder that takes the file's FourCC may still give no picture of its stream: the video
// packets from the file's start up to and including the second key frame, and at most those of
// 3 s of video, must give one, else the user is told that the format cannot be played.
const uint32_t FIRST_PICTURE_WITHIN_MS = 3000;
// The number of packets that cover ms of video at frame_time (1/16 ms a frame; a header that
// gives none counts 40 ms a frame).
int32_t PacketsOfVideo(uint32_t ms, uint32_t frame_time);

// The 16.16 gain of a volume setting 0-30 (20 unity, 30 three times); values outside are held
// to the range.
C_fixed VolumeGain(int32_t volume);

// How long the information overlay shows after a pause, a seek or a tap.
const int32_t INFO_OVERLAY_MS = 4000;

// The held-key seek: the step it starts with, the ceiling it grows to, the repeat time it waits
// for the next move, and the growth per elapsed ms.
const int32_t SEEK_STEP_START = 5000;
const int32_t SEEK_STEP_MAX = 300000;
const int32_t SEEK_REPEAT_MS = 500;
const int32_t SEEK_STEP_GROWTH = 100;

// The held-key bits (E_key_state) that are forward and back for a quarter-turn rotation.
struct S_seek_arrows {
    uint32_t forward, back;
};
S_seek_arrows SeekArrows(int32_t rotation);

// One tick of a held-key seek with an arrow held: the target moves by the old step x elapsed /
// 1000 (forward wins when both are held), held inside 0 ... duration; the step grows.
struct S_held_seek {
    int32_t target;
    int32_t step;
};
S_held_seek StepHeldSeek(S_held_seek seek, uint32_t elapsed, bool forward, uint32_t duration);

// The centre of a caption drawn turned by the rotation (quarter turns), in the turned text's
// coordinates: a quarter turn exchanges the axes, a half turn keeps them.
void CaptionCentre(int32_t width, int32_t height, int32_t rotation, int32_t &x, int32_t &y);

// The volume keys turn with the picture: +1 louder, -1 softer, 0 for any other key.
int32_t VolumeKeyStep(int32_t rotation, int32_t key);

// The full-screen screen's picture rotation steps 0 -> 1 -> -1 -> 0 (any other value -> 0).
int32_t NextPlayRotation(int32_t rotation);

// Where a pen down lands on the full-screen screen, from the canvas and the sizes of the panel
// and volume-bar pictures (the panel wins where both lie).
enum E_playback_pen_area { PEN_AREA_PANEL, PEN_AREA_VOLUME, PEN_AREA_FPS_CORNER, PEN_AREA_ELSEWHERE };
struct S_pen_layout {
    int32_t canvas_w, canvas_h;
    int32_t panel_w, panel_h;
    int32_t bar_w, bar_h;
};
E_playback_pen_area PlaybackPenArea(const S_pen_layout &l, int32_t rotation, int32_t x, int32_t y);

// A seek drag moves the target by duration x d / track (track = the track's length less the knob
// and 2; nothing moves when it is not positive), held inside 0 ... duration.
int32_t DragSeekTarget(int32_t target, int32_t d, uint32_t duration, int32_t track);
// A volume drag: remembered + d x 30 / track, held inside 0 ... 30 (the remembered volume when
// the track is not positive).
int32_t DragVolume(int32_t remembered, int32_t d, int32_t track);
