// GDI: device contexts, DIB sections, BitBlt, pens and polylines, over the emulated screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include "ce_window.h"
#include "gdi_internal.h"

namespace cehost {
namespace {

// Implements GDI handles, device contexts and pixel drawing on memory bitmaps and the screen. A
// handle is the object's own address. g_live, guarded by g_lock, records which addresses are live,
// so each call looks up its handle by address and kind before using it. A context holds one
// bitmap, font and pen, and Select keeps each object's selected count so DeleteObject can refuse
// objects in use. Drawing calls build a Surface over the context's bitmap or its window's place on
// the screen, write pixels through it, and end with Done.
std::mutex g_lock;
std::set<GdiObject *> g_live;

template <class T>
T *Register(T *object)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_live.insert(object);
    return object;
}

GdiBitmap *StockBitmap()
{
    // Built once on first use. Stock objects stay registered, and DeleteObject never frees them.
    static GdiBitmap *b = [] {
        GdiBitmap *bm = new GdiBitmap;
        bm->stock = true;
        bm->pixels = new uint8_t[4]();
        return Register(bm);
    }();
    return b;
}

GdiFont *StockFont()
{
    static GdiFont *f = [] {
        GdiFont *font = new GdiFont;
        font->stock = true;
        font->log.lfHeight = 12;
        font->log.lfWeight = FW_NORMAL;
        return Register(font);
    }();
    return f;
}

GdiPen *StockPen()
{
    static GdiPen *p = [] {
        GdiPen *pen = new GdiPen;
        pen->stock = true;
        return Register(pen);
    }();
    return p;
}

// 32 bits gives 8:8:8 in four bytes, 12 gives 4:4:4 in two, and any other value gives 5:6:5 in
// two.
PixelLayout ScreenLayout(int bits)
{
    if (bits == 32)
        return PixelLayout{4, 0xFF0000, 0xFF00, 0xFF};
    if (bits == 12)
        return PixelLayout{2, 0xF00, 0xF0, 0xF};
    return PixelLayout{2, 0xF800, 0x7E0, 0x1F};
}

// Counts the zero bits below the lowest set bit: 0x7E0 gives 5, and a zero mask gives 0.
int MaskShift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Length of the lowest run of set bits: 0x7E0 gives 6.
int MaskWidth(uint32_t mask)
{
    mask >>= MaskShift(mask);
    int w = 0;
    while (mask & 1) {
        mask >>= 1;
        ++w;
    }
    return w;
}

// Scales a channel to eight bits. Wider channels keep their top eight bits. Narrower ones repeat
// their bits to fill the byte, so five-bit 0x1F gives 0xF8 | 0x07 = 0xFF and 0x10 gives 0x84.
uint32_t Widen(uint32_t value, uint32_t mask)
{
    int w = MaskWidth(mask);
    if (!w)
        return 0;
    if (w >= 8)
        return (value & mask) >> (MaskShift(mask) + w - 8);
    uint32_t v = (value & mask) >> MaskShift(mask), out = 0;
    for (int filled = 0; filled < 8; filled += w)
        out |= (v << 8 >> filled) >> w;
    return out & 0xFF;
}

// Keeps the top bits of an eight-bit channel for a narrower mask, or shifts it up for a wider one:
// 0xFF into 0x7E0 is 0x3F << 5 = 0x7E0.
uint32_t Narrow(uint32_t channel, uint32_t mask)
{
    int w = MaskWidth(mask);
    if (!w)
        return 0;
    uint32_t v = w >= 8 ? channel << (w - 8) : channel >> (8 - w);
    return (v << MaskShift(mask)) & mask;
}

// Puts the object into the context's slot of its kind; returns what was there.
template <class T>
T *Select(T *&slot, GdiObject *object)
{
    // The old object loses a count and the new one gains one; null just empties the slot.
    T *old = slot;
    if (slot)
        slot->selected--;
    slot = static_cast<T *>(object);
    if (slot)
        slot->selected++;
    return old;
}

}  // namespace

uint32_t LayoutToRgb(const PixelLayout &l, uint32_t v)
{
    return Widen(v, l.red) << 16 | Widen(v, l.green) << 8 | Widen(v, l.blue);
}

