// What GDI tells about the screen: metrics, size in millimetres, orientation, and the display
// driver's raw frame-buffer escape.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "gdi_internal.h"

namespace cehost {
namespace {

// Answers GDI callers' questions about the screen. Sizes come from the current screen mode, and
// the panel's millimetre width and height swap when the screen is turned a quarter. The
// orientation query only reports the present rotation. The raw frame-buffer escape copies the
// panel geometry into the caller's buffer. Whether that escape is offered is read once from
// KOVA_SCREEN_RAW, unless SetRawFrameBufferAvailable has already set it.
std::atomic<int> g_raw_available{-1};   // -1: not yet read from the environment

bool RawAvailable()
{
    // Only the string "0" disables the escape; a missing or other value enables it, and a value
    // already set by SetRawFrameBufferAvailable is kept.
    if (g_raw_available < 0) {
        const char *env = std::getenv("KOVA_SCREEN_RAW");
        g_raw_available = (env && !std::strcmp(env, "0")) ? 0 : 1;
    }
    return g_raw_available == 1;
}

bool Turned()
{
    int r = GetScreenMode().rotation;
    return r == 90 || r == 270;
}

}  // namespace

void SetRawFrameBufferAvailable(bool available)
{
    g_raw_available = available ? 1 : 0;
}

}  // namespace cehost

using namespace cehost;

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return ScreenWidth();
    case SM_CYSCREEN: return ScreenHeight();
    default: return 0;
    }
}

int GetDeviceCaps(HDC handle, int index)
{
    GdiDc *dc = LookupDc(handle);
    if (!dc)
        return 0;
    switch (index) {
    case HORZSIZE: return Turned() ? PANEL_HEIGHT_MM : PANEL_WIDTH_MM;
    case VERTSIZE: return Turned() ? PANEL_WIDTH_MM : PANEL_HEIGHT_MM;
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case BITSPIXEL:
        // Only a memory context with a non-stock bitmap reports its bitmap's depth, as bytes times
        // 8; every other context reports the screen mode's bits.
        if (dc->memory && dc->bitmap && !dc->bitmap->stock)
            return dc->bitmap->layout.bytes * 8;
        return GetScreenMode().bits;
    case LOGPIXELSX:
    case LOGPIXELSY:
        // 96 on a 240-pixel-wide panel, 192 on a 480-pixel one.
        return 96 * GetScreenMode().width / 240;
    default: return 0;
    }
}

LONG ChangeDisplaySettingsEx(LPCWSTR, DEVMODEW *mode, HWND, DWORD flags, LPVOID)
{
    // Only a CDS_TEST query asking for the orientation is answered: it writes the current rotation
    // into the mode and changes nothing.
    if (!mode || !(flags & CDS_TEST) || !(mode->dmFields & DM_DISPLAYORIENTATION))
        return DISP_CHANGE_BADMODE;
    static const struct {
        int degrees;
        DWORD value;
    } kOrientations[] = {{0, DMDO_0}, {90, DMDO_90}, {180, DMDO_180}, {270, DMDO_270}};
    for (const auto &o : kOrientations)
        if (o.degrees == GetScreenMode().rotation)
            mode->dmDisplayOrientation = o.value;
    return DISP_CHANGE_SUCCESSFUL;
}

int ExtEscape(HDC handle, int escape, int, LPCSTR, int out_size, LPSTR out)
{
    UseScreen();
    if (!LookupDc(handle))
        return -1;
    if (escape != GETRAWFRAMEBUFFER || !RawAvailable())
        return 0;
    // Result 1 after the copy; 0 for another escape or when disabled; -1 for an unknown context or
    // a buffer smaller than RawFrameBufferInfo.
    if (!out || out_size < int(sizeof(RawFrameBufferInfo)))
        return -1;
    PanelGeometry g = GetPanelGeometry();
    RawFrameBufferInfo info;
    info.wFormat = g.bits == 16 ? FORMAT_565 : FORMAT_OTHER;
    info.wBPP = WORD(g.bits);
    info.pFramePointer = g.origin;
    info.cxStride = g.x_pitch;
    info.cyStride = g.y_pitch;
    info.cxPixels = g.width;
    info.cyPixels = g.height;
    std::memcpy(out, &info, sizeof info);
    return 1;
}
