// Geometry and motion of the playback overlays (control panel with seek track and time, volume
// bar, brightness text) as plain functions of the canvas, the rotation and the font metrics, so
// that the playback screen's drawing calls only place what these compute.
#pragma once

#include <cstdint>

// Font 1 when the picture as displayed is landscape (or the canvas square), else font 0.
int32_t OverlayFontIndex(int32_t canvas_w, int32_t canvas_h, int32_t rotation);

// Size row of a font: cell width, cell height, line height.
struct S_overlay_font {
    int32_t cell_width, cell_height, line_height;
};

struct S_overlay_layout {
    int32_t border;                  // T = (W + H) x 410 >> 16
    int32_t panel_w, panel_h;
    int32_t line_height;
    int32_t time_x, time_y;          // where "-1:59:99" style text is drawn
    int32_t track_start, track_end;
    int32_t track[4];                // the etched line's rectangle {x, y, w, h}
    int32_t bar_w, bar_h;            // volume bar outer size as drawn
    int32_t bar_inset;               // the inner box's inset
};

// time_text_width: the width of "-1:59:99" in the font.
S_overlay_layout LayOutOverlays(int32_t canvas_w, int32_t canvas_h, int32_t rotation, const S_overlay_font &font,
                                int32_t time_text_width);

// Resting and hidden places of the panel (or the volume bar) and where it is drawn at an
// overlay time; t16 is the ease curve's value (16.16) at the slide's progress.
struct S_overlay_place {
    int32_t x, y;
    int32_t slide_x, slide_y;        // place - resting
};
void PanelPlaces(int32_t rotation, int32_t canvas_w, int32_t canvas_h, int32_t panel_w, int32_t panel_h,
                 int32_t rest[2], int32_t hidden[2]);
void VolumeBarPlaces(int32_t rotation, int32_t canvas_w, int32_t canvas_h, int32_t bar_w, int32_t bar_h,
                     int32_t rest[2], int32_t hidden[2]);
// Whether the overlay is sliding (its time in its last 1000 ms) and the progress handed to the
// ease curve: (1000 - time) x 65536 / 1000.
inline bool OverlaySliding(int32_t time) { return time > 0 && time < 1000; }
inline int32_t SlideProgress(int32_t time) { return (1000 - time) * 65536 / 1000; }
S_overlay_place SlidePlace(const int32_t rest[2], const int32_t hidden[2], int32_t t16);

// The seek knob's canvas position for position p of duration (both ms).
void KnobPlace(const S_overlay_layout &l, int32_t rotation, int32_t canvas_w, int32_t canvas_h, int32_t knob_w,
               int32_t knob_h, uint32_t p, uint32_t duration, int32_t out[2]);

// " 0:05:07" or "-1:02:03" (remaining when time_remaining is set).
void FormatPlaybackTime(uint32_t p, uint32_t duration, bool remaining, char *out, uint32_t size);

// The volume knob's distance from the bar's displayed bottom end (volume 0-30).
int32_t VolumeKnobOffset(int32_t bar_length, int32_t knob, int32_t volume);

// Overlay times in ms; they count down in the tick and stop at 0.
struct S_overlay_times {
    int32_t volume, information, brightness;
};
