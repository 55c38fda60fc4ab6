// Stand-in for the drawing surface while it is being built elsewhere: the few canvas operations
// the framework's logic calls (display, size, dirty rectangle, fills, soft keys, metrics). It
// goes away when the real C_ui_canvas arrives.
#pragma once

#include <cstdint>

#include "display.h"
#include "ref_object.h"
#include "widgets.h"

// Holds only an image's size; BlitAlpha takes it as its source.
class C_image : public C_ref_object {
public:
    int32_t width = 0, height = 0;
};

// The constructor in the canvas source fills these ten values in declaration order.
struct S_font_metrics {
    int32_t cell_width, cell_height, space_width, average_width, line_height;
    int32_t extra_advance, bold_extra_advance, bold_smear, bold_extra_cell, reserved;
};

// Subclasses must supply LayoutSoftKeys. FillRect and Flush need a display from AttachDisplay.
class C_canvas {
public:
    C_canvas();
    virtual ~C_canvas() {}
    virtual void DimScreen();
    virtual uint32_t GetColour(int32_t id);
    virtual void SetClip(const S_rect &rect);
    virtual void LayoutSoftKeys() = 0;

    void AttachDisplay(C_display *d);
    void Invalidate(const S_rect &rect);
    void InvalidateAll();
    void ClearDirty();
    void Flush();
    void FillRect(const S_rect &rect, uint32_t argb);
    // These drawing calls leave the screen untouched; of the panel calls, only DrawPanel paints,
    // filling the whole rect with the body colour.
    void DrawFrame(const S_rect &rect, uint32_t top_left, uint32_t bottom_right) { (void)rect, (void)top_left, (void)bottom_right; }
    void DrawPanel(const S_rect &rect, uint32_t body, uint32_t title) { (void)title; FillRect(rect, body); }
    void DrawShadow(const S_rect &rect) { (void)rect; }
    void DrawSeparator(int32_t x, int32_t w, int32_t y) { (void)x, (void)w, (void)y; }
    void DrawCheckMark(int32_t x, int32_t y, int32_t size) { (void)x, (void)y, (void)size; }
    void DrawTriangle(int32_t x, int32_t y, int32_t size, uint32_t argb, bool right) { (void)x, (void)y, (void)size, (void)argb, (void)right; }
    void BlitAlpha(const C_image &image, int32_t x, int32_t y, const S_rect *source) { (void)image, (void)x, (void)y, (void)source; }

    C_display *display_;
    int32_t width, height;
    // dirty grows through Invalidate and is emptied by Flush; an empty dirty means nothing awaits
    // presenting.
    S_rect clip, dirty;
};

inline uint32_t BlendColours(uint32_t a, uint32_t b, uint32_t w) { (void)b, (void)w; return a | 0xff000000; }

class C_ui_canvas : public C_canvas {
public:
    C_ui_canvas();
    void LayoutSoftKeys() override;
    // Colour 1 falls to GetColour's default, opaque black.
    virtual void DrawButtonFace(const S_button &button) { FillRect(button.area, GetColour(1)); }

    S_font_metrics font_metrics[2];
    S_button soft_keys[2];
};
