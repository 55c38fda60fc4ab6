// Menu rules: (menu, key and pen sequence) -> (selection, result, menu depth, repaint), the
// layout's selection and sizes, and the item limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language_texts.h"
#include "menu.h"
#include "window.h"

namespace {

const int32_t L = 13;   // line height; rows start at area.y + 3

enum : uint32_t { D = MENU_ITEM_DISABLED, S = MENU_ITEM_SUBMENU };
const int32_t SEP = -1;   // a separator in a menu description

// Items by text id (SEP: a separator, TEXT_NONE with a flag), placed at area {10, 100, 100, h}.
C_menu *MakeMenu(C_smart_ptr<C_menu> &holder, const std::vector<std::pair<int32_t, uint32_t>> &items,
                 int32_t selected, C_menu *parent = nullptr)
{
    C_menu *m = CreateMenu(holder, parent);
    for (auto item : items) {
        if (item.first == SEP)
            m->AddItem(TEXT_NONE, 0, nullptr, -1);
        else
            m->AddItem(item.first, item.second, nullptr, -1);
    }
    m->area = {10, 100, 100, 200};
    m->selected = selected;
    return m;
}

// y of the middle of item i's row.
int32_t RowY(const C_menu &m, int32_t i)
{
    int32_t y = m.area.y + 3;
    for (int32_t k = 0; k < i; k++)
        y += m.HasLabel(k) ? L : 4;
    return y + (m.HasLabel(i) ? L / 2 : 2);
}

struct S_in {
    int32_t key;           // a key code, or 0 for a pen event
    uint32_t pen;          // pointer flags
    int32_t item;          // pen at this item's row (-2: outside the menu)
};
S_in Key(int32_t k) { return {k, 0, 0}; }
S_in PenAt(uint32_t flags, int32_t item) { return {0, flags, item}; }

struct S_out {
    int32_t result, selected, depth;
    uint8_t redraw;
    bool drawn;
};

}  // namespace

