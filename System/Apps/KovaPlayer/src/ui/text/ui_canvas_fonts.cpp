// The canvas's fonts: the bitmap fonts' sizes and characters, the system font's set-up and
// characters, measuring and line fitting.
#include <climits>

#include "archive_file.h"
#include "bitmap.h"
#include "colour_ops.h"
#include "fatal_error.h"
#include "mem_alloc.h"
#include "pixel_converter.h"
#include "rect_ops.h"
#include "rich_text.h"
#include "ui_canvas.h"

namespace {

// True only for ASCII A to Z and a to z. DrawChar swaps these letters for their shortened forms
// when an accent sits above them.
bool IsLatinLetter(uint32_t g) { return (g >= 'A' && g <= 'Z') || (g >= 'a' && g <= 'z'); }

// The drawn glyph code of a unit: unmapped codes '.', shortened letters under an accent above.
uint32_t GlyphOf(char16_t c, int32_t &accent)
{
    uint32_t g = MapCharToGlyph(c, accent);
    // The accent that MapCharToGlyph reported is kept even when the glyph falls back to '.'.
    if (g < GLYPH_FIRST_CODE || g >= GLYPH_FIRST_CODE + GLYPH_COUNT)
        g = '.';
    return g;
}

// Bold sets bit 0 and italic sets bit 1, so the result runs from 0 to 3 and bold italic is 3.
// DrawChar widens the box by bold_extra_cell for bit 0 and by 3 pixels for bit 1.
int32_t StoreOf(int32_t flags) { return (flags & TEXT_BOLD ? 1 : 0) + (flags & TEXT_ITALIC ? 2 : 0); }

// The largest system-font size index: beyond it a settings file could ask for fonts taller than
// the screen (its rows would have no height left).
const int32_t SYSTEM_FONT_INDEX_MAX = 10;

}  // namespace

void C_ui_canvas::SelectFontSize(int32_t size_index)
{
    const uint32_t most = FONT_SIZE_INDEX_MAX;
    // The cast to unsigned makes a negative index huge, so it is clamped as well: -1 selects
    // FONT_SIZE_INDEX_MAX, as does any index above it.
    const uint32_t s = uint32_t(size_index) > most ? most : uint32_t(size_index);
    // font_row_ points at table entry s, so metrics_ takes entries s and s+1. The larger font of
    // one index is therefore the text font of the next.
    font_row_ = FONT_SIZE_TABLE + s;
    metrics_[0] = font_row_[0];
    metrics_[1] = font_row_[1];
}

namespace {

// "Font\06x08.pcx": the cell width and height in two digits each.
void SheetName(const S_font_metrics &m, char16_t (&name)[16])
{
    const char16_t *prefix = u"Font\\";
    int n = 0;
    while (*prefix)
        name[n++] = *prefix++;
    const int32_t parts[2] = {m.cell_width, m.cell_height};
    for (int i = 0; i < 2; ++i) {
        if (i)
            name[n++] = 'x';
        // Only the last two decimal digits of each value are written, with a leading zero: 6 and 8
        // give "06x08", and 112 would give "12". The name is always 14 units plus the terminator,
        // which fits in 16.
        name[n++] = char16_t('0' + parts[i] / 10 % 10);
        name[n++] = char16_t('0' + parts[i] % 10);
    }
    for (const char16_t *ext = u".pcx"; *ext;)
        name[n++] = *ext++;
    name[n] = 0;
}

}  // namespace

void C_ui_canvas::LoadBitmapFonts(C_archive *archive, int32_t size_index)
{
    // This must come first, because the sheet names and the fonts' metrics are read from
    // font_row_.
    SelectFontSize(size_index);
    // One bitmap is loaded with each sheet in turn and is released after the loop.
    C_bitmap *sheet = CreateBitmap(display_);
    const S_pixel_format &format = display_->GetPixelFormat();
    for (int32_t f = 0; f < 2; ++f) {
        char16_t name[16];
        SheetName(font_row_[f], name);
        // A missing sheet or a font that cannot be built ends the program, with the font index (0
        // text, 1 larger) as the code.
        if (!sheet->Load(name, 0, nullptr, OpenArchiveFile, archive))
            FatalError("Cannot open font", uint32_t(f));
        // The colour mask is the union of the display format's three channel masks.
        S_glyph_sheet glyphs = {sheet->GetPixels(), sheet->GetWidth(), sheet->GetHeight(), sheet->GetStride(),
                                int32_t(format.bytes_per_pixel),
                                format.red_mask | format.green_mask | format.blue_mask};
        if (!BuildBitmapFont(f, glyphs))
            FatalError("Cannot open font", uint32_t(f));
    }
    sheet->Release();
}

