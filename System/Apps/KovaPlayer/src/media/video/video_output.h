// Video output state of the playback screen and the functions that set it up: colour tables for
// the picture settings, the destination rectangle (crop or zoom, after rotation), the generated
// conversion routines and their zoom step tables. Kept as a plain record so that the playback
// screen can hold it as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "buffer.h"
#include "display_pixel_format.h"
#include "display_rect.h"

class C_arm_emitter;
struct S_media_settings;

// Guards of the wide clamp tables: a channel value runs from -1040 to 2081 at the settings'
// extremes (300 % brightness and contrast, the chroma of 300 % saturation, the largest error
// carry), far beyond the 320 bytes around the first tables' bodies.
enum {
    COLOUR_WIDE_BELOW = 1040,
    COLOUR_WIDE_ABOVE = 1840,
    COLOUR_WIDE_CLAMP_BYTES = COLOUR_WIDE_BELOW + 256 + COLOUR_WIDE_ABOVE,
};

// One colour table set (15168 bytes): the generated routines address it by these offsets. A
// channel index is a clamp body's offset plus the channel value; the chroma words carry the
// bodies' offsets. Settings whose channel values stay within -320 ... 575 use the first clamp
// tables; any others use the wide ones, so that every colour inside a body is looked up as it
// is and only one beyond it falls on the guard's 0 or top. Blue has tables of its own, whose
// bytes are the channel's bits at bit 0 (a blue at the bottom of a pixel is stored as loaded).
struct S_colour_table_set {
    int32_t luma[256];           // 0: L[y]
    uint8_t clamp1[896];         // 1024: 320 below, body at 1344, 320 above
    uint8_t clamp2[896];         // 1920: body at 2240
    uint32_t chroma_a[256];      // 2816: indexed by Cr
    uint32_t chroma_b[256];      // 3840: indexed by Cb
    uint8_t wide_clamp1[COLOUR_WIDE_CLAMP_BYTES];   // 4864: body at 5904
    uint8_t wide_clamp2[COLOUR_WIDE_CLAMP_BYTES];   // 8000: body at 9040
    uint8_t blue_clamp[896];                        // 11136: body at 11456
    uint8_t wide_blue_clamp[COLOUR_WIDE_CLAMP_BYTES];   // 12032: body at 13072

    // The byte at a table offset (the routines' channel index).
    uint8_t At(uint32_t offset) const { return reinterpret_cast<const uint8_t *>(this)[offset]; }
};
static_assert(sizeof(S_colour_table_set) == 15168, "offsets built into the routines");

enum {
    COLOUR_SET_ROUNDED = 0,
    COLOUR_SET_RIGHT_ALIGNED = 1,
    COLOUR_CLAMP1_BODY = 1344,
    COLOUR_CLAMP2_BODY = 2240,
    COLOUR_CHROMA_A = 2816,
    COLOUR_CHROMA_B = 3840,
    COLOUR_WIDE_CLAMP1_BODY = 4864 + COLOUR_WIDE_BELOW,
    COLOUR_WIDE_CLAMP2_BODY = COLOUR_WIDE_CLAMP1_BODY + 256 + COLOUR_WIDE_ABOVE + COLOUR_WIDE_BELOW,
    COLOUR_BLUE_BODY = 11136 + 320,
    COLOUR_WIDE_BLUE_BODY = 12032 + COLOUR_WIDE_BELOW,
};
static_assert(offsetof(S_colour_table_set, chroma_a) == COLOUR_CHROMA_A, "chroma table A");
static_assert(offsetof(S_colour_table_set, chroma_b) == COLOUR_CHROMA_B, "chroma table B");
static_assert(offsetof(S_colour_table_set, wide_clamp2) + COLOUR_WIDE_BELOW == COLOUR_WIDE_CLAMP2_BODY, "wide body");
static_assert(offsetof(S_colour_table_set, blue_clamp) + 320 == COLOUR_BLUE_BODY, "blue body");
static_assert(offsetof(S_colour_table_set, wide_blue_clamp) + COLOUR_WIDE_BELOW == COLOUR_WIDE_BLUE_BODY, "wide blue body");

// Where a display channel sits: mask bits and the position just above the mask's top bit.
struct S_channel_layout {
    int32_t bits;
    int32_t top;
};

// The display facts the routines are built for.
struct S_display_layout {
    int32_t bytes_per_pixel;     // 2 or 4
    int32_t bits_per_pixel;      // 12 marks 4-4-4 in 2 bytes
    S_channel_layout red, green, blue;
};

