// GAPI over the emulated panel. Its frame is the panel as built; in landscape mode the panel
// described turned by 90 degrees with the landscape flag, as some devices report it. While the
// system's screen is turned, GAPI describes the screen in the system's orientation and draws
// into a frame of its own that GXEndDraw copies onto the panel, as the platform does for older
// programs.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "ce_gapi.h"
#include "ce_screen.h"

namespace cehost {
namespace {

struct Gapi {
    std::mutex lock;
    std::vector<uint8_t> shadow;   // the frame while the screen is turned
    bool shadow_used = false;
    bool configured = false;
    bool available = true;
    bool landscape = false;
    GapiState state{};
};

Gapi &TheGapi()
{
    static Gapi &g = *new Gapi;   // never destroyed: threads may use it while the process ends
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
void Frame(Gapi &gapi, uint8_t *&origin, GXDisplayProperties &p)
{
    PanelGeometry g = GetPanelGeometry();
    p.cBPP = g.bits;
    p.ffFormat = kfDirect | (g.bits == 16 ? kfDirect565 : g.bits == 12 ? kfDirect444 : kfDirect888);
    gapi.shadow_used = GetScreenMode().rotation != 0;
    if (gapi.shadow_used) {
        ScreenWalk w = GetScreenWalk();
        gapi.shadow.resize(size_t(w.width) * w.height * w.bytes_per_pixel);
        origin = gapi.shadow.data();
        p.cxWidth = DWORD(w.width);
        p.cyHeight = DWORD(w.height);
        p.cbxPitch = w.bytes_per_pixel;
        p.cbyPitch = w.width * w.bytes_per_pixel;
        return;
    }
    if (!gapi.landscape) {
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

// The turned screen's frame to the panel (to_panel) or back.
void CopyShadow(Gapi &g, bool to_panel)
{
    ScreenWalk w = GetScreenWalk();
    size_t need = size_t(w.width) * w.height * w.bytes_per_pixel;
    if (g.shadow.size() != need)
        return;   // the screen changed between the two calls
    const int bpp = w.bytes_per_pixel;
    uint8_t *s = g.shadow.data();
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x, s += bpp) {
            uint8_t *panel = w.start + x * w.dx + y * w.dy;
            if (to_panel)
                std::memcpy(panel, s, bpp);
            else
                std::memcpy(s, panel, bpp);
        }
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
    Frame(g, origin, p);
    if (g.shadow_used)
        CopyShadow(g, false);
    g.state.draws++;
    return origin;
}

int GXEndDraw()
{
    Gapi &g = TheGapi();
    {
        std::lock_guard<std::mutex> hold(g.lock);
        if (g.state.open && g.shadow_used)
            CopyShadow(g, true);
    }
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
    Frame(g, origin, p);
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