TEST(Menu, KeyAndPenSequences)
{
    // Items: 0 "a", 1 separator, 2 "b" disabled, 3 "c", 4 "d" submenu.
    const std::vector<std::pair<int32_t, uint32_t>> items = {{10, 0}, {SEP, 0}, {11, D}, {12, 0}, {13, S}};
    struct S_case {
        const char *name;
        int32_t selected;
        std::vector<S_in> in;
        S_out out;   // after the last event (depth 0: the menu is closed)
    };
    const S_case cases[] = {
        {"down skips separator and disabled", 0, {Key(KEY_DOWN)}, {-1, 3, 1, 0, true}},
        {"down wraps from the last", 4, {Key(KEY_DOWN)}, {-1, 0, 1, 0, true}},
        {"up wraps from the first", 0, {Key(KEY_UP)}, {-1, 4, 1, 0, true}},
        {"up skips back", 3, {Key(KEY_UP)}, {-1, 0, 1, 0, true}},
        {"enter chooses and closes", 3, {Key(KEY_ENTER)}, {12, 3, 0, 1, false}},
        {"enter on a submenu item keeps the menu", 4, {Key(KEY_ENTER)}, {13, 4, 1, 0, false}},
        {"right opens a submenu item", 4, {Key(KEY_RIGHT)}, {13, 4, 1, 0, false}},
        {"right on a plain item", 0, {Key(KEY_RIGHT)}, {-1, 0, 1, 0, false}},
        {"left closes", 0, {Key(KEY_LEFT)}, {-1, 0, 0, 1, false}},
        {"soft key closes", 0, {Key(KEY_SOFT_RIGHT)}, {-1, 0, 0, 1, false}},
        {"escape closes", 0, {Key(KEY_ESCAPE)}, {-1, 0, 0, 1, false}},
        // Digits count labelled items (the disabled one too), not separators.
        {"digit 3 over a separator chooses c", 0, {Key('3')}, {12, 3, 0, 1, true}},
        {"digit 2 is the disabled b", 0, {Key('2')}, {-1, 0, 1, 0, false}},
        {"digit 9 past the end", 0, {Key('9')}, {-1, 0, 1, 0, false}},
        {"digit 4 is the submenu d", 0, {Key('4')}, {13, 4, 1, 0, true}},
        {"other keys do nothing", 0, {Key('x')}, {-1, 0, 1, 0, false}},
        {"pen down then up chooses", 0, {PenAt(POINTER_DOWN, 3), PenAt(POINTER_UP, 3)}, {12, 3, 0, 1, true}},
        {"pen up alone only highlights", 0, {PenAt(POINTER_UP, 3)}, {-1, 3, 1, 0, true}},
        {"pen on a disabled item", 0, {PenAt(POINTER_DOWN, 2)}, {-1, 0, 1, 0, false}},
        {"pen on a separator", 0, {PenAt(POINTER_DOWN, 1)}, {-1, 0, 1, 0, false}},
        {"pen down outside closes", 0, {PenAt(POINTER_DOWN, -2)}, {-1, 0, 0, 1, false}},
        {"pen moved off and released outside", 0,
         {PenAt(POINTER_DOWN, 3), PenAt(POINTER_MOVE, -2), PenAt(POINTER_UP, -2)}, {-1, 3, 1, 0, true}},
    };
    for (const S_case &c : cases) {
        C_smart_ptr<C_menu> holder;
        C_menu *m = MakeMenu(holder, items, c.selected);
        C_window *w = new C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        w->menu = m;
        int32_t result = -1;
        uint8_t redraw = 0;
        bool drawn = false;
        for (const S_in &in : c.in) {
            S_input_event e;
            e.key = in.key;
            e.pointer_flags = in.pen;
            e.x = in.item == -2 ? 300 : 50;
            e.y = in.item == -2 ? 10 : RowY(*m, in.item);
            result = HandleMenuEvent(*w, e, L, redraw, drawn);
        }
        EXPECT_EQ(result, c.out.result) << c.name;
        EXPECT_EQ(m->selected, c.out.selected) << c.name;
        EXPECT_EQ(w->menu.IsNull() ? 0 : w->menu->Depth(), c.out.depth) << c.name;
        EXPECT_EQ(redraw, c.out.redraw) << c.name;
        EXPECT_EQ(drawn, c.out.drawn) << c.name;
        w->Release();
    }
}

TEST(Menu, UnselectableTailSelectsNothingAndKeysDoNothing)
{
    C_smart_ptr<C_menu> holder;
    C_menu *m = MakeMenu(holder, {{10, 0}, {11, D}, {SEP, 0}}, 0);
    S_menu_metrics mm{L, 5, 240, 300, 0, [](const char16_t *) { return 30; }, [](const char *) { return 10; }};
    LayoutMenuArea(*m, 1, false, mm, [](int32_t) { return u"x"; });
    EXPECT_EQ(m->selected, -1);
    C_window *w = new C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    w->menu = m;
    for (int32_t key : {int32_t(KEY_UP), int32_t(KEY_DOWN), int32_t(KEY_RIGHT), int32_t('1'), int32_t(KEY_ENTER)}) {
        S_input_event e;
        e.key = key;
        uint8_t redraw = 0;
        bool drawn = false;
        EXPECT_EQ(HandleMenuEvent(*w, e, L, redraw, drawn), -1) << key;
        EXPECT_EQ(m->selected, -1);
        EXPECT_FALSE(drawn || redraw);
    }
    w->Release();
}

