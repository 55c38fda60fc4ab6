// The GDI tests' drawing surfaces and fonts: DIB sections in memory contexts, font records.
#pragma once

#include <cstdint>
#include <cstring>

#include "ce.h"
#include "ce_gdi.h"

namespace {

// A top-down DIB section of the given depth (16: 5:6:5 bit fields) in a memory context.
struct Dib {
    // The context from CreateCompatibleDC(nullptr) holds the bitmap until the destructor; bits
    // points into the section's pixel memory and stays valid as long as bitmap lives.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t *bits = nullptr;
    // Bytes per row of bits, rounded up to a multiple of 4: w 3 at 16 bits gives (48 + 31) / 32 *
    // 4 = 8, so each row has two bytes of padding.
    int stride = 0;
    Dib(int w, int h, int bpp)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the first row in memory the top row of the image.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(bpp);
        // With BI_BITFIELDS the three colour masks are read from bmiColors; the 32-bit case swaps
        // in 8-bit fields for the 16-bit ones.
        info.bmiHeader.biCompression = BI_BITFIELDS;
        DWORD masks[3] = {0xF800, 0x7E0, 0x1F};
        if (bpp == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
        std::memcpy(info.bmiColors, masks, sizeof masks);
        void *p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        stride = (w * bpp + 31) / 32 * 4;
        old = SelectObject(dc, bitmap);
    }
    // The old object is selected back first, so the bitmap is no longer in the context when it is
    // deleted.
    ~Dib()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// Escapement and orientation get the same value; the face name is copied up to LF_FACESIZE - 1
// units, so the zeroed record always ends with a terminator.
inline LOGFONTW Font(const char16_t *face, LONG height, LONG weight, LONG escapement, BYTE quality)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfQuality = quality;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

}  // namespace
