// The emulated handheld screen: the panel's frame buffer, its orientation, and its window on the
// desktop. This is cehost's own interface (not a platform service): GDI, GAPI, the raw frame-buffer
// query, the X11 window, scripted input and the tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "ce_types.h"

namespace cehost {

// The panel as it is built into the device. Width and height are those of the device held
// upright (orientation 0); the rotation is the screen orientation the system is set to, which
// turns the system's coordinates (GDI, the screen metrics) against the panel.
struct ScreenMode {
    int width = 240;
    int height = 320;
    int bits = 16;                // 12 (4:4:4), 16 (5:6:5) or 32 (x:8:8:8), in 2 or 4 bytes
    int rotation = 0;             // 0, 90, 180, 270
    bool column_layout = false;   // panel memory scanned in columns (a landscape-built panel)
};

// The mode from the environment: KOVA_SCREEN = "WIDTHxHEIGHT" or "WIDTHxHEIGHTxBITS"
// (default 240x320x16), KOVA_SCREEN_ROTATION = 0|90|180|270, KOVA_SCREEN_LAYOUT = rows|columns.
// Values that do not parse are reported on stderr and the default kept.
ScreenMode ScreenModeFromEnvironment();
// "240x320", "480x640x32": false (mode unchanged) for anything else.
bool ParseScreenSize(const char *text, ScreenMode &mode);

// The current mode; the first call sets the screen up from the environment.
const ScreenMode &GetScreenMode();
// Replaces the panel (cleared to black) by one of another mode; tests use it. False for a mode
// the emulation does not have (size outside 16..2048, other depths or rotations).
bool SetScreenMode(const ScreenMode &mode);
// Changes only the orientation (the panel's content stays), as turning the device does.
bool SetScreenRotation(int degrees);

// Geometry of the panel memory, as the raw frame-buffer query reports it: the address of panel
// pixel (0, 0), the byte distance to its right and lower neighbours, and the panel size.
struct PanelGeometry {
    uint8_t *origin;
    int x_pitch;
    int y_pitch;
    int width;
    int height;
    int bits;
    int bytes_per_pixel;
};
PanelGeometry GetPanelGeometry();
// Size of the screen in the system's coordinates (the panel turned by the rotation).
int ScreenWidth();
int ScreenHeight();
// System coordinates -> panel coordinates for the current rotation.
void ScreenToPanel(int x, int y, int &panel_x, int &panel_y);

// Walks the screen in system coordinates: the panel address of screen pixel (x, y) is
// start + x * dx + y * dy. Valid until the mode changes.
struct ScreenWalk {
    uint8_t *start;
    int dx;
    int dy;
    int width;             // of the screen in system coordinates
    int height;
    int bits;
    int bytes_per_pixel;
};
ScreenWalk GetScreenWalk();

// Native pixel values of the panel format (no range check beyond returning 0 outside).
uint32_t GetPanelPixel(int panel_x, int panel_y);
void SetPanelPixel(int panel_x, int panel_y, uint32_t value);
uint32_t GetScreenPixel(int x, int y);
void SetScreenPixel(int x, int y, uint32_t value);
// Native value <-> 0xRRGGBB, each channel widened by repeating its top bits.
uint32_t NativeToRgb(uint32_t value, int bits);
uint32_t RgbToNative(uint32_t rgb, int bits);
void ClearScreen(uint32_t rgb);

// What the user sees: the screen in system coordinates as 0xRRGGBB, row by row.
void ReadScreenRgb(std::vector<uint32_t> &rgb, int &width, int &height);
// PNG (8-bit RGB) of 0xRRGGBB pixels; false when the file cannot be written.
bool WritePng(const std::string &host_path, const uint32_t *rgb, int width, int height);
bool SnapshotScreen(const std::string &host_path);

// False when something wrote just before or after the panel's memory (both guarded).
bool PanelGuardsIntact();

// Counts every write path that knows it changed the screen (GDI blits, GAPI draws, a new mode),
// so that the window on the desktop refreshes at once; raw frame-buffer writes are found by
// comparing the panel.
uint32_t ScreenGeneration();
void NoteScreenChanged();

// The desktop window that shows the screen: opened by StartScreenWindow when X11 has a display
// ($DISPLAY) and KOVA_SCREEN_HEADLESS is not 1; otherwise the device runs headless.
// Both are called on first use of the screen by GDI or GAPI and may be called again.
void StartScreenWindow();
bool ScreenWindowOpen();
// Blocks until the window shows the current panel content (at once when headless).
void SyncScreenWindow();
// The X11 window id (0 when headless), for screenshots of the window by the tests.
unsigned long ScreenWindowId();
// The first use of the screen by GDI, GAPI or the raw frame-buffer query: opens the window and
// starts the input script of env KOVA_INPUT_SCRIPT, once per process.
void UseScreen();
// Tests force headless before the first use.
void SetScreenHeadless(bool headless);

}  // namespace cehost
