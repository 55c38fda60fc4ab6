// The screen's window on the desktop (X11): shows the panel as the user sees it and turns the
// desktop's keys and mouse into the device's keys and pen. One thread owns the X connection.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include "ce_input.h"
#include "ce_screen.h"
#include "internal.h"

namespace cehost {
namespace {

// Desktop key -> device key; the README's "Keys, pen and scripted input" shows the same table.
struct KeyMapping {
    KeySym sym;
    UINT vk;
};
const KeyMapping kKeys[] = {
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN},
    {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT}, {XK_KP_Down, VK_DOWN},
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN},
    {XK_F1, VK_F1}, {XK_F2, VK_F2}, {XK_F3, VK_F3}, {XK_F4, VK_F4},
    {XK_F5, VK_APP1}, {XK_F6, VK_APP2}, {XK_F7, VK_APP3}, {XK_F8, VK_APP4},
    {XK_asterisk, VK_F8}, {XK_KP_Multiply, VK_F8}, {XK_numbersign, VK_F9},
    {XK_Escape, VK_ESCAPE}, {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB},
    {XK_Delete, VK_DELETE}, {XK_KP_Delete, VK_DELETE}, {XK_space, VK_SPACE},
    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU},
};

UINT VkOfSym(KeySym sym)
{
    for (const KeyMapping &k : kKeys)
        if (k.sym == sym)
            return k.vk;
    if (sym >= XK_0 && sym <= XK_9)
        return UINT('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return UINT('0' + (sym - XK_KP_0));
    if (sym >= XK_a && sym <= XK_z)
        return UINT('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return UINT('A' + (sym - XK_A));
    return 0;
}

// The shifted symbol first, so that shift-8 gives '*' and shift-3 '#'; the keypad's digits with
// NumLock (Mod2); then the plain symbol (the keypad's arrows without NumLock).
UINT VkOfEvent(XKeyEvent *e)
{
    if (e->state & Mod2Mask) {
        KeySym keypad = XLookupKeysym(e, 1);
        if (keypad >= XK_KP_0 && keypad <= XK_KP_9)
            return VkOfSym(keypad);
    }
    if (e->state & ShiftMask) {
        KeySym shifted = XLookupKeysym(e, 1);
        if (shifted == XK_asterisk || shifted == XK_numbersign)
            return VkOfSym(shifted);
    }
    return VkOfSym(XLookupKeysym(e, 0));
}

struct Window_state {
    std::mutex lock;
    std::condition_variable changed;
    bool headless_forced = false;
    bool started = false;
    std::atomic<bool> open{false};
    unsigned long window_id = 0;
    std::atomic<Display *> display{nullptr};   // the window thread's connection
    std::atomic<bool> window_gone{false};   // destroyed from outside: the thread stops drawing
    std::atomic<bool> close_sent{false};
    uint64_t sync_requested = 0;
    uint64_t sync_done = 0;
};

Window_state &State()
{
    static Window_state &s = *new Window_state;   // never destroyed: its thread runs to the end
    return s;
}

// The window is no more (destroyed from outside, or its X server went away): the device goes on
// headless, nobody waits for the window any longer, and the program gets the close message that
// closing the window gives, once, so that it ends as it does then, its state saved.
void CloseForLostWindow(const char *why)
{
    Window_state &s = State();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.open = false;
        s.sync_done = s.sync_requested;
        s.changed.notify_all();
    }
    if (s.close_sent.exchange(true))
        return;
    std::fprintf(stderr, "cehost: %s; the program is closed\n", why);
    InjectClose();
}

// A failed request: one about the device's window means it was destroyed behind our back (the
// next picture of it would fail again); others are told and passed over. Xlib's own handler
// would end the process instead.
int RequestFailed(Display *display, XErrorEvent *error)
{
    Window_state &s = State();
    if (display != s.display)
        return 0;
    if (error->resourceid == s.window_id) {
        s.window_gone = true;
        return 0;
    }
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "cehost: X request %d failed: %s\n", int(error->request_code), text);
    return 0;
}

// The window was minimised or unmapped on the desktop (the user went to another program), or
// shown again: the program is switched away or back on its own thread, as the script's
// deactivate and activate do.
void SwitchAwayWhenIdle(bool away)
{
    RunWhenIdle(NowMs(), 0, [away] {
        SwitchAway(away);
        Log(away ? "screen window hidden on the desktop: the program is switched away"
                 : "screen window shown again on the desktop: the program is back");
    });
}

// The X server went away. Xlib ends the process when this returns, so the window's thread (the
// only one that uses the connection) stays here for good after asking the program to close; the
// process ends when the program does.
int ServerLost(Display *display)
{
    if (display != State().display)
        return 0;   // not the window's connection: Xlib ends the process, as it always does
    CloseForLostWindow("the X display went away");
    for (;;)
        pause();
}