// Where the bits of a rounded clamp byte of channel c (0 red, 1 green, 2 blue) go in a pixel: a
// left shift, negative for right. Red and green bytes hold the channel in their top bits, blue
// bytes at bit 0.
inline int32_t RoundedByteShift(const S_display_layout &d, int32_t c)
{
    const S_channel_layout &l = c == 0 ? d.red : c == 1 ? d.green : d.blue;
    return l.top - (c == 2 && l.bits < 8 ? l.bits : 8);
}

S_display_layout DisplayLayoutOf(const S_pixel_format &format);

// Zoom step tables of the two zoomed routines and the step values they were built for.
struct S_zoom_tables {
    C_buffer<uint8_t> columns[2];
    C_buffer<uint8_t> rows[2];
    int32_t key[4];              // luma x step, luma y step, chroma x step, chroma y step
};

// The display the video goes to.
struct S_video_canvas {
    S_pixel_format format;
    int32_t width, height;       // in pixels
    uint8_t *back_buffer;
};

// The picture settings the colour tables are built from (percent, 100 = neutral).
struct S_picture_settings {
    int32_t brightness, contrast, saturation;

    bool operator==(const S_picture_settings &o) const
    {
        return brightness == o.brightness && contrast == o.contrast && saturation == o.saturation;
    }
    bool operator!=(const S_picture_settings &o) const { return !(*this == o); }
};

S_picture_settings PictureSettingsOf(const S_media_settings &settings);

struct S_video_output {
    int32_t rotation;            // 0, 1, -1, 2
    S_rect area;                 // x and y both 0: the whole canvas
    uint8_t zoom;
    int32_t dst_x, dst_y, dst_width, dst_height;
    int32_t x_step, y_step, diagonal_step;   // 16.16, when zoomed
    int32_t crop_x, crop_y;
    int32_t frame_width, frame_height;       // of the decoded picture
    // What the last BuildColourTables built the tables for (the Wireless MMX routine takes its
    // brightness): a renderer compares it with the settings to know when to build them again.
    S_picture_settings tables_for;
    S_colour_table_set tables[2];
    S_zoom_tables zoom_tables;
    C_arm_emitter *emitter;      // created on first use, kept for the screen's life
    uint8_t wmmx_in_use;
    uint8_t has_wmmx;            // asked of the processor once when the application starts
    uint8_t routines_ready;      // the last generation assembled
    int32_t routines_rotation;   // what the routines were generated for
    int32_t routines_zoomed;
    int32_t routines_bytes_per_pixel;
    void *routines[2];

    S_video_output();
    ~S_video_output();
    S_video_output(const S_video_output &) = delete;
    S_video_output &operator=(const S_video_output &) = delete;
};

// Both table sets from the picture settings and the display format.
void BuildColourTables(S_video_output &out, const S_media_settings &settings, const S_pixel_format &format);
// Destination rectangle, crop, zoom flag and steps; empties the zoom step tables.
void ComputeVideoRect(S_video_output &out, const S_media_settings &settings, bool force_zoom);
// Row count rows of bytes_per_row zero bytes, stride bytes apart.
void ClearRows(uint8_t *dst, int32_t bytes_per_row, int32_t row_count, int32_t stride);

// Generates and assembles the routines for the current state. False (and no routine usable)
// when the code could not be made, e.g. without executable memory.
bool GenerateYuvConverters(S_video_output &out, const S_video_canvas &canvas);
// One plain or Wireless MMX conversion of width x height destination pixels (even sizes).
// Nothing happens when no routine is available.
bool ConvertFrame(S_video_output &out, uint8_t *dst, int32_t dst_stride, int32_t width, int32_t height,
                  const uint8_t *y, const uint8_t *u, const uint8_t *v, int32_t luma_x_step,
                  int32_t luma_y_step, int32_t routine);
// The zoomed conversion of the whole destination rectangle in strips.
bool ConvertFrameZoomed(S_video_output &out, uint8_t *dst, int32_t dst_stride, int32_t src_width,
                        int32_t src_height, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                        int32_t luma_x_step, int32_t luma_y_step, int32_t routine);
// Column and row tables of both zoomed routines for the given steps (bytes), recorded as the key.
void BuildZoomTables(S_video_output &out, int32_t src_width, int32_t src_height, int32_t luma_x_step,
                     int32_t luma_y_step, int32_t chroma_x_step, int32_t chroma_y_step);

// The chroma step that goes with a luma step: the same for 1 and -1, else half.
inline int32_t ChromaStep(int32_t luma_step) { return luma_step == 1 || luma_step == -1 ? luma_step : luma_step / 2; }
