// C_text_entry_dialog: a panel with a title, one edit field and soft keys over the current screen;
// accepting hands the entered text to a callback. Opened by C_ui_application::AskText.
#pragma once

#include <cstdint>
#include <functional>

#include "cstr.h"
#include "edit_field.h"
#include "image_base.h"
#include "language_texts.h"
#include "message_box.h"
#include "smart_ptr.h"
#include "window.h"

using T_text_accepted = std::function<void(const Cstr_w &text)>;

class C_text_entry_dialog : public C_window {
public:
    explicit C_text_entry_dialog(C_window *parent_window)
        : C_window(parent_window, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
    }

    T_text_accepted accept;
    std::function<void()> cancel;   // may be empty
    S_rect panel = {0, 0, 0, 0};
    int32_t title = TEXT_NONE;
    Cstr_w text1, text2;            // kept with the dialog, not drawn
    int32_t left_soft_key = TEXT_NONE, right_soft_key = TEXT_NONE;
    C_smart_ptr<C_edit_field> field;
    uint8_t full_repaint = 1;
    T_box_painter background_painter;   // may be empty
    C_smart_ptr<C_image_base> saved_strip;
};
