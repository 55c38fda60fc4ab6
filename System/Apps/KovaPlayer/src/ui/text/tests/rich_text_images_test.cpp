// Inline images of rich text: insertion, loading (a PNG made by Pillow), drawing on the line, the
// list of images drawn, and indices that name no image.
#include <gtest/gtest.h>

#include <string>

#include "font_test_support.h"
#include "rich_text.h"
#include "run_command.h"
#include "text_layout.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_rich_text_images");

class C_inline_images : public testing::Test {
protected:
    void SetUp() override
    {
        LoadFixedWidthFont(screen.canvas);
        int status = -1;
        run_command::RunCommand("/usr/bin/python3 -c \"from PIL import Image; "
                                "Image.new('RGB', (6, 4), (255, 0, 0)).save('" + g_root + "/pic.png')\"",
                                &status);
        ASSERT_EQ(status, 0);
        doc.area = S_rect{0, 0, 200, 100};
    }
    // The 6 x 4 picture loaded at its size.
    C_image *LoadPicture(S_inline_image &element)
    {
        element.width = 6;
        element.height = 4;
        element.size_given = 1;
        return LoadInlineImage(&screen.display, u"\\pic.png", doc.area, element);
    }

    S_test_screen screen{200, 100, 16};
    C_rich_text doc;
};

TEST_F(C_inline_images, InsertWritesTheCodeAndTheElement)
{
    C_rich_stream s;
    Cstr_c base("http://host/dir/");   // a base as SplitUrlBase makes it
    EXPECT_EQ(InsertImage(screen.canvas, "a.png", u"cap", 20, 10, &base, doc, s, 0x10, 1), 0);
    EXPECT_EQ(InsertImage(screen.canvas, "b.png", u"", -1, -1, nullptr, doc, s, 0, 0), 1);
    ASSERT_EQ(doc.inline_images.Size(), 2u);
    EXPECT_EQ(std::string(s.Data(), s.Size()), std::string("\x17\x00\x00\x17\x17\x01\x00\x17", 8));
    const S_inline_image &a = doc.inline_images[0], &b = doc.inline_images[1];
    EXPECT_TRUE(a.source.EqualsText("http://host/dir/a.png"));
    EXPECT_EQ(a.size_given, 1);
    EXPECT_EQ(a.framed, 1);
    EXPECT_EQ(a.flags, 0x10);
    EXPECT_EQ(b.size_given, 0);
    EXPECT_TRUE(b.source.EqualsText("b.png"));
    EXPECT_GT(b.width, 0);
    EXPECT_LE(b.width, 200);
    EXPECT_LE(b.height, 100);
}

TEST_F(C_inline_images, LoadingAndItsErrors)
{
    S_inline_image element;
    C_image *image = LoadPicture(element);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(element.image.Get(), image);
    EXPECT_EQ(element.width, 6);
    EXPECT_EQ(element.height, 4);
    image->Release();
    S_inline_image missing;
    EXPECT_EQ(LoadInlineImage(&screen.display, u"\\none.png", doc.area, missing), nullptr);
    EXPECT_TRUE(missing.caption.EqualsText(u"<file not found>"));
    EXPECT_TRUE(missing.image.IsNull());
}

// "a", the picture, the picture again, an image index beyond the list, "b": the picture sits on
// the baseline, is listed once, and the unknown index takes no room.
TEST_F(C_inline_images, DrawnOnTheLineAndListedOnce)
{
    S_inline_image element;
    C_image *image = LoadPicture(element);
    ASSERT_NE(image, nullptr);
    doc.inline_images.PushBack(element);
    const std::string code = std::string("\x17\x00\x00\x17", 4), stray = std::string("\x17\x09\x00\x17", 4);
    const std::string text = "a" + code + code + stray + "b";
    doc.narrow_text.AssignChars(text.data(), uint32_t(text.size()));
    screen.Clear(0xffff);
    LayoutRichText(screen.canvas, doc, 0);
    EXPECT_EQ(doc.total_height, 11);
    DrawRichText(screen.canvas, doc, nullptr, 0);
    ASSERT_EQ(doc.images_drawn.Size(), 1u);
    EXPECT_EQ(doc.images_drawn[0], image);
    // "a" takes 4 pixels, then two pictures of 6 from x = 4 with their bottom on row 10.
    const uint32_t red = 0xf800;
    for (int x = 4; x < 16; ++x) {
        EXPECT_EQ(screen.display.Pixel(x, 10), red) << x;
        EXPECT_EQ(screen.display.Pixel(x, 7), red) << x;
        EXPECT_NE(screen.display.Pixel(x, 6), red) << x;
    }
    // "b" right after them: its glyph's first ink column is x - 1 = 15 + 1.
    EXPECT_EQ(screen.canvas.MeasureText(doc.narrow_text.Chars(), false, CHARSET_LATIN1, 0, 0, 0, &doc), 4 + 12 + 3);
    image->Release();
}

}  // namespace
