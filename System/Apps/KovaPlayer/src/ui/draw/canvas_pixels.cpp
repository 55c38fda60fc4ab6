// The canvas operations that write the back buffer directly: unblended fills, inversion,
// dotted frames, alpha blits and fills through a mask.
#include "canvas.h"

#include "image_base.h"
#include "pixel_blend.h"
#include "pixel_converter.h"
#include "rect_ops.h"

namespace {

bool WritesPixels(const S_pixel_format &format)
{
    return format.bytes_per_pixel == 2 || format.bytes_per_pixel == 4;
}

// The part of a picture drawn at (x, y), cut to the area: out is the destination rectangle, and
// src_x, src_y the picture position of its top-left pixel. The source rectangle is first cut to
// the picture itself.
bool PlaceSource(const C_image_base &image, const S_rect *source, int32_t x, int32_t y,
                 const S_rect &area, S_rect &out, int32_t &src_x, int32_t &src_y)
{
    S_rect src = source ? *source : MakeRect(0, 0, image.GetWidth(), image.GetHeight());
    IntersectRect(src, src, MakeRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (src.IsEmpty() || !image.GetPixels())
        return false;
    // Moving the source rectangle to (x, y) keeps its offset into the picture.
    const int64_t dx = int64_t(x) - (source ? source->x : 0), dy = int64_t(y) - (source ? source->y : 0);
    S_rect placed = MakeRect(int32_t(src.x + dx), int32_t(src.y + dy), src.width, src.height);
    IntersectRect(out, placed, area);
    if (out.IsEmpty())
        return false;
    src_x = int32_t(out.x - dx);
    src_y = int32_t(out.y - dy);
    return true;
}

// fn(destination pixel, picture pixel, index of the picture pixel) for every pixel of the picture
// (or its source rectangle) placed at (x, y) that lies in the area.
template <class T_pixel_fn>
void ForEachPlacedPixel(uint8_t *surface, int32_t surface_width, uint32_t bytes, const C_image_base &image,
                        int32_t x, int32_t y, const S_rect *source, const S_rect &area, T_pixel_fn fn)
{
    S_rect out;
    int32_t sx, sy;
    if (!PlaceSource(image, source, x, y, area, out, sx, sy))
        return;
    for (int32_t row = 0; row < out.height; ++row) {
        uint8_t *d = surface + (size_t(out.y + row) * uint32_t(surface_width) + uint32_t(out.x)) * bytes;
        const size_t first = size_t(sy + row) * uint32_t(image.GetWidth()) + uint32_t(sx);
        const uint8_t *s = image.GetPixels() + size_t(sy + row) * uint32_t(image.GetStride()) + size_t(sx) * bytes;
        for (int32_t col = 0; col < out.width; ++col, d += bytes, s += bytes)
            fn(d, s, first + col);
    }
}

}  // namespace

void C_canvas::FillRect16(const S_rect &rect, uint32_t pixel)
{
    S_rect area;
    if (!WritesPixels(format_) || !ClippedArea(rect, area))
        return;
    for (int32_t y = area.y; y < area.Bottom(); ++y) {
        uint8_t *p = PixelAddress(area.x, y);
        for (int32_t x = 0; x < area.width; ++x, p += format_.bytes_per_pixel)
            StorePixel(p, format_.bytes_per_pixel, pixel);
    }
}

void C_canvas::InvertRect(const S_rect &rect)
{
    S_rect area;
    if (!WritesPixels(format_) || !ClippedArea(rect, area))
        return;
    const uint32_t bytes = format_.bytes_per_pixel;
    for (int32_t y = area.y; y < area.Bottom(); ++y) {
        uint8_t *p = PixelAddress(area.x, y);
        for (int32_t x = 0; x < area.width; ++x, p += bytes)
            StorePixel(p, bytes, ~LoadPixel(p, bytes));
    }
}

void C_canvas::DrawFocusRect(const S_rect &r, uint32_t a, uint32_t b)
{
    S_rect area;
    C_pixel_converter *converter = display_ ? display_->GetConverter() : nullptr;
    if (!converter || !WritesPixels(format_) || !ClippedArea(GrowRect(r, 1), area))
        return;
    const uint32_t odd = converter->ColourToPixel(a), even = converter->ColourToPixel(b);
    const int64_t left = int64_t(r.x) - 1, right = int64_t(r.x) + r.width;
    const int64_t top = int64_t(r.y) - 1, bottom = int64_t(r.y) + r.height;
    // area lies inside the frame's outer rectangle: each of its rows is either an edge row
    // (every pixel) or crosses the two edge columns.
    for (int32_t y = area.y; y < area.Bottom(); ++y) {
        const bool edge_row = y == top || y == bottom;
        for (int32_t x = area.x; x < area.Right(); ++x)
            if (edge_row || x == left || x == right)
                StorePixel(PixelAddress(x, y), format_.bytes_per_pixel, ((x ^ y) & 1) ? odd : even);
            else if (x < right - 1)
                x = int32_t(right - 1);   // skip the inside of the frame
    }
}

void C_canvas::BlitAlpha(const C_image_base &image, int32_t x, int32_t y, const S_rect *source)
{
    S_rect area;
    const E_blend_kind kind = BlendKind(format_);
    if (kind == BLEND_NONE || !ClippedArea(clip_, area))
        return;
    const uint32_t bytes = format_.bytes_per_pixel;
    const uint8_t *alpha = image.GetAlpha();
    ForEachPlacedPixel(PixelAddress(0, 0), width_, bytes, image, x, y, source, area,
                       [&](uint8_t *d, const uint8_t *s, size_t at) {
                           const uint32_t sp = LoadPixel(s, bytes);
                           if (bytes == 4)
                               StorePixel(d, 4, BlendPixel(kind, sp, LoadPixel(d, 4), sp >> 24));
                           else if (alpha)
                               StorePixel(d, 2, BlendPixel(kind, sp, LoadPixel(d, 2), alpha[at]));
                           else
                               StorePixel(d, 2, sp);   // a 2-byte picture without alpha plane is opaque
                       });
}

void C_canvas::FillThroughMask(const C_image_base &mask, uint32_t argb, int32_t x, int32_t y,
                               const S_rect *source)
{
    S_rect area;
    const E_blend_kind kind = BlendKind(format_);
    // The mask fill keeps to the clip like every other drawing operation.
    if (kind == BLEND_NONE || !ClippedArea(clip_, area))
        return;
    const uint32_t bytes = format_.bytes_per_pixel;
    const uint32_t src8[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    ForEachPlacedPixel(PixelAddress(0, 0), width_, bytes, mask, x, y, source, area,
                       [&](uint8_t *d, const uint8_t *m, size_t) {
                           const uint32_t weight = WidenChannel(kind, LoadPixel(m, bytes), 0);
                           StorePixel(d, bytes, BlendOver(kind, src8, LoadPixel(d, bytes), weight));
                       });
}
