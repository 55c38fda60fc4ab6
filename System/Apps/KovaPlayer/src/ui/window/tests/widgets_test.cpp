// Pen rules of soft keys, tool bar and scroll bars; the list view's visible rows.
#include <gtest/gtest.h>

#include "date_time.h"
#include "widgets.h"

namespace {

// The event carries only pointer flags and a position; key and state keep their defaults.
S_input_event Pen(uint32_t flags, int32_t x, int32_t y)
{
    S_input_event e;
    e.pointer_flags = flags;
    e.x = x;
    e.y = y;
    return e;
}

// A vertical bar 10 wide and 100 high at (200, 0): the hit area is y 1..98 (length 98).
S_scroll_bar Bar(int32_t total, int32_t page, int32_t position, int32_t height = 100)
{
    S_scroll_bar bar = {};
    bar.area = {200, 0, 10, height};
    bar.total = total;
    bar.page = page;
    bar.position = position;
    // Derives shown from total and page. With total 50 and page 50 the bar stays hidden, as the
    // hidden-bar test checks.
    UpdateShown(bar);
    return bar;
}

}  // namespace

// A down on a key presses and arms it, and releasing on the same key fires its code. Moving off
// unpresses it, and moving back on presses it again. A down outside both keys arms nothing, even
// if the pen then moves onto a key.
TEST(SoftKeys, ReleaseOnKeyFiresAndMovingOffDisarms)
{
    struct S_step {
        uint32_t flags;
        int32_t x;
        bool fires;
        int32_t key;
        uint8_t pressed;
    };
    struct S_case {
        const char *name;
        std::vector<S_step> steps;
    };
    const S_case cases[] = {
        {"tap left", {{POINTER_DOWN, 10, false, 0, 1}, {POINTER_UP, 10, true, KEY_SOFT_LEFT, 0}}},
        {"tap right", {{POINTER_DOWN, 200, false, 0, 0}, {POINTER_UP, 200, true, KEY_SOFT_RIGHT, 0}}},
        {"off and released outside",
         {{POINTER_DOWN, 10, false, 0, 1}, {POINTER_MOVE, 120, false, 0, 0}, {POINTER_UP, 120, false, 0, 0}}},
        {"off and back on",
         {{POINTER_DOWN, 10, false, 0, 1}, {POINTER_MOVE, 120, false, 0, 0}, {POINTER_MOVE, 20, false, 0, 1},
          {POINTER_UP, 20, true, KEY_SOFT_LEFT, 0}}},
        {"down outside, moved on", {{POINTER_DOWN, 120, false, 0, 0}, {POINTER_MOVE, 10, false, 0, 0},
                                    {POINTER_UP, 10, false, 0, 0}}},
    };
    for (const S_case &c : cases) {
        // The left key spans x 1..59 and the right key x 180..238, both at y 300..318. Every step
        // uses y 310, so x alone picks the key.
        S_button keys[2] = {};
        keys[0].area = {1, 300, 59, 19};
        keys[1].area = {180, 300, 59, 19};
        for (const S_step &s : c.steps) {
            S_input_event e = Pen(s.flags, s.x, 310);
            uint8_t redraw = 0;
            EXPECT_EQ(HandleSoftKeyPen(keys, e, redraw), s.fires) << c.name;
            EXPECT_EQ(e.key, s.key) << c.name;
            EXPECT_EQ(keys[0].pressed, s.pressed) << c.name;
        }
        // After every case, neither key is left armed.
        EXPECT_FALSE(keys[0].armed || keys[1].armed) << c.name;
    }
}

