// BlitFrame and the borders around the picture.
#include "frame_blit.h"

namespace {

const int32_t ROTATED_STRIP = 64;      // destination columns per call of a turned picture

} // namespace

// Picks the source sample drawn at the picture's top-left and the source steps for each
// destination column and row. v and w are the frame's extent across and down the turned picture.
// With rotation 2, a stride of 352 and a 320 x 240 frame, the start is 352 x 239 + 319 and the
// steps are -1 and -352.
S_blit_source BlitSource(const S_video_output &out, const S_frame_view &frame)
{
    const int32_t s = frame.stride, cs = s / 2;
    const bool odd = out.rotation & 1;
    const int32_t v = odd ? frame.height : frame.width, w = odd ? frame.width : frame.height;
    int32_t luma = 0, chroma = 0;
    S_blit_source r;
    switch (out.rotation) {
    case -1:
        luma = s * (v - 1), chroma = (v / 2 - 1) * cs;
        r.column_step = -s, r.row_step = 1;
        break;
    case 1:
        luma = w - 1, chroma = w / 2 - 1;
        r.column_step = s, r.row_step = -1;
        break;
    case 2:
        luma = s * (w - 1) + (v - 1), chroma = s * (w / 2 - 1) / 2 + v / 2 - 1;
        r.column_step = -1, r.row_step = -s;
        break;
    default:
        r.column_step = 1, r.row_step = s;
        break;
    }
    if (out.crop_x || out.crop_y) {
        // The crop is walked along the turned steps, so crop_x counts destination columns, and
        // chroma moves by half of each crop, rounded down.
        luma += r.row_step * out.crop_y + r.column_step * out.crop_x;
        chroma += (out.crop_y / 2) * ChromaStep(r.row_step) + (out.crop_x / 2) * ChromaStep(r.column_step);
    }
    r.y = frame.y + luma;
    r.u = frame.u + chroma;
    r.v = frame.v + chroma;
    return r;
}

int32_t S_frame_drop::Update(int32_t k)
{
    // When a tick needed more than one decode call, 2k points are added, capped at LATENESS_MAX;
    // otherwise one point drains away. The level has hysteresis: level 1 falls to 0 only below
    // LATENESS_RECOVERED, and level 2 holds until below LATENESS_DROP. Levels 1 and 2 both pick
    // routine 1.
    if (k > 1)
        counter = counter + 2 * k > LATENESS_MAX ? LATENESS_MAX : counter + 2 * k;
    else if (counter > 0)
        --counter;
    switch (level) {
    case 0: level = counter >= LATENESS_MAX ? 2 : counter >= LATENESS_DROP ? 1 : 0; break;
    case 1: level = counter >= LATENESS_MAX ? 2 : counter < LATENESS_RECOVERED ? 0 : 1; break;
    default: level = counter < LATENESS_DROP ? 1 : 2; break;
    }
    return level < 1 ? level : 1;
}

bool BlitFrame(S_video_output &out, const S_video_canvas &canvas, const S_frame_view &frame, S_frame_drop &drop)
{
    if (frame.ready != 1)
        return false;
    const int32_t bpp = int32_t(canvas.format.bytes_per_pixel), pitch = canvas.width * bpp;
    uint8_t *dst = canvas.back_buffer + out.dst_y * pitch + out.dst_x * bpp;
    S_blit_source s = BlitSource(out, frame);
    // Lateness is updated before the routines check, so it keeps counting while nothing can be
    // drawn.
    int32_t routine = drop.Update(frame.decode_calls);
    if (!out.routines_ready)
        return false;
    // The zoomed conversion gets the turned frame size rather than the destination size.
    if (out.zoom) {
        const bool odd = out.rotation & 1;
        return ConvertFrameZoomed(out, dst, pitch, odd ? frame.height : frame.width, odd ? frame.width : frame.height,
                                  s.y, s.u, s.v, s.column_step, s.row_step, routine);
    }
    if (out.rotation == 0)
        return ConvertFrame(out, dst, pitch, out.dst_width, out.dst_height, s.y, s.u, s.v, s.column_step, s.row_step,
                            routine);
    const int32_t chroma_column = ChromaStep(s.column_step);
    const uint8_t *y = s.y, *u = s.u, *v = s.v;
    // Turned pictures go in strips of at most 64 destination columns, so 200 columns give 64, 64,
    // 64 and 8. Each strip moves the destination and luma on by its width and chroma by half of
    // it. A failed strip ends the loop with the earlier strips already drawn.
    for (int32_t x = 0; x < out.dst_width; x += ROTATED_STRIP) {
        int32_t strip = out.dst_width - x < ROTATED_STRIP ? out.dst_width - x : ROTATED_STRIP;
        if (!ConvertFrame(out, dst, pitch, strip, out.dst_height, y, u, v, s.column_step, s.row_step, routine))
            return false;
        dst += strip * bpp;
        y += strip * s.column_step;
        u += (strip / 2) * chroma_column;
        v += (strip / 2) * chroma_column;
    }
    return true;
}

E_playback_event ConversionEvent(const S_video_output &out, const S_frame_drop &drop)
{
    const bool fast = drop.level >= 1;
    // Zoom is checked first, and the WMMX event has no per-level variant.
    if (out.zoom)
        return fast ? PLAYBACK_CONVERTED_ZOOMED1 : PLAYBACK_CONVERTED_ZOOMED0;
    if (out.wmmx_in_use)
        return PLAYBACK_CONVERTED_WMMX;
    return fast ? PLAYBACK_CONVERTED_PLAIN1 : PLAYBACK_CONVERTED_PLAIN0;
}

void ClearBorders(const S_video_output &out, const S_video_canvas &canvas)
{
    const int32_t bpp = int32_t(canvas.format.bytes_per_pixel), pitch = canvas.width * bpp;
    uint8_t *base = canvas.back_buffer;
    int32_t below = out.dst_y + out.dst_height;
    // Whole rows above and below the picture are cleared first, then the bytes left and right of
    // it on the picture's own rows.
    ClearRows(base, pitch, out.dst_y, pitch);
    ClearRows(base + below * pitch, pitch, canvas.height - below, pitch);
    uint8_t *row = base + out.dst_y * pitch;
    ClearRows(row, out.dst_x * bpp, out.dst_height, pitch);
    int32_t right = out.dst_x + out.dst_width;
    ClearRows(row + right * bpp, (canvas.width - right) * bpp, out.dst_height, pitch);
}
