// Hostile documents laid out, scrolled and drawn with the fixed-width test font
// (TextLayoutHostile runs again in the sanitizer build).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "font_test_support.h"
#include "rich_text.h"
#include "text_layout.h"

namespace {

// Random bytes (mostly codes) and truncated code sequences: laying out, scrolling and drawing
// stay inside the stream and the image and icon lists.
TEST(TextLayoutHostile, RandomDocuments)
{
    S_test_screen screen(120, 80, 16);
    LoadFixedWidthFont(screen.canvas);
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        C_rich_text doc;
        S_inline_image image;
        image.width = 5;
        image.height = 7;
        doc.inline_images.PushBack(image);
        S_inline_icon icon;
        icon.width = 4;
        icon.height = 4;
        doc.inline_icons.PushBack(icon);
        std::string bytes;
        const size_t n = rng() % 80;
        for (size_t i = 0; i < n; ++i) {
            uint32_t k = rng() % 10;
            bytes += char(k < 5 ? 16 + rng() % 11 : k < 6 ? rng() % 4 : k < 7 ? '\n' : 'a' + rng() % 26);
        }
        doc.narrow_text.AssignChars(bytes.data(), uint32_t(bytes.size()));
        doc.area = S_rect{int32_t(rng() % 20), int32_t(rng() % 20), 1 + int32_t(rng() % 90), 1 + int32_t(rng() % 60)};
        doc.link_targets.PushBack(Cstr_c("x"));
        doc.selected_link_id = int32_t(rng() % 3);
        doc.highlight_start = int32_t(rng() % 20);
        doc.highlight_end = rng() % 2 ? int32_t(rng() % 40) : 0;
        LayoutRichText(screen.canvas, doc, int32_t(rng() % 2));
        for (int i = 0; i < 6; ++i) {
            ScrollRichText(screen.canvas, doc, int32_t(rng() % 41) - 20, 0);
            DrawRichText(screen.canvas, doc, nullptr, 0);
            ASSERT_GE(doc.first_visible_offset, 0);
            ASSERT_LE(doc.first_visible_offset, int32_t(bytes.size()));
        }
        screen.canvas.MeasureText(doc.narrow_text.Chars(), false, CHARSET_LATIN1, 0, 0, 0, &doc);
        NextLink(doc);
        PreviousLink(doc);
    }
}

// Every prefix of a real stream (styles, colours, backgrounds, links, wide characters, an image,
// a rule): a code cut off at the end is never read past the stream.
TEST(TextLayoutHostile, TruncatedStreams)
{
    S_test_screen screen(120, 80, 32);
    LoadFixedWidthFont(screen.canvas);
    C_rich_stream s;
    S_text_style cur;
    cur.Reset();
    WriteStyledRun(cur, s, u"Größe \u0107\u03c9 ", TEXT_BOLD | TEXT_CENTRE, 0xff102030u);
    S_text_style want = cur;
    want.background = 0xffeeddccu;
    want.font_index = 1;
    WriteStyleChange(cur, want, s);
    const uint8_t id[2] = {0, 0};
    WriteRichCode(RICH_LINK_BEGIN, id, id + 1, 1, s);
    WriteRichChar(s, 'l');
    WriteRichCode(RICH_LINK_END, id, id + 1, 1, s);
    WriteRichCode(RICH_NAV_STOP, id, id + 1, 1, s);
    WriteRichCode(RICH_IMAGE, id, id + 1, 1, s);
    WriteRule(s, 0xff000000u, 40);
    WriteRichCode(RICH_ICON, id, id + 1, 1, s);
    for (uint32_t n = 0; n <= s.Size(); ++n) {
        C_rich_text doc;
        S_inline_image image;
        image.width = image.height = 3;
        doc.inline_images.PushBack(image);
        doc.link_targets.PushBack(Cstr_c("t"));
        doc.narrow_text.AssignChars(s.Data(), n);
        doc.area = S_rect{2, 2, 60, 30};
        doc.selected_link_id = 0;
        LayoutRichText(screen.canvas, doc, 0);
        DrawRichText(screen.canvas, doc, nullptr, 0);
        ScrollRichText(screen.canvas, doc, 7, 0);
        ScrollRichText(screen.canvas, doc, -7, 0);
        EXPECT_EQ(doc.first_visible_offset, 0) << n;
        screen.canvas.MeasureText(doc.narrow_text.Chars(), false, CHARSET_LATIN1, 0, 0, 0, &doc);
    }
}

}  // namespace
