// GDI objects and the surfaces they draw on; shared by gdi.cpp and gdi_text.cpp only.
#pragma once

#include <cstdint>
#include <vector>
#include "ce_gdi.h"
#include "ce_screen.h"

namespace cehost {

enum GdiKind { GDI_DC = 1, GDI_BITMAP, GDI_FONT, GDI_PEN };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() {}
    GdiKind kind;
    bool stock = false;     // never deleted
    int selected = 0;       // contexts it is selected into
};

// Channel masks of a pixel layout; bytes 2, 3 or 4.
struct PixelLayout {
    int bytes;
    uint32_t red, green, blue;
    bool operator==(const PixelLayout &o) const
    {
        return bytes == o.bytes && red == o.red && green == o.green && blue == o.blue;
    }
};
uint32_t LayoutToRgb(const PixelLayout &l, uint32_t value);
uint32_t RgbToLayout(const PixelLayout &l, uint32_t rgb);

struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(GDI_BITMAP) {}
    ~GdiBitmap() override { delete[] pixels; }
    int width = 1, height = 1;
    bool top_down = true;
    int stride = 4;
    PixelLayout layout{4, 0xFF0000, 0xFF00, 0xFF};
    uint8_t *pixels = nullptr;
};

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(GDI_FONT) {}
    LOGFONTW log{};
};

struct GdiPen : GdiObject {
    GdiPen() : GdiObject(GDI_PEN) {}
    COLORREF colour = 0;
};

struct GdiDc : GdiObject {
    GdiDc() : GdiObject(GDI_DC) {}
    bool memory = false;
    HWND window = nullptr;       // a window's context (null with memory false: the screen)
    GdiBitmap *bitmap = nullptr; // memory contexts
    GdiFont *font = nullptr;
    GdiPen *pen = nullptr;
    int bk_mode = OPAQUE;
    COLORREF bk_colour = RGB(255, 255, 255);
    COLORREF text_colour = RGB(0, 0, 0);
    UINT text_align = TA_TOP;
};

// Where a context draws, in its own coordinates, clipped to what it may touch.
class Surface {
public:
    explicit Surface(GdiDc *dc);
    bool Valid() const { return valid_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Inside the drawable area (a window's context: the part of the window on the screen).
    bool Inside(int x, int y) const
    {
        return x >= clip_.left && y >= clip_.top && x < clip_.right && y < clip_.bottom;
    }
    const RECT &Clip() const { return clip_; }
    const PixelLayout &Layout() const { return layout_; }
    uint8_t *Address(int x, int y) const { return start_ + x * dx_ + y * dy_; }
    uint32_t GetNative(int x, int y) const;
    void SetNative(int x, int y, uint32_t value) const;
    uint32_t GetRgb(int x, int y) const { return LayoutToRgb(layout_, GetNative(x, y)); }
    void SetRgb(int x, int y, uint32_t rgb) const { SetNative(x, y, RgbToLayout(layout_, rgb)); }
    // Marks the screen changed when the surface is on it.
    void Done() const;

private:
    bool valid_ = false;
    bool on_screen_ = false;
    int width_ = 0, height_ = 0;
    RECT clip_{0, 0, 0, 0};
    PixelLayout layout_{2, 0xF800, 0x7E0, 0x1F};
    uint8_t *start_ = nullptr;
    int dx_ = 0, dy_ = 0;
};

// Live objects only; null for a stale, foreign or wrong-kind handle.
GdiObject *LookupGdi(void *handle, GdiKind kind);
GdiDc *LookupDc(HDC dc);

// 0xRRGGBB of a COLORREF (0x00BBGGRR).
inline uint32_t RgbOf(COLORREF c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Text of gdi_text.cpp: extent of one line, and drawing it with its top-left at (x, y) (or its
// baseline origin with baseline set), along the font's escapement.
bool TextExtent(const LOGFONTW &font, const WCHAR *text, int count, int &width, int &height,
                int &ascent);
void DrawTextLine(const Surface &s, const LOGFONTW &font, const WCHAR *text, int count, int x,
                  int y, const RECT &clip, uint32_t rgb, bool baseline = false);
// Height, ascent, internal leading and average character width; false without a font file.
bool FontMetrics(const LOGFONTW &font, int &height, int &ascent, int &internal_leading,
                 int &average_width, int &max_width);

}  // namespace cehost
