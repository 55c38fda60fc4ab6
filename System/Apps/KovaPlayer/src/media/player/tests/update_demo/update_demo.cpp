// A small application of the framework for the update dialog's sessions: a plain screen whose
// action key starts the update check against the host of its "update_host" setting. The player
// itself never starts a check.
#include <cstddef>

#include "demo_application.h"
#include "str_utils.h"
#include "update_dialog.h"

namespace {

struct S_demo_settings {
    S_app_settings app;
    char update_host[UPDATE_HOST_CHARS];
};

const S_setting_desc demo_setting_table[] = {
    {SETTING_CHARS, offsetof(S_demo_settings, update_host), UPDATE_HOST_CHARS, UPDATE_HOST_KEY},
    S_setting_desc(app_setting_table),
};

const int32_t T_EXIT = 7;

class C_demo_application : public C_demo_application_base {
public:
    C_demo_application() : C_demo_application_base(&record_.app, demo_setting_table)
    {
        record_.app.Init(1, sizeof record_);
        StrCopy(record_.update_host, DEFAULT_UPDATE_HOST);
    }
    ~C_demo_application() override { SaveSettings(); }

    bool Init() override
    {
        StartDemoUi();
        UseSocketNetwork();
        C_window *w = new C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        w->paint = [this](C_window &win) {
            FillRect({0, 0, GetWidth(), GetHeight()}, GetColour(0));
            DrawSoftKeys(win, TEXT_NONE, T_EXIT);
            InvalidateAll();
        };
        w->input = [this](C_window &win, S_input_event &e, uint8_t &redraw) {
            HandleSoftKeys(e, redraw);
            if (e.key == KEY_ENTER)
                StartUpdateCheck(*this, record_.update_host);
            else if (e.key == KEY_SOFT_RIGHT)
                CloseWindow(&win, false);
            return 0;
        };
        PushWindow(w, true);
        return true;
    }

private:
    S_demo_settings record_;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_demo_application;
}
