// GAPI: direct access to the frame buffer for full-screen programs, over the emulated panel.
#pragma once

#include "ce_types.h"

struct GXDisplayProperties {
    DWORD cxWidth;
    DWORD cyHeight;
    LONG cbxPitch;    // bytes to the right-hand neighbour
    LONG cbyPitch;    // bytes to the neighbour below
    LONG cBPP;
    DWORD ffFormat;
};
#define kfLandscape 0x8
#define kfPalette 0x10
#define kfDirect 0x20
#define kfDirect555 0x40
#define kfDirect565 0x80
#define kfDirect888 0x100
#define kfDirect444 0x200

#define GX_FULLSCREEN 0x01
#define GX_NORMALKEYS 0x02

// 1 on success, 0 on failure (already open, or no GAPI on the device).
int GXOpenDisplay(HWND hwnd, DWORD flags);
int GXCloseDisplay();
// The address of frame pixel (0, 0) while open and not suspended, else null.
void *GXBeginDraw();
int GXEndDraw();
// All zero when the device has no GAPI.
GXDisplayProperties GXGetDisplayProperties();
int GXSetViewport(DWORD top, DWORD height, DWORD reserved1, DWORD reserved2);
int GXSuspend();
int GXResume();

namespace cehost {
// What the program did with GAPI, for tests.
struct GapiState {
    bool open;
    bool suspended;
    HWND window;
    DWORD viewport_top, viewport_height;
    int draws;        // GXBeginDraw calls that gave a pointer
};
GapiState GetGapiState();
// Switches for tests (and env KOVA_GAPI=0|landscape): a device without GAPI, or one whose GAPI
// describes the panel turned on its side with the landscape flag. Closes GAPI.
void SetGapiMode(bool available, bool landscape);
}  // namespace cehost