class Screen_window {
public:
    bool Open();
    void Run();

private:
    void Handle(XEvent &e);
    void Refresh(bool force);
    void FitToScreen();
    void ReleaseHeldKeys();
    bool Iconic();

    Display *display_ = nullptr;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    XImage *image_ = nullptr;
    Atom delete_atom_ = 0;
    Atom state_atom_ = 0;                 // WM_STATE, set by the window manager
    int width_ = 0;
    int height_ = 0;
    bool fast_ = false;                   // 32-bit 0xRRGGBB pixels on the desktop
    std::vector<uint32_t> shown_;         // what the window shows, 0xRRGGBB
    std::map<unsigned, UINT> held_;       // desktop key code -> device key, while down
    bool pen_down_ = false;
    bool mapped_ = true;                  // as asked at the start
    bool iconic_ = false;
    bool away_ = false;                   // as the program was last told
};

bool Screen_window::Open()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return false;
    State().display = display_;
    XSetErrorHandler(RequestFailed);
    XSetIOErrorHandler(ServerLost);
    int screen = DefaultScreen(display_);
    Visual *visual = DefaultVisual(display_, screen);
    int depth = DefaultDepth(display_, screen);
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
        std::fprintf(stderr, "cehost: the X display has no true-colour visual; running headless\n");
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    width_ = ScreenWidth();
    height_ = ScreenHeight();
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width_, height_, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XStoreName(display_, window_, "Kova Player device screen");
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, window_, &hints);
    delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_atom_, 1);
    state_atom_ = XInternAtom(display_, "WM_STATE", False);
    XSelectInput(display_, window_,
                 KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     Button1MotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                     PropertyChangeMask);
    // Held keys repeat as presses only, like the device's keyboard driver.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    fast_ = depth >= 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
            visual->blue_mask == 0xFF;
    State().window_id = window_;
    XMapWindow(display_, window_);
    XFlush(display_);
    return true;
}

void Screen_window::FitToScreen()
{
    int w = ScreenWidth(), h = ScreenHeight();
    if (image_ && w == width_ && h == height_)
        return;
    if (image_) {
        XDestroyImage(image_);   // frees the pixels too
        image_ = nullptr;
    }
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width_;
        hints.min_height = hints.max_height = height_;
        XSetWMNormalHints(display_, window_, &hints);
        XResizeWindow(display_, window_, width_, height_);
    }
    int screen = DefaultScreen(display_);
    char *pixels = static_cast<char *>(std::calloc(size_t(width_) * height_, 4));
    image_ = XCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                          ZPixmap, 0, pixels, width_, height_, 32, width_ * 4);
    shown_.clear();
}

void Screen_window::Refresh(bool force)
{
    std::vector<uint32_t> rgb;
    int w, h;
    FitToScreen();
    ReadScreenRgb(rgb, w, h);
    if (w != width_ || h != height_)
        return;   // turned meanwhile: the next round fits the window
    if (!force && rgb == shown_)
        return;
    if (fast_ && image_->bits_per_pixel == 32) {
        for (int y = 0; y < h; ++y)
            std::memcpy(image_->data + size_t(y) * image_->bytes_per_line, &rgb[size_t(y) * w],
                        size_t(w) * 4);
    } else {
        Visual *v = DefaultVisual(display_, DefaultScreen(display_));
        auto place = [](uint32_t channel, unsigned long mask) {
            unsigned long m = mask;
            int shift = 0;
            while (m && !(m & 1)) {
                m >>= 1;
                ++shift;
            }
            int bits = 0;
            while (m & 1) {
                m >>= 1;
                ++bits;
            }
            return (unsigned long)(channel >> (8 - bits)) << shift;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = rgb[size_t(y) * w + x];
                XPutPixel(image_, x, y,
                          place(c >> 16 & 0xFF, v->red_mask) | place(c >> 8 & 0xFF, v->green_mask) |
                              place(c & 0xFF, v->blue_mask));
            }
    }
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, w, h);
    shown_.swap(rgb);
}

void Screen_window::ReleaseHeldKeys()
{
    for (auto &k : held_)
        InjectKey(k.second, false);
    held_.clear();
    if (pen_down_) {
        pen_down_ = false;
        InjectPen(PEN_UP, -1, -1);
    }
}

// A window manager may keep a minimised window mapped: its WM_STATE says so all the same.
bool Screen_window::Iconic()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(display_, window_, state_atom_, 0, 2, False, state_atom_, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
        iconic = reinterpret_cast<long *>(data)[0] == IconicState;
    if (data)
        XFree(data);
    return iconic;
}

