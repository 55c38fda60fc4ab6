// The input field's own logic over the shipped fonts: setting and inserting text within the
// maximum length, the caret's blink, deleting a selection, scrolling to the caret (also in a field
// too narrow for two characters), pen taps, drags and double taps, and what is drawn: selection,
// caret and the stars of a password, typed or set.
// KOVA_TEST_USES kova_resources: the shipped texts and fonts (field_fixture.h).
#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"
#include "field_fixture.h"

using field_fixture::C_field_app;
using field_fixture::C_plain_field;
using field_fixture::ColumnsOf;
using field_fixture::Text;

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_input_field");

struct S_insert_case {
    const char *name;
    const char16_t *initial;
    int32_t maximum;
    int32_t caret, anchor;     // -1: as SetText left them
    const char16_t *insert;
    bool only_8bit;
    const char16_t *expected;
    int32_t expected_caret;
};

const S_insert_case INSERT_CASES[] = {
    {"typing replaces the whole set text", u"abc", 0, -1, -1, u"x", false, u"x", 1},
    {"only what fits is inserted", u"abcde", 5, 3, 1, u"XYZ", false, u"aXYde", 3},
    {"a caret without selection inserts", u"abcd", 10, 2, 2, u"12", false, u"ab12cd", 4},
    {"8-bit only turns wide units into ?", u"", 10, -1, -1, u"a\u0416\u00e9", true, u"a?\u00e9", 3},
    {"wide units stay without the flag", u"", 10, -1, -1, u"\u0416", false, u"\u0416", 1},
    {"a full field takes nothing", u"abc", 3, 1, 1, u"x", false, u"abc", 1},
    {"a set text is cut to the maximum", u"abcdef", 4, -1, -1, nullptr, false, u"abcd", 4},
};

void PrintTo(const S_insert_case &c, std::ostream *os)
{
    *os << c.name;
}

class InsertText : public ::testing::TestWithParam<S_insert_case> {};

TEST_P(InsertText, Table)
{
    const S_insert_case &c = GetParam();
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    field->SetText(c.initial, c.maximum);
    if (c.caret >= 0)
        field->SetSelection(c.caret, c.anchor);
    if (c.insert)
        field->InsertText(c.insert, c.only_8bit);
    EXPECT_EQ(Text(*field), std::u16string(c.expected));
    EXPECT_EQ(field->caret, c.expected_caret);
    if (c.insert) {
        EXPECT_EQ(field->anchor, c.expected_caret);
    }
    EXPECT_EQ(field->TextUnits()[field->TextLength()], 0);
    field->Release();
}

INSTANTIATE_TEST_SUITE_P(Field, InsertText, ::testing::ValuesIn(INSERT_CASES),
                         case_name::OfName<S_insert_case>);

TEST(InputField, ConstructionAndSetText)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, FIELD_PASSWORD, 1, 0);
    EXPECT_EQ(field->maximum_length, 100);
    EXPECT_EQ(field->input_mode_kind, 4);
    EXPECT_EQ(field->input_mode_value, 7);
    EXPECT_TRUE(field->password && field->masked);
    field->SetText(u"abc", 0);
    EXPECT_EQ(field->maximum_length, 1000);
    EXPECT_EQ(field->caret, 3);
    EXPECT_EQ(field->anchor, 0);
    field->Release();
}

TEST(InputField, CaretBlinksThenStaysOn)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    EXPECT_FALSE(CaretTick(*field, 299));
    EXPECT_TRUE(IsCaretShown(*field));
    EXPECT_TRUE(CaretTick(*field, 1));
    EXPECT_FALSE(IsCaretShown(*field));
    EXPECT_TRUE(CaretTick(*field, 300));
    EXPECT_TRUE(IsCaretShown(*field));
    // Measured from the last tick when no time is given.
    field_fixture::Now() += 300;
    EXPECT_TRUE(CaretTick(*field, 0));
    EXPECT_FALSE(IsCaretShown(*field));
    // 10 s after the last activity the caret comes on and stays.
    for (int i = 0; i < 32; i++)
        CaretTick(*field, 300);
    EXPECT_TRUE(IsCaretShown(*field));
    EXPECT_EQ(field->activity_time, 0);
    EXPECT_FALSE(CaretTick(*field, 300));
    EXPECT_TRUE(IsCaretShown(*field));
    field->InsertText(u"a", false);
    EXPECT_EQ(field->activity_time, CARET_ACTIVITY_MS);
    field->Release();
}

