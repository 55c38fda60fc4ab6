/*
 * Turns a glyph sheet into coverage stores, one per style, and blends stored glyphs into a back
 * buffer. Build measures each sheet glyph (ink width, narrow mark, empty rows) into info_, then
 * BuildStore filters the sheet at sub-pixel resolution into the plain, bold, italic and bold
 * italic stores, reading info_ for row lengths and empty rows. DrawGlyph walks a store in the same
 * order, skipping empty rows just as BuildStore did. It turns each coverage pixel by the
 * orientation and hands it to BlendPixel, which mixes it into a 12-, 16- or 32-bit destination.
 */
#include "bitmap_font.h"

namespace {

// A glyph's cell on the sheet, addressed by sub-pixel column p (0 to sub_pixels - 1) and row.
struct S_sheet_glyph {
    const S_glyph_sheet *sheet;
    int32_t x0, y0;       // the glyph's top-left sheet pixel
    int32_t sub_pixels;   // 3 x cell width

    bool Ink(int32_t p, int32_t row) const
    {
        // Columns outside the cell read as no ink, so the italic lean and the bold smear can
        // sample past either edge without reading the neighbouring glyph.
        if (p < 0 || p >= sub_pixels)
            return false;
        const uint8_t *at = sheet->pixels + (y0 + row) * sheet->stride + (x0 + p) * sheet->bytes_per_pixel;
        uint32_t v = 0;
        // Byte 0 ends up lowest, so a 2-byte pixel reads as at[0] | at[1] << 8 before it is
        // masked.
        for (int32_t i = sheet->bytes_per_pixel; i-- > 0;)
            v = v << 8 | at[i];
        // The colour bits only: 4-byte layouts may carry an alpha byte.
        return (v & sheet->colour_mask) == 0;
    }
};

// Glyph index to sheet position: column index % 16, row index / 16. With cell width 6 and height
// 8, index 17 starts at sheet pixel (18, 8).
S_sheet_glyph SheetGlyph(const S_glyph_sheet &sheet, const S_font_metrics &m, uint32_t index)
{
    int32_t sub = 3 * m.cell_width;
    return S_sheet_glyph{&sheet, int32_t(index % GLYPH_SHEET_COLUMNS) * sub,
                         int32_t(index / GLYPH_SHEET_COLUMNS) * m.cell_height, sub};
}

// Weighted ink summed per channel of one output pixel. The five filter weights total 255, so a
// channel with ink all around it reaches 255 and packs to 31 (red, blue) or 63 (green).
struct S_coverage {
    uint32_t r, g, b;
};

// The filter of one ink sub-pixel (0 red, 1 green, 2 blue of output pixel n) over the pixels
// n, n + 1 and n + 2, with the weights 28, 57, 85, 57, 28 around it.
const S_coverage SUBPIXEL_SPREAD[3][3] = {
    {{0, 28, 57}, {85, 57, 28}, {0, 0, 0}},
    {{0, 0, 28}, {57, 85, 57}, {28, 0, 0}},
    {{0, 0, 0}, {28, 57, 85}, {57, 28, 0}},
};

}  // namespace

// Stops at the first row with ink, so a glyph without ink gives cell_height_. RowEmpty indexes
// info_ unchecked, so the font must be built first.
int32_t C_bitmap_font::TopEmptyRows(uint32_t index) const
{
    int32_t e = 0;
    while (e < cell_height_ && RowEmpty(index, e))
        ++e;
    return e;
}

void C_bitmap_font::Clear()
{
    for (int32_t v = 4; v-- > 0;) {
        stores_[v].data.Resize(0);
        stores_[v].offsets.Resize(0);
    }
    // An empty info_ makes IsLoaded false and WidthByte 0, so DrawGlyph draws nothing until the
    // next successful Build.
    info_.Resize(0);
    cell_height_ = bold_extra_cell_ = 0;
}

bool C_bitmap_font::Build(const S_font_metrics &m, const S_glyph_sheet &sheet)
{
    Clear();
    // The sheet must hold 16 columns of 3 x cell_width sub-pixels and 288 / 16 = 18 cell rows. A
    // failed check leaves the font cleared.
    if (m.cell_width < 1 || m.cell_height < 1 || sheet.width < GLYPH_SHEET_COLUMNS * 3 * m.cell_width ||
        sheet.height < (GLYPH_COUNT / GLYPH_SHEET_COLUMNS) * m.cell_height || sheet.bytes_per_pixel < 1 ||
        sheet.bytes_per_pixel > 4)
        return false;
    cell_height_ = m.cell_height;
    bold_extra_cell_ = m.bold_extra_cell;
    // The width bytes come first, then one byte per cell row for each group of 8 glyphs, with bit
    // i & 7 set when glyph i's row is empty. With cell height 8 that is 288 + 36 x 8 = 576 bytes.
    info_.Resize(GLYPH_COUNT + (GLYPH_COUNT / 8) * m.cell_height);
    for (uint32_t i = 0; i < info_.Count(); ++i)
        info_[i] = 0;
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        S_sheet_glyph g = SheetGlyph(sheet, m, i);
        int32_t ink_width = 0;
        for (int32_t r = 0; r < m.cell_height; ++r) {
            // The rightmost ink sub-pixel of the row; when there is none, the row is marked empty.
            int32_t p = g.sub_pixels - 1;
            while (p >= 0 && !g.Ink(p, r))
                --p;
            if (p < 0)
                info_[GLYPH_COUNT + (i / 8) * m.cell_height + r] |= uint8_t(1 << (i & 7));
            else if (p + 1 > ink_width)
                ink_width = p + 1;
        }
        // Ink width is rounded up to whole pixels. When the last pixel holds only its first
        // sub-pixel (ink_width = 3w - 2, e.g. 7 sub-pixels give w = 3), the narrow mark is set. A
        // glyph without ink gets width 0 and no mark.
        int32_t w = (ink_width + 2) / 3;
        info_[i] = uint8_t(w | (w && ink_width + 2 == 3 * w ? GLYPH_NARROW_MARK : 0));
    }
    // The stores come last because RowLength and RowEmpty read the info_ filled above.
    for (int32_t v = 0; v < 4; ++v)
        BuildStore(v, m, sheet);
    return true;
}

