// The canvas's composed drawings: scroll bars, level bars, triangles, check boxes and marks.
#include "canvas.h"

#include "colour_ops.h"
#include "rect_ops.h"

namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Level bar ramp: min(255, v x 256 / q); a bar too narrow for four stages is at full strength.
uint32_t Ramp(int32_t v, int32_t q)
{
    // Below four columns q is 0, so this guard avoids the division and gives full strength.
    if (q <= 0)
        return 255;
    // For v 3 and q 12 this is 3 x 256 / 12 = 64; v equal to q gives 256, which is clamped.
    const int32_t r = v * 256 / q;
    return r > 255 ? 255 : uint32_t(r < 0 ? 0 : r);
}

// Column i of the level bar's red-yellow-green-cyan-blue ramp over a bar w pixels wide.
uint32_t RampColour(int32_t i, int32_t w)
{
    // For w 100 (half 50, q 25), green rises over columns 0-24, red falls over 25-49, blue rises
    // over 50-74 and green falls over 75-99.
    const int32_t half = w / 2, q = w / 4;
    uint32_t r, g, b;
    if (i < q)
        r = 255, g = Ramp(i, q), b = 0;
    else if (i < half)
        r = Ramp(half - i, q), g = 255, b = 0;
    else if (i < half + q)
        r = 0, g = 255, b = Ramp(i - half, q);
    else
        r = 0, g = Ramp(half - (i - half), q), b = 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void C_canvas::DrawScrollBar(const S_scroll_bar &bar)
{
    if (!bar.shown)
        return;
    const uint32_t c = GetColour(4);
    const S_rect &area = bar.area;
    FillRect(area, c);
    // The factors are 16.16, so the track's frame is 0.75 of the colour at top and left and 1.25
    // at bottom and right.
    DrawFrame(area, ScaleColour(c, 0xC000), ScaleColour(c, 0x14000));
    const S_rect track = ShrinkRect(area, 1);
    const bool vertical = area.width < area.height;
    const int32_t length = vertical ? track.height : track.width;
    int32_t thumb = length;
    // With a track of 100, page 20 and total 80, the thumb is 25, capped at the track; a total of
    // 0 keeps the whole track.
    if (bar.total != 0)
        thumb = int32_t(Min(length, int32_t(int64_t(length) * bar.page / bar.total)));
    int32_t offset = 0;
    // When total equals page, the thumb stays at the start and span cannot be 0; otherwise 75 free
    // pixels, position 30 and span 60 give offset 37.
    if (bar.total != bar.page) {
        const int64_t span = int64_t(bar.total) - bar.page;
        const int64_t pos = bar.position < span ? bar.position : span;
        offset = int32_t(int64_t(length - thumb) * pos / span);
    }
    const int32_t start = (vertical ? track.y : track.x) + offset, end = start + thumb;
    S_rect page = area;
    // The pressed page area is shaded from the bar's outer edge, not the track's: either from that
    // edge to the thumb (1), or from the thumb to the far edge (2).
    if (bar.pressed == 1 || bar.pressed == 2) {
        if (vertical) {
            page.y = bar.pressed == 1 ? area.y : end;
            page.height = bar.pressed == 1 ? start - area.y : area.Bottom() - end;
        } else {
            page.x = bar.pressed == 1 ? area.x : end;
            page.width = bar.pressed == 1 ? start - area.x : area.Right() - end;
        }
        FillRect(page, 0x40000000u);
    }
    const S_rect knob = vertical ? MakeRect(track.x, start, track.width, thumb)
                                 : MakeRect(start, track.y, thumb, track.height);
    // The thumb is 0x7000/0x10000 of the colour, framed at 1.5 at top and left and at half its own
    // colour at bottom and right.
    const uint32_t t = ScaleColour(c, 0x7000);
    FillRect(knob, t);
    DrawFrame(knob, ScaleColour(c, 0x18000), ScaleColour(t, 0x8000));
}

void C_canvas::DrawLevelBar(const S_level_bar &bar, uint32_t fill, bool sunken, uint32_t background)
{
    const uint32_t back = background ? background : GetColour(8);
    FillRect(bar.area, back);
    S_rect inner = bar.area;
    if (sunken) {
        DrawFrame(bar.area, ScaleColour(back, 0xC000), ScaleColour(back, 0x14000));
        inner = ShrinkRect(bar.area, 1);
    }
    uint32_t n = 0, maximum = bar.maximum, value = bar.value;
    if (maximum != 0 && inner.width > 0) {
        // Halving both keeps their ratio, and maximum never drops to 0 because the loop stops
        // while it is still above 0x7FFFFF.
        while (maximum > 0x7FFFFF) {
            maximum >>= 1;
            value >>= 1;
        }
        // In 64 bits: a value far over the maximum must show a full bar, not a wrapped one.
        const uint64_t columns = uint64_t(value) * uint32_t(inner.width) / maximum;
        // Width 50, value 30 and maximum 60 give 25 columns.
        n = columns > uint32_t(inner.width) ? uint32_t(inner.width) : uint32_t(columns);
    }
    const S_rect filled = MakeRect(inner.x, inner.y, int32_t(n), inner.height);
    if (fill) {
        FillRect(filled, fill);
        return;
    }
    if (n != 0 && sunken)
        DrawFrame(filled, 0xF0E0E0E0u, ScaleColour(0xFF204060u, 0x8000));
    // The bar is filled one column at a time, with colours taken from the ramp over the outer
    // width, so a partly filled bar shows only the ramp's left part.
    for (int32_t i = 0; i < int32_t(n); ++i)
        FillRect(MakeRect(inner.x + i, inner.y, 1, inner.height), RampColour(i, bar.area.width));
}

void C_canvas::DrawTriangle(int32_t x, int32_t y, int32_t size, uint32_t argb, bool points_right)
{
    size |= 1;
    const uint32_t tip_colour = ((argb >> 1) & 0x7F000000u) | (argb & 0xFFFFFF);
    for (int32_t i = 0; i < size; ++i) {
        // For size 7 the rows are 1, 3, 5, 7, 5, 3, 1 pixels wide (a size of 6 is made 7), and
        // each ends in one tip pixel at half alpha.
        const int32_t h = 1 + 2 * Min(i, size - 1 - i);
        const int32_t tip = points_right ? x + h - 1 : x + size - h;
        const int32_t body = points_right ? x : tip + 1;
        if (h > 1)
            DrawLine(body, y + i, body + h - 1, y + i, argb);
        DrawLine(tip, y + i, tip + 1, y + i, tip_colour);
    }
}

void C_canvas::DrawCheckBox(int32_t x, int32_t y, int32_t size)
{
    DrawFrame(MakeRect(x + 1, y + 1, size, size), GetColour(7), GetColour(7));
    // Colour 7 is drawn one pixel down and right, then colour 9 is drawn over it.
    DrawFrame(MakeRect(x, y, size, size), GetColour(9), GetColour(9));
}

void C_canvas::DrawCheckMark(int32_t x, int32_t y, int32_t size)
{
    const uint32_t red = 0xFFFF0000u;
    // n rows of strokes t thick rise from y0: the long arm goes right from x, the short arm goes
    // left for the first half of the rows, and both taper at the top.
    const int32_t n = 3 * size / 4, t = (size + 2) / 3, t2 = t / 2, half = (n + 1) / 2, y0 = y + n / 3;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t row = y0 - i;
        const int32_t length = i > n - t2 ? (n - t2 - i) + t : t;
        DrawLine(x + i, row, x + i + length, row, red);
        if (i >= half)
            continue;
        if (i > half - t2) {
            const int32_t k = i - (half - t2);
            DrawLine(x - i + k, row, x - i + k + (t - k), row, red);
        } else {
            DrawLine(x - i, row, x - i + t, row, red);
        }
    }
    for (int32_t k = 1; k < n / 4; ++k)
        DrawLine(x + k, y0 + k, x - k + t, y0 + k, red);
}
