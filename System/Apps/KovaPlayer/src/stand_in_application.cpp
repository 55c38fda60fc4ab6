// Stand-in for the player's application until the real one exists: it opens a window of the
// program's class (so a second start finds it), presents nothing, and quits after a second of
// timer ticks, or when its window is closed. Replaced by the player application's CreateApplication.
#include "app_host.h"
#include "application.h"
#include "ce.h"
#include "display.h"
#include "timer.h"

namespace {

const uint32_t RUN_MS = 1000;

class C_stand_in_display : public C_display {
public:
    explicit C_stand_in_display(C_application *app) : window_(nullptr)
    {
        GetModuleFileNameW(nullptr, class_name_, MAX_PATH);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = class_name_;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, class_name_, u"Kova Player", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongW(window_, GWL_USERDATA, LONG(reinterpret_cast<intptr_t>(app)));
    }
    ~C_stand_in_display() override { DestroyWindow(window_); }
    void Present(const S_rect *, uint32_t) override {}
    HWND GetWindow() override { return window_; }

private:
    static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
    {
        C_application *app = reinterpret_cast<C_application *>(intptr_t(GetWindowLongW(hwnd, GWL_USERDATA)));
        if (app && msg == WM_ACTIVATE)
            app->Activate(LOWORD(wparam) != WA_INACTIVE);
        if (app && msg == WM_CLOSE) {
            RequestQuit(app);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    HWND window_;
    char16_t class_name_[MAX_PATH];
};

class C_stand_in_application : public C_application {
public:
    C_stand_in_application() : timer_(nullptr), run_ms_(0) {}
    ~C_stand_in_application() override { delete timer_; }
    bool Init() override
    {
        display = new C_stand_in_display(this);
        return true;
    }
    void Activate(bool active) override
    {
        if (active && !timer_ && host)
            timer_ = CreateTimer(this, 50, nullptr);
    }
    void OnTimer(C_timer *, void *, uint32_t elapsed_ms) override
    {
        run_ms_ += elapsed_ms;
        if (run_ms_ >= RUN_MS)
            RequestQuit(this);
    }

private:
    C_timer *timer_;
    uint32_t run_ms_;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_stand_in_application;
}
