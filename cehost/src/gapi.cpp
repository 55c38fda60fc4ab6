// GAPI over the emulated panel. Its frame is the panel as built (the system's orientation does
// not turn it), or, in landscape mode, the panel described turned by 90 degrees with the
// landscape flag, as some devices report it.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "ce_gapi.h"
#include "ce_screen.h"

namespace cehost {
namespace {

struct Gapi {
    std::mutex lock;
    bool configured = false;
    bool available = true;
    bool landscape = false;
    GapiState state{};
};

Gapi &TheGapi()
{
    static Gapi g;
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.configured) {
        g.configured = true;
        const char *env = std::getenv("KOVA_GAPI");
        if (env && !std::strcmp(env, "0"))
            g.available = false;
        if (env && !std::strcmp(env, "landscape"))
            g.landscape = true;
    }
    return g;
}

// The frame: its origin, pitches and size.
void Frame(bool landscape, uint8_t *&origin, GXDisplayProperties &p)
{
    PanelGeometry g = GetPanelGeometry();
    p.cBPP = g.bits;
    p.ffFormat = kfDirect | (g.bits == 16 ? kfDirect565 : g.bits == 12 ? kfDirect444 : kfDirect888);
    if (!landscape) {
        origin = g.origin;
        p.cxWidth = DWORD(g.width);
        p.cyHeight = DWORD(g.height);
        p.cbxPitch = g.x_pitch;
        p.cbyPitch = g.y_pitch;
        return;
    }
    // Frame (fx, fy) is panel (width - 1 - fy, fx).
    origin = g.origin + (g.width - 1) * g.x_pitch;
    p.cxWidth = DWORD(g.height);
    p.cyHeight = DWORD(g.width);
    p.cbxPitch = g.y_pitch;
    p.cbyPitch = -g.x_pitch;
    p.ffFormat |= kfLandscape;
}

}  // namespace

GapiState GetGapiState()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    return g.state;
}

void SetGapiMode(bool available, bool landscape)
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    g.available = available;
    g.landscape = landscape;
    g.state = GapiState{};
}

}  // namespace cehost

using namespace cehost;

int GXOpenDisplay(HWND hwnd, DWORD)
{
    UseScreen();
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.available || g.state.open)
        return 0;
    g.state.open = true;
    g.state.suspended = false;
    g.state.window = hwnd;
    return 1;
}

int GXCloseDisplay()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.state.open)
        return 0;
    g.state.open = false;
    g.state.window = nullptr;
    return 1;
}

void *GXBeginDraw()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.state.open || g.state.suspended)
        return nullptr;
    uint8_t *origin;
    GXDisplayProperties p;
    Frame(g.landscape, origin, p);
    g.state.draws++;
    return origin;
}

int GXEndDraw()
{
    NoteScreenChanged();
    return 1;
}

GXDisplayProperties GXGetDisplayProperties()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    GXDisplayProperties p{};
    if (!g.available)
        return p;
    uint8_t *origin;
    Frame(g.landscape, origin, p);
    return p;
}

int GXSetViewport(DWORD top, DWORD height, DWORD, DWORD)
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    if (!g.state.open)
        return 0;
    g.state.viewport_top = top;
    g.state.viewport_height = height;
    return 1;
}

int GXSuspend()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    g.state.suspended = true;
    return 1;
}

int GXResume()
{
    Gapi &g = TheGapi();
    std::lock_guard<std::mutex> hold(g.lock);
    g.state.suspended = false;
    return 1;
}
