// Message boxes, questions and the information window over the framework with the shipped texts,
// fonts and icons: sizes, dragging, closing keys and the answers' lifetimes.
// KOVA_TEST_USES kova_resources
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_product.h"
#include "cehost.h"
#include "framework_fakes.h"
#include "run_command.h"
#include "zip_archive.h"

namespace {

// Each C_box_app constructor loads the shipped resources from this device root, so every test in
// the file reads the same archive.
const std::string &g_root = cehost::UseFreshDevice("ui_message_box");

// A framework application with the shipped archive, its texts and its fonts at size index 1.
class C_box_app : public fakes::C_test_app {
public:
    C_box_app()
    {
        // The resources are loaded before the toolbar is laid out; the first test checks that the
        // archive is not null after this constructor.
        LoadShippedResources(g_root, KOVA_PRODUCT(kova_resources));
        LayoutToolbar();
    }
    // L is the unit in which the tests write their expected sizes. For example, a one-line box
    // without an icon is 3 * L / 2 + L high, so L = 20 gives 50.
    int32_t L() const { return Metrics().L; }
};

// Pushes a window that draws nothing and answers every input with 0. The tests compare the top
// window with it after a key, to tell whether the box above has closed.
C_window *PushPlain(C_ui_application &app)
{
    C_window *w = new C_window(app.GetTopWindow(), nullptr, [](C_window &) {}, [](C_window &, S_input_event &, uint8_t &) {
        return 0;
    }, nullptr, nullptr);
    app.PushWindow(w, false);
    return w;
}

// The top window is cast without a check, so callers use this only right after showing a message
// box or asking a question.
C_message_box &TopBox(C_ui_application &app)
{
    return *static_cast<C_message_box *>(app.GetTopWindow());
}

}  // namespace

TEST(MessageBox, HeightsFollowTheTextAndTheIcon)
{
    C_box_app app;
    ASSERT_FALSE(app.archive.IsNull());
    PushPlain(app);
    const int32_t L = app.L(), H = app.GetHeight();
    // No icon is asked for, so the height is one text line L plus 3 * L / 2 of frame.
    app.ShowMessage(61, u"One line", 0xffff0000, nullptr, 0);
    EXPECT_EQ(TopBox(app).kind, WINDOW_MESSAGE_BOX);
    EXPECT_TRUE(TopBox(app).icon_image.IsNull());
    EXPECT_EQ(TopBox(app).panel.height, 3 * L / 2 + L);
    app.CloseWindow(app.GetTopWindow(), false);

    // An error message brings an icon no taller than 9 * L / 4. The height then takes the taller
    // of icon and text line: with L = 20 and an icon of 40, it is 40 + 30 = 70.
    app.ShowMessageOfType(61, u"One line", MESSAGE_ERROR);
    C_message_box &with_icon = TopBox(app);
    ASSERT_FALSE(with_icon.icon_image.IsNull());
    int32_t s = with_icon.icon_image->GetHeight();
    EXPECT_LE(s, 9 * L / 4);
    EXPECT_EQ(with_icon.panel.height, std::max(s, L) + 3 * L / 2);
    EXPECT_EQ(with_icon.panel_colour, 0xffff4040u);
    EXPECT_EQ(with_icon.icon_index, 1);
    app.CloseWindow(app.GetTopWindow(), false);

    std::u16string many;
    for (int i = 0; i < 60; i++)
        many += u"line\n";
    // Sixty lines cannot fit, so the height is capped at H - 5 * L / 2 and the box is centred. Its
    // top is then (H - height) / 2, which is 5 * L / 4 rounded down.
    app.ShowMessage(61, many.c_str(), 0xffff0000, nullptr, 0);
    EXPECT_EQ(TopBox(app).panel.height, H - 5 * L / 2);
    EXPECT_EQ(TopBox(app).panel.y, (H - TopBox(app).panel.height) / 2);
}

