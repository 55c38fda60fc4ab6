// C_settings_screen: the window (kind 5) that lists the player's adjustable settings, one row
// per item with its value, and the selected item's description below the list. Every change is
// written to "config.txt" at once.
#pragma once

#include <cstdint>

#include "rich_text.h"
#include "vector.h"
#include "widgets.h"
#include "window.h"

class C_settings_screen : public C_window {
public:
    using C_window::C_window;

    S_list_view view;            // first visible row = the bar's position
    C_vector<int32_t> items;     // language text ids of the rows' labels
    S_rect panel = S_rect();
    C_rich_text description;     // text of (selected item's id + 1)
};
