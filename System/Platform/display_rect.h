// S_rect: the rectangle of all drawing code and of the display. Right and bottom edges
// (x + width, y + height) are exclusive; a rectangle is empty when its width or height is below 1.
#pragma once

#include <cstdint>

struct S_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    int32_t Right() const { return x + width; }
    int32_t Bottom() const { return y + height; }
};
