// The framework's window stack, input dispatch, timers, painting and start of the interface.
#include "ui_application.h"

#include <cstdlib>

#include "app_host.h"
#include "archive.h"
#include "date_time.h"
#include "fatal_error.h"
#include "tick.h"

namespace {

// Two pen-downs form a double tap when they are less than 400 ms apart and less than 5 pixels
// apart on each axis.
const uint32_t DOUBLE_TAP_MS = 400;
const int32_t DOUBLE_TAP_PIXELS = 5;
// The delay of the deferred repaint that follows network events.
const int32_t NET_REPAINT_MS = 200;

// Set through SetNetManagerFactory. While it is null, GetNetManager makes nothing and returns only
// a manager already held, or null.
T_net_manager_factory g_net_manager_factory = nullptr;

}  // namespace

void SetNetManagerFactory(T_net_manager_factory factory)
{
    g_net_manager_factory = factory;
}

T_net_manager_factory GetNetManagerFactory()
{
    return g_net_manager_factory;
}

C_ui_application::C_ui_application(S_app_settings *settings_record, const char16_t *data_folder_name,
                                   const S_setting_desc *table)
    : data_folder(data_folder_name),
      toolbar(),
      last_pen_down_tick(0),
      last_pen_x(0),
      last_pen_y(0),
      settings(settings_record),
      texts(nullptr),
      log_connections(0),
      active(1),
      settings_table(table),
      clock(GetTickMs)
{
}

C_ui_application::~C_ui_application()
{
    // The windows are released first, before the texts they may draw with are freed.
    top_window = nullptr;
    FreeTexts(texts);
    // Not counted into the settings: only Exit does that.
    net_manager = nullptr;
    menu_icons = nullptr;
    // Then the canvas part, and the root part deletes the display last.
}

// The top window's periodic timer follows activation only when its OnActivate(nullptr) returns 0;
// any other value leaves the timer to the window.
void C_ui_application::Activate(bool is_active)
{
    active = is_active;
    C_smart_ptr<C_window> top = top_window;
    if (top.IsNull() || !top->periodic_timer)
        return;
    if (top->OnActivate(nullptr) == 0) {
        if (is_active)
            top->periodic_timer->Start();
        else
            top->periodic_timer->Stop();
    }
}

void C_ui_application::OnTimer(C_timer *timer, void *user, uint32_t elapsed_ms)
{
    // The timer's user value is the window that made it, and without one the tick goes to the top
    // window. window keeps its target alive through the callback.
    C_smart_ptr<C_window> window = user ? static_cast<C_window *>(user) : top_window.Get();
    if (window.IsNull())
        return;
    if (timer && timer == window->repaint_timer.get()) {
        // A covered window's repaint timer would otherwise paint the top window every 200 ms.
        timer->Stop();
        Paint();
    } else {
        // Any other timer is the window's periodic one, and its tick decides whether to repaint.
        OnWindowTimer(*window.Get(), elapsed_ms);
    }
    Flush();
}

void C_ui_application::OnInput(int32_t key, bool repeat, uint32_t key_state, int32_t x, int32_t y,
                               uint32_t pointer_flags)
{
    if (top_window.IsNull())
        return;
    S_input_event event;
    event.key_state = key_state;
    event.key = key;
    event.repeat = repeat;
    event.pointer_flags = pointer_flags;
    event.x = x;
    event.y = y;
    // dx and dy are measured from the last pen-down or move position, since only those events
    // update it below.
    if (event.IsPenMove()) {
        event.dx = x - last_pen_x;
        event.dy = y - last_pen_y;
    }
    if (event.IsPenDown()) {
        // Example: a down at tick 1000 at (50, 50) and then one at tick 1300 at (53, 52). Since
        // 300 < 400, 3 < 5 and 2 < 5, the second down is a double tap.
        uint32_t now = clock();
        if (now - last_pen_down_tick < DOUBLE_TAP_MS && std::abs(last_pen_x - x) < DOUBLE_TAP_PIXELS &&
            std::abs(last_pen_y - y) < DOUBLE_TAP_PIXELS) {
            event.double_tap = 1;
            last_pen_down_tick = 0;   // a third tap does not pair with the second
        } else {
            last_pen_down_tick = now;
        }
    }
    if (event.IsPenDown() || event.IsPenMove()) {
        last_pen_x = x;
        last_pen_y = y;
    }
    DispatchInput(event);
    Flush();
}

void C_ui_application::OnDisplayChanged()
{
    // The canvas is attached to the new display, then every window is laid out and the screen
    // repainted.
    AttachDisplay(C_application::display);
    Layout();
    Paint();
    Flush();
}

