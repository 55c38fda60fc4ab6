// Menu items, the menu's layout above the soft keys and its key and pen rules.
#include "menu.h"

#include <algorithm>

#include "language_texts.h"
#include "widgets.h"
#include "window.h"

namespace {

// Separators are 4 pixels tall. DrawMenu also advances y by 4 for an unlabelled item, so the rows
// found by ItemAt line up with the rows that are drawn.
const int32_t SEPARATOR_HEIGHT = 4;
// Bit 16 marks a literal item's command as its index. Text ids stay below 118 and indexes stay
// below 18, so the two kinds of command can never be equal.
const int32_t LITERAL_COMMAND = 0x10000;

// This must give the same heights that LayoutMenuArea adds up for each item, or pen hits would
// land on the wrong row.
int32_t RowHeight(const C_menu &menu, int32_t i, int32_t line_height)
{
    return menu.HasLabel(i) ? line_height : SEPARATOR_HEIGHT;
}

// The next selectable item from the selected one in steps of +1 or -1, wrapping; the selected
// item itself when no other is selectable.
int32_t NextSelectable(const C_menu &menu, int32_t step)
{
    int32_t i = menu.selected;
    // The loop takes at most item_count steps, after which i is back at the selected item. So a
    // menu with nothing else selectable ends where it started.
    for (int32_t n = 0; n < menu.item_count; n++) {
        // Adding item_count keeps the value non-negative when stepping back. For example, with
        // selected 0, 5 items and step -1: (0 - 1 + 5) % 5 = 4, the last item.
        i = (i + step + menu.item_count) % menu.item_count;
        if (menu.items[i].Selectable())
            return i;
    }
    return menu.selected;
}

// The item whose row holds y, or -1.
int32_t ItemAt(const C_menu &menu, int32_t y, int32_t line_height)
{
    // Rows start 3 pixels below the area's top, the same offset DrawMenu uses for its first row.
    int32_t row = menu.area.y + 3;
    for (int32_t i = 0; i < menu.item_count; i++) {
        int32_t h = RowHeight(menu, i, line_height);
        if (y >= row && y < row + h)
            return i;
        // Rows stack in item order, so a y below the last row, or in the area's padding, falls
        // through to -1.
        row += h;
    }
    return -1;
}

bool IsCloseKey(int32_t key)
{
    // HandleMenuEvent tests this list before the cursor keys, so KEY_LEFT backs out one level
    // instead of moving anything.
    static const int32_t keys[] = {KEY_SOFT_LEFT, KEY_SOFT_RIGHT, KEY_LEFT, KEY_END, KEY_ESCAPE, 132};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

}  // namespace

bool C_menu::AddItem(int32_t text_id, uint32_t flags, const char *key_hint, int8_t icon)
{
    // When the menu is full, the item is dropped and item_count stays unchanged.
    if (item_count >= MAX_ITEMS)
        return false;
    S_menu_item &item = items[item_count++];
    // Resets the slot to S_menu_item's defaults (no label, icon -1, no flags) before it is filled.
    item = S_menu_item();
    item.text_id = text_id;
    // With TEXT_NONE an item has no label, so it is a separator. Forcing it disabled keeps the
    // cursor keys, digit keys and pen from selecting it.
    item.flags = text_id == int32_t(TEXT_NONE) ? flags | MENU_ITEM_DISABLED : flags;
    // A null hint is stored as empty, and layout and drawing read a zero length as "no hint".
    item.key_hint = key_hint ? key_hint : "";
    item.icon = icon;
    return true;
}

bool C_menu::AddLiteralItem(const char16_t *label, uint32_t flags, const char *key_hint)
{
    if (item_count >= MAX_ITEMS)
        return false;
    S_menu_item &item = items[item_count++];
    item = S_menu_item();
    // TEXT_NONE marks the item as literal, so CommandOf reports its index with LITERAL_COMMAND set
    // instead of a text id.
    item.text_id = TEXT_NONE;
    item.label = label ? label : u"";
    item.flags = flags;
    item.key_hint = key_hint ? key_hint : "";
    return true;
}

bool C_menu::HasLabel(int32_t i) const
{
    const S_menu_item &item = items[i];
    // Uses the same test as MenuItemLabel: a literal label wins, then any text id from 0 to 117. A
    // negative id or TEXT_NONE leaves a separator.
    return item.label.Length() != 0 || (item.text_id >= 0 && item.text_id < int32_t(TEXT_NONE));
}

int32_t C_menu::CommandOf(int32_t i) const
{
    // For example, a literal item at index 3 reports 0x10003, while a text item reports its id
    // unchanged.
    return items[i].text_id == int32_t(TEXT_NONE) ? i | LITERAL_COMMAND : items[i].text_id;
}

int32_t C_menu::Depth() const
{
    // A top-level menu has depth 1, and each parent link adds one, so a submenu of a submenu has
    // depth 3.
    int32_t depth = 1;
    for (const C_menu *m = parent.Get(); m; m = m->parent.Get())
        depth++;
    return depth;
}

C_menu *CreateMenu(C_smart_ptr<C_menu> &holder, C_menu *parent)
{
    C_menu *menu = new C_menu(parent);
    // Assigning takes a reference and releases whatever holder held. The Release then leaves
    // holder's reference as the one the existing comment names, so the returned pointer stays
    // valid only while holder keeps the menu.
    holder = menu;
    menu->Release();   // the holder keeps the one reference
    return menu;
}

const char16_t *MenuItemLabel(const S_menu_item &item, const T_text_lookup &texts)
{
    if (item.label.Length() != 0)
        return item.label.Chars();
    if (item.text_id >= 0 && item.text_id < int32_t(TEXT_NONE))
        return texts(item.text_id);
    return nullptr;
}

void LayoutMenuArea(C_menu &menu, int32_t s, bool right_aligned, const S_menu_metrics &m,
                    const T_text_lookup &texts)
{
    const int32_t L = m.line_height, A = m.average_width, W = m.screen_width;
    S_rect &area = menu.area;
    // The bottom edge starts at soft_key_top - 6 and stays there, because each item below moves y
    // up by its height and grows height by the same amount. The width starts at 15 average
    // characters and only grows.
    area = {4, m.soft_key_top - 12, 15 * A, 6};
    // This is the arrow size, forced odd: L = 16 gives 9 and L = 15 gives 7. DrawMenu uses the
    // same formula.
    int32_t t = (L / 2) | 1;
    for (int32_t i = 0; i < menu.item_count; i++) {
        const S_menu_item &item = menu.items[i];
        const char16_t *label = MenuItemLabel(item, texts);
        int32_t h = SEPARATOR_HEIGHT;
        if (label) {
            int32_t need = m.label_width(label);
            if (item.flags & MENU_ITEM_CHECKED)
                need += 2 * A;
            // A hint and an icon exclude each other here, just as DrawMenu draws the icon only
            // when there is no hint.
            if (item.key_hint.Length() != 0)
                need += m.hint_width(item.key_hint.Chars()) + 2 * A;
            else if (item.icon >= 0)
                need += m.icon_size + 2 * A;
            if (item.flags & MENU_ITEM_SUBMENU)
                need += t + 2;
            // Each item's need is capped at W - 16, and the width never shrinks below an earlier
            // item's.
            area.width = std::max(area.width, std::min(need, W - 16));
            h = L;
        }
        area.y -= h;
        area.height += h;
        // Since i also advances, a run of unselectable items starting at s carries s past all of
        // them. For example, s = 0 with items 0 and 1 disabled gives s = 2. If the run reaches the
        // end, s equals item_count and nothing is selected.
        if (i == s && !item.Selectable())
            s++;
    }
    if (right_aligned)
        area.x = W - area.width - 10;
    menu.selected = s >= 0 && s < menu.item_count ? s : -1;
    // The padding is added after x is chosen. It covers the 3 pixels DrawMenu leaves on each side
    // (x0 = area.x + 3).
    area.width += 6;
    if (const C_menu *p = menu.parent.Get()) {
        // This is the y of the parent's selected row, counted from the parent's top, plus one line
        // when the parent is itself a submenu.
        int32_t target = p->area.y + (p->parent.IsNull() ? 0 : L) + L * p->selected;
        // The submenu rises to the selected row of its parent, but never lower than one line above
        // its own stacked position and never above the screen top.
        area.y = std::max(std::min(area.y - L, target), 0);
        // The submenu overlaps the parent's right edge by 10 pixels, but is pulled left so its
        // right edge stays at least 6 pixels inside the screen.
        area.x = std::min(W - area.width - 6, p->area.x + p->area.width - 10);
    }
}

int32_t HandleMenuEvent(C_window &window, S_input_event &event, int32_t line_height,
                        uint8_t &redraw, bool &draw_menu)
{
    // Held for the whole event: closing the menu must not free it while it is read.
    C_smart_ptr<C_menu> held = window.menu;
    C_menu *menu = held.Get();
    if (!menu)
        return -1;

    if (event.IsPen()) {
        if (PointInRect(event, menu->area)) {
            int32_t i = ItemAt(*menu, event.y, line_height);
            // Taps on a separator, a disabled item or the padding are ignored and change nothing.
            if (i < 0 || !menu->items[i].Selectable())
                return -1;
            menu->selected = i;
            // A choice needs both the press and the release inside the menu. A release after
            // dragging in from outside only moves the highlight.
            if (event.IsPenDown())
                menu->pen_down_inside = 1;
            if (event.IsPenUp() && menu->pen_down_inside) {
                menu->pen_down_inside = 0;
                event.key = KEY_ENTER;
            } else {
                draw_menu = true;
                return -1;
            }
        } else if (event.IsPenDown()) {
            // A press outside the menu becomes KEY_END, one of the close keys, and closes only
            // this level.
            event.key = KEY_END;
        } else {
            if (event.IsPenUp())
                menu->pen_down_inside = 0;
            return -1;
        }
    }

    int32_t key = event.key;
    // Close keys are tested before the selection check, so a menu with nothing selected can still
    // be closed. A top-level menu's null parent clears window.menu.
    if (IsCloseKey(key)) {
        window.menu = menu->parent;
        redraw = 1;
        return -1;
    }
    // With no selection (everything was disabled at layout), every other key is ignored.
    if (menu->selected < 0 || menu->selected >= menu->item_count)
        return -1;
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        menu->selected = NextSelectable(*menu, key == KEY_UP ? -1 : 1);
        draw_menu = true;
        return -1;
    case KEY_RIGHT:
    case 30:
        // This returns the submenu item's command while leaving window.menu unchanged.
        if (menu->items[menu->selected].flags & MENU_ITEM_SUBMENU)
            return menu->CommandOf(menu->selected);
        return -1;
    default:
        break;
    }
    if (key >= '1' && key <= '9') {
        int32_t wanted = key - '1', found = -1;
        // Digits count labelled items only, skipping separators. With items [A, separator, B], '2'
        // picks B at index 2. A disabled item is counted but never chosen.
        for (int32_t i = 0, n = 0; i < menu->item_count && found < 0; i++)
            if (menu->HasLabel(i) && n++ == wanted)
                found = i;
        if (found < 0 || !menu->items[found].Selectable())
            return -1;
        menu->selected = found;
        draw_menu = true;
        // The digit then acts as Enter on the item it found.
        key = KEY_ENTER;
    }
    if (key != KEY_ENTER)
        return -1;
    // Choosing an ordinary item closes the whole chain. Choosing a submenu item reports its
    // command and keeps the menu open.
    if (!(menu->items[menu->selected].flags & MENU_ITEM_SUBMENU)) {
        window.menu = nullptr;
        redraw = 1;
    }
    return menu->CommandOf(menu->selected);
}
