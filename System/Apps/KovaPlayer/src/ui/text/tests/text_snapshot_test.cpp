// Sample texts in English and German (the archive's two languages, accents included) in the four
// turns, in the bitmap fonts and in the system font, at 16 and 32 bits, drawn through the display
// onto the emulated screen and compared with the references in tests/snapshots/.
// KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (look at them before committing).
// Bitmap-font screens must match pixel for pixel; system-font screens, drawn by the host's
// FreeType, may differ in at most 0.5 % of their pixels.
// KOVA_TEST_USES kova_resources: the shipped font sheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "build_product.h"
#include "cehost.h"
#include "font_test_support.h"
#include "rich_text.h"
#include "run_command.h"
#include "screen_display.h"
#include "text_layout.h"
#include "utf8.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_text_snapshot");
const std::string kSnapshots = KOVA_TEST_DIR "/snapshots/";

// Text number id of a language file of the archive's sources.
Cstr_w LanguageText(const char *language, int id)
{
    std::ifstream in(std::string(KOVA_SOURCE_DIR "/System/Apps/KovaPlayer/res/lang/") + language + ".tsv");
    std::string line, prefix = std::to_string(id) + "\t";
    Cstr_w out;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            DecodeUtf8(out, line.c_str() + prefix.size());
    EXPECT_NE(out.Length(), 0u) << language << " " << id;
    return out;
}

void DrawDocument(C_ui_canvas &canvas, const Cstr_w &text, const S_rect &area)
{
    C_rich_text doc;
    doc.wide = 1;
    doc.wide_text = text;
    doc.area = area;
    LayoutRichText(canvas, doc, 0);
    DrawRichText(canvas, doc, nullptr, 0);
}

// The test screen: a title, a paragraph in each language wrapped in a document, a styled rich-text
// line, single words in four styles, and a line in each of the three other turns along the edges.
void DrawSamples(C_ui_canvas &canvas)
{
    const int32_t w = canvas.GetWidth();
    canvas.FillRect(S_rect{0, 0, w, canvas.GetHeight()}, 0xffffffffu);
    DrawWideText(canvas, u"Kova Player", 22, 4, 1, TEXT_BOLD, 0xff202080u, 0);
    DrawDocument(canvas, LanguageText("english", 25), S_rect{22, 24, w - 44, 64});
    DrawDocument(canvas, LanguageText("deutsch", 25), S_rect{22, 92, w - 44, 64});
    Cstr_w words;
    words << LanguageText("deutsch", 8) << u", " << LanguageText("deutsch", 9) << u", "
          << LanguageText("deutsch", 30) << u" 100%";
    DrawWideText(canvas, words.Chars(), 22, 164, 0, 0, 0xff000000u, 0);
    // A rich-text stream: styled runs, colours and a rule.
    C_rich_text doc;
    C_rich_stream s;
    S_text_style cur;
    cur.Reset();
    WriteStyledRun(cur, s, u"Größe ", TEXT_BOLD, 0xff0000c0u);
    WriteStyledRun(cur, s, u"Übergänge ", TEXT_ITALIC, 0xff008000u);
    WriteStyledRun(cur, s, u"Çà é ñ ł ω", -1, 0xffc00000u);
    WriteRule(s, 0xff808080u, 80);
    AssignRichStream(s, doc.narrow_text);
    doc.code_page = CHARSET_LATIN1;
    doc.area = S_rect{22, 184, w - 44, 40};
    LayoutRichText(canvas, doc, 0);
    DrawRichText(canvas, doc, nullptr, 0);
    const struct {
        const char16_t *text;
        int32_t flags;
    } styles[] = {{u"Bold", TEXT_BOLD}, {u"Italic", TEXT_ITALIC}, {u"Under", TEXT_UNDERLINE}, {u"Inverse", TEXT_INVERSE}};
    int32_t x = 22;
    for (const auto &st : styles)
        x += DrawWideText(canvas, st.text, x, 232, 0, st.flags, 0xff000000u, 0) + 8;
    DrawWideText(canvas, u"Ähnliche Größen: 0° 90° 180° 270°", 22, 252, 1, 0, 0xff000000u, -(w - 44));
    // The other turns, each along its own edge: the clip's coordinates turn with the text.
    const struct {
        const char16_t *text;
        int32_t turn;
    } turned[] = {{u"90°: Bildschirm gedreht", 1}, {u"180°: upside down", 2}, {u"270°: Drehung nach rechts", 3}};
    for (const auto &t : turned)
        DrawWideText(canvas, t.text, 30, 2, 0, t.turn << TEXT_TURN_SHIFT, 0xff800000u, 0);
}

// The screen against its reference: the number of pixels that differ (after writing the
// reference when asked to).
int DifferingPixels(const std::string &name)
{
    const std::string shot = g_root + "/" + name + ".png", reference = kSnapshots + name + ".png";
    EXPECT_TRUE(cehost::SnapshotScreen(shot));
    if (const char *update = std::getenv("KOVA_UPDATE_SNAPSHOTS"))
        if (std::string(update) == "1") {
            std::ifstream in(shot, std::ios::binary);
            std::ofstream(reference, std::ios::binary) << in.rdbuf();
        }
    // Debian's python3 with Pillow (python3-pil), whatever else the path offers.
    int status = -1;
    std::string out = run_command::RunCommand(
        "/usr/bin/python3 - <<'PYTHON_END'\n"
        "from PIL import Image, ImageChops\n"
        "a = Image.open('" + shot + "').convert('RGB')\n"
        "b = Image.open('" + reference + "').convert('RGB')\n"
        "assert a.size == b.size, (a.size, b.size)\n"
        "d = ImageChops.difference(a, b).convert('L')\n"
        "print(sum(1 for v in d.getdata() if v))\n"
        "PYTHON_END\n",
        &status);
    EXPECT_EQ(status, 0) << out;
    return status == 0 ? std::atoi(out.c_str()) : -1;
}

class C_text_snapshot : public testing::TestWithParam<int> {};

TEST_P(C_text_snapshot, BitmapFonts)
{
    const int bits = GetParam();
    S_screen_display s(240, 320, bits);
    ASSERT_NE(s.display, nullptr);
    C_zip_archive *archive = OpenShippedArchive(g_root, KOVA_PRODUCT(kova_resources));
    ASSERT_NE(archive, nullptr);
    s.canvas.LoadBitmapFonts(archive, 1);
    archive->Release();
    DrawSamples(s.canvas);
    s.Show();
    EXPECT_EQ(DifferingPixels("text_bitmap_" + std::to_string(bits)), 0);
}

TEST_P(C_text_snapshot, SystemFont)
{
    const int bits = GetParam();
    S_screen_display s(240, 320, bits);
    ASSERT_NE(s.display, nullptr);
    s.canvas.SetupSystemFonts(0, true);
    DrawSamples(s.canvas);
    s.Show();
    EXPECT_LE(DifferingPixels("text_system_" + std::to_string(bits)), 240 * 320 / 200);
}

// Named by the depth in bits ("16", "32").
INSTANTIATE_TEST_SUITE_P(Depths, C_text_snapshot, testing::Values(16, 32), testing::PrintToStringParamName());

}  // namespace

C_application *CreateApplication() { return nullptr; }