TEST(MessageBox, DraggingTheTitleBarMovesBoxAndText)
{
    C_box_app app;
    PushPlain(app);
    app.ShowMessage(61, u"Drag me", 0xff40ff40, nullptr, 0);
    C_message_box &box = TopBox(app);
    S_rect before = box.panel;
    const int32_t L = app.L();
    // A pen down below the title bar does not take the box.
    app.OnInput(0, false, 0, before.x + 5, before.y + L + 2, POINTER_DOWN);
    app.OnInput(0, false, 0, before.x + 25, before.y + L + 12, POINTER_MOVE);
    app.OnInput(0, false, 0, before.x + 25, before.y + L + 12, POINTER_UP);
    EXPECT_EQ(box.panel.x, before.x);
    // This press is inside the title bar. The pen then goes from (x + 5, y + 2) to (x - 5, y -
    // 18), which moves the panel by -10, -20. The middle move must not add to that sum.
    app.OnInput(0, false, 0, before.x + 5, before.y + 2, POINTER_DOWN);
    app.OnInput(0, false, 0, before.x + 2, before.y - 8, POINTER_MOVE);
    app.OnInput(0, false, 0, before.x - 5, before.y - 18, POINTER_MOVE);
    app.OnInput(0, false, 0, before.x - 5, before.y - 18, POINTER_UP);
    EXPECT_EQ(box.panel.x, before.x - 10);
    EXPECT_EQ(box.panel.y, before.y - 20);
    EXPECT_EQ(box.text.area.x, box.panel.x + 2);
    EXPECT_EQ(box.text.area.y, box.panel.y + 3 * L / 2);
}

TEST(MessageBox, ClosingKeys)
{
    // A fresh app per key keeps one close from affecting the next. Both 27 and KEY_ESCAPE are
    // tried, and only KEY_UP must leave the box open.
    for (int32_t key : {int32_t(KEY_SOFT_LEFT), int32_t(KEY_SOFT_RIGHT), int32_t(KEY_ENTER), 27, int32_t(KEY_ESCAPE), int32_t(KEY_UP)}) {
        C_box_app app;
        C_window *below = PushPlain(app);
        app.ShowMessage(61, u"x", 0xff40ff40, nullptr, 0);
        app.OnInput(key, false, 0, 0, 0, 0);
        EXPECT_EQ(app.GetTopWindow() == below, key != KEY_UP) << key;
    }
}

TEST(QuestionBox, AnswersRunAfterTheBoxHasGone)
{
    // yes and no are the expected call counts, and closed is whether the box must be gone. When
    // with_no is false, the right soft key still closes the box without calling anything, and
    // KEY_DOWN neither answers nor closes.
    struct {
        int32_t key;
        bool with_no;
        int32_t yes, no;
        bool closed;
    } cases[] = {
        {KEY_SOFT_LEFT, true, 1, 0, true}, {KEY_ENTER, true, 1, 0, true}, {KEY_SOFT_RIGHT, true, 0, 1, true},
        {27, true, 0, 1, true},            {KEY_ESCAPE, true, 0, 1, true}, {KEY_SOFT_RIGHT, false, 0, 0, true},
        {KEY_DOWN, true, 0, 0, false},
    };
    for (auto c : cases) {
        C_box_app app;
        C_window *below = PushPlain(app);
        int32_t yes = 0, no = 0;
        C_window *top_seen = nullptr;
        // This stays empty when with_no is false, so the question has no no-answer to call.
        std::function<void()> on_no;
        if (c.with_no)
            on_no = [&]() {
                no++;
                top_seen = app.GetTopWindow();
            };
        // Each answer records the top window at the moment it runs. If that window equals below,
        // the box was removed before the callback, not after it.
        app.AskQuestion(79, u"Clip 01.avi", [&]() {
            yes++;
            top_seen = app.GetTopWindow();
        }, on_no);
        EXPECT_EQ(TopBox(app).panel_colour, 0xff8080ffu);
        app.OnInput(c.key, false, 0, 0, 0, 0);
        EXPECT_EQ(yes, c.yes) << c.key;
        EXPECT_EQ(no, c.no) << c.key;
        EXPECT_EQ(app.GetTopWindow() == below, c.closed) << c.key;
        if (c.yes || c.no) {
            EXPECT_EQ(top_seen, below) << c.key;   // the box was gone when the answer ran
        }
    }
}