uint32_t RgbToLayout(const PixelLayout &l, uint32_t rgb)
{
    return Narrow(rgb >> 16 & 0xFF, l.red) | Narrow(rgb >> 8 & 0xFF, l.green) |
           Narrow(rgb & 0xFF, l.blue);
}

// The pointer is dereferenced only after it is found in g_live, so a stale, foreign or wrong-kind
// handle yields null.
GdiObject *LookupGdi(void *handle, GdiKind kind)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_live.find(static_cast<GdiObject *>(handle));
    if (it == g_live.end() || (*it)->kind != kind)
        return nullptr;
    return *it;
}

GdiDc *LookupDc(HDC dc)
{
    return static_cast<GdiDc *>(LookupGdi(dc, GDI_DC));
}

Surface::Surface(GdiDc *dc)
{
    // A null context returns before valid_ is set.
    if (!dc)
        return;
    if (dc->memory) {
        GdiBitmap *b = dc->bitmap;
        width_ = b->width;
        height_ = b->height;
        layout_ = b->layout;
        dx_ = b->layout.bytes;
        // Bottom-up bitmaps start at their last row and step back a stride per row, so row 0 is
        // the top: height 10 and stride 40 give start offset 360 and dy -40.
        dy_ = b->top_down ? b->stride : -b->stride;
        start_ = b->top_down ? b->pixels : b->pixels + size_t(b->height - 1) * b->stride;
        clip_ = RECT{0, 0, width_, height_};
        valid_ = true;
        return;
    }
    ScreenWalk w = GetScreenWalk();
    layout_ = ScreenLayout(w.bits);
    RECT r{0, 0, w.width, w.height};
    // With no window the context covers the whole screen. If GetWindowRect fails, the surface
    // stays invalid.
    if (dc->window && !GetWindowRect(dc->window, &r))
        return;
    // Example clip: a 100-wide window at left -10 on a 240-wide screen clips to 10..100, and one
    // at left 200 clips to 0..40.
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    // The part of the window that lies on the screen, in the window's coordinates.
    clip_ = RECT{std::max(0, -int(r.left)), std::max(0, -int(r.top)),
                 std::min(width_, w.width - int(r.left)), std::min(height_, w.height - int(r.top))};
    dx_ = w.dx;
    dy_ = w.dy;
    // start_ is the window's origin, which may lie off the screen.
    start_ = w.start + ptrdiff_t(r.left) * w.dx + ptrdiff_t(r.top) * w.dy;
    on_screen_ = true;
    valid_ = true;
}

uint32_t Surface::GetNative(int x, int y) const
{
    const uint8_t *a = Address(x, y);
    if (layout_.bytes == 2)
        return uint32_t(a[0] | a[1] << 8);
    if (layout_.bytes == 3)
        return uint32_t(a[0] | a[1] << 8 | a[2] << 16);
    return uint32_t(a[0] | a[1] << 8 | a[2] << 16 | uint32_t(a[3]) << 24);
}

void Surface::SetNative(int x, int y, uint32_t v) const
{
    // Writes the value's low bytes, lowest first, in the order GetNative reads them.
    uint8_t *a = Address(x, y);
    for (int i = 0; i < layout_.bytes; ++i)
        a[i] = uint8_t(v >> (8 * i));
}

void Surface::Done() const
{
    // Only screen surfaces report a change.
    if (on_screen_)
        NoteScreenChanged();
}

}  // namespace cehost

using namespace cehost;

HDC GetDC(HWND hwnd)
{
    UseScreen();
    // A null window gives a context for the whole screen; an unknown window gives null.
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    GdiDc *dc = new GdiDc;
    dc->window = hwnd;
    // The stock font and pen keep font and pen non-null, which the text and line calls depend on.
    Select(dc->font, StockFont());
    Select(dc->pen, StockPen());
    return reinterpret_cast<HDC>(Register(dc));
}

HDC CreateCompatibleDC(HDC)
{
    // The argument is unused, and the new context starts with the stock bitmap.
    GdiDc *dc = new GdiDc;
    dc->memory = true;
    Select(dc->bitmap, StockBitmap());
    Select(dc->font, StockFont());
    Select(dc->pen, StockPen());
    return reinterpret_cast<HDC>(Register(dc));
}

