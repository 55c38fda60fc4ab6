// The boxes shown over the current screen: message boxes (information, error or any colour,
// with an icon from "info_icons.png"), yes/no questions, and the information window with the
// about text. Each is a window on the stack, drawn over the window below it.
#pragma once

#include <cstdint>
#include <functional>

#include "canvas.h"
#include "image_base.h"
#include "language_texts.h"
#include "rich_text.h"
#include "smart_ptr.h"
#include "window.h"

enum E_message_type {
    MESSAGE_INFO = 0,
    MESSAGE_ERROR = 1,
    MESSAGE_QUESTION = 2,
};

// The icon strip's base name ("info_icons"), and the type's icon and title-band colour; null
// (nothing set) for another type.
const char *MessageTypeStyle(int32_t type, int32_t &icon_index, uint32_t &colour);

// Draws a box's background instead of the standard panel.
using T_box_painter = std::function<void(const S_rect &panel)>;

// The common base of the boxes with a title and a text document.
class C_text_window : public C_window {
public:
    using C_window::C_window;

    int32_t title = TEXT_NONE;
    S_rect panel = {0, 0, 0, 0};
    C_rich_text text;
    uint8_t dragging = 0;   // the pen went down on the title bar
};

class C_message_box : public C_text_window {
public:
    C_message_box(C_window *parent_window) : C_text_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        kind = WINDOW_MESSAGE_BOX;
    }

    int32_t left_soft_key = 0;
    int32_t right_soft_key = TEXT_NONE;
    uint32_t panel_colour = 0;
    C_smart_ptr<C_image_base> icon_image;
    int32_t icon_index = 0;
    T_box_painter background_painter;
};

class C_question_box : public C_message_box {
public:
    using C_message_box::C_message_box;

    std::function<void()> yes;
    std::function<void()> no;   // may be empty
};

// A scrolling read-only viewer of an 8-bit rich text.
class C_text_viewer : public C_text_window {
public:
    C_text_viewer(C_window *parent_window) : C_text_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr) {}

    uint8_t full_repaint = 1;
    S_rect frame = {0, 0, 0, 0};
    S_scroll_bar bar = {};
    uint32_t panel_colour = 0;
};

class C_info_window : public C_window {
public:
    C_info_window(C_window *parent_window) : C_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    // Its timer, when one is started for it, stops while it is covered.
    int32_t OnActivate(C_window *) override { return 0; }

    S_rect panel = {0, 0, 0, 0};
    C_rich_text text;
    S_scroll_bar bar = {};
};
