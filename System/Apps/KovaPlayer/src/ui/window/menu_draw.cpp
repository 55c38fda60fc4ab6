// Menus on the screen: their layout through the fonts, the panel, the highlight and the items,
// and the chain of parent menus under an open submenu.
#include "ui_application.h"

#include <algorithm>

namespace {

// Scheme colours of menus.
const int32_t COLOUR_TEXT = 13, COLOUR_MENU = 5, COLOUR_HIGHLIGHT = 3;
// This is filled over each parent menu's panel, one pixel beyond its area, to set the parents
// apart from the menu open above them.
const uint32_t VEIL = 0x80404040;

S_rect Grown(const S_rect &r, int32_t n)
{
    // Grows the rectangle by n on every side. For example, {10, 20, 30, 40} with n = 1 becomes {9,
    // 19, 32, 42}.
    return {r.x - n, r.y - n, r.width + 2 * n, r.height + 2 * n};
}

}  // namespace

void C_ui_application::DrawMenuPanel(C_menu &menu)
{
    // DrawMenu starts with this fill, so the highlight of a previous selection is wiped before the
    // rows are drawn again.
    FillRect(menu.area, GetColour(COLOUR_MENU));
}

void C_ui_application::LayoutMenu(C_menu &menu, int32_t selected, bool right_aligned)
{
    S_ui_metrics m = Metrics();
    S_menu_metrics mm;
    mm.line_height = m.L;
    mm.average_width = m.A;
    mm.screen_width = GetWidth();
    // The menu stacks upward from the left soft key's top edge.
    mm.soft_key_top = soft_keys_[0].area.y;
    // Without a strip, icon_size is 0 and DrawMenu draws no icons.
    mm.icon_size = menu_icons.IsNull() ? 0 : menu_icons->GetHeight();
    // Labels are measured bold and hints plain, matching how DrawMenu draws them, so the widths
    // reserved at layout fit what is drawn.
    mm.label_width = [this](const char16_t *t) { return MeasureUiText(t, 1, TEXT_BOLD); };
    mm.hint_width = [this](const char *t) { return MeasureUiText8(t, 1, 0); };
    LayoutMenuArea(menu, selected, right_aligned, mm, [this](int32_t id) { return Text(id); });

    C_menu *parent = menu.parent.Get();
    // A top-level menu repaints the whole application. A submenu only veils its parent and draws
    // itself on top, leaving the rest of the screen as it was.
    if (!parent) {
        Paint();
        return;
    }
    FillRect(Grown(parent->area, 1), VEIL);
    DrawPanel(menu.area, GetColour(COLOUR_MENU), 0);
    DrawShadow(menu.area);
    DrawMenu(menu);
}

void C_ui_application::DrawMenu(C_menu &menu)
{
    S_ui_metrics m = Metrics();
    // t is computed the same way as in LayoutMenuArea, so the arrow fits the t + 2 pixels reserved
    // there.
    const int32_t L = m.L, A = m.A, t = (L / 2) | 1;
    const S_rect &area = menu.area;
    DrawMenuPanel(menu);
    int32_t x0 = area.x + 3, y = area.y + 3;
    uint32_t text_colour = GetColour(COLOUR_TEXT);
    // Labels, hints and arrows of disabled items use this blend of the text and menu colours.
    uint32_t dimmed = BlendColours(text_colour, GetColour(COLOUR_MENU), 0x8000);
    for (int32_t i = 0; i < menu.item_count; i++) {
        const S_menu_item &item = menu.items[i];
        const char16_t *label = MenuItemLabel(item, [this](int32_t id) { return Text(id); });
        if (!label) {
            // Each separator advances y by 4, matching SEPARATOR_HEIGHT, so the drawn rows agree
            // with pen hits.
            DrawSeparator(area.x + 4, area.width - 8, y);
            y += 4;
            continue;
        }
        bool selectable = item.Selectable();
        uint32_t colour = selectable ? text_colour : dimmed;
        if (i == menu.selected)
            FillRect({area.x + 1, y - 1, area.width - 2, L}, GetColour(COLOUR_HIGHLIGHT));
        int32_t room = area.width - 4;
        bool submenu = (item.flags & MENU_ITEM_SUBMENU) != 0;
        if (item.key_hint.Length() != 0) {
            Cstr_w hint;
            hint.AssignNarrow(item.key_hint.Chars());
            // With an arrow, the hint's right edge moves left by t + 2, the same room
            // LayoutMenuArea added for the arrow.
            int32_t right = submenu ? area.width + x0 - t - 8 : area.width + x0 - 6;
            DrawUiText(hint.Chars(), right, y, 1, TEXT_RIGHT, colour, 0);
            // The label's room shrinks by the hint's width plus a gap, so a long label is clipped
            // before it reaches the hint.
            room -= MeasureUiText8(item.key_hint.Chars(), 1, 0) + 6;
        } else if (item.icon >= 0 && !menu_icons.IsNull()) {
            int32_t v = menu_icons->GetHeight();
            // The icon's right edge sits A pixels inside the row's right end, and the icon is
            // centred vertically in the line.
            int32_t ix = x0 + area.width - A - v, iy = y + (L - v) / 2;
            S_rect cell = {item.icon * v, 0, v, v};
            BlitAlpha(*menu_icons.Get(), ix, iy, &cell);
            Invalidate({ix, iy, v, v});
            if (!selectable)
                FillRect({ix, iy, v, v}, (GetColour(COLOUR_MENU) & 0xffffff) | 0xc0000000);
        }
        // DrawUiText returns the width it drew, which places the check mark just after the label.
        int32_t drawn = DrawUiText(label, x0, y, 1, TEXT_BOLD, colour, room);
        if (item.flags & MENU_ITEM_CHECKED)
            DrawCheckMark(x0 + drawn + 5, y + L / 2, m.CH);
        if (submenu) {
            // The top byte is set to 0xff for a selectable item and 0x80 for a disabled one.
            uint32_t c = (colour & 0xffffff) | (selectable ? 0xff000000u : 0x80000000u);
            DrawTriangle(x0 + area.width - t - 6, y + (L - t) / 2, t, c, true);
        }
        y += L;
    }
    Invalidate(area);
}

void C_ui_application::PaintMenu(C_menu &menu)
{
    // The screen is dimmed first, then the parents are drawn from the outermost inward, and this
    // menu is drawn last so it lies on top.
    DimScreen();
    if (!menu.parent.IsNull())
        PaintParentMenus(*menu.parent.Get());
    DrawPanel(menu.area, GetColour(COLOUR_MENU), 0);
    DrawShadow(menu.area);
    DrawMenu(menu);
}

void C_ui_application::PaintParentMenus(C_menu &menu)
{
    // The recursion runs before drawing, so outer menus are painted first and each one is veiled
    // after it is drawn.
    if (!menu.parent.IsNull())
        PaintParentMenus(*menu.parent.Get());
    DrawPanel(menu.area, GetColour(COLOUR_MENU), 0);
    DrawShadow(menu.area);
    DrawMenu(menu);
    FillRect(Grown(menu.area, 1), VEIL);
}