TEST(InputField, DeleteSelection)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    field->SetText(u"abcdef", 0);
    field->SetSelection(1, 4);
    EXPECT_TRUE(DeleteSelection(*field));
    EXPECT_EQ(Text(*field), u"aef");
    EXPECT_EQ(field->caret, 1);
    EXPECT_EQ(field->anchor, 1);
    EXPECT_FALSE(DeleteSelection(*field));
    field->Release();
}

struct S_scroll_case {
    const char *name;
    int32_t width_in_averages;   // area width in average widths (0: one pixel)
    int32_t first_visible;       // before
    int32_t caret;
};

const S_scroll_case SCROLL_CASES[] = {
    {"ten units wide, caret at the end", 10, 0, 20},
    {"ten units wide, caret moved back left of the view", 10, 12, 6},
    {"one pixel wide: scrolls to the caret and ends", 0, 0, 20},
    {"one average wide", 1, 0, 13},
    {"caret at the start", 10, 5, 0},
};

void PrintTo(const S_scroll_case &c, std::ostream *os)
{
    *os << c.name;
}

class ScrollToCaretTable : public ::testing::TestWithParam<S_scroll_case> {};

TEST_P(ScrollToCaretTable, KeepsTwoAveragesRightOfTheCaret)
{
    const S_scroll_case &c = GetParam();
    C_field_app app(g_root);
    for (uint32_t flags : {0u, uint32_t(FIELD_PASSWORD)}) {
        C_plain_field *field = new C_plain_field(&app, flags, 1, 0);
        field->SetText(u"abcdefghijklmnopqrst", 0);
        const int32_t average = app.GetMetrics(1).average_width;
        field->area = {10, 10, c.width_in_averages ? c.width_in_averages * average : 1, 20};
        field->first_visible = c.first_visible;
        field->SetSelection(c.caret, c.caret);
        ScrollToCaret(app, *field);
        const int32_t fv = field->first_visible;
        const char16_t *shown = flags ? u"********************" : field->TextUnits();
        auto width = [&](int32_t from) {
            return from >= c.caret ? 0 : app.MeasureText(shown + from, true, CHARSET_UNKNOWN, 1, 0, c.caret - from, nullptr);
        };
        EXPECT_LE(fv, c.caret);
        // Not scrolled further than needed: one unit less would not leave the room.
        const int32_t start = std::max(std::min(c.first_visible, c.caret - 4), 0);
        if (fv < c.caret) {
            EXPECT_LT(width(fv) + 2 * average, field->area.width);
        }
        if (fv > start) {
            EXPECT_GE(width(fv - 1) + 2 * average, field->area.width);
        }
        field->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Field, ScrollToCaretTable, ::testing::ValuesIn(SCROLL_CASES),
                         case_name::OfName<S_scroll_case>);

TEST(InputField, NarrowFieldStopsAtTheCaret)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    field->SetText(u"abcdefghij", 0);
    field->area = {0, 0, 1, 20};
    ScrollToCaret(app, *field);
    EXPECT_EQ(field->first_visible, 10);
    field->Release();
}

S_input_event Pen(uint32_t flags, int32_t x, int32_t y, bool double_tap = false)
{
    S_input_event e;
    e.pointer_flags = flags;
    e.x = x;
    e.y = y;
    e.double_tap = double_tap ? 1 : 0;
    return e;
}

// The pen's x that lies on the boundary after units units of the text.
int32_t XAfter(C_ui_application &app, const C_input_field &field, int32_t units)
{
    int32_t w = units ? app.MeasureText(field.TextUnits(), true, CHARSET_UNKNOWN, 1, 0, units, nullptr) : 0;
    return field.area.x + 2 + w;
}