TEST(QuestionBox, AnAnswerMayPushAWindowAndTheOnlyQuestionQuits)
{
    C_box_app app;
    C_window *below = PushPlain(app);
    // The answer opens a new box while the question is closing. The new box must end up on top,
    // with the plain window as its parent rather than the closed question.
    app.AskQuestion(79, u"Delete?", [&]() { app.ShowMessage(61, u"Deleted", 0xff40ff40, nullptr, 0); }, nullptr);
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    ASSERT_NE(app.GetTopWindow(), below);
    EXPECT_EQ(app.GetTopWindow()->parent.Get(), below);
    EXPECT_EQ(TopBox(app).kind, WINDOW_MESSAGE_BOX);

    // With no window under the question, answering it empties the window stack, and the fake host
    // must count exactly one quit.
    C_box_app lonely;
    bool answered = false;
    lonely.AskQuestion(79, u"Quit?", [&]() { answered = true; }, nullptr);
    lonely.OnInput(KEY_SOFT_LEFT, false, 0, 0, 0, 0);
    EXPECT_TRUE(answered);
    EXPECT_EQ(lonely.GetTopWindow(), nullptr);
    EXPECT_EQ(lonely.fake_host.quits, 1);
}

TEST(InfoWindow, IgnoresTheLeftSoftKeyAndScrollsByLines)
{
    // Here 27 closes the information window but KEY_ESCAPE does not, and neither does the left
    // soft key.
    for (int32_t key : {int32_t(KEY_SOFT_LEFT), int32_t(KEY_ESCAPE), int32_t(KEY_SOFT_RIGHT), int32_t(KEY_ENTER), 27}) {
        C_box_app app;
        C_window *below = PushPlain(app);
        app.ShowAbout();
        EXPECT_NE(app.GetTopWindow(), below);
        // Activating the information window with a null argument must return 0 and leave it open
        // for the key that follows.
        EXPECT_EQ(app.GetTopWindow()->OnActivate(nullptr), 0);
        app.OnInput(key, false, 0, 0, 0, 0);
        bool closes = key == KEY_SOFT_RIGHT || key == KEY_ENTER || key == 27;
        EXPECT_EQ(app.GetTopWindow() == below, closes) << key;
    }
    // The about text has its '|' as line breaks.
    C_box_app app;
    PushPlain(app);
    app.ShowAbout();
    C_info_window &info = *static_cast<C_info_window *>(app.GetTopWindow());
    // ShowAbout turns each '|' of the stored text into a line break, so no '|' is left and at
    // least one newline is present.
    EXPECT_EQ(std::u16string(info.text.wide_text.Chars()).find(u'|'), std::u16string::npos);
    EXPECT_NE(std::u16string(info.text.wide_text.Chars()).find(u'\n'), std::u16string::npos);
    // A long document scrolls by lines, and the bar follows.
    std::u16string many;
    for (int i = 0; i < 80; i++)
        many += u"line\n";
    // The text is swapped for 80 lines and laid out again, which makes the scroll bar appear.
    info.text.wide_text = many.c_str();
    app.LayoutInfoWindow(info);
    ASSERT_EQ(info.bar.shown, 1);
    app.OnInput(KEY_DOWN, false, 0, 0, 0, 0);
    app.OnInput(KEY_DOWN, false, 0, 0, 0, 0);
    // Each down key moves by one line of L0, so two presses give 2 * L0. The bar's position must
    // match the text's.
    EXPECT_EQ(info.text.position, 2 * app.Metrics().L0);
    EXPECT_EQ(info.bar.position, info.text.position);
    app.OnInput(KEY_UP, false, 0, 0, 0, 0);
    EXPECT_EQ(info.text.position, app.Metrics().L0);
}

