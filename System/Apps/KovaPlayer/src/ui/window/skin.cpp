/*
 * Paints the player's skin. Flat parts go through the canvas's rectangles and lines. Gradients,
 * fades and corners are written straight into the display's back buffer, and only for 2- or 4-byte
 * pixels. On 2-byte formats each colour becomes a dither pair laid out as a checkerboard; 4-byte
 * formats take one pixel from the display's converter. FillGradient builds gradient rows twice the
 * area's width and copies a sliding window of them into each output row.
 */
#include "skin.h"

#include "image_base.h"
#include "mem_alloc.h"
#include "pixel_blend.h"
#include "pixel_converter.h"
#include "rect_ops.h"
#include "ui_canvas.h"

namespace {

// Adding the dropped low bits carries into the kept bits exactly when they reach half a step, so
// truncating the sum rounds to nearest. With 0x07, 45 gives 50, kept as 48 where 45 alone keeps
// 40, and 41 gives 42, kept as 40. The sum is capped at 255.
uint32_t Rounded(uint32_t c, uint32_t dropped)
{
    const uint32_t v = c + (c & dropped);
    return v > 255 ? 255 : v;
}

// One channel layout of the dither pairs: bits kept per channel and the packing.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t bits)
{
    // 12 bits pack 4-4-4 into bits 11-0, 15 bits 5-5-5 into bits 14-0, and any other value 5-6-5
    // into all 16.
    switch (bits) {
    case 12: return (r & 0xF0) << 4 | (g & 0xF0) | b >> 4;
    case 15: return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
    default: return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
    }
}

// A colour of the skin as a 4-byte pixel of the display: its own masks, not a fixed layout.
uint32_t Pixel32(C_ui_canvas &canvas, uint32_t r, uint32_t g, uint32_t b)
{
    C_pixel_converter *converter = canvas.GetDisplay()->GetConverter();
    const uint32_t rgb = r << 16 | g << 8 | b;
    return converter ? converter->ColourToPixel(rgb) : rgb;
}

uint8_t *BackBuffer(C_ui_canvas &canvas)
{
    C_display *display = canvas.GetDisplay();
    return display ? static_cast<uint8_t *>(display->GetBackBuffer()) : nullptr;
}

bool WritesSkinPixels(const C_ui_canvas &canvas)
{
    const uint32_t bytes = canvas.GetPixelFormat().bytes_per_pixel;
    return bytes == 2 || bytes == 4;
}

}  // namespace

uint32_t PackDitherPair(uint32_t red, uint32_t green, uint32_t blue, uint32_t bits)
{
    if (bits != 12 && bits != 15 && bits != 16)
        return red << 16 | green << 8 | blue;
    // Each mask matches the bits Pack drops, with only two for green's six bits at 16. At 16 bits,
    // red 45 packs as level 5 in the low half and 6 in the high half.
    const uint32_t m = bits == 12 ? 0x0F : 0x07, mg = bits == 16 ? 0x03 : m;
    return Pack(red, green, blue, bits) | Pack(Rounded(red, m), Rounded(green, mg), Rounded(blue, m), bits) << 16;
}

void FillPixelRow(uint8_t *dst, uint32_t pattern, int32_t count, uint32_t bits)
{
    // Below 17 bits each 4-byte store covers two 2-byte pixels. A count of 5 therefore takes words
    // at bytes 0 and 4, and the last pixel goes to byte 8.
    if (bits >= 17) {
        for (int32_t i = 0; i < count; ++i)
            StorePixel(dst + 4 * i, 4, pattern);
        return;
    }
    for (int32_t i = 0; i < count / 2; ++i)
        StorePixel(dst + 4 * i, 4, pattern);
    // An odd width keeps its last pixel too.
    if (count & 1)
        StorePixel(dst + 2 * (count - 1), 2, pattern & 0xFFFF);
}

void PutPixel(uint8_t *base, int32_t x, int32_t y, int32_t row_bytes, uint32_t bytes_per_pixel, uint32_t value)
{
    if (bytes_per_pixel == 2 || bytes_per_pixel == 4)
        StorePixel(base + size_t(y) * uint32_t(row_bytes) + size_t(x) * bytes_per_pixel, bytes_per_pixel, value);
}

void CopyRows(const uint8_t *src, uint8_t *dst, uint32_t row_bytes, int32_t rows, int32_t src_stride,
              int32_t dst_stride)
{
    for (int32_t y = 0; y < rows; ++y)
        MemCopy(dst + ptrdiff_t(y) * dst_stride, src + ptrdiff_t(y) * src_stride, row_bytes);
}

