// C_display: the program's one window and its access to the screen. All drawing goes into a back
// buffer in the screen's pixel format, which Present copies to the screen (raw frame buffer, GAPI
// or GDI). The application creates it once with CreateDisplay and owns it.
#pragma once

#include <cstdint>

#include "ce_types.h"
#include "display_pixel_format.h"
#include "display_rect.h"

class C_application;
class C_pixel_converter;

// The mode flags, given to CreateDisplay and changed with ChangeFlags. Other bits are kept and
// have no effect here.
enum E_display_flags {
    DISPLAY_RAW_32 = 0x10,          // a 32-bit raw frame buffer may be used (else 16-bit only)
    DISPLAY_CLIENT_SIZE = 0x40,     // the drawing size is the window's client area
    DISPLAY_UNDER_TASK_BAR = 0x80,  // windowed below the visible task bar (GDI presentation)
    DISPLAY_GDI = 0x100,            // GDI presentation
    DISPLAY_EXCHANGE_SIZE = 0x200,  // the window is placed with width and height exchanged
    DISPLAY_KEEP_MENU_BAR = 0x400,  // the menu bar and the input-panel button stay visible
};

// Text flags of DrawText and MeasureText: bits 0-7 the font height in pixels (0 = 12).
enum {
    DISPLAY_TEXT_HEIGHT_MASK = 0xFF,
    DISPLAY_TEXT_CENTRE = 0x100,
    DISPLAY_TEXT_BOLD = 0x200,
};

// Posted to the display window to apply a change of the mode flags 0x80 or 0x400.
const unsigned MSG_DISPLAY_APPLY_FLAGS = 1124;

// The operations in table order. Defaults (nothing, 0, null) serve stand-in displays of tests;
// the display window overrides them all but GetRotation.
class C_display {
public:
    virtual ~C_display() {}
    // FillRect of the whole surface with the colour made opaque.
    virtual void Clear(uint32_t argb) { (void)argb; }
    // Shows the back buffer on the screen; count 0 = the whole surface. Only while the window is
    // active.
    virtual void Present(const S_rect *rects, uint32_t count) = 0;
    // Fills the rectangle, cut to the clip, blended in quarters of opacity by the colour's alpha.
    virtual void FillRect(const S_rect &rect, uint32_t argb) { (void)rect, (void)argb; }
    virtual int32_t GetWidth() { return 0; }
    virtual int32_t GetHeight() { return 0; }
    virtual void SetClip(const S_rect &rect) { (void)rect; }
    // The clip as SetClip stored it (cut to the surface): where pictures drawn straight into the
    // back buffer may write.
    virtual S_rect GetClip() { return S_rect{0, 0, GetWidth(), GetHeight()}; }
    virtual void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb)
    {
        (void)x0, (void)y0, (void)x1, (void)y1, (void)argb;
    }
    // The held-key bits (E_key_state, display_keys.h).
    virtual uint32_t GetKeyState() { return 0; }
    // Text with the platform font; y is the baseline (the text's box ends h / 4 below it).
    virtual void DrawText(const char16_t *text, int32_t x, int32_t y, uint32_t argb, uint32_t flags)
    {
        (void)text, (void)x, (void)y, (void)argb, (void)flags;
    }
    // Rows exactly width x bytes per pixel apart.
    virtual void *GetBackBuffer() { return nullptr; }
    virtual C_pixel_converter *GetConverter() { return nullptr; }
    // Keeps the backlight on and the device awake (on), or gives back the device's settings.
    virtual void KeepDisplayOn(bool on) { (void)on; }
    virtual uint32_t GetFlags() { return 0; }
    // Only the bits 0x80, 0x100 and 0x400 of the mask count.
    virtual void ChangeFlags(uint32_t value, uint32_t mask) { (void)value, (void)mask; }
    // The main window handle; its class name is the program's full path (single instance).
    virtual HWND GetWindow() = 0;
    virtual HDC GetMemoryDC() { return nullptr; }
    // Quarter turns added by the glyph drawer; the display itself never turns its surface.
    virtual int32_t GetRotation() { return 0; }
    // The system's screen metrics at the last Open.
    virtual void GetScreenSize(int32_t &width, int32_t &height) { width = height = 0; }
    virtual uint32_t GetPixelsPerCm() { return 0; }
    virtual const S_pixel_format &GetPixelFormat()
    {
        static const S_pixel_format none = {};
        return none;
    }
    virtual int32_t QueryZero() { return 0; }
    // The extent of the text in the font for those flags.
    virtual void MeasureText(const char16_t *text, int32_t &width, int32_t &height, uint32_t flags)
    {
        (void)text, (void)flags;
        width = height = 0;
    }
};

// Makes the display window, with the back buffer, the screen's pixel format and the display kept
// on; null on failure. Width and height are not used: sizes come from the system.
C_display *CreateDisplay(C_application *application, int32_t width, int32_t height, uint32_t flags);

// 0, 90, 180 or 270, or -1 when the system cannot tell.
int32_t GetScreenRotation();
// True when the program's resource "HI_RES_AWARE" of type "CEUX" is the 2-byte value 1.
bool IsHighResolutionAware();