BOOL DeleteDC(HDC handle)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // Leaving g_live first invalidates the handle. The selects then drop the selected counts
        // so those objects can be deleted.
        g_live.erase(dc);
    }
    Select(dc->bitmap, nullptr);
    Select(dc->font, nullptr);
    Select(dc->pen, nullptr);
    delete dc;
    return TRUE;
}

int ReleaseDC(HWND, HDC dc)
{
    GdiDc *d = LookupDc(dc);
    // Memory contexts are refused here and must go through DeleteDC.
    if (!d || d->memory)
        return 0;
    return DeleteDC(dc);
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc)
        return nullptr;
    // Kinds are tried in turn, and the object previously in that slot is returned.
    if (GdiObject *b = LookupGdi(object, GDI_BITMAP)) {
        // Bitmaps go into memory contexts, one context at a time.
        if (!dc->memory || (b->selected && b != dc->bitmap && !b->stock))
            return nullptr;
        return Select(dc->bitmap, b);
    }
    if (GdiObject *f = LookupGdi(object, GDI_FONT))
        return Select(dc->font, f);
    if (GdiObject *p = LookupGdi(object, GDI_PEN))
        return Select(dc->pen, p);
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject *o = nullptr;
    for (GdiKind k : {GDI_BITMAP, GDI_FONT, GDI_PEN})
        if (!o)
            o = LookupGdi(object, k);
    if (!o)
        return FALSE;
    // Stock objects report success but stay. Objects still selected into a context are refused.
    if (o->stock)
        return TRUE;
    if (o->selected)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_live.erase(o);
    }
    delete o;
    return TRUE;
}

int SetBkMode(HDC handle, int mode)
{
    GdiDc *dc = LookupDc(handle);
    // Returns the previous mode, or 0 for a bad handle or mode.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bk_mode, mode);
}

COLORREF SetBkColor(HDC handle, COLORREF colour)
{
    GdiDc *dc = LookupDc(handle);
    return dc ? std::exchange(dc->bk_colour, colour) : 0xFFFFFFFF;
}

COLORREF SetTextColor(HDC handle, COLORREF colour)
{
    GdiDc *dc = LookupDc(handle);
    return dc ? std::exchange(dc->text_colour, colour) : 0xFFFFFFFF;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD)
{
    if (bits)
        *bits = nullptr;
    // Only DIB_RGB_COLORS without a section is taken. bits was cleared first, so every failure
    // leaves it null.
    if (!info || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // A negative height marks a top-down bitmap. Each side is capped at 8192.
    int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return nullptr;
    PixelLayout layout;
    switch (h.biBitCount) {
    // Without BI_BITFIELDS, 16 bits means 5:5:5, and 24 or 32 bits mean 8:8:8.
    case 16: layout = PixelLayout{2, 0x7C00, 0x3E0, 0x1F}; break;
    case 24: layout = PixelLayout{3, 0xFF0000, 0xFF00, 0xFF}; break;
    case 32: layout = PixelLayout{4, 0xFF0000, 0xFF00, 0xFF}; break;
    default: return nullptr;
    }
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount == 24)
            return nullptr;
        DWORD masks[3];
        // The three masks are read from where bmiColors begins, and each must be non-zero.
        std::memcpy(masks, info->bmiColors, sizeof masks);
        if (!masks[0] || !masks[1] || !masks[2])
            return nullptr;
        layout.red = masks[0];
        layout.green = masks[1];
        layout.blue = masks[2];
    } else if (h.biCompression != BI_RGB) {
        return nullptr;
    }
    GdiBitmap *b = new GdiBitmap;
    b->width = width;
    b->height = height;
    b->top_down = h.biHeight < 0;
    // Rows round up to four bytes: width 3 at 24 bits is 72 bits, giving (72 + 31) / 32 * 4 = 12
    // bytes.
    b->stride = (width * h.biBitCount + 31) / 32 * 4;
    b->layout = layout;
    // Pixels start zeroed, and the caller's bits points straight at them.
    b->pixels = new uint8_t[size_t(b->stride) * height]();
    if (bits)
        *bits = b->pixels;
    return reinterpret_cast<HBITMAP>(Register(b));
}