bool C_ui_canvas::BuildBitmapFont(int32_t font_index, const S_glyph_sheet &sheet)
{
    // Only bit 0 of the index counts, so index 3 builds font 1.
    return fonts_[font_index & 1].Build(font_row_[font_index & 1], sheet);
}

int32_t C_ui_canvas::StyleFont(const S_text_style &style, int32_t default_font) const
{
    int32_t f = style.font_index == -1 ? default_font : style.font_index;
    // -1 takes default_font. The result is held to 0 or 1, so 5 gives 1 and -2 gives 0, and a
    // default outside that range is held the same way.
    return f < 0 ? 0 : f > 1 ? 1 : f;
}

// Maps a box given upright in a w by h area into the same area turned by quarter turns; odd turns
// swap width and height. Example: box (2,3,4,5) with one turn, w 100 and h 50 gives (3,44,5,4).
S_rect C_ui_canvas::TurnBox(const S_rect &b, int32_t turns, int32_t w, int32_t h)
{
    switch (turns & 3) {
    case 0: return b;
    case 1: return MakeRect(b.y, h - b.x - b.width, b.height, b.width);
    case 2: return MakeRect(w - b.x - b.width, h - b.y - b.height, b.width, b.height);
    default: return MakeRect(w - b.y - b.height, b.x, b.height, b.width);
    }
}

int32_t C_ui_canvas::CharAdvance(char16_t c, int32_t font_index, int32_t flags)
{
    font_index &= 1;
    if (system_font_.enabled)
        return system_font_.GetCharWidth(c, flags & TEXT_BOLD, flags & TEXT_ITALIC, font_index);
    int32_t accent;
    uint32_t g = GlyphOf(c, accent);
    if (g == ' ')
        return metrics_[font_index].space_width;
    uint32_t w = fonts_[font_index].WidthByte(g - GLYPH_FIRST_CODE);
    // The low bits hold the advance, and a set narrow mark takes one pixel off, so a width of 7
    // with the mark gives 6.
    return int32_t(w & GLYPH_WIDTH_MASK) - (w & GLYPH_NARROW_MARK ? 1 : 0);
}

