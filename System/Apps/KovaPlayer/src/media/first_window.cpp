// The player's first window until the file browser is built: the screen background with the
// logo, the names of the listed videos, and the soft keys Menu (settings, about) and Exit.
#include "player_application.h"

namespace {

enum {
    T_EXIT = 7,
    T_MENU = 9,
};

}  // namespace

void C_player_application::OpenBrowser()
{
    C_window *w = new C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    w->paint = [this](C_window &win) {
        DrawScreenBackground(&win, false);
        S_ui_metrics m = Metrics();
        int32_t y = (logo.IsNull() ? 0 : logo->GetHeight()) + 2 * m.L;
        int32_t bottom = GetSoftKey(0).area.y - m.L;
        for (uint32_t i = 0; i < file_list.Size() && y <= bottom; i++, y += m.L) {
            const Cstr_w &path = file_list[i].path;
            DrawUiText(path.Chars() + (path.FindLast('\\') + 1), 2 * m.A, y, 0, 0, 0xffffffff, GetWidth() - 4 * m.A);
        }
        DrawSoftKeys(win, T_MENU, T_EXIT);
        InvalidateAll();
    };
    w->input = [this](C_window &win, S_input_event &e, uint8_t &redraw) {
        HandleSoftKeys(e, redraw);
        if (e.key == KEY_SOFT_LEFT) {
            C_menu *menu = CreateMenu(win.menu, nullptr);
            AddCommonMenuItems(*menu);
            LayoutMenu(*menu, 0, false);
            redraw = 1;
        } else if (e.key == KEY_SOFT_RIGHT) {
            CloseWindow(&win, false);
        }
        return int32_t(0);
    };
    w->list_command = [this](C_window &, int32_t command, int32_t) { HandleCommand(command); };
    PushWindow(w, true);
}
