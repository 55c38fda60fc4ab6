// A small application of the framework for the scripted sessions: a list screen with a scroll
// bar, a menu with a submenu, icons, a check mark and dimmed items, a question, message boxes and
// the about window. It keeps its settings in "config.txt" like the player.
#include <algorithm>

#include "demo_application.h"

namespace {

// Builds a demo list application: Init fills forty generated clip names and pushes one list window
// whose layout, paint, input and command callbacks are lambdas that cast the window back and call
// into the application. Layout derives the rows area and the scroll bar from the metrics and the
// left soft key's position. Paint draws the title, the highlighted selected row, the scroll bar
// and the soft keys. Input tries the soft keys, then the scroll bar, then pen taps on rows, then
// keys. Menu, submenu and key commands all end in ListCommand, and the settings record is saved
// when the application is destroyed.
enum E_text : int32_t {
    T_OK = 0, T_YES = 1, T_NO = 2, T_EXIT = 7, T_MENU = 9, T_SETTINGS = 12, T_ABOUT = 13, T_ERROR = 61,
    T_VIDEOS = 77, T_DELETE_FILE = 79, T_REFRESH = 80, T_SORT_BY = 81, T_NAME = 82, T_SIZE = 83,
    T_RECENT = 84, T_DURATION = 85, T_DATE = 86, T_PLAY = 87, T_DELETE = 88,
};
const int32_t ROWS = 40;

class C_demo_application : public C_demo_application_base {
public:
    C_demo_application() : C_demo_application_base(&record_) { record_.Init(1, sizeof record_); }
    // Saving here means settings are written whenever the application object is deleted, not at a
    // particular window close.
    ~C_demo_application() override { SaveSettings(); }

    bool Init() override
    {
        StartDemoUi();
        for (int32_t i = 0; i < ROWS; i++) {
            Cstr_w name;
            name.Format(u"Clip #02%.avi") << uint32_t(i + 1);
            rows_.push_back(name);
        }
        ShowList();
        return true;
    }

private:
    // Adds the list state and the rows area to the base window; every callback casts its C_window
    // back to this type.
    struct C_list_window : C_window {
        using C_window::C_window;
        S_list_view list;
        S_rect rows_area = {0, 0, 0, 0};
    };

    void ShowList()
    {
        // All callbacks start null and are set afterwards so the lambdas can capture this; layout
        // runs once before the push so the first paint has sizes.
        C_list_window *w = new C_list_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        w->layout = [this](C_window &win) { LayoutList(static_cast<C_list_window &>(win)); };
        w->paint = [this](C_window &win) { PaintList(static_cast<C_list_window &>(win)); };
        w->input = [this](C_window &win, S_input_event &e, uint8_t &redraw) {
            return ListInput(static_cast<C_list_window &>(win), e, redraw);
        };
        w->list_command = [this](C_window &win, int32_t command, int32_t) {
            ListCommand(static_cast<C_list_window &>(win), command);
        };
        w->layout(*w);
        PushWindow(w, true);
    }

    void LayoutList(C_list_window &w)
    {
        S_ui_metrics m = Metrics();
        // Rows start below the title (L + 4) and end 2 px above the left soft key; the scroll bar
        // takes the last CW columns.
        int32_t top = m.L + 4, bottom = GetSoftKey(0).area.y - 2;
        w.rows_area = {2, top, GetWidth() - 4 - m.CW, bottom - top};
        w.list.bar.area = {GetWidth() - m.CW, top, m.CW - 2, bottom - top};
        w.list.bar.total = int32_t(rows_.size());
        // Example: a rows height of 250 with L 20 gives a page of 12 rows; the max keeps at least
        // one.
        w.list.bar.page = std::max(w.rows_area.height / m.L, 1);
        UpdateShown(w.list.bar);
        // Layout also runs after a delete, so the selection is clamped to the last row, or to 0
        // when no rows are left.
        w.list.selected = std::min(w.list.selected, std::max(w.list.bar.total - 1, 0));
        KeepSelectionVisible(w.list);
    }

    void PaintList(C_list_window &w)
    {
        S_ui_metrics m = Metrics();
        FillRect({0, 0, GetWidth(), GetHeight()}, GetColour(0));
        Cstr_w title;
        title.Format(u"% (%/%)") << Cstr_w(Text(T_VIDEOS)) << uint32_t(w.list.selected + 1) << uint32_t(rows_.size());
        DrawTitle({0, 0, GetWidth(), m.L + 4}, title.Chars());
        DrawSeparator(2, GetWidth() - 4, m.L + 2);
        // Draws at most one page from the list's first shown row and stops early at the end of the
        // rows.
        for (int32_t r = 0; r < w.list.bar.page; r++) {
            int32_t i = w.list.First() + r;
            if (i >= int32_t(rows_.size()))
                break;
            S_rect row = {w.rows_area.x, w.rows_area.y + r * m.L, w.rows_area.width, m.L};
            if (i == w.list.selected)
                FillRect(row, GetColour(3));
            DrawUiText(rows_[i].Chars(), row.x + m.A, row.y + 1, 1, i == w.list.selected ? uint32_t(TEXT_BOLD) : 0u,
                       GetColour(13), row.width - 2 * m.A);
        }
        DrawScrollBar(w.list.bar);
        DrawSoftKeys(w, T_MENU, T_EXIT);
        InvalidateAll();
    }

