// The frame-rate window of the playback screen: the last n frame intervals and the rate they give.
#pragma once

#include <cstdint>

struct S_fps_meter {
    int32_t *intervals;          // n entries (ms), null when they could not be had
    int32_t n;
    int32_t position;
    uint8_t full;
    int32_t rate;                // frames per second x 100

    // The interval array from the allocator, zeroed. With no array (count 0) the meter stays
    // empty and AddInterval does nothing.
    void Init(int32_t count);
    void Free();
    void AddInterval(int32_t ms);
    void Clear();
};

// "Fps: %.%" with rate / 100 and (rate % 100) / 10, then "  (%)" with the decode-call count.
void FormatFps(int32_t rate, int32_t decode_calls, char *out, uint32_t size);

// Flips whether the frame rate is shown and starts the window afresh.
void ToggleFpsDisplay(uint8_t &shown, S_fps_meter &meter);
