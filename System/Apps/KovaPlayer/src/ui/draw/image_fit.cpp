/*
 * Works out the size a picture gets on screen and the 16.16 scales from screen pixels back to
 * source pixels. An optional pre-scale comes first. If the result is still larger than max_width x
 * max_height, the original size is fitted into those bounds, keeping the aspect ratio and letting
 * the side that overflows most decide.
 */
#include "image.h"

namespace {

const int32_t ONE = 0x10000;

// a / b in 16.16 with the product in 64 bits, so that sides of 32768 and more do not overflow;
// a ratio too large for 16.16 stays at its largest value.
int32_t FixedRatio(int32_t a, int32_t b)
{
    const int64_t r = (int64_t(a) << 16) / b;
    return r > INT32_MAX ? INT32_MAX : int32_t(r);
}

int32_t AtLeastOne(int64_t v)
{
    // Keeps every side at least one pixel, so a tiny picture scaled down never ends up with width
    // or height 0.
    return v < 1 ? 1 : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

}  // namespace

void FitImageSize(int32_t &width, int32_t &height, int32_t max_width, int32_t max_height, C_fixed pre_scale,
                  C_fixed &x_scale, C_fixed &y_scale)
{
    const int32_t w0 = width, h0 = height;
    x_scale = y_scale = C_fixed::FromRaw(ONE);
    if (pre_scale.Raw() != ONE) {
        x_scale = y_scale = C_fixed::FromRaw(FixedRatio(ONE, pre_scale.Raw() > 0 ? pre_scale.Raw() : 1));
        width = AtLeastOne((int64_t(w0) * pre_scale.Raw()) >> 16);
        height = AtLeastOne((int64_t(h0) * pre_scale.Raw()) >> 16);
    }
    if (width <= max_width && height <= max_height)
        return;
    if (max_width == 0 || max_height == 0) {
        width = height = 0;
        return;
    }
    const int32_t rx = FixedRatio(w0, max_width), ry = FixedRatio(h0, max_height);
    // The side with the larger ratio limits. For example, 800 x 300 into 400 x 400 gives rx 2.0
    // and ry 0.75, so width becomes 400, height 150 and y_scale 2.0.
    if (ry < rx) {
        width = max_width;
        // inverse is 1 / rx in 16.16, so h0 x inverse is the new height in 16.16, and the added
        // 0x8000 rounds it to the nearest pixel.
        const int64_t inverse = (int64_t(1) << 32) / rx;
        height = AtLeastOne((int64_t(h0) * inverse + 0x8000) >> 16);
        x_scale = C_fixed::FromRaw(rx);
        y_scale = C_fixed::FromRaw(FixedRatio(h0, height));
    } else {
        height = max_height;
        const int64_t inverse = (int64_t(1) << 32) / ry;
        width = AtLeastOne((int64_t(w0) * inverse + 0x8000) >> 16);
        y_scale = C_fixed::FromRaw(ry);
        x_scale = C_fixed::FromRaw(FixedRatio(w0, width));
    }
}
