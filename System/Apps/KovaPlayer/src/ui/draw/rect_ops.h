// Rectangle helpers of the drawing code (S_rect itself belongs to the display).
#pragma once

#include <cstdint>

#include "display_rect.h"

class C_display;

inline S_rect MakeRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    S_rect r = {x, y, width, height};
    return r;
}

inline S_rect GrowRect(const S_rect &r, int32_t n)
{
    return MakeRect(r.x - n, r.y - n, r.width + 2 * n, r.height + 2 * n);
}

inline S_rect ShrinkRect(const S_rect &r, int32_t n) { return GrowRect(r, -n); }
inline int32_t CentreX(const S_rect &r) { return r.x + r.width / 2; }
inline int32_t CentreY(const S_rect &r) { return r.y + r.height / 2; }

// The overlap of a and b; a width or height below 1 means none. out may be a or b. Edges are
// computed in 64 bits, so rectangles near the ends of the 32-bit range cannot overflow.
void IntersectRect(S_rect &out, const S_rect &a, const S_rect &b);
// The smallest rectangle holding the edges of both (no special case for empty inputs). out may
// be a.
void UnionRect(S_rect &out, const S_rect &a, const S_rect &b);

// The part of the rectangle a picture drawn straight into the display's back buffer may write:
// inside the display's clip and its surface. False when nothing.
bool DisplayDrawArea(C_display &display, const S_rect &rect, S_rect &out);
