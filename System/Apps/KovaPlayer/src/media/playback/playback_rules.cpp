// The playback engine's numeric decisions.
#include "playback_rules.h"

#include "display_keys.h"
#include "media_time.h"

namespace {

// Index = the volume setting; 65536 is unity.
const int32_t VOLUME_GAINS[31] = {0,      1311,   2687,   4129,   5636,   7274,   9175,   10748,
                                  12714,  14746,  17039,  19464,  22151,  25035,  28312,  31982,
                                  36241,  41222,  47317,  54985,  65536,  78643,  91750,  104858,
                                  117965, 131072, 144179, 157286, 170394, 183501, 196608};

// Pairs a rotation value with the held-key bits that mean forward and back in that rotation;
// SeekArrows searches these entries.
struct S_rotation_arrows {
    int32_t rotation;
    S_seek_arrows arrows;
};

const S_rotation_arrows ROTATION_ARROWS[] = {
    {0, {KEY_STATE_RIGHT, KEY_STATE_LEFT}},
    {-1, {KEY_STATE_DOWN, KEY_STATE_UP}},
    {1, {KEY_STATE_UP, KEY_STATE_DOWN}},
    {2, {KEY_STATE_LEFT, KEY_STATE_RIGHT}},
};

}  // namespace

uint32_t AudioPlaybackClock(uint32_t decoder_position, int32_t audio_start, uint32_t duration)
{
    // The sum is taken in 64 bits so that a negative start time and a large position add without
    // wrapping; position 800 with start -1000 gives -200, which is held to 0.
    int64_t t = int64_t(decoder_position) + audio_start;
    if (t < 0)
        t = 0;
    // With position 5000, start 2000 and duration 6000 the sum 7000 is held to 6000.
    return t < int64_t(duration) ? uint32_t(t) : duration;
}

int32_t PacketsOfVideo(uint32_t ms, uint32_t frame_time)
{
    // A frame time of 0 falls back to 40 ms a frame.
    const uint64_t per_frame = frame_time ? frame_time : MsToSixteenths(40u);
    // Rounds up, so a part of a frame counts as a whole packet.
    const uint64_t n = (MsToSixteenths(uint64_t(ms)) + per_frame - 1) / per_frame;
    // The result is held to 1 ... INT32_MAX, so even 0 ms asks for one packet.
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : n < 1 ? 1 : int32_t(n);
}

uint32_t AdvanceOwnClock(uint32_t clock, uint32_t elapsed, uint32_t duration, bool paused)
{
    if (paused)
        return clock;
    // The 64-bit sum stops a clock near the uint32 limit from wrapping past the duration check.
    uint64_t t = uint64_t(clock) + elapsed;
    return t < duration ? uint32_t(t) : duration;
}

E_end_decision DecideAtMoviEnd(const S_end_state &state)
{
    // Pictures still queued stop the reading but keep the file playing until they are shown.
    if (state.queued_pictures > 0)
        return END_STOP_READING;
    if (!state.has_audio)
        return END_OF_FILE;
    // With audio, the end waits until the decoder has held no unplayed sound for OUTPUT_TAIL_MS;
    // with 100 ms drained the step only stops reading.
    if (state.drained_ms < OUTPUT_TAIL_MS)
        return END_STOP_READING;
    return END_OF_FILE;
}

C_fixed VolumeGain(int32_t volume)
{
    // Settings outside 0 ... 30 are clamped before they index the 31-entry table.
    if (volume < 0)
        volume = 0;
    if (volume > 30)
        volume = 30;
    return C_fixed::FromRaw(VOLUME_GAINS[volume]);
}

S_seek_arrows SeekArrows(int32_t rotation)
{
    for (const S_rotation_arrows &r : ROTATION_ARROWS) {
        if (r.rotation == rotation)
            return r.arrows;
    }
    // A rotation with no entry gets rotation 0's arrows.
    return ROTATION_ARROWS[0].arrows;
}