void C_ui_canvas::DrawChar(int32_t x, int32_t y, uint32_t code, int32_t f, int32_t flags, uint32_t argb)
{
    // A plain space paints nothing; only an underline or an inverse box gives it something to
    // draw.
    if (code == ' ' && !(flags & (TEXT_UNDERLINE | TEXT_INVERSE)))
        return;
    if (system_font_.enabled) {
        DrawSystemChar(x, y, code, f, flags, argb);
        return;
    }
    f &= 1;
    const S_font_metrics &m = metrics_[f];
    const C_bitmap_font &font = fonts_[f];
    S_rect clip;
    // Nothing is drawn when the clip leaves no area or the font was never built.
    if (!ClippedArea(clip_, clip) || !font.IsLoaded())
        return;
    int32_t accent;
    uint32_t g = GlyphOf(char16_t(code), accent);
    // Accented Latin letters use the glyph 64 codes further on, except with a cedilla, whose mark
    // hangs below. The width and the box still come from the plain letter.
    uint32_t drawn = accent && accent != ACCENT_CEDILLA && IsLatinLetter(g) ? g + 64 : g;
    const int32_t store = StoreOf(flags), turns = int32_t(uint32_t(flags) >> TEXT_TURN_SHIFT);
    const int32_t width = int32_t(font.WidthByte(g - GLYPH_FIRST_CODE) & GLYPH_WIDTH_MASK);
    // Glyph width plus 3, plus bold_extra_cell for bold and 3 for italic: width 5 with bold extra
    // 1 and italic gives 12.
    const int32_t box = (g == ' ' ? m.space_width : width) + 2 + (store & 1 ? m.bold_extra_cell : 0) +
                        (store & 2 ? 3 : 0) + 1;
    C_pixel_converter *converter = display_->GetConverter();
    // Boxes are in the clip's own turned coordinates, like the glyphs.
    auto fill = [&](const S_rect &r, uint32_t colour) {
        S_rect at = TurnBox(MakeRect(r.x - clip.x, r.y - clip.y, r.width, r.height), turns, clip.width, clip.height);
        at.x += clip.x;
        at.y += clip.y;
        if (converter)
            FillRect16(at, converter->ColourToPixel(colour));
    };
    if (flags & TEXT_INVERSE) {
        fill(MakeRect(x - 1, y, box, m.cell_height), argb);
        // The box takes the text colour and the glyph is drawn with the low 24 bits flipped,
        // keeping the alpha, so 0xff000000 becomes 0xffffffff.
        argb ^= 0x00ffffffu;
    }
    if (flags & TEXT_UNDERLINE)
        fill(MakeRect(x - 1, y + m.cell_height, box, 1), argb);
    S_glyph_target target = {static_cast<uint8_t *>(display_->GetBackBuffer()), width_,
                             int32_t(format_.bits_per_pixel), clip};
    // The last value adds the display's rotation to the text's turns, modulo 4.
    S_glyph_params params = {&font, store, argb, turns, (turns + display_->GetRotation()) & 3};
    DrawGlyph(target, params, drawn - GLYPH_FIRST_CODE, x - 1 - clip.x, y + 1 - clip.y);
    if (accent) {
        // Accent codes start at 1; 0 means no accent.
        const S_font_accent &a = m.accents[accent - 1];
        int32_t ax = x - 1 + width / 2 - m.AccentX(accent), ay;
        if (accent == ACCENT_CEDILLA) {
            ay = y + 1 + 2;
        } else {
            // The accent is raised by the glyph's inked height. With cell height 10 and 3 empty
            // top rows, ay is y minus 5.
            int32_t empty = font.TopEmptyRows(drawn - GLYPH_FIRST_CODE);
            ay = y + 1 + 1 - (m.cell_height - empty);
            // An italic accent moves right by a quarter of the inked height plus 2: (7+2)/4 adds
            // 2.
            if (store & 2)
                ax += (m.cell_height - empty + 2) / 4;
        }
        DrawGlyph(target, params, a.glyph_index, ax - clip.x, ay - clip.y);
    }
    // The dirty area starts a cell above the line, is three cells tall and runs two past the box,
    // which takes in raised accents and the underline. It is turned and clipped like the drawing.
    S_rect painted = TurnBox(MakeRect(x - 1 - clip.x, y - m.cell_height - clip.y, box + 2, 3 * m.cell_height),
                             turns, clip.width, clip.height);
    painted.x += clip.x;
    painted.y += clip.y;
    IntersectRect(painted, painted, clip);
    if (!painted.IsEmpty())
        Invalidate(painted);
}

void C_ui_canvas::SetupSystemFonts(int32_t a, bool smoothing)
{
    // The index may come from a settings file: held to the sizes the fonts give, as the bitmap
    // fonts' is.
    a = a < 0 ? 0 : a > SYSTEM_FONT_INDEX_MAX ? SYSTEM_FONT_INDEX_MAX : a;
    C_system_font &sf = system_font_;
    sf.Reset();
    sf.display = display_;
    sf.enabled = 1;
    sf.smoothing = smoothing;
    sf.AttachDC();
    // Four runs of SYSTEM_FONT_TABLE_CHARS bytes, cleared before any font is made.
    sf.width_table = static_cast<uint8_t *>(MemAlloc(4 * SYSTEM_FONT_TABLE_CHARS));
    for (int i = 0; i < 4 * SYSTEM_FONT_TABLE_CHARS; ++i)
        sf.width_table[i] = 0;
    sf.heights[0] = C_system_font::TextHeight(a);
    sf.heights[1] = C_system_font::LargerHeight(a);
    // From here on font_row_ points at the system font's rows, not at the bitmap table.
    font_row_ = sf.rows;
    for (int32_t size = 0; size < 2; ++size) {
        TEXTMETRICW t = {}, tb = {};
        // The regular and bold faces are made in turn to measure how much wider bold is on
        // average.
        sf.CreateFont(0, false, false, size, sf.heights[size], smoothing);
        GetTextMetricsW(sf.dc, &t);
        sf.CreateFont(0, true, false, size, sf.heights[size], smoothing);
        GetTextMetricsW(sf.dc, &tb);
        S_font_metrics &row = sf.rows[size];
        row = S_font_metrics();
        const int32_t bold_gain = tb.tmAveCharWidth - t.tmAveCharWidth;
        // Cells are 1.5 average widths and lines are 1.25 heights: an average of 6 and a height
        // less leading of 16 give cell width 9 and line height 20.
        row.cell_width = t.tmAveCharWidth * 12 / 8;
        row.cell_height = t.tmHeight - t.tmInternalLeading;
        row.space_width = sf.width_table[size * SYSTEM_FONT_TABLE_CHARS];
        row.average_width = t.tmAveCharWidth;
        row.line_height = (t.tmHeight - t.tmInternalLeading) * 10 / 8;
        row.extra_advance = 0;
        row.bold_extra_advance = bold_gain;
        row.bold_smear = 3 * bold_gain;
        row.bold_extra_cell = bold_gain;
    }
    metrics_[0] = sf.rows[0];
    metrics_[1] = sf.rows[1];
    SetClip(clip_);
}