BOOL BitBlt(HDC dst_dc, int x, int y, int width, int height, HDC src_dc, int src_x, int src_y,
            DWORD rop)
{
    GdiDc *d = LookupDc(dst_dc), *s = LookupDc(src_dc);
    if (!d || !s || rop != SRCCOPY)
        return FALSE;
    Surface dst(d), src(s);
    if (!dst.Valid() || !src.Valid())
        return FALSE;
    const RECT &dc = dst.Clip(), &sc = src.Clip();
    // i and j cover only the part inside both clips: with x = -5 and a destination clip from 0, i0
    // is 5, so copying starts at destination column 0.
    int i0 = std::max({0, int(dc.left) - x, int(sc.left) - src_x});
    int i1 = std::min({width, int(dc.right) - x, int(sc.right) - src_x});
    int j0 = std::max({0, int(dc.top) - y, int(sc.top) - src_y});
    int j1 = std::min({height, int(dc.bottom) - y, int(sc.bottom) - src_y});
    // Equal layouts copy raw bytes; different ones convert each pixel through RGB.
    bool same = dst.Layout() == src.Layout();
    int bytes = dst.Layout().bytes;
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            if (same)
                std::memcpy(dst.Address(x + i, y + j), src.Address(src_x + i, src_y + j), bytes);
            else
                dst.SetRgb(x + i, y + j, src.GetRgb(src_x + i, src_y + j));
        }
    // Only the destination is reported, since the source is only read.
    dst.Done();
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID || width > 1)
        return nullptr;   // the display draws one-pixel solid lines only
    GdiPen *p = new GdiPen;
    p->colour = colour;
    return reinterpret_cast<HPEN>(Register(p));
}

BOOL Polyline(HDC handle, const POINT *points, int count)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    Surface s(dc);
    if (!s.Valid())
        return FALSE;
    // The pen colour is converted once into the surface's layout.
    uint32_t value = RgbToLayout(s.Layout(), RgbOf(dc->pen->colour));
    for (int k = 0; k + 1 < count; ++k) {
        // Bresenham; each segment stops short of its end point.
        int x = points[k].x, y = points[k].y;
        int x1 = points[k + 1].x, y1 = points[k + 1].y;
        int ddx = std::abs(x1 - x), ddy = -std::abs(y1 - y);
        int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = ddx + ddy;
        // Stepping from (0,0) to (3,1) sets (0,0), (1,0) and (2,1), so the polyline's final point
        // stays unset.
        while (x != x1 || y != y1) {
            // Points outside the surface are stepped through but not written.
            if (s.Inside(x, y))
                s.SetNative(x, y, value);
            int e2 = 2 * err;
            if (e2 >= ddy) {
                err += ddy;
                x += sx;
            }
            if (e2 <= ddx) {
                err += ddx;
                y += sy;
            }
        }
    }
    s.Done();
    return TRUE;
}

HFONT CreateFontIndirectW(const LOGFONTW *font)
{
    if (!font)
        return nullptr;
    GdiFont *f = new GdiFont;
    f->log = *font;
    return reinterpret_cast<HFONT>(Register(f));
}

int DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc || !text || !rect)
        return 0;
    // A negative count means the text ends at its first zero unit.
    if (count < 0) {
        count = 0;
        while (text[count])
            ++count;
    }
    int w, h, ascent;
    if (!TextExtent(dc->font->log, text, count, w, h, ascent))
        return 0;
    // Moves only right and bottom to fit the text, draws nothing, and returns the height.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
        return h;
    }
    Surface s(dc);
    if (!s.Valid())
        return 0;
    int x = rect->left, y = rect->top;
    // Centring splits the spare width: left 0, right 100 and text width 40 give x 30.
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - w) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - w;
    // Vertical placement applies only with DT_SINGLELINE; otherwise text starts at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - h) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - h;
    }
    RECT clip = s.Clip();
    // Unless DT_NOCLIP is set, drawing is also limited to rect.
    if (!(format & DT_NOCLIP)) {
        clip.left = std::max(clip.left, rect->left);
        clip.top = std::max(clip.top, rect->top);
        clip.right = std::min(clip.right, rect->right);
        clip.bottom = std::min(clip.bottom, rect->bottom);
    }
    // Fills the text's w by h box within the clip, before the glyphs are drawn.
    if (dc->bk_mode == OPAQUE) {
        uint32_t bk = RgbToLayout(s.Layout(), RgbOf(dc->bk_colour));
        for (int yy = std::max(y, int(clip.top)); yy < std::min(y + h, int(clip.bottom)); ++yy)
            for (int xx = std::max(x, int(clip.left)); xx < std::min(x + w, int(clip.right)); ++xx)
                s.SetNative(xx, yy, bk);
    }
    DrawTextLine(s, dc->font->log, text, count, x, y, clip, RgbOf(dc->text_colour));
    s.Done();
    return h;
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, SIZE *size)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc || !text || !size || count < 0)
        return FALSE;
    int w, h, ascent;
    if (!TextExtent(dc->font->log, text, count, w, h, ascent))
        return FALSE;
    size->cx = w;
    size->cy = h;
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW *metrics)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc || !metrics)
        return FALSE;
    int height, ascent, leading, average, widest;
    if (!FontMetrics(dc->font->log, height, ascent, leading, average, widest))
        return FALSE;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = height;
    metrics->tmAscent = ascent;
    // Descent is the part of the height below the ascent. Fields not set here stay zero.
    metrics->tmDescent = height - ascent;
    metrics->tmInternalLeading = leading;
    metrics->tmAveCharWidth = average;
    metrics->tmMaxCharWidth = widest;
    metrics->tmWeight = dc->font->log.lfWeight;
    metrics->tmItalic = dc->font->log.lfItalic;
    metrics->tmFirstChar = 32;
    metrics->tmLastChar = 0xFFFD;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    return TRUE;
}

BOOL GetCharWidth32W(HDC handle, UINT first, UINT last, INT *widths)
{
    GdiDc *dc = LookupDc(handle);
    // widths needs last - first + 1 slots. Each code is measured as one UTF-16 unit, so codes
    // above 0xFFFF are refused.
    if (!dc || !widths || last < first || last > 0xFFFF)
        return FALSE;
    for (UINT c = first; c <= last; ++c) {
        WCHAR unit = WCHAR(c);
        int w, h, ascent;
        // A failure midway leaves the earlier widths already written.
        if (!TextExtent(dc->font->log, &unit, 1, w, h, ascent))
            return FALSE;
        widths[c - first] = w;
    }
    return TRUE;
}

UINT SetTextAlign(HDC handle, UINT align)
{
    GdiDc *dc = LookupDc(handle);
    return dc ? std::exchange(dc->text_align, align) : GDI_ERROR;
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count,
                 const INT *dx)
{
    GdiDc *dc = LookupDc(handle);
    // Spacing arrays are refused, and ETO_OPAQUE or ETO_CLIPPED needs a rect.
    if (!dc || (count && !text) || dx || ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect))
        return FALSE;
    Surface s(dc);
    if (!s.Valid())
        return FALSE;
    RECT clip = s.Clip();
    if (rect) {
        RECT r = {std::max(clip.left, rect->left), std::max(clip.top, rect->top),
                  std::min(clip.right, rect->right), std::min(clip.bottom, rect->bottom)};
        // The fill covers rect within the clip whether or not ETO_CLIPPED is set; only ETO_CLIPPED
        // limits the text to it.
        if (options & ETO_OPAQUE) {
            uint32_t bk = RgbToLayout(s.Layout(), RgbOf(dc->bk_colour));
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    s.SetNative(xx, yy, bk);
        }
        if (options & ETO_CLIPPED)
            clip = r;
    }
    // The last argument is true only when every TA_BASELINE bit is set.
    DrawTextLine(s, dc->font->log, text, int(count), x, y, clip, RgbOf(dc->text_colour),
                 (dc->text_align & TA_BASELINE) == TA_BASELINE);
    s.Done();
    return TRUE;
}
