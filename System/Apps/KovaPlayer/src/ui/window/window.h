// C_window: a screen, dialog or box on the framework's window stack. A window does not paint or
// take input by itself: it carries callbacks bound to the application, which the framework calls
// with the window. Each window holds a counted reference to the one below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "input_event.h"
#include "menu.h"
#include "ref_object.h"
#include "smart_ptr.h"
#include "timer.h"

class C_connection;

enum E_window_kind : int32_t {
    WINDOW_PLAIN = 0,
    WINDOW_MESSAGE_BOX = 3,
    WINDOW_FULL_SCREEN_PLAYBACK = 4,
    WINDOW_SETTINGS = 5,
    WINDOW_INTRO_PLAYBACK = 6,
    WINDOW_PLAYER = 7,
};

class C_window : public C_ref_object {
public:
    using T_layout = std::function<void(C_window &)>;
    using T_paint = std::function<void(C_window &)>;
    using T_tick = std::function<void(C_window &, uint32_t elapsed_ms, uint8_t &redraw)>;
    using T_input = std::function<int32_t(C_window &, S_input_event &, uint8_t &redraw)>;
    using T_text_field = std::function<void(C_window &, int32_t changed, int32_t text_changed)>;
    using T_list_command = std::function<void(C_window &, int32_t command, int32_t menu_tag)>;
    using T_network = std::function<void(C_window &, int32_t event, C_connection *, uint8_t &redraw)>;

    C_window(C_window *parent_window, T_layout layout_cb, T_paint paint_cb, T_input input_cb,
             T_list_command list_command_cb, T_tick tick_cb);
    // Deletes the periodic timer, then the repaint timer, releases the menu, then the parent.
    ~C_window() override;

    // No caller; 0.
    virtual int32_t QueryFlag() { return 0; }
    // Asked when the window stops or starts being the active top window (covering: the window
    // pushed over it, or null). Non-zero: the window keeps its periodic timer running itself;
    // 0: the framework stops the timer while the window is covered or the program inactive.
    virtual int32_t OnActivate(C_window *covering)
    {
        (void)covering;
        return 1;
    }

    int32_t kind = WINDOW_PLAIN;
    C_smart_ptr<C_window> parent;
    C_smart_ptr<C_menu> menu;            // the open menu (the innermost submenu), or null
    std::unique_ptr<C_timer> periodic_timer;
    std::unique_ptr<C_timer> repaint_timer;

    T_layout layout;
    T_paint paint;
    T_tick tick;
    T_input input;
    T_text_field text_field;
    T_list_command list_command;
    T_network network;
};
