// Media times: the container's clocks and a frame's duration count 1/16 ms (a frame of 40 ms is
// 640), the engine's clock and all that the user sees count ms. Each conversion keeps the width
// and sign of its argument: a 32-bit time wraps as 32 bits do, and a signed time is rounded
// down (-1/16 ms is -1 ms), so that an int32 must be widened by the caller, on purpose.
#pragma once

#include <cstdint>

constexpr uint32_t SixteenthsToMs(uint32_t t) { return t >> 4; }
constexpr uint64_t SixteenthsToMs(uint64_t t) { return t >> 4; }
constexpr int64_t SixteenthsToMs(int64_t t) { return t >> 4; }

constexpr uint32_t MsToSixteenths(uint32_t ms) { return ms * 16; }
constexpr uint64_t MsToSixteenths(uint64_t ms) { return ms * 16; }
constexpr int64_t MsToSixteenths(int64_t ms) { return ms * 16; }

// A header's microseconds to the nearest 1/16 ms (a half rounds up).
constexpr uint64_t MicrosecondsToSixteenths(uint64_t us) { return (us * 16 + 500) / 1000; }
