// The platform fonts, drawn with FreeType from Debian's font files. Which files draw a face comes
// from the face list "faces.txt" of the font folder, one face a line:
//     NewTimes = DejaVuSerif.ttf, DejaVuSerif-Bold.ttf, DejaVuSerif-Italic.ttf, DejaVuSerif-BoldItalic.ttf
// (regular, bold, italic, bold italic; names compared without case). Without a list, or for a face
// it does not name, the built-in list below holds; any other face is drawn with DejaVu Sans.
// The font folder, and where font files are looked up, in this order:
//   1. the folder in env KOVA_FONT_DIR;
//   2. the device's "\Windows\Fonts" folder (a device set-up may copy the fonts there);
//   3. /usr/share/fonts/truetype/dejavu (Debian's fonts-dejavu-core; the host's files are
//      visible under qemu-user).
// Without a font file the text is measured as empty and nothing is drawn (said once on stderr).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include "cehost.h"
#include "gdi_internal.h"

namespace cehost {
namespace {

enum FaceStyle { REGULAR, BOLD, OBLIQUE, BOLD_OBLIQUE };
struct FaceFiles {
    std::string files[4];
};
const FaceFiles kSans = {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                          "DejaVuSans-BoldOblique.ttf"}};
// Faces the system asks for by name, when the font folder's list does not say otherwise.
const struct {
    const char *face;
    FaceFiles files;
} kBuiltInFaces[] = {
    {"newtimes", {{"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
                   "DejaVuSerif-BoldItalic.ttf"}}},
};

std::mutex g_lock;
FT_Library g_library = nullptr;
std::map<std::string, FT_Face> g_faces;          // by file name
std::map<std::string, FaceFiles> *g_face_list = nullptr;

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string FindFontFile(const std::string &name)
{
    if (const char *dir = std::getenv("KOVA_FONT_DIR")) {
        std::string p = std::string(dir) + "/" + name;
        if (Exists(p))
            return p;
    }
    std::string host;
    if (HostPath((u"\\Windows\\Fonts\\" + Utf16(name)).c_str(), host) && Exists(host))
        return host;
    std::string p = "/usr/share/fonts/truetype/dejavu/" + name;
    return Exists(p) ? p : std::string();
}

std::string Lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The face list: built in, then the font folder's "faces.txt" over it.
const std::map<std::string, FaceFiles> &FaceList()
{
    if (g_face_list)
        return *g_face_list;
    g_face_list = new std::map<std::string, FaceFiles>;
    for (const auto &f : kBuiltInFaces)
        (*g_face_list)[f.face] = f.files;
    std::string list = FindFontFile("faces.txt");
    std::ifstream in(list);
    std::string line;
    while (list.size() && std::getline(in, line)) {
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        FaceFiles files;
        std::string rest = line.substr(eq + 1);
        for (int i = 0; i < 4; ++i) {
            size_t comma = rest.find(',');
            files.files[i] = Trim(rest.substr(0, comma));
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
            if (files.files[i].empty())
                files.files[i] = files.files[0];
        }
        if (!files.files[0].empty())
            (*g_face_list)[Lower(Trim(line.substr(0, eq)))] = files;
    }
    return *g_face_list;
}

const FaceFiles &FilesOf(const LOGFONTW &font)
{
    std::string name;
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
        name += char(font.lfFaceName[i] < 128 ? std::tolower(font.lfFaceName[i]) : '?');
    const auto &list = FaceList();
    auto it = list.find(name);
    return it == list.end() ? kSans : it->second;
}

FT_Face LoadFace(const std::string &name)
{
    auto it = g_faces.find(name);
    if (it != g_faces.end())
        return it->second;
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    std::string file = FindFontFile(name);
    if (file.empty() || FT_New_Face(g_library, file.c_str(), 0, &face) != 0)
        face = nullptr;
    g_faces[name] = face;
    return face;
}

// The face of the files for the style, falling back to the regular one, then to DejaVu Sans;
// null without font files.
FT_Face Face(const FaceFiles &files, FaceStyle style)
{
    if (FT_Face f = LoadFace(files.files[style]))
        return f;
    if (FT_Face f = LoadFace(files.files[REGULAR]))
        return f;
    if (&files != &kSans)
        return Face(kSans, style);
    static bool said = false;
    if (!said)
        std::fprintf(stderr, "cehost: no DejaVu Sans font found; text is not drawn\n");
    said = true;
    return nullptr;
}

// Selects the face and size of a logical font. Positive heights are cell heights (ascent plus
// descent), negative ones character (em) heights.
FT_Face SizedFace(const LOGFONTW &font)
{
    FaceStyle style = FaceStyle((font.lfWeight >= 600 ? BOLD : REGULAR) | (font.lfItalic ? OBLIQUE : 0));
    FT_Face face = Face(FilesOf(font), style);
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

bool FontMetrics(const LOGFONTW &font, int &height, int &ascent, int &internal_leading,
                 int &average_width, int &max_width)
{
    std::lock_guard<std::mutex> hold(g_lock);
    height = ascent = internal_leading = average_width = max_width = 0;
    FT_Face face = SizedFace(font);
    if (!face)
        return false;
    Metrics(font, face, height, ascent);
    long em = face->size->metrics.y_ppem;
    internal_leading = std::max(0, height - int(em));
    const TT_OS2 *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long units = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->max_advance_width / 2;
    average_width = int((units * em + face->units_per_EM / 2) / face->units_per_EM);
    max_width = int((face->max_advance_width * em + face->units_per_EM / 2) / face->units_per_EM);
    return true;
}

void DrawTextLine(const Surface &s, const LOGFONTW &font, const WCHAR *text, int count, int x,
                  int y, const RECT &clip, uint32_t rgb, bool baseline)
{
    std::lock_guard<std::mutex> hold(g_lock);
    FT_Face face = SizedFace(font);
    if (!face)
        return;
    int height, ascent;
    Metrics(font, face, height, ascent);
    // The escapement turns the text counter-clockwise on the screen; whole quarter turns exactly.
    int tenths = ((font.lfEscapement % 3600) + 3600) % 3600;
    double angle = tenths * 3.14159265358979323846 / 1800;
    static const long kQuarterCos[] = {65536, 0, -65536, 0}, kQuarterSin[] = {0, 65536, 0, -65536};
    long c16 = tenths % 900 ? std::lround(std::cos(angle) * 65536) : kQuarterCos[tenths / 900];
    long s16 = tenths % 900 ? std::lround(std::sin(angle) * 65536) : kQuarterSin[tenths / 900];
    FT_Matrix turn = {FT_Fixed(c16), FT_Fixed(-s16), FT_Fixed(s16), FT_Fixed(c16)};
    // The pen in 26.6 screen pixels, from the baseline origin; "down" on the text is (sin, cos).
    // 64-bit and multiplied, not shifted: text may start left of or above the screen.
    int64_t pen_x = int64_t(x) * 64, pen_y = int64_t(y) * 64;
    if (!baseline) {
        pen_x += (int64_t(ascent) * s16) >> 10;
        pen_y += (int64_t(ascent) * c16) >> 10;
    }
    const FT_Int32 load = FT_LOAD_RENDER | (font.lfQuality == NONANTIALIASED_QUALITY ? FT_LOAD_TARGET_MONO : 0);
    const uint32_t tr = rgb >> 16 & 0xFF, tg = rgb >> 8 & 0xFF, tb = rgb & 0xFF;
    FT_Set_Transform(face, &turn, nullptr);
    for (int i = 0; i < count;) {
        uint32_t c = NextCodePoint(text, count, i);
        if (FT_Load_Char(face, c, load) != 0)
            continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap &bm = g->bitmap;
        const int64_t gx = ((pen_x + 32) >> 6) + g->bitmap_left, gy = ((pen_y + 32) >> 6) - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int64_t px64 = gx + col, py64 = gy + row;
                if (px64 < clip.left || py64 < clip.top || px64 >= clip.right || py64 >= clip.bottom)
                    continue;
                const int px = int(px64), py = int(py64);
                if (!s.Inside(px, py))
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
        // The advance is turned with the glyph (y up in FreeType).
        pen_x += g->advance.x;
        pen_y -= g->advance.y;
    }
    FT_Set_Transform(face, nullptr, nullptr);
}

}  // namespace cehost