TEST(TextViewer, ScrollsByLinesAndPagesAndCloses)
{
    C_box_app app;
    C_window *below = PushPlain(app);
    std::string stream;
    for (int i = 0; i < 80; i++)
        stream += "line " + std::to_string(i) + "\n";
    // The stream is bytes with an explicit length; 80 short lines are longer than a page, so the
    // scroll bar is shown.
    app.ShowTextViewer(13, stream.data(), uint32_t(stream.size()), 0);
    C_text_viewer &viewer = *static_cast<C_text_viewer *>(app.GetTopWindow());
    ASSERT_NE(&viewer, below);
    EXPECT_EQ(viewer.bar.shown, 1);
    EXPECT_EQ(viewer.bar.page, viewer.frame.height);
    EXPECT_EQ(viewer.bar.total, viewer.text.total_height);
    // After the first paint, full_repaint is back to 0.
    EXPECT_EQ(viewer.full_repaint, 0);   // painted once, whole
    const int32_t L = app.L(), page = viewer.bar.page;
    app.OnInput(KEY_DOWN, false, 0, 0, 0, 0);
    EXPECT_EQ(viewer.text.position, L);
    // Control with down moves a page less one line, so that one line of the old page stays
    // visible. From L this gives L + page - L = page.
    app.OnInput(KEY_DOWN, false, KEY_STATE_CONTROL, 0, 0, 0);   // page down
    EXPECT_EQ(viewer.text.position, L + page - L);
    EXPECT_EQ(viewer.bar.position, viewer.text.position);
    app.OnInput(KEY_STAR, false, 0, 0, 0, 0);   // page up
    EXPECT_EQ(viewer.text.position, L);
    app.OnInput(KEY_UP, false, 0, 0, 0, 0);
    // The first up returns to 0, and the second is clamped there.
    app.OnInput(KEY_UP, false, 0, 0, 0, 0);     // already at the top
    EXPECT_EQ(viewer.text.position, 0);
    app.OnInput(KEY_ENTER, false, 0, 0, 0, 0);
    EXPECT_EQ(app.GetTopWindow(), below);
}

// The platform library's host refers to it; these tests make their applications themselves.
C_application *CreateApplication()
{
    // Returning nullptr keeps the platform host from creating an application of its own.
    return nullptr;
}

// A document's style font -1 is the setting viewer_font_index, in layout, drawing and scrolling;
// the boxes keep their own document fonts whatever the setting says.
TEST(Documents, DefaultFontIsTheViewerSetting)
{
    C_box_app app;
    // If fonts 0 and 1 had the same line height, the test could not tell which font a document
    // used.
    ASSERT_NE(app.GetMetrics(0).line_height, app.GetMetrics(1).line_height);
    const S_rect area = {10, 20, 200, 100};
    auto pixels = [&] {
        // The copy assumes two bytes per pixel across the whole back buffer.
        const uint8_t *p = static_cast<const uint8_t *>(app.fake_display->GetBackBuffer());
        return std::vector<uint8_t>(p, p + app.GetWidth() * app.GetHeight() * 2);
    };
    for (uint8_t setting : {0, 1}) {
        app.record.viewer_font_index = setting;
        EXPECT_EQ(app.DocumentFont(), setting);
        std::vector<uint8_t> drawn[2];
        int32_t heights[2];
        for (int32_t font : {-1, int32_t(setting)}) {
            C_rich_text document;
            document.wide = 1;
            document.wide_text = u"one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten";
            document.first_line_style.font_index = font;
            // The screen is cleared to white before each pass, so the two snapshots differ only
            // where the document differs.
            app.FillRect({0, 0, app.GetWidth(), app.GetHeight()}, 0xffffffff);
            const int32_t h = app.LayoutDocument(document, area);
            EXPECT_EQ(h, 10 * app.GetMetrics(setting).line_height) << int(setting) << " " << font;
            // Scrolling by one line plus a pixel must succeed, because the ten lines are taller
            // than the 100-pixel area. Both passes are then drawn from the same scroll position.
            EXPECT_TRUE(app.ScrollDocument(document, app.GetMetrics(setting).line_height + 1));
            app.DrawDocument(document);
            // Slot 0 holds the font -1 pass and slot 1 the explicit font, so that the two can be
            // compared.
            drawn[font < 0 ? 0 : 1] = pixels();
            heights[font < 0 ? 0 : 1] = h;
        }
        EXPECT_EQ(heights[0], heights[1]);
        EXPECT_TRUE(drawn[0] == drawn[1]) << "font -1 draws as font " << int(setting);
        // A message box's document is in the larger font with either setting.
        PushPlain(app);
        app.ShowMessage(61, u"One line", 0xffff0000, nullptr, 0);
        // With either setting, the box keeps the one-line height in L, so its own document font
        // does not follow viewer_font_index.
        EXPECT_EQ(TopBox(app).panel.height, 3 * app.L() / 2 + app.L()) << int(setting);
        app.CloseWindow(app.GetTopWindow(), false);
    }
}
