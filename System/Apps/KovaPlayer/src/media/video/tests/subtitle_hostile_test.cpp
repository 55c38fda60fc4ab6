// Bitmap subtitles from damaged data and sizes beyond the canvas: a bounded random mutation run
// that must never write outside the canvas (guard bytes around it) nor hang.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "subtitle_bitmap.h"

namespace {

uint32_t Next(uint32_t &seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

TEST(SubtitleHostile, DamagedPicturesStayInsideTheCanvas)
{
    const int32_t W = 96, H = 40, GUARD = 256;
    uint32_t seed = 2024;
    for (int run = 0; run < 1500; ++run) {
        S_bitmap_subtitle s;
        s.width = uint16_t(Next(seed) % 300);
        s.height = uint16_t(Next(seed) % 120);
        s.x = uint16_t(Next(seed) % 150);
        s.y = uint16_t(Next(seed) % 60);
        s.last_column = uint16_t(Next(seed) % 400);
        for (uint32_t &p : s.palette)
            p = Next(seed);
        uint32_t length = Next(seed) % 200;
        s.coded.Resize(length);
        for (uint32_t i = 0; i < length; ++i)
            s.coded.Data()[i] = uint8_t(Next(seed));
        std::vector<uint8_t> canvas(size_t(2 * W * H + 2 * GUARD), 0xA5);
        DrawBitmapSubtitle(s, canvas.data() + GUARD, W, H);
        for (int32_t i = 0; i < GUARD; ++i) {
            ASSERT_EQ(canvas[size_t(i)], 0xA5) << "run " << run;
            ASSERT_EQ(canvas[canvas.size() - 1 - size_t(i)], 0xA5) << "run " << run;
        }
    }
}

} // namespace