TEST(InputField, PenPlacesAndDragsTheCaret)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    field->SetText(u"one two six", 0);
    field->area = {20, 40, 200, app.GetMetrics(1).cell_height + 1};
    const int32_t y = 45;
    EXPECT_FALSE(FieldPen(app, *field, Pen(POINTER_DOWN, 5, y)));   // beside the field
    for (int32_t units : {0, 3, 7, 11}) {
        EXPECT_TRUE(FieldPen(app, *field, Pen(POINTER_DOWN, XAfter(app, *field, units), y)));
        EXPECT_EQ(field->caret, units);
        EXPECT_EQ(field->anchor, units);
        EXPECT_FALSE(FieldPen(app, *field, Pen(POINTER_UP, 0, y)));
    }
    // Left of the text counts as its start, far right as its end.
    FieldPen(app, *field, Pen(POINTER_DOWN, 21, y));
    EXPECT_EQ(field->caret, 0);
    FieldPen(app, *field, Pen(POINTER_MOVE, 219, y));
    EXPECT_EQ(field->caret, 11);
    EXPECT_EQ(field->anchor, 0);
    FieldPen(app, *field, Pen(POINTER_UP, 219, y));
    EXPECT_FALSE(FieldPen(app, *field, Pen(POINTER_MOVE, 30, y)));   // no longer selecting
    EXPECT_EQ(field->caret, 11);
    // A double tap in the middle word selects it and the space after it.
    EXPECT_TRUE(FieldPen(app, *field, Pen(POINTER_DOWN, XAfter(app, *field, 5), y, true)));
    EXPECT_EQ(field->anchor, 4);
    EXPECT_EQ(field->caret, 8);
    EXPECT_FALSE(field->pen_selecting);
    // On the last word: to the end.
    FieldPen(app, *field, Pen(POINTER_DOWN, XAfter(app, *field, 10), y, true));
    EXPECT_EQ(field->anchor, 8);
    EXPECT_EQ(field->caret, 11);
    field->Release();
}

const uint16_t RED = 0xf800, BLUE = 0x001f;

TEST(InputField, CaretAtTheEndOfTheSelectionItWasDrawnTowards)
{
    C_field_app app(g_root);
    C_plain_field *field = new C_plain_field(&app, 0, 1, 0);
    field->SetText(u"abcdef", 0);
    field->area = {20, 40, 200, app.GetMetrics(1).cell_height + 1};
    const int32_t y = 41;
    for (bool left_to_right : {true, false}) {
        field->SetSelection(left_to_right ? 4 : 1, left_to_right ? 1 : 4);
        field->blinking = 0;   // the selection alone first
        DrawInputField(app, *field, true);
        std::vector<int32_t> blue = ColumnsOf(*app.fake_display, y, BLUE);
        field->blinking = 1;
        DrawInputField(app, *field, true);
        std::vector<int32_t> red = ColumnsOf(*app.fake_display, y, RED);
        ASSERT_FALSE(blue.empty());
        ASSERT_FALSE(red.empty());
        // The caret's box begins a pixel before its place: at the selection's end or start.
        EXPECT_EQ(red.front(), (left_to_right ? blue.back() + 1 : blue.front()) - 1)
            << (left_to_right ? "left to right" : "right to left");
    }
    field->Release();
}

// What the field's row looks like, for comparisons.
std::vector<uint16_t> Drawn(C_field_app &app, C_input_field &field)
{
    DrawInputField(app, field, true);
    std::vector<uint16_t> pixels;
    const uint16_t *buffer = static_cast<const uint16_t *>(app.fake_display->GetBackBuffer());
    for (int32_t y = field.area.y; y < field.area.Bottom(); y++)
        for (int32_t x = field.area.x; x < field.area.Right(); x++)
            pixels.push_back(buffer[y * app.GetWidth() + x]);
    return pixels;
}

TEST(InputField, PasswordIsDrawnAsStarsWhetherSetOrTyped)
{
    C_field_app app(g_root);
    C_plain_field *secret = new C_plain_field(&app, FIELD_PASSWORD, 1, 0);
    C_plain_field *stars = new C_plain_field(&app, 0, 1, 0);
    for (C_input_field *f : {static_cast<C_input_field *>(secret), static_cast<C_input_field *>(stars)})
        f->area = {20, 40, 200, app.GetMetrics(1).cell_height + 1};
    secret->SetText(u"pass", 0);
    stars->SetText(u"****", 0);
    EXPECT_EQ(Drawn(app, *secret), Drawn(app, *stars));
    // Typing clears the stored-text mask, yet the typed text stays hidden.
    secret->InsertText(u"word", false);
    secret->masked = 0;
    stars->InsertText(u"****", false);
    EXPECT_EQ(Text(*secret), u"word");
    EXPECT_EQ(Drawn(app, *secret), Drawn(app, *stars));
    C_plain_field *plain = new C_plain_field(&app, 0, 1, 0);
    plain->area = secret->area;
    plain->SetText(u"word", 0);
    plain->SetSelection(4, 4);
    EXPECT_NE(Drawn(app, *plain), Drawn(app, *stars));
    for (C_input_field *f : {static_cast<C_input_field *>(secret), static_cast<C_input_field *>(stars),
                             static_cast<C_input_field *>(plain)})
        f->Release();
}

}  // namespace

// The platform layer links against the program's application factory; these tests make their own.
C_application *CreateApplication() { return nullptr; }