S_held_seek StepHeldSeek(S_held_seek seek, uint32_t elapsed, bool forward, uint32_t duration)
{
    int32_t old_step = seek.step;
    // With step 5000 and 10 ms elapsed, the step grows to 6000 and stops at SEEK_STEP_MAX.
    int64_t grown = int64_t(old_step) + int64_t(SEEK_STEP_GROWTH) * elapsed;
    seek.step = grown < SEEK_STEP_MAX ? int32_t(grown) : SEEK_STEP_MAX;
    // The move uses the step before it grew: 5000 x 10 / 1000 = 50 ms.
    uint32_t distance = uint32_t(uint64_t(uint32_t(old_step)) * elapsed / 1000);
    int64_t target = seek.target;
    target += forward ? int64_t(distance) : -int64_t(distance);
    if (target > int64_t(duration))
        target = duration;
    if (target < 0)
        target = 0;
    seek.target = int32_t(target);
    return seek;
}

void CaptionCentre(int32_t width, int32_t height, int32_t rotation, int32_t &x, int32_t &y)
{
    // Rotations -1 and 1 are the quarter turns, so they swap the axes.
    bool turned = (rotation & 1) != 0;
    x = turned ? height / 2 : width / 2;
    y = turned ? width / 2 : height / 2;
}

int32_t VolumeKeyStep(int32_t rotation, int32_t key)
{
    // Louder and softer keys per rotation -1, 0, 1, 2.
    static const int32_t louder[4] = {KEY_RIGHT, KEY_UP, KEY_LEFT, KEY_DOWN};
    static const int32_t softer[4] = {KEY_LEFT, KEY_DOWN, KEY_RIGHT, KEY_UP};
    // An unknown rotation uses rotation 0's keys; adding 1 maps rotations -1 ... 2 onto indices 0
    // ... 3.
    if (rotation < -1 || rotation > 2)
        rotation = 0;
    if (key == louder[rotation + 1])
        return 1;
    if (key == softer[rotation + 1])
        return -1;
    return 0;
}

int32_t NextPlayRotation(int32_t rotation)
{
    // Rotation 2, like any other unlisted value, steps to 0.
    return rotation == 0 ? 1 : rotation == 1 ? -1 : 0;
}

namespace {

bool Inside(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh)
{
    // The right and bottom edges lie outside the rectangle.
    return x >= rx && y >= ry && x < rx + rw && y < ry + rh;
}

}  // namespace

E_playback_pen_area PlaybackPenArea(const S_pen_layout &l, int32_t rotation, int32_t x, int32_t y)
{
    const int32_t W = l.canvas_w, H = l.canvas_h;
    // Rotation -1 puts the panel on the right edge, rotation 1 on the left over the full height,
    // and the others in the top-left corner.
    bool panel = rotation == -1  ? Inside(x, y, W - l.panel_w, 0, l.panel_w, H - 4)
                 : rotation == 1 ? Inside(x, y, 0, 0, l.panel_w, H)
                                 : Inside(x, y, 0, 0, l.panel_w, l.panel_h);
    if (panel)
        return PEN_AREA_PANEL;
    bool volume = rotation == 0    ? Inside(x, y, W - l.bar_w, 0, l.bar_w, H - 4)
                  : rotation == -1 ? Inside(x, y, 0, H - l.bar_h, W - 4, l.bar_h)
                  : rotation == 1  ? Inside(x, y, 0, 0, W, l.bar_h)
                                   : Inside(x, y, 0, 0, l.bar_w, l.bar_h);
    if (volume)
        return PEN_AREA_VOLUME;
    // x and y within 4 pixels of the right and bottom edges.
    if (W - x < 5 && H - y < 5)
        return PEN_AREA_FPS_CORNER;
    return PEN_AREA_ELSEWHERE;
}

int32_t DragSeekTarget(int32_t target, int32_t d, uint32_t duration, int32_t track)
{
    if (track <= 0)
        return target;
    // The product is taken in 64 bits; duration 60000, d 10 and track 200 move the target by 3000
    // ms.
    int64_t t = int64_t(target) + int64_t(duration) * d / track;
    if (t < 0)
        t = 0;
    if (t > int64_t(duration))
        t = int64_t(duration);
    return int32_t(t);
}

int32_t DragVolume(int32_t remembered, int32_t d, int32_t track)
{
    if (track <= 0)
        return remembered;
    // d 20 on a track of 120 adds 5; integer division drops the remainder, so short drags add
    // nothing.
    int64_t v = int64_t(remembered) + int64_t(d) * 30 / track;
    return int32_t(v < 0 ? 0 : v > 30 ? 30 : v);
}