void C_ui_application::GetSettingsPath(Cstr_w &out)
{
    ::GetSettingsPath(data_folder, out);
}

void C_ui_application::FormatDate(const S_date_time &date, Cstr_w &out, bool short_form)
{
    FormatShortOrLongDate(date, out, short_form);
}

void C_ui_application::PushWindow(C_window *window, bool paint)
{
    C_smart_ptr<C_window> covered = top_window;
    // OnActivate hears of the new window. Returning non-zero lets the covered window keep its
    // timer running.
    if (!covered.IsNull() && covered->periodic_timer && covered->OnActivate(window) == 0)
        covered->periodic_timer->Stop();
    top_window = window;
    window->Release();   // the stack holds it now
    if (paint)
        Paint();
}

void C_ui_application::CloseWindow(C_window *window, bool paint)
{
    // Copied first: the window may go with the old top reference.
    C_smart_ptr<C_window> parent = window->parent;
    top_window = parent;
    // Closing the bottom window ends the program.
    if (parent.IsNull()) {
        Exit();
        return;
    }
    if (parent->periodic_timer)
        parent->periodic_timer->Start();
    if (paint)
        Paint();
}

void C_ui_application::Exit()
{
    // The windows go first, then the net manager, whose byte counts are added to the settings and
    // saved, and only then is the platform asked to quit.
    top_window = nullptr;
    ReleaseNetManager();
    RequestQuit(this);
}

void C_ui_application::StartWindowTimer(C_window &window, int32_t period_ms)
{
    // reset replaces any earlier periodic timer. The window as the user value sends its ticks
    // through OnTimer to OnWindowTimer.
    window.periodic_timer.reset(CreateTimer(this, period_ms, &window));
}

void C_ui_application::Paint()
{
    C_smart_ptr<C_window> top = top_window;
    if (top.IsNull()) {
        ClearToBlack();
        return;
    }
    if (top->paint)
        top->paint(*top.Get());
    // A full paint makes a pending deferred network repaint needless.
    if (top->repaint_timer)
        top->repaint_timer->Stop();
    // The menu is held and drawn over the window's own paint.
    C_smart_ptr<C_menu> menu = top->menu;
    if (!menu.IsNull())
        PaintMenu(*menu.Get());
}

void C_ui_application::ClearToBlack()
{
    if (!C_application::display)
        return;
    C_application::display->Clear(0);
    InvalidateAll();
}

void C_ui_application::PaintParent(C_window &window, bool dim)
{
    C_smart_ptr<C_window> parent = window.parent;
    // A parent without a paint callback leaves the screen as it is. With no parent at all the
    // screen is cleared to black.
    if (!parent.IsNull() && parent->paint) {
        parent->paint(*parent.Get());
    } else if (parent.IsNull()) {
        ClearToBlack();
    }
    if (dim)
        DimScreen();
}

void C_ui_application::Layout()
{
    LayoutSoftKeys();
    LayoutToolbar();
    // The system font set-up runs only with bit 0x2000 of the settings flags set; bit 0x4000
    // supplies its second argument.
    if (settings->flags & 0x2000)
        SetupSystemFonts(settings->ui_font_index, (settings->flags & 0x4000) != 0);
    // Every window on the stack is laid out, top first, by following the parent links, together
    // with its menus.
    for (C_smart_ptr<C_window> w = top_window; !w.IsNull(); w = w->parent) {
        if (w->layout)
            w->layout(*w.Get());
        if (!w->menu.IsNull())
            LayoutMenus(*w->menu.Get());
    }
}

void C_ui_application::LayoutMenus(C_menu &menu)
{
    // Parent menus are laid out before their submenu, from the outermost menu down.
    if (!menu.parent.IsNull())
        LayoutMenus(*menu.parent.Get());
    LayoutMenu(menu, menu.selected, false);
}

void C_ui_application::OnWindowTimer(C_window &window, uint32_t elapsed_ms)
{
    if (!window.tick)
        return;
    // held keeps the window alive if its tick closes it. The repaint follows only when the window
    // is still on top.
    C_smart_ptr<C_window> held = &window;
    uint8_t redraw = 0;
    window.tick(window, elapsed_ms, redraw);
    if (redraw && top_window.Get() == &window) {
        Paint();
        Flush();
    }
}

