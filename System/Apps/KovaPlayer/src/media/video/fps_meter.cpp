/*
 * Keeps a ring of the last n frame intervals in milliseconds and recomputes the rate after each
 * one, in frames per second times 100. Init must come before use, and Free releases the ring.
 */
#include "fps_meter.h"

#include <cstdio>

#include "mem_alloc.h"

void S_fps_meter::Init(int32_t count)
{
    n = count > 0 ? count : 0;
    intervals = n ? static_cast<int32_t *>(MemAlloc(BlockBytes(uint32_t(n), 4))) : nullptr;
    if (!intervals)
        n = 0;
    Clear();
}

void S_fps_meter::Free()
{
    MemFree(intervals);
    intervals = nullptr;
    n = 0;
}

void S_fps_meter::Clear()
{
    for (int32_t i = 0; i < n; ++i)
        intervals[i] = 0;
    position = 0;
    full = 0;
    rate = 0;
}

void S_fps_meter::AddInterval(int32_t ms)
{
    if (!intervals)
        return;
    intervals[position] = ms;
    if (++position == n) {
        position = 0;
        full = 1;
    }
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i)
        sum += intervals[i];
    // The rate stays 0 until the ring has wrapped once. With n = 10 and intervals summing to 400
    // ms, 10 x 100000 / 400 = 2500, which FormatFps shows as 25.0.
    rate = full && sum > 9 ? int32_t(int64_t(n) * 100000 / sum) : 0;
}

void FormatFps(int32_t rate, int32_t decode_calls, char *out, uint32_t size)
{
    snprintf(out, size, "Fps: %d.%d  (%d)", rate / 100, (rate % 100) / 10, decode_calls);
}

void ToggleFpsDisplay(uint8_t &shown, S_fps_meter &meter)
{
    shown = !shown;
    meter.Clear();
}
