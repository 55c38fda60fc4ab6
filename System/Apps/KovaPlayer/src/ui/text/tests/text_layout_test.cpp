// Measuring, fitting, drawing runs and documents with the fixed-width test font (every character
// advances 3 + 1 pixels at size 0), by hand-computed tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "rich_text.h"
#include "text_layout.h"

namespace {

std::string Code(uint8_t code, std::initializer_list<uint8_t> operands)
{
    std::string s(1, char(code));
    for (uint8_t b : operands)
        s += char(b);
    return s + char(code);
}

class C_layout : public testing::Test {
protected:
    void SetUp() override { LoadFixedWidthFont(screen.canvas); }
    // The text as the document's stream (code operands may hold zeros).
    int32_t Measure(const std::string &text, int32_t flags, C_rich_text &doc, int32_t max)
    {
        SetNarrow(doc, text);
        return screen.canvas.MeasureText(doc.narrow_text.Chars(), false, CHARSET_LATIN1, 0, flags, max, &doc);
    }
    void SetNarrow(C_rich_text &doc, const std::string &text)
    {
        doc.narrow_text.AssignChars(text.data(), uint32_t(text.size()));
    }
    // The line lengths FitLine gives for the document's whole text.
    std::vector<int32_t> Lines(C_rich_text &doc, int32_t width)
    {
        std::vector<int32_t> out;
        S_text_style style = doc.first_line_style;
        for (int32_t at = 0; at < int32_t(doc.narrow_text.Length()) && out.size() < 50;) {
            int32_t h;
            int32_t n = screen.canvas.FitLine(doc.narrow_text.Chars() + at, false, width, &doc, style, h, 0);
            if (!n)
                break;
            out.push_back(n);
            at += n;
        }
        return out;
    }
    // Columns of the leftmost and rightmost changed pixels (-1 when none).
    std::pair<int, int> InkColumns(uint32_t background)
    {
        int lo = -1, hi = -1;
        for (int y = 0; y < screen.display.GetHeight(); ++y)
            for (int x = 0; x < screen.display.GetWidth(); ++x)
                if (screen.display.Pixel(x, y) != background) {
                    lo = lo < 0 || x < lo ? x : lo;
                    hi = x > hi ? x : hi;
                }
        return {lo, hi};
    }