    int32_t ListInput(C_list_window &w, S_input_event &e, uint8_t &redraw)
    {
        // Soft keys are offered the event first and do not end the handling.
        HandleSoftKeys(e, redraw);
        // A nonzero result means the scroll bar took the event; only a move pulls the selection
        // into the new view.
        if (E_track_result r = TrackScrollBar(w.list.bar, e)) {
            if (r == TRACK_MOVED) {
                ClampSelectionToView(w.list);
                redraw = 1;
            }
            return 0;
        }
        if (e.IsPenDown() && PointInRect(e, w.rows_area)) {
            // Example: first shown row 10, a tap 45 px below the rows' top with L 20 selects row
            // 12; taps below the last row are ignored but still consumed.
            int32_t i = w.list.First() + (e.y - w.rows_area.y) / Metrics().L;
            if (i < int32_t(rows_.size())) {
                w.list.selected = i;
                KeepSelectionVisible(w.list);
                redraw = 1;
                if (e.double_tap)
                    ListCommand(w, T_PLAY);
            }
            return 0;
        }
        switch (e.key) {
        case KEY_UP:
        case KEY_DOWN:
            if (rows_.empty())
                break;
            // Adding the row count keeps the operand nonnegative, so up from row 0 of 40 gives (0
            // - 1 + 40) % 40 = 39, the last row.
            w.list.selected = (w.list.selected + (e.key == KEY_UP ? -1 : 1) + int32_t(rows_.size())) % int32_t(rows_.size());
            KeepSelectionVisible(w.list);
            redraw = 1;
            break;
        case KEY_SOFT_LEFT:
            OpenMenu(w);
            break;
        case KEY_SOFT_RIGHT:
            CloseWindow(&w, false);
            break;
        case KEY_ENTER:
            ListCommand(w, T_PLAY);
            break;
        default:
            break;
        }
        return 0;
    }

    void OpenMenu(C_list_window &w)
    {
        C_menu *menu = CreateMenu(w.menu, nullptr);
        menu->AddItem(T_PLAY, 0, nullptr, 0);
        menu->AddItem(T_REFRESH, 0, nullptr, 1);
        menu->AddItem(TEXT_NONE, 0, nullptr, -1);
        menu->AddItem(T_SORT_BY, MENU_ITEM_SUBMENU, nullptr, -1);
        menu->AddItem(T_DELETE, 0, "Del", -1);
        menu->AddItem(T_SETTINGS, MENU_ITEM_DISABLED, nullptr, 2);
        menu->AddItem(TEXT_NONE, 0, nullptr, -1);
        menu->AddItem(T_ABOUT, 0, nullptr, 3);
        menu->AddItem(T_EXIT, 0, nullptr, -1);
        LayoutMenu(*menu, 0, true);
    }

    void OpenSortMenu(C_list_window &w)
    {
        static const int32_t ids[] = {T_NAME, T_SIZE, T_RECENT, T_DURATION, T_DATE};
        // The submenu is parented to the open menu; Duration is always disabled and the current
        // sort index gets the check mark.
        C_menu *sub = CreateMenu(w.menu, w.menu.Get());
        for (int32_t i = 0; i < 5; i++) {
            uint32_t flags = ids[i] == T_DURATION ? uint32_t(MENU_ITEM_DISABLED) : 0u;
            if (i == sort_)
                flags |= MENU_ITEM_CHECKED;
            sub->AddItem(ids[i], flags, nullptr, -1);
        }
        LayoutMenu(*sub, sort_, false);
    }

    void ListCommand(C_list_window &w, int32_t command)
    {
        Cstr_w text;
        switch (command) {
        case T_PLAY:
            if (rows_.empty())
                break;
            text.Format(u"% %") << Cstr_w(Text(T_PLAY)) << rows_[w.list.selected];
            ShowMessageOfType(T_PLAY, text.Chars(), MESSAGE_INFO);
            break;
        case T_REFRESH:
            text.Format(u"%Kova\\clips") << Cstr_w(Text(63));
            ShowError(T_ERROR, text.Chars());
            break;
        case T_SORT_BY:
            OpenSortMenu(w);
            break;
        case T_NAME: case T_SIZE: case T_RECENT: case T_DATE:
            // Relies on the ids from T_NAME to T_DATE being consecutive, matching the order in
            // OpenSortMenu: T_DATE gives 86 - 82 = 4.
            sort_ = command - T_NAME;
            Paint();
            break;
        case T_DELETE: {
            if (rows_.empty())
                break;
            // The smart pointer holds the list window until the answer; the callback then erases
            // the row selected at that time and reruns layout to clamp the selection.
            C_smart_ptr<C_window> list = &w;
            AskQuestion(T_DELETE_FILE, rows_[w.list.selected].Chars(), [this, list]() {
                C_list_window &lw = static_cast<C_list_window &>(*list.Get());
                rows_.erase(rows_.begin() + lw.list.selected);
                lw.layout(lw);
            }, nullptr);
            break;
        }
        case T_ABOUT:
            ShowAbout();
            break;
        case T_EXIT:
            CloseWindow(&w, false);
            break;
        default:
            break;
        }
    }

    S_app_settings record_;
    std::vector<Cstr_w> rows_;
    // Index into the sort submenu's items, 0 being Name.
    int32_t sort_ = 0;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_demo_application;
}