// Buttons are 24 px wide every 30 px from x 60, so x 95 falls in button 1 (90..113). Mask 0xf
// enables buttons 0..3.
TEST(Toolbar, LongHoldFrom500To2999AndReleaseReturnsIndex)
{
    S_button b[TOOLBAR_BUTTONS] = {};
    for (int i = 0; i < TOOLBAR_BUTTONS; i++)
        b[i].area = {60 + 30 * i, 300, 24, 19};
    uint8_t redraw = 0;
    S_input_event down = Pen(POINTER_DOWN, 95, 305);
    // A down only presses the button; it returns -1.
    EXPECT_EQ(TrackToolbarButtons(b, down, redraw, 0xf, 1000), -1);
    EXPECT_EQ(b[1].pressed, 1);
    struct {
        uint32_t now;
        uint8_t hold;
    } holds[] = {{1499, 0}, {1500, 1}, {3999, 1}, {4000, 0}};
    for (auto h : holds) {
        S_input_event move = Pen(POINTER_MOVE, 95, 305);
        TrackToolbarButtons(b, move, redraw, 0xf, h.now);
        EXPECT_EQ(b[1].long_hold, h.hold) << h.now;
    }
    S_input_event up = Pen(POINTER_UP, 95, 305);
    // Releasing on the held button returns its index, 1.
    EXPECT_EQ(TrackToolbarButtons(b, up, redraw, 0xf, 4100), 1);
    // A disabled button loses its states and never fires.
    S_input_event down2 = Pen(POINTER_DOWN, 65, 305);
    TrackToolbarButtons(b, down2, redraw, 0xf, 5000);
    S_input_event up2 = Pen(POINTER_UP, 65, 305);
    // The mask 0xe disables button 0 between its down and up. The release returns -1, and the
    // button's armed and pressed states are cleared.
    EXPECT_EQ(TrackToolbarButtons(b, up2, redraw, 0xe, 5100), -1);
    EXPECT_EQ(b[0].armed | b[0].pressed, 0);
}

// Pressed is 1 above the thumb and 2 below it. A tap pages once at once. While pen events keep
// arriving, paging repeats after 350 ms and then every 75 ms, and the position is clamped to
// 0..total - page.
TEST(ScrollBar, TapsPageAndRepeatWhilePenEventsArrive)
{
    struct S_step {
        uint32_t flags;
        int32_t y;
        uint32_t now;
        E_track_result result;
        int32_t position;
        int32_t pressed;
    };
    struct S_case {
        const char *name;
        int32_t position;
        std::vector<S_step> steps;
    };
    // total 200, page 50: the thumb covers p 100..149 at position 100, i.e. y 50..74 of the hit area.
    const S_case cases[] = {
        {"tap above the thumb pages back at once", 100,
         {{POINTER_DOWN, 10, 0, TRACK_MOVED, 50, 1}, {POINTER_UP, 10, 50, TRACK_HANDLED, 50, 0}}},
        {"repeat after 350 ms, then every 75 ms", 150,
         {{POINTER_DOWN, 5, 0, TRACK_MOVED, 100, 1},
          {POINTER_MOVE, 5, 349, TRACK_HANDLED, 100, 1},
          {POINTER_MOVE, 5, 350, TRACK_MOVED, 50, 1},
          {POINTER_MOVE, 5, 424, TRACK_HANDLED, 50, 1},
          {POINTER_MOVE, 5, 425, TRACK_MOVED, 0, 1},
          // At the top the pen is on the thumb: the next act takes it.
          {POINTER_MOVE, 5, 500, TRACK_HANDLED, 0, 0},
          {POINTER_UP, 5, 510, TRACK_HANDLED, 0, 0}}},
        {"tap below the thumb stops at total - page", 120,
         {{POINTER_DOWN, 95, 0, TRACK_MOVED, 150, 2}}},
        {"a move outside the hit area is not the bar's", 100,
         {{POINTER_DOWN, 10, 0, TRACK_MOVED, 50, 1}, {POINTER_MOVE, 150, 400, TRACK_NOT_MINE, 50, 1}}},
        {"a move without a down is not the bar's", 100, {{POINTER_MOVE, 10, 0, TRACK_NOT_MINE, 100, 0}}},
    };
    for (const S_case &c : cases) {
        S_scroll_bar bar = Bar(200, 50, c.position);
        for (const S_step &s : c.steps) {
            // x 205 lies inside the bar's x span of 200..209, so only y and the time vary.
            EXPECT_EQ(TrackScrollBar(bar, Pen(s.flags, 205, s.y), s.now), s.result) << c.name << " @" << s.now;
            EXPECT_EQ(bar.position, s.position) << c.name << " @" << s.now;
            EXPECT_EQ(bar.pressed, s.pressed) << c.name << " @" << s.now;
            // The range invariant is checked after every step.
            EXPECT_GE(bar.position, 0);
            EXPECT_LE(bar.position, bar.total - bar.page);
        }
    }
}