void FillGradient(C_ui_canvas &canvas, const S_rect &rect, uint32_t from, uint32_t to)
{
    uint8_t *back = BackBuffer(canvas);
    S_rect area;
    IntersectRect(area, rect, MakeRect(0, 0, canvas.GetWidth(), canvas.GetHeight()));
    if (!back || area.IsEmpty() || !WritesSkinPixels(canvas))
        return;
    const int32_t w = area.width, h = area.height, n = 2 * w;
    const uint32_t bits = canvas.GetPixelFormat().bits_per_pixel, bytes = canvas.GetPixelFormat().bytes_per_pixel;
    // Components in 16.16, from the first colour toward the second over 2W entries.
    const int32_t per_entry = (256 << 16) / n;
    int32_t value[3], step[3];
    // per_entry is 2^24 / n, so step is (b - a) / n in 16.16. With w = 64, n is 128, and a channel
    // from 160 to 104 gets a step of -28672 (-0.4375), falling by 56 over the row.
    for (int c = 0; c < 3; ++c) {
        const int32_t shift = 16 - 8 * c;
        const int32_t a = int32_t((from >> shift) & 0xFF), b = int32_t((to >> shift) & 0xFF);
        value[c] = a << 16;
        step[c] = int32_t((int64_t(b - a) * per_entry) >> 8);
    }
    // Row A: truncated pixels at even entries, rounded at odd; row B the other way round.
    uint8_t *rows = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(n), 2 * bytes)));
    uint8_t *row_a = rows, *row_b = rows + size_t(n) * bytes;
    for (int32_t e = 0; e < n; ++e) {
        const uint32_t r = uint32_t(value[0] >> 16), g = uint32_t(value[1] >> 16), b = uint32_t(value[2] >> 16);
        if (bytes == 2) {
            const uint32_t pair = PackDitherPair(r, g, b, bits);
            StorePixel(row_a + 2 * e, 2, (e & 1) ? pair >> 16 : pair & 0xFFFF);
            StorePixel(row_b + 2 * e, 2, (e & 1) ? pair & 0xFFFF : pair >> 16);
        } else {
            StorePixel(row_a + 4 * e, 4, Pixel32(canvas, r, g, b));
        }
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
    }
    // Each output row starts w / h entries further into the 2w-entry row, so the w-pixel window
    // slides diagonally, and the 0x8000 start rounds it. For example, w = 100 and h = 50 give
    // starts 0, 2, 4 and so on.
    const int32_t per_row = int32_t((int64_t(w) << 16) / h);
    int32_t offset = 0x8000, previous = -1;
    bool use_a = true;
    const size_t stride = size_t(canvas.GetWidth()) * bytes;
    for (int32_t k = 0; k < h; ++k, offset += per_row) {
        // A start that changes parity already shifts the pair pattern by one pixel. A start of the
        // same parity, as in 0, 2, 4, would repeat the row above, so the other row is taken;
        // 4-byte formats always read row_a.
        const int32_t start = offset >> 16;
        // The parity of the start decides which row keeps the checkerboard aligned.
        if (k > 0 && (start & 1) == (previous & 1))
            use_a = !use_a;
        previous = start;
        const uint8_t *src = (bytes == 2 && !use_a ? row_b : row_a) + size_t(start) * bytes;
        MemCopy(back + size_t(area.y + k) * stride + size_t(area.x) * bytes, src, uint32_t(w) * bytes);
    }
    MemFree(rows);
}

void DrawSkinPanel(C_ui_canvas &canvas, const S_rect &r, bool title_bar, bool thick_border)
{
    // Thickness is 410/65536 of width plus height, so 240 + 320 gives 3 and 640 + 360 gives 6. A
    // thin border halves it, making 6 into 3, and any value up to 3 becomes 1.
    int32_t t = ((canvas.GetWidth() + canvas.GetHeight()) * 410) >> 16;
    if (!thick_border)
        t = t < 2 ? 1 : t / 2;
    const int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    // One-pixel dark edges on the top and left and light ones on the bottom and right touch the
    // body. The black bands, t wide, outside them close a full frame.
    canvas.FillRect(MakeRect(x - t - 1, y - t - 1, w + 2 * t + 2, t), SKIN_BLACK);
    canvas.FillRect(MakeRect(x - 1, y - 1, w + 2, 1), SKIN_PANEL_DARK);
    canvas.FillRect(MakeRect(x - t - 1, y + h + 1, w + 2 * t + 2, t), SKIN_BLACK);
    canvas.FillRect(MakeRect(x, y + h, w + 1, 1), SKIN_PANEL_LIGHT);
    canvas.FillRect(MakeRect(x - t - 1, y - 1, t, h + 2), SKIN_BLACK);
    canvas.FillRect(MakeRect(x - 1, y, 1, h + 1), SKIN_PANEL_DARK);
    canvas.FillRect(MakeRect(x + w + 1, y - 1, t, h + 2), SKIN_BLACK);
    canvas.FillRect(MakeRect(x + w, y, 1, h), SKIN_PANEL_LIGHT);
    // Without a title bar e is 0 and the body fills the panel. With one, the bar gets its own
    // light-to-dark fade, and the black line at y + e covers the body's first row.
    const int32_t e = title_bar ? canvas.GetMetrics(1).line_height - 1 : 0;
    FillGradient(canvas, MakeRect(x, y + e, w, h - e), SKIN_PANEL_LIGHT, SKIN_PANEL_DARK);
    if (title_bar) {
        FillGradient(canvas, MakeRect(x, y, w, e), SKIN_PANEL_LIGHT, SKIN_PANEL_DARK);
        canvas.DrawLine(x, y + e, x + w, y + e, SKIN_BLACK);
    }
}