TEST(Menu, SubmenuCloseReturnsToParentAndChoiceClosesTheChain)
{
    C_smart_ptr<C_menu> root_holder, sub_holder;
    C_menu *root = MakeMenu(root_holder, {{10, 0}, {13, S}}, 1);
    C_menu *sub = MakeMenu(sub_holder, {{20, 0}, {21, 0}}, 0, root);
    C_window *w = new C_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    w->menu = sub;
    EXPECT_EQ(sub->Depth(), 2);
    S_input_event left;
    left.key = KEY_LEFT;
    uint8_t redraw = 0;
    bool drawn = false;
    HandleMenuEvent(*w, left, L, redraw, drawn);
    EXPECT_EQ(w->menu.Get(), root);
    w->menu = sub;
    S_input_event enter;
    enter.key = KEY_ENTER;
    EXPECT_EQ(HandleMenuEvent(*w, enter, L, redraw, drawn), 20);
    EXPECT_TRUE(w->menu.IsNull());
    // The holders still hold both; releasing the window frees nothing they hold.
    w->Release();
    EXPECT_EQ(root->RefCount(), 2);   // its holder and the submenu's parent link
    EXPECT_EQ(sub->RefCount(), 1);
}

TEST(Menu, LiteralItemsReportIndexAndTheLimitIsKept)
{
    C_smart_ptr<C_menu> holder;
    C_menu *m = CreateMenu(holder, nullptr);
    EXPECT_EQ(m->RefCount(), 1);
    for (int32_t i = 0; i < C_menu::MAX_ITEMS; i++)
        EXPECT_TRUE(m->AddLiteralItem(u"item", 0, nullptr));
    EXPECT_FALSE(m->AddItem(5, 0, nullptr, -1));
    EXPECT_FALSE(m->AddLiteralItem(u"one too many", 0, nullptr));
    EXPECT_EQ(m->item_count, C_menu::MAX_ITEMS);
    EXPECT_EQ(m->CommandOf(3), 3 | 0x10000);
    // A new menu in the same holder releases the old one.
    C_menu *next = CreateMenu(holder, nullptr);
    EXPECT_EQ(holder.Get(), next);
    EXPECT_EQ(next->RefCount(), 1);
}

TEST(Menu, LayoutSizesAndPlaces)
{
    // Label widths 8 per character; A 5, L 13, W 240, soft-key top 300.
    S_menu_metrics mm{L, 5, 240, 300, 16, [](const char16_t *t) { return int32_t(8 * std::u16string(t).size()); },
                      [](const char *t) { return int32_t(6 * std::string(t).size()); }};
    auto texts = [](int32_t id) { return id == 1 ? u"a very long label that will not fit on the screen at all" : u"ok"; };
    C_smart_ptr<C_menu> holder;
    C_menu *m = CreateMenu(holder, nullptr);
    m->AddItem(2, 0, nullptr, -1);
    m->AddItem(TEXT_NONE, 0, nullptr, -1);
    m->AddItem(2, MENU_ITEM_CHECKED, "F1", 3);
    LayoutMenuArea(*m, 0, false, mm, texts);
    // Height 6 + L + 4 + L, bottom edge at soft-key top - 6; width 15 A + 6.
    EXPECT_EQ(m->area.height, 6 + L + 4 + L);
    EXPECT_EQ(m->area.y + m->area.height, 300 - 6);
    EXPECT_EQ(m->area.width, 15 * 5 + 6);
    EXPECT_EQ(m->area.x, 4);
    EXPECT_EQ(m->selected, 0);

    m->AddItem(1, MENU_ITEM_SUBMENU, nullptr, -1);
    LayoutMenuArea(*m, 0, true, mm, texts);
    EXPECT_EQ(m->area.width, 240 - 16 + 6);   // cut to W - 16, then the margin
    EXPECT_EQ(m->area.x, 240 - (240 - 16) - 10);

    // A submenu that would start above the screen starts at y 0.
    C_smart_ptr<C_menu> sub_holder;
    m->area.y = 2;
    m->selected = 0;
    C_menu *sub = CreateMenu(sub_holder, m);
    for (int i = 0; i < 10; i++)
        sub->AddItem(2, 0, nullptr, -1);
    mm.soft_key_top = 100;   // ten rows do not fit above it
    LayoutMenuArea(*sub, 0, false, mm, texts);
    EXPECT_EQ(sub->area.y, 0);
    EXPECT_EQ(sub->area.x, std::min(240 - sub->area.width - 6, m->area.x + m->area.width - 10));
}
