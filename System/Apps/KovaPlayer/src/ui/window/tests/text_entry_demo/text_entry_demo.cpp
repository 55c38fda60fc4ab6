// A small application of the framework for the scripted typing sessions: a screen with a periodic
// timer from which digits 1, 2 and 3 open the text-entry dialog with a one-line field, a password
// field and a multi-line field; the screen shows what was accepted and whether its timer runs.
// Started with any command line, the dialog is the only window and its answer ends the program
// (logged as a message box).
#include "demo_application.h"
#include "ce_window.h"
#include "text_entry_dialog.h"

namespace {

enum E_text : int32_t { T_OK = 0, T_EXIT = 7, T_BACK = 8, T_SETTINGS = 11, T_ABOUT = 13, T_NAME = 82 };

class C_demo_screen : public C_window {
public:
    C_demo_screen() : C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    // Its timer stops while a dialog covers it.
    int32_t OnActivate(C_window *) override { return 0; }

    int32_t ticks = 0;   // since it was last uncovered (0 while covered)
    Cstr_w last = u"-";
    int32_t accepted = 0, cancelled = 0;
};

// The session's snapshots must not depend on where the caret's blink is: the application's clock
// stands still, so the caret stays on (the demo takes no pen double taps).
uint32_t StillClock()
{
    return 1;
}

class C_demo_application : public C_demo_application_base {
public:
    C_demo_application() : C_demo_application_base(&record_)
    {
        record_.Init(1, sizeof record_);
        clock = StillClock;
    }

    bool Init() override
    {
        StartDemoUi();
        if (started_with_command_line) {
            AskText(T_NAME, [](const Cstr_w &text) { Log(u"accepted", text); }, u"Kova", 12, nullptr, nullptr, T_OK,
                    T_BACK, 0, nullptr, [] { Log(u"cancelled", Cstr_w()); });
            return true;
        }
        ShowScreen();
        return true;
    }
    // It keeps no settings file.
    bool LoadSettings() override { return false; }
    void SaveSettings() override {}

private:
    static void Log(const char16_t *what, const Cstr_w &text)
    {
        MessageBoxW(nullptr, text.Chars(), what, MB_OK);
    }

    void ShowScreen()
    {
        C_demo_screen *screen = new C_demo_screen;
        screen->paint = [this](C_window &w) { PaintScreen(static_cast<C_demo_screen &>(w)); };
        screen->input = [this](C_window &w, S_input_event &e, uint8_t &redraw) {
            return ScreenInput(static_cast<C_demo_screen &>(w), e, redraw);
        };
        screen->tick = [](C_window &w, uint32_t, uint8_t &redraw) {
            C_demo_screen &s = static_cast<C_demo_screen &>(w);
            redraw = ++s.ticks == 1;
        };
        PushWindow(screen, true);
        StartWindowTimer(*screen, 100);
    }

    void PaintScreen(C_demo_screen &s)
    {
        const S_ui_metrics m = Metrics();
        FillRect({0, 0, GetWidth(), GetHeight()}, GetColour(0));
        DrawTitle({0, 0, GetWidth(), m.L + 4}, u"Text entry");
        Cstr_w lines[4];
        lines[0] = u"1 name, 2 password, 3 note";
        lines[1].Format(u"Last: %") << s.last;
        lines[2].Format(u"Accepted %, cancelled %") << uint32_t(s.accepted) << uint32_t(s.cancelled);
        lines[3] = s.ticks >= 1 ? u"Timer running" : u"Timer stopped";
        for (int32_t i = 0; i < 4; i++)
            DrawUiText(lines[i].Chars(), m.A, m.L + 8 + i * m.L, 1, 0, 0xff000000, GetWidth() - 2 * m.A);
        DrawSoftKeys(s, TEXT_NONE, T_EXIT);
        InvalidateAll();
    }

    void Ask(C_demo_screen &s, int32_t title, const char16_t *text, int32_t maximum, uint32_t flags)
    {
        C_smart_ptr<C_window> keep = &s;
        s.ticks = 0;
        AskText(title, [this, keep](const Cstr_w &entered) {
                    C_demo_screen &screen = static_cast<C_demo_screen &>(*keep.Get());
                    Log(u"accepted", entered);
                    screen.last = entered;
                    screen.accepted++;
                    screen.ticks = 0;
                }, text, maximum, nullptr, nullptr, T_OK, T_BACK, flags, nullptr, [keep] {
                    C_demo_screen &screen = static_cast<C_demo_screen &>(*keep.Get());
                    screen.cancelled++;
                    screen.ticks = 0;
                });
    }

    int32_t ScreenInput(C_demo_screen &s, S_input_event &e, uint8_t &redraw)
    {
        HandleSoftKeys(e, redraw);
        switch (e.key) {
        case '1': Ask(s, T_NAME, u"Kova", 12, 0); break;
        case '2': Ask(s, T_SETTINGS, u"stored", 20, FIELD_PASSWORD); break;
        case '3': Ask(s, T_ABOUT, u"", 40, FIELD_MULTI_LINE); break;
        case KEY_SOFT_RIGHT: CloseWindow(&s, false); break;
        default: break;
        }
        return 0;
    }

    S_app_settings record_;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_demo_application;
}
