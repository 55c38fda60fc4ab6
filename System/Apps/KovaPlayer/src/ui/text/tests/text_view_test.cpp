// The text view with links, with the fixed-width test font (4 pixels a character): tooltips,
// keys through the links, smooth scrolling, and pen taps and drags.
#include <gtest/gtest.h>

#include <string>

#include "display_keys.h"
#include "font_test_support.h"
#include "text_layout.h"
#include "text_view.h"

namespace {

// Builds one laid-out link document in SetUp and drives it through ShowLinkTarget, TextViewKey,
// TextViewTick and TextViewPen, checking the view's selection, tooltip, scroll and pen state after
// each call. The text has link 0 ("xx") on the first line, then twelve "line" lines, then link 1
// ("far") well below. The view is 200 by 44 pixels, so only link 0 is visible at the start. The
// tests expect 11-pixel lines, which makes one line-scroll 11 pixels and one page 44. link_targets
// gets two entries, pushed in the order of the link ids 0 and 1.
class C_text_view_test : public testing::Test {
protected:
    void SetUp() override
    {
        LoadFixedWidthFont(screen.canvas);
        C_rich_stream s;
        // Writes each byte as one rich character; the texts used here are plain ASCII.
        auto text = [&](const char *t) {
            for (; *t; ++t)
                WriteRichChar(s, char16_t(*t));
        };
        auto link = [&](uint8_t id, const char *t) {
            // The operand is the link id followed by a zero, but only its first byte is passed, as
            // a one-byte operand.
            const uint8_t operand[2] = {id, 0};
            WriteRichCode(RICH_LINK_BEGIN, operand, operand + 1, 1, s);
            text(t);
            WriteRichCode(RICH_LINK_END, operand, operand + 1, 1, s);
        };
        text("go ");
        link(0, "xx");
        text(" and\n");
        for (int i = 0; i < 12; ++i)
            text("line\n");
        link(1, "far");
        text("\nend\n");
        C_rich_text &d = view.document;
        AssignRichStream(s, d.narrow_text);
        d.link_targets.PushBack(Cstr_c("http://  kova.example/a"));
        d.link_targets.PushBack(Cstr_c("MAILTO:me@example"));
        d.area = S_rect{0, 0, 200, 44};
        view.area = d.area;
        view.view_height = 44;
        // LayoutRichText fills line_count and total_height, and ScrollRichText uses total_height
        // to limit scrolling down, so layout has to come before any scroll, key or tick.
        LayoutRichText(screen.canvas, d, 0);
    }
    S_test_screen screen{200, 100, 16};
    S_text_view view;
};

TEST_F(C_text_view_test, TooltipTexts)
{
    const struct {
        const char *target;
        const char *shown;
    } cases[] = {{"mailto:a@b", "a@b"}, {"HTTP://  host/x", "host/x"}, {"ftp://h", "ftp://h"}, {"MailTo: x", "x"}};
    for (const auto &c : cases) {
        view.document.link_targets[0] = Cstr_c(c.target);
        view.document.selected_link_id = 0;
        ShowLinkTarget(view);
        EXPECT_TRUE(view.tooltip_text.EqualsText(c.shown)) << c.target << " -> " << view.tooltip_text.Chars();
        EXPECT_EQ(view.tooltip_time, 2000);
    }
    // With no link selected, ShowLinkTarget clears tooltip_time to 0 instead of setting the 2000
    // shown above.
    view.document.selected_link_id = -1;
    ShowLinkTarget(view);
    EXPECT_EQ(view.tooltip_time, 0);
}

TEST_F(C_text_view_test, KeysGoThroughVisibleLinksThenScroll)
{
    // dy starts at -1 so the check can tell that the key set it to 0.
    int32_t dy = -1;
    bool redraw = false;
    TextViewKey(screen.canvas, view, KEY_DOWN, 0, dy, redraw);
    EXPECT_EQ(view.document.selected_link_id, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_TRUE(redraw);
    EXPECT_TRUE(view.tooltip_text.EqualsText("kova.example/a"));
    // The next link lies far below the view: the key scrolls a line and the selection stays.
    redraw = false;
    TextViewKey(screen.canvas, view, KEY_DOWN, 0, dy, redraw);
    EXPECT_EQ(dy, 11);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(view.document.selected_link_id, 0);
    // Up from the first link clears the selection.
    TextViewKey(screen.canvas, view, KEY_UP, 0, dy, redraw);
    EXPECT_EQ(view.document.selected_link_id, -1);
    EXPECT_EQ(view.document.selected_link_offset, -1);
    EXPECT_EQ(dy, 0);
    // scroll_remainder counts 1/256 pixel, so Shift+Down asks for one pixel. The Control+Up check
    // reads exactly -(44-11)*256 even though the value before it was 256, so that key replaces the
    // remainder instead of adding to it.
    TextViewKey(screen.canvas, view, KEY_DOWN, KEY_STATE_SHIFT, dy, redraw);
    EXPECT_EQ(view.scroll_remainder, 256);
    TextViewKey(screen.canvas, view, KEY_UP, KEY_STATE_CONTROL, dy, redraw);
    EXPECT_EQ(view.scroll_remainder, -(44 - 11) * 256);
}

TEST_F(C_text_view_test, SmoothScrollingAndTheTooltipsTime)
{
    bool redraw = false;
    // Twenty pixels in 1/256 units. The tick count is capped at 100 so that a remainder that never
    // reaches zero fails the test instead of hanging it.
    view.scroll_remainder = 20 * 256;
    int ticks = 0;
    while (view.scroll_remainder && ticks++ < 100)
        TextViewTick(screen.canvas, view, 10, redraw);
    EXPECT_EQ(view.document.position, 20);
    EXPECT_EQ(view.position, 20);
    EXPECT_TRUE(redraw);
    EXPECT_EQ(ticks, 3);   // 2000 / 256 pixels a tick
    // Scrolling back with a different tick length must land exactly on the top, with the first
    // visible line back at offset 0.
    view.scroll_remainder = -20 * 256;
    while (view.scroll_remainder)
        TextViewTick(screen.canvas, view, 7, redraw);
    EXPECT_EQ(view.document.position, 0);
    EXPECT_EQ(view.document.first_visible_offset, 0);
    // 15 minus 10 leaves 5, which is not yet expired, so no redraw. The second tick takes it to 0
    // and asks for a redraw.
    view.tooltip_time = 15;
    redraw = false;
    TextViewTick(screen.canvas, view, 10, redraw);
    EXPECT_FALSE(redraw);
    TextViewTick(screen.canvas, view, 10, redraw);
    EXPECT_TRUE(redraw);
    EXPECT_EQ(view.tooltip_time, 0);
}

TEST_F(C_text_view_test, PenTapsAndDrags)
{
    int32_t dy = 0;
    bool redraw = false;
    // "go " is 12 pixels: the link's "xx" covers x 12-19 on the first line.
    EXPECT_EQ(TextViewPen(screen.canvas, view, 5, 5, POINTER_DOWN, dy, redraw), 0);
    EXPECT_EQ(view.document.selected_link_id, -1);
    TextViewPen(screen.canvas, view, 5, 5, POINTER_UP, dy, redraw);
    EXPECT_EQ(TextViewPen(screen.canvas, view, 14, 5, POINTER_DOWN, dy, redraw), 0);
    EXPECT_EQ(view.document.selected_link_id, 0);
    EXPECT_TRUE(redraw);
    // The tooltip is placed 20 pixels above the pen's y.
    EXPECT_EQ(view.tooltip_y, 5 - 20);
    TextViewPen(screen.canvas, view, 14, 30, POINTER_MOVE, dy, redraw);
    // Dragging from y 5 to y 30 gives dy -25, the opposite of the pen's motion, and hides the
    // tooltip.
    EXPECT_EQ(dy, 5 - 30);
    EXPECT_EQ(view.tooltip_time, 0);
    TextViewPen(screen.canvas, view, 14, 30, POINTER_UP, dy, redraw);
    EXPECT_EQ(view.pen_down, 0);
    // A second press on the link that is already selected returns 1, where the press that selected
    // it returned 0.
    EXPECT_EQ(TextViewPen(screen.canvas, view, 19, 2, POINTER_DOWN, dy, redraw), 1);
    TextViewPen(screen.canvas, view, 19, 2, POINTER_UP, dy, redraw);
    // Outside the view nothing happens.
    EXPECT_EQ(TextViewPen(screen.canvas, view, 300, 2, POINTER_DOWN, dy, redraw), 0);
    EXPECT_EQ(view.pen_down, 0);
}

}  // namespace
