/*
 * Computes where the playback overlays go on a W x H canvas for a rotation of -1, 0, 1 or 2
 * quarter turns. LayOutOverlays sizes the control panel, places the time text and seek track, and
 * sizes the volume bar. KnobPlace reads that layout to place the seek knob. PanelPlaces and
 * VolumeBarPlaces give resting and off-canvas places, which SlidePlace blends by an eased 16.16
 * fraction; no function keeps state.
 */
#include "playback_overlays.h"

#include <cstdio>

int32_t OverlayFontIndex(int32_t canvas_w, int32_t canvas_h, int32_t rotation)
{
    if (canvas_w == canvas_h)
        return 1;
    // A non-square canvas gets font 1 only when it is landscape after the turn: 320 x 240 at
    // rotation 1 gives 0.
    return (canvas_w > canvas_h) != ((rotation & 1) != 0) ? 1 : 0;
}

S_overlay_layout LayOutOverlays(int32_t canvas_w, int32_t canvas_h, int32_t rotation, const S_overlay_font &font,
                                int32_t time_text_width)
{
    S_overlay_layout l = {};
    const int32_t W = canvas_w, H = canvas_h, lh = font.line_height, cw = font.cell_width, ch = font.cell_height;
    const bool odd = rotation & 1;
    // About (W + H) / 160: 320 + 240 = 560 gives 229600 >> 16 = 3.
    l.border = (W + H) * 410 >> 16;
    l.panel_w = odd ? 2 * lh : W;
    l.panel_h = odd ? H : 2 * lh;
    l.line_height = lh;
    // L is the time text plus one cell. The text starts about 5L/4 before the panel's far end,
    // which for a quarter turn is the canvas height.
    const int32_t L = cw + time_text_width;
    switch (rotation) {
    case 1:
        l.time_x = H - L / 4 - L + 1 + cw / 2;
        l.time_y = (l.panel_w - ch) / 2;
        break;
    case -1:
        l.time_x = H - (5 * L) / 4 + cw / 2;
        l.time_y = (l.panel_w - ch) / 2;
        break;
    default:
        l.time_x = l.panel_w - (5 * L) / 4 + cw / 2;
        l.time_y = (l.panel_h - ch) / 2;
        break;
    }
    l.track_start = 2 * cw;
    l.track_end = l.time_x - 4 * cw;
    const int32_t ts = l.track_start, te = l.track_end;
    // Half a turn keeps the panel across the screen (its knob runs from the right): the line is
    // the upright one turned, not the upright quarter turn's.
    const int32_t tracks[4][4] = {{ts + 1, lh + 1, te - 2, 0},
                                  {lh + 1, l.panel_h - te - ts + 1, 0, te - 2},
                                  {l.panel_w - lh - 1, ts + 1, 0, te - 2},
                                  {l.panel_w - ts - 1 - (te - 2), l.panel_h - lh - 1, te - 2, 0}};
    // Rotation 2 takes row 3 and -1 takes row 2. The quarter turns' lines have w 0 and h te - 2.
    const int32_t *t = tracks[rotation == 0 ? 0 : rotation == 1 ? 1 : rotation == 2 ? 3 : 2];
    for (int32_t i = 0; i < 4; ++i)
        l.track[i] = t[i];
    // The bar is 1.5 lines thick across the panel's direction. With lh 16 and H 240 unturned it is
    // 24 x 90, with an inset of 3 x 24 / 8 = 9.
    l.bar_w = odd ? 3 * W / 8 : 3 * lh / 2;
    l.bar_h = odd ? 3 * lh / 2 : 3 * H / 8;
    int32_t smaller = l.bar_w < l.bar_h ? l.bar_w : l.bar_h;
    l.bar_inset = 3 * smaller / 8;
    return l;
}