void C_bitmap_font::BuildStore(int32_t style, const S_font_metrics &m, const S_glyph_sheet &sheet)
{
    const bool bold = style & 1, italic = style & 2;
    S_glyph_store &store = stores_[style];
    // A first pass sizes the data once: each non-empty row of a glyph with width costs RowLength
    // pixels.
    uint32_t total = 0;
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        if (!(WidthByte(i) & GLYPH_WIDTH_MASK))
            continue;
        for (int32_t r = 0; r < m.cell_height; ++r)
            total += RowEmpty(i, r) ? 0 : uint32_t(RowLength(i, style));
    }
    store.offsets.Resize(GLYPH_COUNT);
    store.data.Resize(total);
    uint32_t at = 0;
    C_buffer<S_coverage> acc;
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        // Glyphs without width store nothing, so their offset equals the next glyph's.
        store.offsets[i] = at;
        if (!(WidthByte(i) & GLYPH_WIDTH_MASK))
            continue;
        S_sheet_glyph g = SheetGlyph(sheet, m, i);
        int32_t row_length = RowLength(i, style);
        // The filter writes output pixels n to n + 2, so sampling stops two pixels short of the
        // row end.
        const int32_t q = row_length - 2;
        acc.Resize(uint32_t(row_length));
        for (int32_t r = 0; r < m.cell_height; ++r) {
            if (RowEmpty(i, r))
                continue;
            for (int32_t n = 0; n < row_length; ++n)
                acc[n] = S_coverage{0, 0, 0};
            // Italic shifts a row right by 3/4 sub-pixel for each row above the second-to-last.
            // With cell height 8, row 0 leans 3 x 6 / 4 = 4 sub-pixels and rows 6 and 7 not at
            // all.
            int32_t lean = italic && m.cell_height - 2 - r > 0 ? 3 * (m.cell_height - 2 - r) / 4 : 0;
            for (int32_t n = 0; n < q; ++n)
                for (int32_t k = 0; k < 3; ++k) {
                    int32_t p = 3 * n - lean + k;
                    bool ink = g.Ink(p, r);
                    // Bold: a sub-pixel also counts as ink when any of the bold_smear sub-pixels
                    // to its left is inked, which widens strokes to the right.
                    for (int32_t s = 1; bold && !ink && s <= m.bold_smear; ++s)
                        ink = g.Ink(p - s, r);
                    if (!ink)
                        continue;
                    for (int32_t j = 0; j < 3; ++j) {
                        acc[n + j].r += SUBPIXEL_SPREAD[k][j].r;
                        acc[n + j].g += SUBPIXEL_SPREAD[k][j].g;
                        acc[n + j].b += SUBPIXEL_SPREAD[k][j].b;
                    }
                }
            for (int32_t n = 0; n < row_length; ++n)
                store.data[at++] = uint16_t((acc[n].r >> 3) << 11 | (acc[n].g >> 2) << 5 | acc[n].b >> 3);
        }
    }
}

