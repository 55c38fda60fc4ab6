/*
 * Rectangle overlap and bounding box computed on 64-bit edges, each size clamped back into 32
 * bits; DisplayDrawArea chains two overlaps, the display's clip and then its whole surface, and
 * also needs a back buffer.
 */
#include "rect_ops.h"

#include "display.h"

namespace {

// An edge difference back into 32 bits: sizes beyond the range are cut to its ends.
int32_t SizeFrom(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

void IntersectRect(S_rect &out, const S_rect &a, const S_rect &b)
{
    int64_t left = a.x > b.x ? a.x : b.x;
    int64_t top = a.y > b.y ? a.y : b.y;
    int64_t ar = int64_t(a.x) + a.width, br = int64_t(b.x) + b.width;
    int64_t ab = int64_t(a.y) + a.height, bb = int64_t(b.y) + b.height;
    int64_t right = ar < br ? ar : br, bottom = ab < bb ? ab : bb;
    out = MakeRect(int32_t(left), int32_t(top), SizeFrom(right - left), SizeFrom(bottom - top));
}

void UnionRect(S_rect &out, const S_rect &a, const S_rect &b)
{
    int64_t left = a.x < b.x ? a.x : b.x;
    int64_t top = a.y < b.y ? a.y : b.y;
    int64_t ar = int64_t(a.x) + a.width, br = int64_t(b.x) + b.width;
    int64_t ab = int64_t(a.y) + a.height, bb = int64_t(b.y) + b.height;
    int64_t right = ar > br ? ar : br, bottom = ab > bb ? ab : bb;
    // Here a size can pass the range: a.x at INT32_MIN and b's right edge at INT32_MAX give
    // 4294967295, clamped to INT32_MAX.
    out = MakeRect(int32_t(left), int32_t(top), SizeFrom(right - left), SizeFrom(bottom - top));
}

bool DisplayDrawArea(C_display &display, const S_rect &rect, S_rect &out)
{
    IntersectRect(out, rect, display.GetClip());
    IntersectRect(out, out, MakeRect(0, 0, display.GetWidth(), display.GetHeight()));
    return !out.IsEmpty() && display.GetBackBuffer() != nullptr;
}