TEST(ScrollBar, DraggingTheThumb)
{
    // 100 pixels high, total 200, page 50: 49 pixels move the position by 49 x 200 / 98 = 100.
    S_scroll_bar bar = Bar(200, 50, 0);
    // A down on the thumb records the pen's y as grab.
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_DOWN, 205, 10), 0), TRACK_HANDLED);
    EXPECT_EQ(bar.grab, 10);
    // A 49 px move gives a position of 100.
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_MOVE, 205, 59), 10), TRACK_MOVED);
    EXPECT_EQ(bar.position, 100);
    // The same y again changes nothing: the result is TRACK_HANDLED, not TRACK_MOVED.
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_MOVE, 205, 59), 20), TRACK_HANDLED);
    // Dragging far past either end clamps the position to 150 or 0.
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_MOVE, 205, 500), 30), TRACK_MOVED);
    EXPECT_EQ(bar.position, 150);
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_MOVE, 205, -500), 40), TRACK_MOVED);
    EXPECT_EQ(bar.position, 0);
    // Releasing ends the drag, and grab returns to -1.
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_UP, 205, -500), 50), TRACK_HANDLED);
    EXPECT_EQ(bar.grab, -1);
}

// Bars 0, 1 or 2 px high take no drag. A stale grab leaves the position at 10, and a new down is
// not the bar's.
TEST(ScrollBar, BarsOfTwoPixelsOrLessTakeNoDrag)
{
    for (int32_t height : {0, 1, 2}) {
        S_scroll_bar bar = Bar(200, 50, 10, height);
        bar.area.width = height;   // still vertical
        // Taken while the bar was larger, then laid out again at this height.
        bar.grab = 5;
        bar.position_at_grab = 10;
        EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_MOVE, 205, 40), 0), TRACK_HANDLED) << height;
        EXPECT_EQ(bar.position, 10);
        bar.grab = -1;
        EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_DOWN, 205, 0), 0), TRACK_NOT_MINE) << height;
    }
}

TEST(ScrollBar, HiddenBarIgnoresThePen)
{
    S_scroll_bar bar = Bar(50, 50, 0);
    EXPECT_EQ(bar.shown, 0);
    EXPECT_EQ(TrackScrollBar(bar, Pen(POINTER_DOWN, 205, 10), 0), TRACK_NOT_MINE);
}

// When the selection is near the edge of the view, one extra row of look-ahead is kept in view.
// With total 10 and page 5: first 0, selected 4 gives 1; first 3, selected 3 gives 2; selected 9
// gives 5, the last page. With one visible row, first is the selection itself.
TEST(ListView, KeepSelectionVisible)
{
    struct {
        int32_t total, page, first, selected, expected_first;
    } cases[] = {
        {10, 5, 0, 4, 1},    // look-ahead below
        {10, 5, 1, 0, 0},
        {10, 5, 3, 3, 2},    // look-ahead above
        {10, 5, 0, 9, 5},    // far below: last page
        {10, 5, 5, 1, 0},    // far above, then look-ahead
        {10, 5, 2, 4, 2},    // inside: unchanged
        {3, 5, 0, 2, 0},     // shorter than its page
        {10, 1, 0, 5, 5},    // one visible row shows the selection itself
        {10, 1, 5, 4, 4},
        {10, 1, 0, 9, 9},
    };
    for (auto c : cases) {
        S_list_view list;
        list.bar.total = c.total;
        list.bar.page = c.page;
        list.First() = c.first;
        list.selected = c.selected;
        KeepSelectionVisible(list);
        EXPECT_EQ(list.First(), c.expected_first) << c.total << " " << c.page << " " << c.first << " " << c.selected;
        // The bounds hold only when the list fills its page; a shorter list keeps first at 0.
        if (c.total >= c.page) {
            EXPECT_GE(c.selected, list.First());
            EXPECT_LT(c.selected, list.First() + c.page);
        }
    }
}

TEST(ListView, ClampSelectionToView)
{
    S_list_view list;
    list.bar.total = 20;
    list.bar.page = 5;
    list.First() = 6;
    // With first 6 and page 5 the visible rows are 6..10: 0 becomes 6, 8 stays, and 15 becomes 10.
    for (auto c : {std::pair<int, int>{0, 6}, {8, 8}, {15, 10}}) {
        list.selected = c.first;
        ClampSelectionToView(list);
        EXPECT_EQ(list.selected, c.second);
    }
}

TEST(Dates, LongAndShortForms)
{
    S_date_time d = {};
    d.year = 2007;
    d.month = 2;
    d.day = 4;
    Cstr_w s;
    // Month 2 and day 4 print as 3 and 5. false gives the form with a two-digit year, and true
    // drops the year.
    FormatShortOrLongDate(d, s, false);
    EXPECT_EQ(std::u16string(s.Chars()), u"5.3.'07");
    FormatShortOrLongDate(d, s, true);
    EXPECT_EQ(std::u16string(s.Chars()), u"5.3.");
}
