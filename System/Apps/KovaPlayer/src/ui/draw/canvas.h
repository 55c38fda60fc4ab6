// C_canvas: the one drawing surface of the user interface, over the display's back buffer. It
// keeps a clip rectangle and the rectangle painted since the last Flush, which Flush presents.
// Fills go through the display's blended fill (alpha in quarters); the pixel-level operations
// (mask blits, mask fills, inversion, dotted frames) work on the back buffer directly.
#pragma once

#include <cstdint>

#include "display.h"
#include "display_pixel_format.h"
#include "display_rect.h"

class C_image_base;

// The cleared dirty rectangle: nothing painted since the last Flush.
const int32_t DIRTY_CLEARED_XY = 0x7FFFFFFF;
const int32_t DIRTY_CLEARED_SIZE = INT32_MIN + 1;

struct S_level_bar {
    S_rect area;
    uint32_t maximum;
    uint32_t value;
};

// The fields of a scroll bar that drawing reads (the widgets own the record).
struct S_scroll_bar {
    uint8_t shown;
    S_rect area;
    int32_t total;
    int32_t page;
    int32_t position;
    int32_t pressed;   // 0 none, 1 the page area before the thumb, 2 the one after it
    // The widgets' pen tracking (TrackScrollBar, widgets.h).
    int32_t grab = -1;              // pen coordinate where the thumb was taken, -1 = not dragging
    int32_t position_at_grab = 0;
    uint8_t repeating = 0;          // the pen is held in the track
    int32_t last_tick = 0;
    int32_t repeat_delay = 0;
};

class C_canvas {
public:
    C_canvas();
    virtual ~C_canvas() {}

    // Fills the surface with 0xc0404040 (before a pop-up is painted over a screen).
    virtual void DimScreen();
    // The scheme's ARGB colour of a colour id.
    virtual uint32_t GetColour(uint32_t id);
    // Stores the clip and hands it to the display.
    virtual void SetClip(const S_rect &rect);
    virtual void LayoutSoftKeys() = 0;

    // Takes the display's size and pixel format; the clip becomes the whole surface.
    void AttachDisplay(C_display *display);
    void ResetClip();
    void Invalidate(const S_rect &rect);
    void InvalidateAll();
    void ClearDirty();
    // Presents the dirty rectangle once (when it is not empty) and clears it.
    void Flush();

    // Blended fill through the display, then Invalidate.
    void FillRect(const S_rect &rect, uint32_t argb);
    // The native pixel value into every pixel of the rectangle inside the clip, unblended; the
    // dirty rectangle is not changed. 2- and 4-byte surfaces only.
    void FillRect16(const S_rect &rect, uint32_t pixel);
    // Axis-parallel lines; the end point is not drawn.
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    // Four lines just outside the rectangle: top and left in the first colour.
    void DrawFrame(const S_rect &rect, uint32_t top_left, uint32_t bottom_right);
    void DrawSeparator(int32_t x, int32_t width, int32_t y);
    void DrawShadow(const S_rect &rect);
    void FillHighlight(const S_rect &rect, uint32_t colour_id);
    // Inverts every bit of the pixels inside the rectangle and the clip (2- and 4-byte surfaces).
    void InvertRect(const S_rect &rect);
    // A dotted frame on the pixels of DrawFrame inside the clip: a where x ^ y is odd, b where
    // even; unblended, the dirty rectangle is not changed.
    void DrawFocusRect(const S_rect &rect, uint32_t a, uint32_t b);
    void DrawScrollBar(const S_scroll_bar &bar);
    // fill 0: the colour ramp; background 0: colour 8.
    void DrawLevelBar(const S_level_bar &bar, uint32_t fill, bool sunken, uint32_t background);
    void DrawTriangle(int32_t x, int32_t y, int32_t size, uint32_t argb, bool points_right);
    void DrawCheckBox(int32_t x, int32_t y, int32_t size);
    void DrawCheckMark(int32_t x, int32_t y, int32_t size);
    // The image (or the source rectangle of it) at (x, y) with its per-pixel alpha, clipped to
    // the clip. The dirty rectangle is not changed.
    void BlitAlpha(const C_image_base &image, int32_t x, int32_t y, const S_rect *source);
    // The colour through the mask image's red channel as weight, clipped to the clip.
    void FillThroughMask(const C_image_base &mask, uint32_t argb, int32_t x, int32_t y,
                         const S_rect *source);

    C_display *GetDisplay() const { return display_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    const S_pixel_format &GetPixelFormat() const { return format_; }
    const S_rect &GetClip() const { return clip_; }
    const S_rect &GetDirty() const { return dirty_; }

    C_canvas(const C_canvas &) = delete;
    C_canvas &operator=(const C_canvas &) = delete;

protected:
    // The back buffer, with the clip cut to the surface: false when nothing can be written.
    bool ClippedArea(const S_rect &rect, S_rect &out) const;
    uint8_t *PixelAddress(int32_t x, int32_t y) const;

    C_display *display_;
    int32_t width_, height_;
    S_pixel_format format_;
    S_rect clip_;
    S_rect dirty_;
};