namespace {

// One channel of a destination pixel blended with ink of coverage cov.
inline uint32_t BlendChannel(uint32_t c, uint32_t cov, uint32_t alpha, uint32_t d, bool solid)
{
    // Coverage and alpha scale the ink colour in 1/256 steps: colour 255 at coverage 248 gives
    // 247.
    uint32_t ink = alpha == 255 ? (c * cov) >> 8 : (((alpha * c) >> 8) * cov) >> 8;
    if (solid)
        return ink;
    // Otherwise the destination keeps the uncovered share: (255 - cov) / 256 when the ink is
    // opaque, (65536 - alpha x cov) / 65536 when it is translucent.
    return ink + (alpha == 255 ? ((255 - cov) * d) >> 8 : ((0x10000 - alpha * cov) * d) >> 16);
}

void BlendPixel(uint8_t *at, int32_t bits, uint32_t f, uint32_t colour, int32_t mode)
{
    // Coverage channels are widened back to 8 bits: 5-bit red and blue shifted left by 3, 6-bit
    // green shifted left by 2.
    uint32_t cov_r = (f >> 8) & 0xf8, cov_g = (f >> 3) & 0xfc, cov_b = (f & 0x1f) << 3;
    // The grey mixes red, green and blue coverage with weights 77, 154 and 25 out of 256.
    if (mode & 1) {
        // Across the panel's stripes the sub-pixels do not line up: grey coverage.
        cov_r = cov_g = cov_b = ((cov_r + 2 * cov_g) * 77 + (f & 0x1f) * 200) >> 8;
    } else if (mode == 2) {
        // A half turn reverses the order of the stripes, so red and blue coverage trade places.
        uint32_t t = cov_r;
        cov_r = cov_b;
        cov_b = t;
    }
    uint32_t a = colour >> 24, cr = colour >> 16 & 0xff, cg = colour >> 8 & 0xff, cb = colour & 0xff;
    // Full coverage with opaque ink overwrites the destination outright.
    bool solid = f == 0xffff && a == 255;
    uint32_t dr, dg, db;
    if (bits == 32) {
        uint32_t d = *reinterpret_cast<uint32_t *>(at);
        // 32-bit pixels are read as xRGB, and their top byte is written back as 0.
        dr = d >> 16 & 0xff, dg = d >> 8 & 0xff, db = d & 0xff;
        *reinterpret_cast<uint32_t *>(at) = BlendChannel(cr, cov_r, a, dr, solid) << 16 |
                                            BlendChannel(cg, cov_g, a, dg, solid) << 8 |
                                            BlendChannel(cb, cov_b, a, db, solid);
        return;
    }
    uint16_t d = *reinterpret_cast<uint16_t *>(at);
    if (bits == 16) {
        // 16-bit pixels are 5:6:5 and 12-bit pixels 4:4:4 in the low bits. Each is widened to 8
        // bits for blending and truncated again when written back.
        dr = (d >> 11) << 3, dg = (d >> 5 & 0x3f) << 2, db = (d & 0x1f) << 3;
    } else {
        dr = (d >> 8 & 0xf) << 4, dg = (d >> 4 & 0xf) << 4, db = (d & 0xf) << 4;
    }
    uint32_t r = BlendChannel(cr, cov_r, a, dr, solid), g = BlendChannel(cg, cov_g, a, dg, solid),
             b = BlendChannel(cb, cov_b, a, db, solid);
    *reinterpret_cast<uint16_t *>(at) =
        bits == 16 ? uint16_t((r >> 3) << 11 | (g & 0xfc) << 3 | b >> 3)
                   : uint16_t((r & 0xf0) << 4 | (g & 0xf0) | b >> 4);
}

}  // namespace

void DrawGlyph(const S_glyph_target &target, const S_glyph_params &params, uint32_t index,
               int32_t x, int32_t y)
{
    const C_bitmap_font &font = *params.font;
    const int32_t bits = target.bits_per_pixel;
    if ((bits != 12 && bits != 16 && bits != 32) || index >= GLYPH_COUNT ||
        !(font.WidthByte(index) & GLYPH_WIDTH_MASK) || target.clip.IsEmpty())
        return;
    const S_glyph_store &store = font.Store(params.store);
    const int32_t row_length = font.RowLength(index, params.store);
    const int32_t cw = target.clip.width, ch = target.clip.height, bytes = bits == 32 ? 4 : 2;
    // The store holds only non-empty rows, so data advances only past rows the loop does not skip,
    // in step with BuildStore.
    const uint16_t *data = store.data.Data() + store.offsets[index];
    for (int32_t r = 0; r < font.CellHeight(); ++r) {
        if (font.RowEmpty(index, r))
            continue;
        for (int32_t cx = 0; cx < row_length; ++cx) {
            uint32_t f = data[cx];
            // Zero coverage leaves the pixel untouched.
            if (!f)
                continue;
            int32_t px, py;
            // Quarter turns inside the clip: 1 runs the text upward from the clip's bottom (x = 0
            // lands on row ch - 1), 2 turns it half round, and 3 runs it downward from the right
            // edge.
            switch (params.orientation & 3) {
            case 0: px = x + cx, py = y + r; break;
            case 1: px = y + r, py = ch - 1 - x - cx; break;
            case 2: px = cw - 1 - x - cx, py = ch - 1 - y - r; break;
            default: px = cw - 1 - y - r, py = x + cx; break;
            }
            // Each pixel is tested against the clip, so glyphs partly outside it are cut rather
            // than skipped.
            if (px < 0 || py < 0 || px >= cw || py >= ch)
                continue;
            uint8_t *at = target.pixels +
                          (int32_t(target.clip.y + py) * target.width + target.clip.x + px) * bytes;
            // Only the low two bits of the mode count: 0 keeps the RGB order, 2 swaps red and
            // blue, and 1 and 3 give grey.
            BlendPixel(at, bits, f, params.colour, params.subpixel_mode & 3);
        }
        data += row_length;
    }
}