void C_ui_canvas::DrawSystemChar(int32_t x, int32_t y, uint32_t code, int32_t size, int32_t flags, uint32_t argb)
{
    C_system_font &sf = system_font_;
    size &= 1;
    const int32_t turns = int32_t(uint32_t(flags) >> TEXT_TURN_SHIFT);
    const bool bold = flags & TEXT_BOLD, italic = flags & TEXT_ITALIC;
    sf.UseFont(turns, bold, italic, size);
    // baseline holds four values: the two sizes in regular, then the two sizes in bold.
    const int32_t l = sf.baseline[size + (bold ? 2 : 0)];
    int32_t px, py;
    // Turns the upright point plus the baseline into surface coordinates; one turn sends (x, y) to
    // (y + l, height_ - x).
    switch (turns) {
    case 0: px = x, py = y + l; break;
    case 1: px = y + l, py = height_ - x; break;
    // Half a turn is turned about the surface like the quarter turns and the bitmap fonts.
    case 2: px = width_ - x, py = height_ - y - l; break;
    default: px = width_ - y - l, py = x; break;
    }
    const char16_t c = char16_t(TranslateChar(code));
    const S_font_metrics &row = sf.rows[size];
    const int32_t w = sf.GetCharWidth(c, bold, italic, size), bold_extra = bold ? row.bold_extra_advance : 0;
    // The box and the underline turn with the character (upright: at the reference point).
    if (flags & TEXT_INVERSE) {
        FillRect(TurnBox(MakeRect(x, y, w + 1 + bold_extra, row.line_height - 1), turns, width_, height_), argb);
        argb ^= 0x00ffffffu;
    }
    if (flags & TEXT_UNDERLINE)
        FillRect(TurnBox(MakeRect(x, y + l + 1, w + 1 + bold_extra, 1), turns, width_, height_), argb);
    sf.UseFont(turns, bold, italic, size);   // measuring may have selected the upright font
    sf.SetTextColour(argb);
    sf.DrawCharAt(px, py, c);
    S_rect painted = TurnBox(MakeRect(x - 1, y - row.cell_height, w + 3 + bold_extra, 3 * row.line_height),
                             turns, width_, height_);
    IntersectRect(painted, painted, clip_);
    if (!painted.IsEmpty())
        Invalidate(painted);
}

int32_t ChooseUiFontIndex(uint32_t pixels_per_cm, bool system_font)
{
    const int32_t p = int32_t(pixels_per_cm);
    if (system_font) {
        // Each 6 pixels per cm above 55 is one size step, held to 0 through 10: 85 gives 5 and 40
        // gives 0.
        int32_t a = (p - 55) / 6;
        return a < 0 ? 0 : a > SYSTEM_FONT_INDEX_MAX ? SYSTEM_FONT_INDEX_MAX : a;
    }
    // Bitmap sizes step at 55, 70 and 80 pixels per cm, so 75 gives 2.
    return p < 55 ? 0 : p < 70 ? 1 : p < 80 ? 2 : 3;
}