void C_ui_application::DispatchInput(S_input_event &event)
{
    // Held for the whole event: a callback may close or replace its own window.
    C_smart_ptr<C_window> top = top_window;
    if (top.IsNull() || !top->input)
        return;
    uint8_t redraw = 0;
    // A window with an open menu and a list_command callback gets the menu handling instead of its
    // own input. -1 means no item was chosen.
    if (!top->menu.IsNull() && top->list_command) {
        // The chosen item closes the menu: its tag is read from this holder afterwards.
        C_smart_ptr<C_menu> menu = top->menu;
        int32_t command = HandleMenuInput(*top.Get(), event, redraw);
        if (command != -1) {
            top->list_command(*top.Get(), command, menu->tag);
            // If the command replaced the top window, this event paints nothing more.
            if (top_window.Get() != top.Get())
                return;
        }
    } else {
        top->input(*top.Get(), event, redraw);
    }
    if (redraw) {
        Paint();
        Flush();
    }
}

int32_t C_ui_application::HandleMenuInput(C_window &window, S_input_event &event, uint8_t &redraw)
{
    bool draw_menu = false;
    int32_t command = HandleMenuEvent(window, event, Metrics().L, redraw, draw_menu);
    if (draw_menu && !window.menu.IsNull())
        DrawMenu(*window.menu.Get());
    return command;
}

void C_ui_application::TranslateCtrlArrows(S_input_event &event)
{
    if (!(event.key_state & KEY_STATE_CONTROL))
        return;
    // Only Control with up or down is translated; every other key passes through unchanged.
    if (event.key == KEY_UP)
        event.key = KEY_STAR;
    else if (event.key == KEY_DOWN)
        event.key = KEY_HASH;
}

void C_ui_application::OnNetEvent(E_net_event event, C_connection *connection, void *user_value)
{
    C_window *window = static_cast<C_window *>(user_value);
    if (!window || !window->network)
        return;
    // held keeps the window alive while its callback runs, even if the callback closes it.
    C_smart_ptr<C_window> held = window;
    uint8_t redraw = 0;
    window->network(*window, event, connection, redraw);
    // Only the top window schedules a repaint. A timer that already exists is restarted, and
    // OnTimer stops it and paints.
    if (redraw && top_window.Get() == window) {
        // Deferred: several events within 200 ms give one repaint.
        if (window->repaint_timer)
            window->repaint_timer->Start();
        else
            window->repaint_timer.reset(CreateTimer(this, NET_REPAINT_MS, window));
    }
    Flush();
}

C_net_manager *C_ui_application::GetNetManager()
{
    // The manager is made on the first request. The timeout setting is in seconds, so a value of
    // 30 becomes 30000 ms.
    if (net_manager.IsNull() && g_net_manager_factory) {
        C_net_manager *manager = g_net_manager_factory(this, u"The Internet",
                                                       uint32_t(settings->connection_time_out) * 1000u);
        if (manager) {
            // net_manager holds its own reference, so the factory's reference is released.
            net_manager = manager;
            manager->Release();
        }
    }
    return net_manager.Get();
}

void C_ui_application::ReleaseNetManager()
{
    if (net_manager.IsNull())
        return;
    // The counts are added to the running totals before the manager goes, then the settings are
    // saved.
    settings->total_data_sent += int32_t(net_manager->GetBytesSent());
    settings->total_data_received += int32_t(net_manager->GetBytesReceived());
    net_manager = nullptr;
    SaveSettings();
}

C_smart_ptr<C_archive> &C_ui_application::GetResourceArchive(C_smart_ptr<C_archive> &holder)
{
    C_archive *archive = OpenResourceArchive();
    holder = archive;
    if (archive)
        archive->Release();
    return holder;
}

bool C_ui_application::StartUi(C_archive *archive, uint32_t display_flags, bool keep_display_on)
{
    // The display starts at 240 by 320, with the client-size flag added to the caller's flags.
    C_display *d = CreateDisplay(this, 240, 320, display_flags | DISPLAY_CLIENT_SIZE);
    if (!d)
        FatalError("cannot create display");
    C_application::display = d;
    // Timers made from now on belong to the display's window.
    if (host)
        host->window = d->GetWindow();
    if (!keep_display_on)
        d->KeepDisplayOn(false);
    AttachDisplay(d);
    d->Clear(GetColour(0));
    d->Present(nullptr, 0);

    settings->last_scrn_px_cm = uint8_t(d->GetPixelsPerCm());
    ChooseFontIndex();

    // When no settings can be loaded, the legacy settings are read into the record through the
    // table and saved in the current form, and then the legacy settings are deleted.
    if (!LoadSettings()) {
        ReadLegacySettings(data_folder, settings_table, settings, settings->size);
        SaveSettings();
        Cstr_w path;
        GetSettingsPath(path);
        DeleteLegacySettings(data_folder, path.Chars());
    }
    // Texts and fonts come from the archive passed in, and the soft keys and tool bar are laid out
    // after both are loaded.
    LoadTexts(texts, *settings, archive);
    LoadFonts(archive);
    LayoutSoftKeys();
    LayoutToolbar();
    return true;
}
