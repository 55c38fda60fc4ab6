// The one C_timer implementation: a platform window timer on the host's main window whose
// identifier is the timer object's own address.
#include <vector>

#include "app_host.h"
#include "application.h"
#include "ce.h"
#include "display.h"
#include "tick.h"
#include "timer.h"

namespace {

class C_window_timer;

// Live timers: a tick for a timer that is gone finds nothing instead of a freed object.
std::vector<C_window_timer *> g_live_timers;

class C_window_timer : public C_timer {
public:
    C_window_timer(C_app_host *host, void *user, int32_t period)
        : host_(host), user_(user), period_(period), last_tick_(0), running_(false), window_(nullptr), id_(0)
    {
        g_live_timers.push_back(this);
    }

    ~C_window_timer() override
    {
        Stop();
        for (size_t i = 0; i < g_live_timers.size(); i++)
            if (g_live_timers[i] == this) {
                g_live_timers.erase(g_live_timers.begin() + i);
                break;
            }
    }

    void Start() override
    {
        if (!running_) {
            UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
            // Without a window (a timer made before the main window is known) the platform
            // picks the identifier itself. The window is kept: the host learns its main window
            // later, and the ticks and the kill must name the window the timer was set on.
            window_ = host_->window;
            id_ = SetTimer(window_, id, UINT(period_ > 0 ? period_ : 0), TimerProc);
            running_ = id_ != 0;
        }
        last_tick_ = GetTickMs();
    }

    void Stop() override
    {
        if (!running_)
            return;
        KillTimer(window_, id_);
        running_ = false;
    }

    void OnTick()
    {
        uint32_t now = GetTickMs();
        uint32_t elapsed = now - last_tick_;   // unsigned: a wrap of the tick count is harmless
        last_tick_ = now;
        host_->application->OnTimer(this, user_, elapsed);
    }

    static void TimerProc(HWND window, UINT, UINT_PTR id, DWORD)
    {
        for (C_window_timer *t : g_live_timers)
            if (t->running_ && t->id_ == id && t->window_ == window) {
                t->OnTick();
                return;
            }
    }

private:
    C_app_host *host_;
    void *user_;
    int32_t period_;
    uint32_t last_tick_;
    bool running_;
    HWND window_;   // the window the platform timer is set on
    UINT_PTR id_;
};

}  // namespace

C_timer *C_app_host::CreateTimer(int32_t period_ms, void *user)
{
    if (!window && application && application->display)
        window = application->display->GetWindow();
    C_window_timer *timer = new C_window_timer(this, user, period_ms);
    timer->Start();
    return timer;
}
