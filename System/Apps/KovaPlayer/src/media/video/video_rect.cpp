// Where the picture lands on the screen: crop or zoom after rotation.
#include "video_output.h"

#include "arm_emitter.h"
#include "mem_alloc.h"
#include "player_settings.h"

namespace {

// a / b in 16.16 through 64 bits.
int32_t FixedRatio(int32_t a, int32_t b) { return b > 0 ? int32_t((int64_t(a) << 16) / b) : 0; }

int32_t DownTo4(int32_t v) { return v & ~3; }

} // namespace

S_video_output::S_video_output()
    : rotation(0), area{0, 0, 0, 0}, zoom(0), dst_x(0), dst_y(0), dst_width(0), dst_height(0), x_step(0),
      y_step(0), diagonal_step(0), crop_x(0), crop_y(0), frame_width(0), frame_height(0), tables_for{100, 100, 100}, emitter(nullptr),
      wmmx_in_use(0), has_wmmx(0), routines_ready(0), routines_rotation(0), routines_zoomed(0), routines_bytes_per_pixel(0), routines{nullptr, nullptr}
{
    MemSet(tables, 0, sizeof tables);
    MemSet(zoom_tables.key, 0, sizeof zoom_tables.key);
}

S_video_output::~S_video_output() { delete emitter; }

void ComputeVideoRect(S_video_output &out, const S_media_settings &settings, bool force_zoom)
{
    for (int i = 0; i < 2; ++i) {
        out.zoom_tables.columns[i].Resize(0);
        out.zoom_tables.rows[i].Resize(0);
    }
    out.zoom_tables.key[0] = 0;

    bool odd = out.rotation & 1;
    int32_t w = odd ? out.frame_height : out.frame_width, h = odd ? out.frame_width : out.frame_height;
    int32_t aw = out.area.width, ah = out.area.height;
    out.crop_x = out.crop_y = 0;
    if (aw < 1 || ah < 1 || w < 1 || h < 1) {
        // No pixels to fill (a layout left the video none) or no picture: an empty destination,
        // which nothing is converted into.
        out.zoom = 0;
        out.dst_x = out.dst_y = out.dst_width = out.dst_height = 0;
        out.x_step = out.y_step = out.diagonal_step = 0;
        return;
    }
    out.dst_width = w;
    out.dst_height = h;
    out.zoom = force_zoom || settings.zoom_to_fullscreen;
    if (!out.zoom) {
        if (w > aw) {
            out.crop_x = DownTo4((w - aw) / 2);
            out.dst_width = aw;
        }
        if (h > ah) {
            out.crop_y = DownTo4((h - ah) / 2);
            out.dst_height = ah;
        }
    } else if ((w == aw && h <= ah) || (h == ah && w <= aw)) {
        out.zoom = 0;
    } else {
        int32_t xs = FixedRatio(w, aw), ys = FixedRatio(h, ah);
        // "+2, then down to 4" can pass an area that is no multiple of 4 (and then start
        // above or left of it): held to the area first.
        if (xs >= ys) {
            out.dst_width = aw;
            int32_t fit = int32_t((int64_t(h) << 16) / xs) + 2;
            out.dst_height = DownTo4(fit > ah ? ah : fit);
        } else {
            out.dst_height = ah;
            int32_t fit = int32_t((int64_t(w) << 16) / ys) + 2;
            out.dst_width = DownTo4(fit > aw ? aw : fit);
        }
    }
    out.dst_x = DownTo4((aw - out.dst_width) / 2 + out.area.x);
    out.dst_y = (ah - out.dst_height) / 2 + out.area.y;
    if (out.zoom) {
        out.x_step = FixedRatio(w, out.dst_width);
        out.y_step = FixedRatio(h, out.dst_height);
        out.diagonal_step = FixedRatio(w + h, out.dst_width + out.dst_height);
    } else {
        out.dst_width = DownTo4(out.dst_width);
        out.dst_height = DownTo4(out.dst_height);
    }
}

void ClearRows(uint8_t *dst, int32_t bytes_per_row, int32_t row_count, int32_t stride)
{
    if (bytes_per_row <= 0)
        return;
    for (int32_t r = 0; r < row_count; ++r, dst += stride)
        MemSet(dst, 0, uint32_t(bytes_per_row));
}