void DrawScreenBackground(C_ui_canvas &canvas, C_image_base *logo)
{
    const int32_t w = canvas.GetWidth(), h = canvas.GetHeight();
    // The top 13/16 is flat background and the rest is the fade, so h = 320 gives 260 rows and a
    // 60-row band.
    const int32_t f = h * 13 / 16, b = h - f;
    canvas.FillRect(MakeRect(0, 0, w, f), SKIN_BACKGROUND);
    uint8_t *back = BackBuffer(canvas);
    const uint32_t bits = canvas.GetPixelFormat().bits_per_pixel, bytes = canvas.GetPixelFormat().bytes_per_pixel;
    if (back && WritesSkinPixels(canvas)) {
        for (int32_t i = 0; i < b; ++i) {
            // 51 just under the band down to 0 on the last row, as the formula gives.
            const uint32_t v = uint32_t(51 * (b - 1 - i) / b);
            uint32_t pattern;
            if (bytes == 4) {
                pattern = Pixel32(canvas, v, v, v);
            } else {
                pattern = PackDitherPair(v, v, v, bits);
                // Swapping the pair's halves on every other row offsets the truncated and rounded
                // pixels, so the 2-byte rows form a checkerboard.
                if ((b - i) % 2 == 0)
                    pattern = pattern >> 16 | pattern << 16;
            }
            FillPixelRow(back + size_t(f + i) * uint32_t(w) * bytes, pattern, w, bytes == 4 ? 32 : bits);
        }
    }
    const S_rect screen = MakeRect(0, 0, w, h);
    for (int corner = 0; corner < 4; ++corner)
        FillScreenCorner(canvas, screen, (corner & 1) != 0, (corner & 2) != 0);
    canvas.DrawLine(0, 0, w, 0, SKIN_BLACK);
    canvas.DrawLine(0, h - 1, w, h - 1, SKIN_BLACK);
    canvas.DrawLine(0, 1, 0, h - 1, SKIN_BLACK);
    canvas.DrawLine(w - 1, 1, w - 1, h - 1, SKIN_BLACK);
    if (logo)
        logo->Draw((w - logo->GetWidth()) >> 1, 2, 0);
}

void FillScreenCorner(C_ui_canvas &canvas, const S_rect &r, bool left, bool top)
{
    uint8_t *back = BackBuffer(canvas);
    C_pixel_converter *converter = canvas.GetDisplay() ? canvas.GetDisplay()->GetConverter() : nullptr;
    if (!back || !converter || !WritesSkinPixels(canvas))
        return;
    static const uint8_t RUNS[] = {4, 1, 0};
    const uint32_t black = converter->ColourToPixel(0), bytes = canvas.GetPixelFormat().bytes_per_pixel;
    const int32_t dx = left ? 1 : -1, dy = top ? 1 : -1;
    int32_t x = left ? r.x + 1 : r.x + r.width - 2, y = top ? r.y + 1 : r.y + r.height - 2;
    const int32_t sw = canvas.GetWidth(), sh = canvas.GetHeight(), row_bytes = sw * int32_t(bytes);
    auto put = [&](int32_t px, int32_t py) {
        if (px >= 0 && px < sw && py >= 0 && py < sh)
            PutPixel(back, px, py, row_bytes, bytes, black);
    };
    // Traced for the top-left of a rectangle at 0,0: the 4-run blacks (1,1) to (4,1) and (1,2) to
    // (1,4). The inward step then gives the 1-run's single pixel (2,2), rounding the corner inside
    // the border line. dx and dy mirror the shape for the other corners.
    for (const uint8_t *k = RUNS; *k; ++k, x += dx, y += dy) {
        for (int32_t i = 0; i < *k; ++i)
            put(x + i * dx, y);
        for (int32_t i = 0; i < *k - 1; ++i)
            put(x, y + (i + 1) * dy);
    }
}

void EvalCubicBezier(C_fixed p0, C_fixed p1, C_fixed p2, C_fixed p3, C_fixed t, C_fixed &out)
{
    // The four weights sum to one, so t = 0 gives p0 and t = 1 gives p3. At t = 0.5 the points
    // weigh 1/8, 3/8, 3/8 and 1/8, up to fixed-point rounding.
    const C_fixed s = C_fixed(1).Sub(t), three = C_fixed(3);
    const C_fixed s2 = s.Mul(s);
    const C_fixed s3 = s.Mul(s2);
    const C_fixed w1 = three.Mul(t).Mul(s2);
    const C_fixed t2 = t.Mul(t);
    const C_fixed w2 = three.Mul(s).Mul(t2);
    const C_fixed t3 = t.Mul(t2);
    out = p0.Mul(s3).Add(p1.Mul(w1)).Add(p2.Mul(w2)).Add(p3.Mul(t3));
}
