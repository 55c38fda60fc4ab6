// The playback engine's numeric decisions: the playback clock, due pictures,
// the end of a file, the volume gains, the held-key seek's steps and arrows.
#include <gtest/gtest.h>

#include <vector>

#include "display_keys.h"
#include "playback_rules.h"

namespace {

// AudioPlaybackClock adds the start offset to the output position and clamps the sum to
// 0..duration. For example, 1500 + 2000 gives 3500, 9000 + 2000 stops at 10000, and 0 - 300 stops
// at 0.
TEST(PlaybackRules, Clocks)
{
    struct S_case {
        uint32_t position;
        int32_t start;
        uint32_t duration, clock;
    } audio[] = {
        {0, 0, 10000, 0}, {1500, 2000, 10000, 3500}, {9000, 2000, 10000, 10000}, {0, -300, 10000, 0},
        {100, -30, 10000, 70},
    };
    for (const S_case &c : audio)
        EXPECT_EQ(AudioPlaybackClock(c.position, c.start, c.duration), c.clock) << c.position << " " << c.start;

    // AdvanceOwnClock adds the elapsed ms unless the last argument is true, in which case the
    // clock stays put. The result is clamped to the duration, and the last case checks that it
    // saturates there rather than wrapping past the 32-bit limit.
    EXPECT_EQ(AdvanceOwnClock(1000, 10, 10000, false), 1010u);
    EXPECT_EQ(AdvanceOwnClock(1000, 10, 10000, true), 1000u);
    EXPECT_EQ(AdvanceOwnClock(9995, 10, 10000, false), 10000u);
    EXPECT_EQ(AdvanceOwnClock(0xFFFFFFF0u, 100, 0xFFFFFFFFu, false), 0xFFFFFFFFu);
}

// CountDuePackets counts the leading packets whose time is at or before now, reading the times
// through the callback.
TEST(PlaybackRules, DuePackets)
{
    struct S_case {
        std::vector<int32_t> times;
        uint32_t now;
        int32_t due;
    } cases[] = {
        {{}, 1000, 0},
        {{0, 40, 80}, 0, 1},
        {{0, 40, 80}, 79, 2},
        {{0, 40, 80}, 80, 3},
        {{40, 0, 0}, 39, 0},   // stops at the first one not due
        {{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 1000, 8},
    };
    for (const S_case &c : cases) {
        int32_t n = CountDuePackets(int32_t(c.times.size()), c.now, [&](int32_t i) { return c.times[size_t(i)]; });
        EXPECT_EQ(n, c.due) << c.now;
    }
}

// DecideAtMoviEnd gives END_OF_FILE only with no queued pictures and the middle field false, or
// with drained_ms reaching OUTPUT_TAIL_MS. With any picture still queued it gives
// END_STOP_READING.
TEST(PlaybackRules, EndOfMoviList)
{
    struct S_case {
        S_end_state state;
        E_end_decision decision;
    } cases[] = {
        {{0, false, 0}, END_OF_FILE},
        {{1, false, 0}, END_STOP_READING},
        {{1, true, 1000}, END_STOP_READING},
        {{0, true, 0}, END_STOP_READING},                    // sound not yet taken by the output
        {{0, true, OUTPUT_TAIL_MS - 10}, END_STOP_READING},  // the output still plays it
        {{0, true, OUTPUT_TAIL_MS}, END_OF_FILE},
    };
    for (const S_case &c : cases)
        EXPECT_EQ(DecideAtMoviEnd(c.state), c.decision) << c.state.queued_pictures << " " << c.state.drained_ms;
}

TEST(PlaybackRules, VolumeGains)
{
    // The gain is a 16.16 fixed-point factor: 20 is unity (65536) and 30 is three times. 15 gives
    // 31982, a little under half. Inputs outside 0..30 are clamped, and the loop checks that each
    // step up is strictly louder.
    EXPECT_EQ(VolumeGain(0).Raw(), 0);
    EXPECT_EQ(VolumeGain(20).Raw(), 65536);
    EXPECT_EQ(VolumeGain(30).Raw(), 3 * 65536);
    EXPECT_EQ(VolumeGain(15).Raw(), 31982);
    EXPECT_EQ(VolumeGain(-4).Raw(), 0);
    EXPECT_EQ(VolumeGain(99).Raw(), 3 * 65536);
    for (int32_t v = 1; v <= 30; v++)
        EXPECT_GT(VolumeGain(v).Raw(), VolumeGain(v - 1).Raw()) << v;
}

// For each rotation the forward and back arrows are always opposite keys; rotation 2 swaps right
// and left.
TEST(PlaybackRules, SeekArrowsFollowTheRotation)
{
    struct S_case {
        int32_t rotation;
        uint32_t forward, back;
    } cases[] = {
        {0, KEY_STATE_RIGHT, KEY_STATE_LEFT},
        {-1, KEY_STATE_DOWN, KEY_STATE_UP},
        {1, KEY_STATE_UP, KEY_STATE_DOWN},
        {2, KEY_STATE_LEFT, KEY_STATE_RIGHT},
    };
    for (const S_case &c : cases) {
        S_seek_arrows a = SeekArrows(c.rotation);
        EXPECT_EQ(a.forward, c.forward) << c.rotation;
        EXPECT_EQ(a.back, c.back) << c.rotation;
    }
}

TEST(PlaybackRules, HeldSeekSteps)
{
    // Two seconds of 10 ms ticks forward: the step grows by 100 per ms to 205000; the target
    // moves by each tick's old step x 10 / 1000 and stops at the duration.
    S_held_seek seek{0, SEEK_STEP_START};
    // A tick's target move is step x elapsed / 1000, which with 10 ms ticks is step / 100, with
    // the same truncation.
    int64_t expected_target = 0;
    for (int i = 0; i < 200; i++) {
        expected_target += seek.step / 100;
        seek = StepHeldSeek(seek, 10, true, 100000000);
    }
    EXPECT_EQ(seek.step, 205000);
    EXPECT_EQ(seek.target, expected_target);

    // A further 100 ticks would add 100000 to the step, which would take it past the cap, so the
    // step must sit at SEEK_STEP_MAX.
    for (int i = 0; i < 100; i++)
        seek = StepHeldSeek(seek, 10, true, 100000000);
    EXPECT_EQ(seek.step, SEEK_STEP_MAX);

    struct S_case {
        S_held_seek from;
        uint32_t elapsed;
        bool forward;
        uint32_t duration;
        S_held_seek to;
    } cases[] = {
        {{9990, 5000}, 10, true, 10000, {10000, 6000}},    // never beyond the duration
        {{30, 5000}, 10, false, 10000, {0, 6000}},         // never before 0
        {{5000, 5000}, 10, false, 10000, {4950, 6000}},
        {{5000, 299950}, 10, true, 1000000, {7999, 300000}},
        {{5000, 5000}, 0, true, 10000, {5000, 5000}},
    };
    for (const S_case &c : cases) {
        S_held_seek r = StepHeldSeek(c.from, c.elapsed, c.forward, c.duration);
        EXPECT_EQ(r.target, c.to.target) << c.from.target << " " << c.from.step;
        EXPECT_EQ(r.step, c.to.step) << c.from.target << " " << c.from.step;
    }
}

}  // namespace

namespace {

// VolumeKeyStep gives +1 for the rotation's louder key, -1 for its softer key and 0 for every
// other key, including Enter and a digit.
TEST(PlaybackRules, VolumeKeysTurnWithThePicture)
{
    struct S_case {
        int32_t rotation, louder, softer;
    } cases[] = {{0, KEY_UP, KEY_DOWN}, {1, KEY_LEFT, KEY_RIGHT}, {-1, KEY_RIGHT, KEY_LEFT}, {2, KEY_DOWN, KEY_UP}};
    for (const S_case &c : cases) {
        for (int32_t key : {int32_t(KEY_LEFT), int32_t(KEY_UP), int32_t(KEY_RIGHT), int32_t(KEY_DOWN),
                            int32_t(KEY_ENTER), int32_t('3')}) {
            int32_t want = key == c.louder ? 1 : key == c.softer ? -1 : 0;
            EXPECT_EQ(VolumeKeyStep(c.rotation, key), want) << c.rotation << " " << key;
        }
    }
    // NextPlayRotation cycles 0, 1, -1 and back to 0; rotation 2 also goes to 0.
    EXPECT_EQ(NextPlayRotation(0), 1);
    EXPECT_EQ(NextPlayRotation(1), -1);
    EXPECT_EQ(NextPlayRotation(-1), 0);
    EXPECT_EQ(NextPlayRotation(2), 0);
}

// The layout fields are the canvas width and height, then the panel's, then the volume bar's. At
// rotation 0 the panel covers rows 0..59 and the bar covers x 210..239 below it. The FPS corner
// begins at x 236, so 235 is elsewhere.
TEST(PlaybackRules, PenAreasOfTheFullScreenScreen)
{
    // 240x320 canvas, a 240x60 panel and a 30x200 volume bar.
    const S_pen_layout l = {240, 320, 240, 60, 30, 200};
    struct S_case {
        int32_t rotation, x, y;
        E_playback_pen_area area;
    } cases[] = {
        {0, 10, 10, PEN_AREA_PANEL},         {0, 239, 59, PEN_AREA_PANEL},      {0, 239, 60, PEN_AREA_VOLUME},
        {0, 210, 315, PEN_AREA_VOLUME},      {0, 209, 100, PEN_AREA_ELSEWHERE}, {0, 120, 200, PEN_AREA_ELSEWHERE},
        {0, 236, 316, PEN_AREA_FPS_CORNER},  {0, 235, 316, PEN_AREA_ELSEWHERE}, {-1, 0, 10, PEN_AREA_PANEL},
        {-1, 10, 315, PEN_AREA_PANEL},       {1, 239, 319, PEN_AREA_PANEL},     {2, 100, 50, PEN_AREA_PANEL},
        {2, 10, 100, PEN_AREA_VOLUME},       {2, 40, 100, PEN_AREA_ELSEWHERE},  {2, 237, 318, PEN_AREA_FPS_CORNER},
    };
    for (const S_case &c : cases)
        EXPECT_EQ(PlaybackPenArea(l, c.rotation, c.x, c.y), c.area) << c.rotation << " " << c.x << "," << c.y;
    // A narrow panel on a turned screen leaves room for the volume bar along the bottom or the top.
    const S_pen_layout turned = {240, 320, 40, 320, 200, 30};
    EXPECT_EQ(PlaybackPenArea(turned, -1, 10, 300), PEN_AREA_VOLUME);
    EXPECT_EQ(PlaybackPenArea(turned, -1, 237, 315), PEN_AREA_PANEL);
    EXPECT_EQ(PlaybackPenArea(turned, -1, 237, 317), PEN_AREA_FPS_CORNER);
    EXPECT_EQ(PlaybackPenArea(turned, 1, 100, 10), PEN_AREA_VOLUME);
    EXPECT_EQ(PlaybackPenArea(turned, 1, 100, 40), PEN_AREA_ELSEWHERE);
}

TEST(PlaybackRules, Drags)
{
    // The drag moves by delta / width of the duration: 10 of 200 pixels is 3000 ms of 60000. The
    // target is clamped to 0..duration, and a zero width leaves the position unchanged.
    EXPECT_EQ(DragSeekTarget(5000, 10, 60000, 200), 8000);
    EXPECT_EQ(DragSeekTarget(5000, -10, 60000, 200), 2000);
    EXPECT_EQ(DragSeekTarget(5000, -100, 60000, 200), 0);
    EXPECT_EQ(DragSeekTarget(5000, 1000, 60000, 200), 60000);
    EXPECT_EQ(DragSeekTarget(5000, 10, 60000, 0), 5000);
    // Volume moves by delta x 30 / extent (15 x 30 / 150 = 3), is clamped to 0..30, and stays put
    // with a zero extent.
    EXPECT_EQ(DragVolume(20, 15, 150), 23);
    EXPECT_EQ(DragVolume(20, -150, 150), 0);
    EXPECT_EQ(DragVolume(20, 150, 150), 30);
    EXPECT_EQ(DragVolume(20, 5, 0), 20);
}

}  // namespace