void PanelPlaces(int32_t rotation, int32_t W, int32_t H, int32_t PW, int32_t PH, int32_t rest[2], int32_t hidden[2])
{
    const int32_t places[4][4] = {
        {0, 0, 0, -PH},            // 0
        {0, H - PH, 0, H},         // 2
        {0, 0, -PW, 0},            // 1
        {W - PW, H - PH, W, H - PH},   // -1
    };
    // Rows are kept in the order 0, 2, 1, -1. Each hidden place lies just outside the canvas edge
    // the panel rests on.
    const int32_t *p = places[rotation == 0 ? 0 : rotation == 2 ? 1 : rotation == 1 ? 2 : 3];
    rest[0] = p[0], rest[1] = p[1], hidden[0] = p[2], hidden[1] = p[3];
}

void VolumeBarPlaces(int32_t rotation, int32_t W, int32_t H, int32_t BW, int32_t BH, int32_t rest[2], int32_t hidden[2])
{
    // Centred on the right edge (0), the left (2), the top (1) or the bottom (-1).
    const int32_t places[4][4] = {
        {W - BW, (H - BH) / 2, W, (H - BH) / 2},
        {0, (H - BH) / 2, -BW, (H - BH) / 2},
        {(W - BW) / 2, 0, (W - BW) / 2, -BH},
        {(W - BW) / 2, H - BH, (W - BW) / 2, H},
    };
    const int32_t *p = places[rotation == 0 ? 0 : rotation == 2 ? 1 : rotation == 1 ? 2 : 3];
    rest[0] = p[0], rest[1] = p[1], hidden[0] = p[2], hidden[1] = p[3];
}

S_overlay_place SlidePlace(const int32_t rest[2], const int32_t hidden[2], int32_t t16)
{
    S_overlay_place p;
    int32_t xy[2];
    for (int32_t i = 0; i < 2; ++i)
        xy[i] = int32_t((int64_t(rest[i]) * (65536 - t16) + int64_t(hidden[i]) * t16) >> 16);
    p.x = xy[0], p.y = xy[1];
    p.slide_x = p.x - rest[0], p.slide_y = p.y - rest[1];
    return p;
}

void KnobPlace(const S_overlay_layout &l, int32_t rotation, int32_t W, int32_t H, int32_t kw, int32_t kh, uint32_t p,
               uint32_t duration, int32_t out[2])
{
    const int32_t k = kw < kh ? kw : kh;
    if (p > duration)
        p = duration;
    // The product of a position in ms and a track length passes 32 bits after some 6 hours.
    uint32_t travel = uint32_t(l.track_end - k - 2);
    // The knob moves over travel pixels in proportion to p / duration. Track 16-200 and k 8 give
    // travel 190 and along 112 at half the duration; a zero duration leaves it at the track's
    // start.
    int32_t along = l.track_start + 1 + (duration ? int32_t(uint64_t(travel) * p / duration) : 0);
    int32_t across = l.line_height - k / 2 + 1;
    const int32_t PW = l.panel_w, PH = l.panel_h;
    switch (rotation) {
    case 2: out[0] = PW - kw - along, out[1] = H - kh - across; break;
    case 1: out[0] = across, out[1] = PH - kh - along; break;
    case -1: out[0] = W - kw - across, out[1] = along - PH + H; break;
    default: out[0] = along, out[1] = across; break;
    }
}

void FormatPlaybackTime(uint32_t p, uint32_t duration, bool remaining, char *out, uint32_t size)
{
    char sign = ' ';
    if (remaining) {
        sign = '-';
        // Remaining time stops at 0 once the position is past the duration.
        p = p < duration ? duration - p : 0;
    }
    uint32_t s = p / 1000;
    snprintf(out, size, "%c%u:%02u:%02u", sign, s / 3600, (s / 60) % 60, s % 60);
}

int32_t VolumeKnobOffset(int32_t bar_length, int32_t knob, int32_t volume)
{
    int32_t margin = bar_length / 32, travel = bar_length - 2 * margin - knob - 1;
    // 2184 / 65536 is close to 1/30, spreading volume 0-30 over the travel. Bar 96 and knob 8 give
    // margin 3, travel 81 and offset 83 at volume 30.
    return margin + int32_t((int64_t(travel) * volume * 2184) >> 16);
}
