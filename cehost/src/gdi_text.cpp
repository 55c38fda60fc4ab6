// The platform fonts, drawn with FreeType. DejaVu Sans stands in for every face the program asks
// for (bold and oblique as asked). The font files are looked up in this order:
//   1. the folder in env KOVA_FONT_DIR;
//   2. the device's "\Windows\Fonts" folder (a device set-up may copy the fonts there);
//   3. /usr/share/fonts/truetype/dejavu (Debian's fonts-dejavu-core; the host's files are
//      visible under qemu-user).
// Without a font file the text is measured as empty and nothing is drawn (said once on stderr).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include "cehost.h"
#include "gdi_internal.h"

namespace cehost {
namespace {

enum FaceStyle { REGULAR, BOLD, OBLIQUE, BOLD_OBLIQUE };
const char *const kFaceFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                  "DejaVuSans-BoldOblique.ttf"};

std::mutex g_lock;
FT_Library g_library = nullptr;
std::map<int, FT_Face> g_faces;

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string FindFontFile(const char *name)
{
    if (const char *dir = std::getenv("KOVA_FONT_DIR")) {
        std::string p = std::string(dir) + "/" + name;
        if (Exists(p))
            return p;
    }
    std::string host;
    if (HostPath((u"\\Windows\\Fonts\\" + Utf16(name)).c_str(), host) && Exists(host))
        return host;
    std::string p = std::string("/usr/share/fonts/truetype/dejavu/") + name;
    return Exists(p) ? p : std::string();
}

// The face for the style, falling back to the regular one; null without font files.
FT_Face Face(FaceStyle style)
{
    auto it = g_faces.find(style);
    if (it != g_faces.end())
        return it->second;
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    std::string file = FindFontFile(kFaceFiles[style]);
    if (file.empty() || FT_New_Face(g_library, file.c_str(), 0, &face) != 0) {
        face = nullptr;
        if (style != REGULAR)
            face = Face(REGULAR);
        else
            std::fprintf(stderr, "cehost: no DejaVu Sans font found; text is not drawn\n");
    }
    g_faces[style] = face;
    return face;
}

// Selects the face and size of a logical font. Positive heights are cell heights (ascent plus
// descent), negative ones character (em) heights.
FT_Face SizedFace(const LOGFONTW &font)
{
    FaceStyle style = FaceStyle((font.lfWeight >= 600 ? BOLD : REGULAR) | (font.lfItalic ? OBLIQUE : 0));
    FT_Face face = Face(style);
    if (!face)
        return nullptr;
    long height = font.lfHeight ? font.lfHeight : 12;
    long em;
    if (height < 0) {
        em = -height;
    } else {
        long cell = face->ascender - face->descender;
        em = std::max(1L, (height * face->units_per_EM + cell / 2) / cell);
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::min(em, 1000L))) != 0)
        return nullptr;
    return face;
}

// UTF-16 -> code points, pairs of surrogates joined.
uint32_t NextCodePoint(const WCHAR *text, int count, int &i)
{
    uint32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < count && text[i] >= 0xDC00 && text[i] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

// A positive height asked for is the cell height exactly; the ascent is its share of it.
void Metrics(const LOGFONTW &font, FT_Face face, int &height, int &ascent)
{
    long asked = font.lfHeight ? font.lfHeight : 12;
    if (asked > 0) {
        long cell = face->ascender - face->descender;
        height = int(asked);
        ascent = int((asked * face->ascender + cell / 2) / cell);
        return;
    }
    ascent = int((face->size->metrics.ascender + 63) >> 6);
    int descent = int((-face->size->metrics.descender + 63) >> 6);
    height = ascent + descent;
}

}  // namespace

bool TextExtent(const LOGFONTW &font, const WCHAR *text, int count, int &width, int &height,
                int &ascent)
{
    std::lock_guard<std::mutex> hold(g_lock);
    width = height = ascent = 0;
    FT_Face face = SizedFace(font);
    if (!face)
        return true;
    Metrics(font, face, height, ascent);
    long advance = 0;
    for (int i = 0; i < count;) {
        uint32_t c = NextCodePoint(text, count, i);
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            advance += face->glyph->advance.x;
    }
    width = int((advance + 32) >> 6);
    return true;
}

void DrawTextLine(const Surface &s, const LOGFONTW &font, const WCHAR *text, int count, int x,
                  int y, const RECT &clip, uint32_t rgb)
{
    std::lock_guard<std::mutex> hold(g_lock);
    FT_Face face = SizedFace(font);
    if (!face)
        return;
    int height, ascent;
    Metrics(font, face, height, ascent);
    int baseline = y + ascent;
    long pen = long(x) << 6;
    const uint32_t tr = rgb >> 16 & 0xFF, tg = rgb >> 8 & 0xFF, tb = rgb & 0xFF;
    for (int i = 0; i < count;) {
        uint32_t c = NextCodePoint(text, count, i);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap &bm = g->bitmap;
        int gx = int((pen + 32) >> 6) + g->bitmap_left, gy = baseline - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                int px = gx + int(col), py = gy + int(row);
                if (px < clip.left || py < clip.top || px >= clip.right || py >= clip.bottom ||
                    !s.Inside(px, py))
                    continue;
                const unsigned char *line = bm.buffer + int(row) * bm.pitch;
                uint32_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? ((line[col / 8] >> (7 - col % 8) & 1) ? 255 : 0)
                                 : line[col];
                if (!a)
                    continue;
                uint32_t under = a == 255 ? 0 : s.GetRgb(px, py);
                // Coverage blends the text colour over what is there.
                auto mix = [a](uint32_t fg, uint32_t bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
                uint32_t out = mix(tr, under >> 16 & 0xFF) << 16 | mix(tg, under >> 8 & 0xFF) << 8 |
                               mix(tb, under & 0xFF);
                s.SetRgb(px, py, out);
            }
        pen += g->advance.x;
    }
}

}  // namespace cehost
