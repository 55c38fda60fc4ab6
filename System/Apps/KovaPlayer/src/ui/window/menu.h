// C_menu: a pop-up menu of at most 18 items over a window, possibly a submenu of another menu.
// The rules of its layout and of its key and pen input live here; drawing is the application's
// (DrawMenu), which owns the fonts and the icon strip.
#pragma once

#include <cstdint>
#include <functional>

#include "cstr.h"
#include "display_rect.h"
#include "input_event.h"
#include "ref_object.h"
#include "smart_ptr.h"

enum E_menu_item_flags : uint32_t {
    MENU_ITEM_DISABLED = 1,   // drawn dimmed, skipped by the cursor keys
    MENU_ITEM_SUBMENU = 2,    // drawn with an arrow, opened by the right key
    MENU_ITEM_CHECKED = 4,    // a check mark after the label
};

struct S_menu_item {
    int32_t text_id = 0;      // a language text, or TEXT_NONE for the literal label
    Cstr_w label;             // literal label
    int8_t icon = -1;         // cell of the menu icon strip, -1 none
    Cstr_c key_hint;          // drawn right-aligned
    uint32_t flags = 0;

    bool Selectable() const { return !(flags & MENU_ITEM_DISABLED); }
};

class C_window;

class C_menu : public C_ref_object {
public:
    static constexpr int32_t MAX_ITEMS = 18;

    explicit C_menu(C_menu *parent_menu) : parent(parent_menu) {}

    // Appends an item; text id TEXT_NONE makes it unselectable. False (nothing added) when the
    // menu is full.
    bool AddItem(int32_t text_id, uint32_t flags, const char *key_hint, int8_t icon);
    // Appends an item with a literal label and no icon.
    bool AddLiteralItem(const char16_t *label, uint32_t flags, const char *key_hint);

    // Whether item i has a label (else it is a separator).
    bool HasLabel(int32_t i) const;
    // The command an item reports: its text id, or its index | 0x10000 for a literal item.
    int32_t CommandOf(int32_t i) const;
    int32_t Depth() const;

    int32_t tag = 0;                 // handed unchanged to the list-command callback
    S_rect area = {0, 0, 0, 0};
    int32_t item_count = 0;
    int32_t selected = 0;            // -1 none
    S_menu_item items[MAX_ITEMS];
    C_smart_ptr<C_menu> parent;
    uint8_t pen_down_inside = 0;
};

// Makes a menu (a submenu of parent when not null) and puts it in holder, which holds its one
// reference; whatever holder held is released. Returns the new menu.
C_menu *CreateMenu(C_smart_ptr<C_menu> &holder, C_menu *parent);

// What LayoutMenuArea needs of the fonts and the screen.
struct S_menu_metrics {
    int32_t line_height;       // L of the larger font
    int32_t average_width;     // A of the larger font
    int32_t screen_width;      // W
    int32_t soft_key_top;      // y of the left soft key
    int32_t icon_size;         // the menu icon strip's height, 0 without strip
    // Width of an item's label (larger font, bold) and of a key hint (larger font, plain).
    std::function<int32_t(const char16_t *)> label_width;
    std::function<int32_t(const char *)> hint_width;
};

// The label an item shows: the literal one, else its language text, else null (a separator).
using T_text_lookup = std::function<const char16_t *(int32_t text_id)>;
const char16_t *MenuItemLabel(const S_menu_item &item, const T_text_lookup &texts);

// Sizes and places the menu above the soft keys (to the right edge when right_aligned, beside
// its parent when a submenu) and selects item s or the next selectable one after it.
void LayoutMenuArea(C_menu &menu, int32_t s, bool right_aligned, const S_menu_metrics &m,
                    const T_text_lookup &texts);

// The rules of HandleMenuInput. The window's menu field is the open menu; closing a menu moves
// it to the parent, choosing an item closes the whole chain. draw_menu is set when the open menu
// must be drawn again. The chosen command, or -1.
int32_t HandleMenuEvent(C_window &window, S_input_event &event, int32_t line_height,
                        uint8_t &redraw, bool &draw_menu);