void Screen_window::Handle(XEvent &e)
{
    switch (e.type) {
    case KeyPress: {
        UINT vk = VkOfEvent(&e.xkey);
        if (!vk)
            break;
        held_[e.xkey.keycode] = vk;
        InjectKey(vk, true);
        break;
    }
    case KeyRelease: {
        auto it = held_.find(e.xkey.keycode);
        if (it == held_.end())
            break;
        UINT vk = it->second;
        held_.erase(it);
        InjectKey(vk, false);
        break;
    }
    case ButtonPress:
        if (e.xbutton.button == Button1) {
            pen_down_ = true;
            InjectPen(PEN_DOWN, e.xbutton.x, e.xbutton.y);
        }
        break;
    case MotionNotify:
        if (pen_down_)
            InjectPen(PEN_MOVE, e.xmotion.x, e.xmotion.y);
        break;
    case ButtonRelease:
        if (e.xbutton.button == Button1 && pen_down_) {
            pen_down_ = false;
            InjectPen(PEN_UP, e.xbutton.x, e.xbutton.y);
        }
        break;
    case FocusOut:
        // The key-ups go elsewhere now; the program must not see keys stuck down. The focus
        // alone does not switch the program away: the window still shows it.
        ReleaseHeldKeys();
        break;
    case MapNotify:
    case UnmapNotify:
        if ((e.type == MapNotify ? e.xmap.window : e.xunmap.window) == window_)
            mapped_ = e.type == MapNotify;
        break;
    case PropertyNotify:
        if (e.xproperty.atom == state_atom_)
            iconic_ = e.xproperty.state == PropertyNewValue && Iconic();
        break;
    case Expose:
        if (e.xexpose.count == 0)
            Refresh(true);
        break;
    case ClientMessage:
        if (Atom(e.xclient.data.l[0]) == delete_atom_)
            InjectClose();
        break;
    case DestroyNotify:
        if (e.xdestroywindow.window == window_)
            State().window_gone = true;
        break;
    default:
        break;
    }
}

void Screen_window::Run()
{
    Window_state &s = State();
    uint32_t generation = 0;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    for (;;) {
        while (!s.window_gone && XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            Handle(e);
        }
        if (s.window_gone)
            break;
        // Once all that came is read: an unmap and map in one go (a window manager taking the
        // window in) change nothing.
        bool away = !mapped_ || iconic_;
        if (away != away_) {
            away_ = away;
            SwitchAwayWhenIdle(away);
        }
        uint64_t ticket;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            ticket = s.sync_requested;
        }
        uint32_t now = ScreenGeneration();
        // The raw frame buffer changes without notice: compare the panel about 30 times a second.
        Refresh(now != generation);
        generation = now;
        if (ticket != s.sync_done) {
            XSync(display_, False);
            std::lock_guard<std::mutex> hold(s.lock);
            s.sync_done = ticket;
            s.changed.notify_all();
        } else {
            XFlush(display_);
        }
        bool syncing;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            syncing = s.sync_requested != s.sync_done;
        }
        if (!syncing && !s.window_gone)
            poll(&fd, 1, 33);
    }
    // Destroyed from outside: nothing more is drawn, the connection is closed.
    CloseForLostWindow("the screen's window was destroyed");
    if (image_)
        XDestroyImage(image_);
    image_ = nullptr;
    XFreeGC(display_, gc_);
    s.display = nullptr;
    XCloseDisplay(display_);
    display_ = nullptr;
}

}  // namespace

void SetScreenHeadless(bool headless)
{
    std::lock_guard<std::mutex> hold(State().lock);
    State().headless_forced = headless;
}

void StartScreenWindow()
{
    Window_state &s = State();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.started)
            return;
        s.started = true;
        const char *headless = std::getenv("KOVA_SCREEN_HEADLESS");
        const char *display = std::getenv("DISPLAY");
        if (s.headless_forced || (headless && !std::strcmp(headless, "1")) || !display || !*display)
            return;
    }
    GetScreenMode();   // the panel exists before the window thread reads it
    Screen_window *w = new Screen_window;
    if (!w->Open()) {
        std::fprintf(stderr, "cehost: cannot open the X display; running headless\n");
        delete w;
        return;
    }
    s.open = true;
    // Lives as long as the process: the device's screen does not go away.
    std::thread([w] {
        // A write to a server that went away must fail here (and reach ServerLost), not end the
        // process with SIGPIPE: the signal is held back for this thread alone.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        w->Run();
    }).detach();
}

bool ScreenWindowOpen()
{
    return State().open.load();
}

unsigned long ScreenWindowId()
{
    return State().open ? State().window_id : 0;
}

void SyncScreenWindow()
{
    Window_state &s = State();
    if (!s.open)
        return;
    std::unique_lock<std::mutex> hold(s.lock);
    uint64_t ticket = ++s.sync_requested;
    s.changed.wait_for(hold, std::chrono::seconds(5), [&] { return s.sync_done >= ticket; });
}

}  // namespace cehost
