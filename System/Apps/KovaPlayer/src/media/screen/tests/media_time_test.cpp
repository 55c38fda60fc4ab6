// The media-time conversions keep the widths and roundings that the container's and the seek's
// clocks were written with: 32-bit times wrap, 64-bit ones do not, signed ones round down.
#include <gtest/gtest.h>

#include "media_time.h"

namespace {

TEST(MediaTime, KeepsWidthAndRounding)
{
    struct S_unsigned {
        uint32_t sixteenths32, ms32;
    } to_ms32[] = {{0, 0}, {15, 0}, {16, 1}, {655, 40}, {0xFFFFFFFFu, 0x0FFFFFFFu}};
    for (const S_unsigned &c : to_ms32)
        EXPECT_EQ(SixteenthsToMs(c.sixteenths32), c.ms32) << c.sixteenths32;

    struct S_signed {
        int64_t sixteenths, ms;
    } to_ms_signed[] = {{0, 0}, {17, 1}, {-1, -1}, {-16, -1}, {-17, -2}, {-800, -50}};
    for (const S_signed &c : to_ms_signed)
        EXPECT_EQ(SixteenthsToMs(c.sixteenths), c.ms) << c.sixteenths;
    EXPECT_EQ(SixteenthsToMs(uint64_t(0x1000000010ull)), 0x100000001ull);

    struct S_wrap {
        uint32_t ms;
        uint32_t sixteenths32;
        uint64_t sixteenths64;
    } to_sixteenths[] = {
        {40, 640, 640}, {0x0FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFF0u}, {0x10000001u, 16, 0x100000010ull},
    };
    for (const S_wrap &c : to_sixteenths) {
        EXPECT_EQ(MsToSixteenths(c.ms), c.sixteenths32) << c.ms;
        EXPECT_EQ(MsToSixteenths(uint64_t(c.ms)), c.sixteenths64) << c.ms;
    }
    EXPECT_EQ(MsToSixteenths(int64_t(-50)), -800);

    // A frame's microseconds from the main header, to the nearest 1/16 ms.
    struct S_header {
        uint64_t us, sixteenths;
    } headers[] = {{0, 0}, {31, 0}, {32, 1}, {40000, 640}, {33333, 533}, {33367, 534}, {0xFFFFFFFFu, 68719477}};
    for (const S_header &c : headers)
        EXPECT_EQ(MicrosecondsToSixteenths(c.us), c.sixteenths) << c.us;
}

}  // namespace
