// GDI of the handheld, as far as the display uses it: device contexts of windows, of the screen
// and in memory, DIB sections, BitBlt, solid pens and polylines, the platform fonts (rendered
// with FreeType; see cehost/README.md), screen metrics and orientation, and the display driver's
// raw frame-buffer escape.
#pragma once

#include "ce_types.h"

typedef DWORD COLORREF;
typedef struct HPEN__ *HPEN;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// --- device contexts -----------------------------------------------------------------------------
// hwnd null: the whole screen. A window's context draws onto the screen at the window's place.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// A memory context; draws into the bitmap selected into it.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object of that kind selected before (null on error).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object selected into a context.
BOOL DeleteObject(HGDIOBJ object);

#define TRANSPARENT 1
#define OPAQUE 2
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF colour);
#define CLR_INVALID 0xFFFFFFFFu
// Returns the previous colour, CLR_INVALID for a bad context.
COLORREF SetTextColor(HDC dc, COLORREF colour);

// GetDeviceCaps.
#define HORZSIZE 4     // width of the screen in millimetres
#define VERTSIZE 6
#define HORZRES 8      // in pixels
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
int GetDeviceCaps(HDC dc, int index);

// --- bitmaps ----------------------------------------------------------------------------------------
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;         // negative: rows top-down
    WORD biPlanes;
    WORD biBitCount;       // 16, 24 or 32
    DWORD biCompression;   // BI_RGB, or BI_BITFIELDS with three masks in bmiColors
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[3];  // BI_BITFIELDS: the red, green and blue masks as DWORDs
};
#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
// Rows are (width x bits + 31) / 32 x 4 bytes apart. *bits receives the pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD offset);

#define SRCCOPY 0x00CC0020u
// Copies between any two contexts, converting the pixel format and clipping to both.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);

// --- pens and lines ---------------------------------------------------------------------------------
#define PS_SOLID 0
HPEN CreatePen(int style, int width, COLORREF colour);
// Lines between the points with the selected pen; the last point is not drawn.
BOOL Polyline(HDC dc, const POINT *points, int count);

// --- fonts and text ---------------------------------------------------------------------------------
#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;      // > 0: cell height, < 0: character height, 0: 12 pixels
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;      // 700 bold; below 600 regular
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
#define FW_THIN 100
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
// A face is drawn with the Debian font files that the font folder's face list names for it
// (cehost/README.md, "Fonts"), else with DejaVu Sans; bold and italic as asked. lfEscapement
// (tenths of a degree, counter-clockwise) turns the text; NONANTIALIASED_QUALITY draws without
// smoothing.
HFONT CreateFontIndirectW(const LOGFONTW *font);

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
// Of the font selected into the context.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW *metrics);
// The advances of the characters first to last, in pixels.
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, INT *widths);

// SetTextAlign: where the reference point of ExtTextOutW lies on the text.
#define TA_TOP 0
#define TA_LEFT 0
#define TA_BASELINE 24
// Returns the previous alignment (GDI_ERROR for a bad context).
#define GDI_ERROR 0xFFFFFFFFu
UINT SetTextAlign(HDC dc, UINT align);

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// The characters from the reference point along the font's escapement, in the text colour
// (ETO_OPAQUE fills the rectangle with the background colour first; ETO_CLIPPED cuts the text to
// it). Character spacing (dx) is not supported and must be null.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count,
                 const INT *dx);

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// One line of text in the rectangle (count -1: up to the terminator). Returns the text height.
// With DT_CALCRECT the rectangle's right and bottom are set to the text's extent, nothing drawn.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE *size);

// --- screen metrics and orientation -------------------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
int GetSystemMetrics(int index);

#ifndef SPI_GETWORKAREA
#define SPI_GETWORKAREA 48
#endif

// ChangeDisplaySettingsEx: only the orientation query of the emulated screen (CDS_TEST with
// DM_DISPLAYORIENTATION); setting a mode is refused.
#define DM_DISPLAYORIENTATION 0x00800000u
#define DMDO_0 0
#define DMDO_90 1
#define DMDO_180 2
#define DMDO_270 4
#define CDS_TEST 0x00000002u
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    BYTE dmReserved[88];   // the fields the display does not use
    DWORD dmDisplayOrientation;
    DWORD dmDisplayQuery;
};
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW *mode, HWND hwnd, DWORD flags, LPVOID param);

// --- the display driver's escape for the raw frame buffer ---------------------------------------------
#define GETRAWFRAMEBUFFER 0x00020001
#define FORMAT_565 1
#define FORMAT_555 2
#define FORMAT_OTHER 3
struct RawFrameBufferInfo {
    WORD wFormat;
    WORD wBPP;
    void *pFramePointer;   // the panel pixel (0, 0)
    int cxStride;          // bytes to the right-hand neighbour
    int cyStride;          // bytes to the neighbour below
    int cxPixels;          // the panel as built, whatever the orientation
    int cyPixels;
};
// Returns > 0 when done, 0 when the escape is not supported, < 0 on error.
int ExtEscape(HDC dc, int escape, int in_size, LPCSTR in, int out_size, LPSTR out);

namespace cehost {
// The size of the emulated panel in millimetres (a 3.5-inch handheld screen): GetDeviceCaps
// HORZSIZE and VERTSIZE, turned with the screen.
const int PANEL_WIDTH_MM = 53;
const int PANEL_HEIGHT_MM = 71;
// Switches the raw frame-buffer escape off (a driver without it), for tests; on at start, unless
// env KOVA_SCREEN_RAW=0.
void SetRawFrameBufferAvailable(bool available);
}  // namespace cehost