    S_test_screen screen{200, 120, 16};
};

TEST_F(C_layout, MeasureText)
{
    C_rich_text doc;
    S_inline_image image;
    image.width = 10;
    doc.inline_images.PushBack(image);
    image.framed = 1;
    doc.inline_images.PushBack(image);
    const std::string nav = Code(RICH_NAV_STOP, {'A', 'B'});
    const struct {
        std::string text;
        int32_t flags, max, expected;
    } cases[] = {
        {"", 0, 0, 0},
        {"a", 0, 0, 3},
        {"ab", 0, 0, 7},
        {"abc", 0, 0, 11},
        {"ab", TEXT_BOLD, 0, 9},           // bold extra advance 1 each
        {"abcdef", 0, 3, 11},              // at most 3 characters
        {"ab\ncd", 0, 0, 7},               // a line feed ends it
        {"a" + nav + "b", 0, 0, 7},        // the navigation stop is no character
        {"a" + Code(RICH_IMAGE, {0, 0}), 0, 0, 4 + 10},       // no gap after an image
        {"a" + Code(RICH_IMAGE, {1, 0}), 0, 0, 4 + 12},       // framed: 2 more
        {"a" + Code(RICH_IMAGE, {9, 0}) + "b", 0, 0, 7},      // no such image
        {Code(RICH_STYLE, {0, 4}) + "ab", 0, 0, 9},            // a style code makes it bold
        {"ab" + Code(RICH_STYLE, {0, 4}), 0, 5, 7},            // the code does not fit the budget
    };
    for (const auto &c : cases)
        EXPECT_EQ(Measure(c.text, c.flags, doc, c.max), c.expected) << c.text.size() << " bytes";
    const char16_t wide[] = u"abc";
    EXPECT_EQ(screen.canvas.MeasureText(wide, true, CHARSET_UNKNOWN, 0, 0, 0, nullptr), 11);
}

TEST_F(C_layout, FitLineTable)
{
    const struct {
        const char *text;
        int32_t width;
        std::vector<int32_t> lines;
    } cases[] = {
        {"aaa bbb ccc", 20, {4, 4, 3}},      // breaks after spaces
        {"abcdefgh", 20, {5, 3}},            // no break: all before the unit that overflows
        {"ab\ncd", 100, {3, 2}},             // the line feed ends its line
        {"a, b.c d", 12, {3, 2, 3}},         // after ", " and after "." before a blank
        {"a.bc", 12, {3, 1}},                // "." followed by a letter: no break
        {"abc", 11, {2, 1}},                 // 12 pixels needed for three
        {"abc", 12, {3}},
        {"x\r\ny", 100, {3, 1}},             // 13 consumed without width
    };
    for (const auto &c : cases) {
        C_rich_text doc;
        SetNarrow(doc, c.text);
        EXPECT_EQ(Lines(doc, c.width), c.lines) << c.text << " in " << c.width;
    }
}

TEST_F(C_layout, FitLineHeightsStylesAndElements)
{
    C_rich_text doc;
    S_inline_image image;
    image.width = 8;
    image.height = 30;
    doc.inline_images.PushBack(image);
    // "ab", larger font, "cd", image, "e": heights and where the style stands.
    std::string text = "ab" + Code(RICH_FONT, {0xff, 1}) + "cd" + Code(RICH_IMAGE, {0, 0}) + "e";
    SetNarrow(doc, text);
    S_text_style style = doc.first_line_style;
    int32_t h = 0;
    EXPECT_EQ(screen.canvas.FitLine(doc.narrow_text.Chars(), false, 100, &doc, style, h, 0), int32_t(text.size()));
    EXPECT_EQ(h, 30);
    EXPECT_EQ(style.font_index, 1);
    // Cut before "cd": the font code at the end goes to the next line, the style stays as before it.
    style = doc.first_line_style;
    EXPECT_EQ(screen.canvas.FitLine(doc.narrow_text.Chars(), false, 9, &doc, style, h, 0), 2);
    EXPECT_EQ(style.font_index, -1);
    EXPECT_EQ(h, 11);
    // A rule alone is a line of height 1; after text it starts the next line.
    std::string rule = Code(RICH_RULE, {0, 0, 0, 0xff, 64});
    SetNarrow(doc, rule + "ab");
    style = doc.first_line_style;
    EXPECT_EQ(screen.canvas.FitLine(doc.narrow_text.Chars(), false, 100, &doc, style, h, 0), 7);
    EXPECT_EQ(h, 1);
    SetNarrow(doc, "ab" + rule);
    EXPECT_EQ(screen.canvas.FitLine(doc.narrow_text.Chars(), false, 100, &doc, style, h, 0), 2);
    // A style code without a document ends the line.
    std::string styled = "ab" + Code(RICH_STYLE, {0, 4}) + "cd";
    EXPECT_EQ(screen.canvas.FitLine(styled.c_str(), false, 100, nullptr, style, h, 0), 2);
}

TEST_F(C_layout, RunsAlignmentAndEllipsis)
{
    const uint32_t white = 0xffff;
    const struct {
        int32_t x, flags, limit;
        int32_t width, first_column, last_column_below;
    } cases[] = {
        {10, 0, 0, 31, 9, 10 + 32},                  // all 8 characters
        {10, 0, -20, 19, 9, 10 + 20},                // 4 characters and an ellipsis in 20 pixels
        {100, TEXT_RIGHT, -20, 19, 79, 100},         // capped first: starts at x - 20
        {100, TEXT_CENTRE, 0, 31, 100 - 15 - 1, 100 + 16 + 1},
    };
    for (const auto &c : cases) {
        screen.Clear(white);
        EXPECT_EQ(screen.canvas.DrawText("abcdefgh", false, c.x, 10, CHARSET_LATIN1, 0, c.flags, 0xff000000u, c.limit),
                  c.width)
            << c.x << " " << c.flags << " " << c.limit;
        std::pair<int, int> ink = InkColumns(white);
        EXPECT_EQ(ink.first, c.first_column) << c.x << " " << c.flags;
        EXPECT_LT(ink.second, c.last_column_below) << c.x << " " << c.flags;
    }
}

// A shadow of strength 0x40 under an opaque text is the text in black at alpha 0x3f
// (0x40 x 0xff / 256), one pixel right and down, drawn first.
TEST_F(C_layout, ShadowIsDrawnFirstAndOffset)
{
    screen.Clear(0xffff);
    screen.canvas.DrawText("ab", false, 10, 10, CHARSET_LATIN1, 0, 0x40 << TEXT_SHADOW_SHIFT, 0xff0000ffu, 0);
    std::vector<uint32_t> shadowed = screen.display.AllPixels();
    screen.Clear(0xffff);
    screen.canvas.DrawText("ab", false, 11, 11, CHARSET_LATIN1, 0, 0, 0x3f000000u, 0);
    screen.canvas.DrawText("ab", false, 10, 10, CHARSET_LATIN1, 0, 0, 0xff0000ffu, 0);
    EXPECT_EQ(shadowed, screen.display.AllPixels());
    screen.Clear(0xffff);
    screen.canvas.DrawText("ab", false, 10, 10, CHARSET_LATIN1, 0, 0, 0xff0000ffu, 0);
    EXPECT_NE(shadowed, screen.display.AllPixels());
}

// A text too long for its box shows its end; a short one starts at the box's left edge.
TEST_F(C_layout, TextTailKeepsTheEndVisible)
{
    EXPECT_EQ(MeasureWideText(screen.canvas, u"abcdefgh", 0, 0, 0), 31);
    EXPECT_EQ(MeasureWideText(screen.canvas, u"abcdefgh", 0, TEXT_BOLD, 2), 9);
    const struct {
        const char *text;
        int first_column, last_column;
    } cases[] = {{"abcdefgh", 40, 59}, {"ab", 40, 47}};   // cut to the box: nothing left of x
    for (const auto &c : cases) {
        screen.Clear(0xffff);
        DrawTextTail(screen.canvas, c.text, 40, 10, 0, 0xff000000u, 20);
        std::pair<int, int> ink = InkColumns(0xffff);
        EXPECT_EQ(ink.first, c.first_column) << c.text;
        EXPECT_LE(ink.second, c.last_column) << c.text;
        EXPECT_EQ(screen.canvas.GetClip().width, 200) << "the clip is reset";
    }
}

TEST_F(C_layout, WrapTextForCaret)
{
    C_vector<S_text_line> lines;
    int32_t line = -1, column = -1, x = -1;
    WrapTextForCaret(screen.canvas, u"aaa bbb\n", 0, 20, 6, lines, line, column, x);
    ASSERT_EQ(lines.Size(), 3u);   // "aaa ", "bbb\n" and the empty line after the line feed
    EXPECT_EQ(lines[0].length, 4);
    EXPECT_EQ(lines[1].length, 4);
    EXPECT_EQ(lines[2].length, 0);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(x, 7 - 2);   // two characters less half the average width
    lines.Clear();
    WrapTextForCaret(screen.canvas, u"ab", 0, 20, 0, lines, line, column, x);
    ASSERT_EQ(lines.Size(), 1u);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(x, 0);
}

class C_document_view : public C_layout {
protected:
    // Paragraphs of words with style changes between them, in a 40 x 33 area (three lines).
    void Build(C_rich_text &doc)
    {
        C_rich_stream s;
        S_text_style cur;
        cur.Reset();
        std::mt19937 rng(5);
        for (int p = 0; p < 6; ++p) {
            for (int word = 0; word < 7; ++word) {
                S_text_style want = cur;
                want.flags = int8_t(rng() % 2 ? 4 : 0);
                want.colour = 0xff000000u | (rng() & 0xffffff);
                WriteStyleChange(cur, want, s);
                for (int i = 0; i < 1 + int(rng() % 4); ++i)
                    WriteRichChar(s, char16_t('a' + rng() % 26));
                WriteRichChar(s, ' ');
            }
            WriteRichChar(s, '\n');
        }
        AssignRichStream(s, doc.narrow_text);
        doc.area = S_rect{10, 10, 40, 33};
        LayoutRichText(screen.canvas, doc, 0);
    }
};

TEST_F(C_document_view, ScrollDownThenUpReturns)
{
    C_rich_text doc;
    Build(doc);
    ASSERT_GT(doc.line_count, 10);
    EXPECT_EQ(doc.total_height, 11 * doc.line_count);
    for (int32_t start : {0, 5, 11, 30, 47}) {
        for (int32_t d : {1, 3, 10, 11, 12, 25, 40}) {
            doc.first_visible_offset = 0;
            doc.pixel_offset = doc.position = 0;
            doc.first_line_style.Reset();
            ScrollRichText(screen.canvas, doc, start, 0);
            const int32_t offset = doc.first_visible_offset, pixels = doc.pixel_offset, position = doc.position;
            const S_text_style style = doc.first_line_style;
            ASSERT_EQ(ScrollRichText(screen.canvas, doc, d, 0), 1);
            const int32_t moved = doc.position - position;
            ScrollRichText(screen.canvas, doc, -moved, 0);
            EXPECT_EQ(doc.first_visible_offset, offset) << start << " " << d;
            EXPECT_EQ(doc.pixel_offset, pixels) << start << " " << d;
            EXPECT_EQ(doc.position, position);
            EXPECT_EQ(doc.first_line_style, style) << start << " " << d;
            // The offset and pixel offset agree with the heights of the lines above.
            EXPECT_EQ(RichTextHeightBefore(screen.canvas, doc, doc.first_visible_offset, 0) + doc.pixel_offset,
                      doc.position);
        }
    }
}

TEST_F(C_document_view, ScrollStopsAtTheEnds)
{
    C_rich_text doc;
    Build(doc);
    EXPECT_EQ(ScrollRichText(screen.canvas, doc, -5, 0), 0);
    EXPECT_EQ(ScrollRichText(screen.canvas, doc, 100000, 0), 1);
    EXPECT_EQ(doc.position, doc.total_height - doc.area.height);
    EXPECT_EQ(ScrollRichText(screen.canvas, doc, 1, 0), 0);
    EXPECT_EQ(ScrollRichText(screen.canvas, doc, -100000, 0), 1);
    EXPECT_EQ(doc.position, 0);
    EXPECT_EQ(doc.first_visible_offset, 0);
    EXPECT_EQ(doc.pixel_offset, 0);
}

// Scrolling up one line from the paragraph after one that wraps into three lands on its last line.
TEST_F(C_document_view, ScrollUpLandsOnTheLastWrappedLine)
{
    C_rich_text doc;
    SetNarrow(doc, "aaa bbb ccc\nddd");
    doc.area = S_rect{0, 0, 20, 11};
    LayoutRichText(screen.canvas, doc, 0);
    ASSERT_EQ(doc.line_count, 4);
    ScrollRichText(screen.canvas, doc, 33, 0);
    EXPECT_EQ(doc.first_visible_offset, 12);
    ScrollRichText(screen.canvas, doc, -11, 0);
    EXPECT_EQ(doc.first_visible_offset, 8);
    EXPECT_EQ(doc.pixel_offset, 0);
}

TEST_F(C_document_view, RuleEndsTheLineAndIsCentred)
{
    C_rich_text doc;
    C_rich_stream s;
    WriteRule(s, 0xff000000u, 50);
    for (char c : std::string("ab"))
        WriteRichChar(s, char16_t(c));
    AssignRichStream(s, doc.narrow_text);
    doc.area = S_rect{0, 20, 200, 60};
    screen.Clear(0xffff);
    LayoutRichText(screen.canvas, doc, 0);
    DrawRichText(screen.canvas, doc, nullptr, 0);
    int rule = 0;
    for (int x = 0; x < 200; ++x)
        rule += screen.display.Pixel(x, 20) == 0;
    EXPECT_EQ(rule, 100);
    EXPECT_EQ(screen.display.Pixel(49, 20), 0xffffu);
    EXPECT_EQ(screen.display.Pixel(50, 20), 0u);
    EXPECT_EQ(screen.display.Pixel(149, 20), 0u);
    EXPECT_EQ(screen.display.Pixel(150, 20), 0xffffu);
}

// The navigation stop's operand bytes are never drawn as characters.
TEST_F(C_document_view, NavigationStopDrawsNothing)
{
    C_rich_text plain, with_stop;
    SetNarrow(plain, "ab");
    SetNarrow(with_stop, "a" + Code(RICH_NAV_STOP, {'W', 'W'}) + "b");
    std::vector<uint32_t> pictures[2];
    C_rich_text *docs[2] = {&plain, &with_stop};
    for (int i = 0; i < 2; ++i) {
        docs[i]->area = S_rect{0, 0, 100, 20};
        screen.Clear(0xffff);
        LayoutRichText(screen.canvas, *docs[i], 0);
        DrawRichText(screen.canvas, *docs[i], nullptr, 0);
        pictures[i] = screen.display.AllPixels();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(plain.total_height, with_stop.total_height);
}

}  // namespace
