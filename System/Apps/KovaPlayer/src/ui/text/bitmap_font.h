// C_bitmap_font: one size of the bitmap fonts, measured and filtered once from its glyph sheet.
// A sheet holds 18 rows of 16 glyphs at three times the horizontal resolution (a red, a green and
// a blue sub-pixel per screen pixel); every glyph becomes per-channel coverage in four styles.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "display_rect.h"
#include "font_metrics.h"

enum {
    GLYPH_FIRST_CODE = 32,
    GLYPH_COUNT = 288,
    GLYPH_SHEET_COLUMNS = 16,
    GLYPH_WIDTH_MASK = 0x7f,
    GLYPH_NARROW_MARK = 0x80,   // the last column holds only a red sub-pixel: advance one less
    GLYPH_ELLIPSIS = 191,
};

// A glyph sheet in some pixel layout; a pixel is ink when its colour bits are all 0.
struct S_glyph_sheet {
    const uint8_t *pixels;
    int32_t width;            // pixels
    int32_t height;
    int32_t stride;           // bytes between rows
    int32_t bytes_per_pixel;  // 1 to 4
    uint32_t colour_mask;     // the red, green and blue bits (alpha and padding bits not tested)
};

// A store of one style: each glyph's non-empty rows of R coverage pixels (5:6:5: red, green and
// blue coverage), and where each glyph's data begins. Offsets are 32-bit: the bold italic store of
// the largest size holds more than 65535 pixels.
struct S_glyph_store {
    C_buffer<uint32_t> offsets;   // GLYPH_COUNT entries, in pixels from the data's start
    C_buffer<uint16_t> data;
};

class C_bitmap_font {
public:
    // Measures and filters the sheet in the four styles; false when the sheet is too small for
    // the metrics' cell (the font is then empty).
    bool Build(const S_font_metrics &metrics, const S_glyph_sheet &sheet);
    void Clear();
    bool IsLoaded() const { return info_.Count() != 0; }

    // Width byte of a glyph index: ink width in pixels (bits 0-6) and the narrow mark.
    uint32_t WidthByte(uint32_t index) const { return index < GLYPH_COUNT && IsLoaded() ? info_[index] : 0; }
    bool RowEmpty(uint32_t index, int32_t row) const
    {
        return info_[GLYPH_COUNT + (index / 8) * cell_height_ + row] >> (index & 7) & 1;
    }
    // Empty rows at the top of a glyph.
    int32_t TopEmptyRows(uint32_t index) const;
    // Stored row length of a glyph in a style (store = bold + 2 x italic).
    int32_t RowLength(uint32_t index, int32_t store) const
    {
        return int32_t(WidthByte(index) & GLYPH_WIDTH_MASK) + 2 + (store & 1 ? bold_extra_cell_ : 0) +
               (store & 2 ? 3 : 0);
    }
    const S_glyph_store &Store(int32_t store) const { return stores_[store & 3]; }
    int32_t CellHeight() const { return cell_height_; }

    // The glyph info bytes: GLYPH_COUNT width bytes, then the empty-row bits.
    const C_buffer<uint8_t> &Info() const { return info_; }

private:
    void BuildStore(int32_t style, const S_font_metrics &metrics, const S_glyph_sheet &sheet);

    C_buffer<uint8_t> info_;
    S_glyph_store stores_[4];   // plain, bold, italic, bold italic
    int32_t cell_height_ = 0;
    int32_t bold_extra_cell_ = 0;
};

// Where glyphs are blended: the back buffer (rows of width pixels) and the clip.
struct S_glyph_target {
    uint8_t *pixels;
    int32_t width;            // pixels per row
    int32_t bits_per_pixel;   // 12, 16 or 32 draw; others nothing
    S_rect clip;
};

// What DrawChar hands DrawGlyph.
struct S_glyph_params {
    const C_bitmap_font *font;
    int32_t store;            // bold + 2 x italic
    uint32_t colour;          // ARGB
    int32_t orientation;      // quarter turns of the text
    int32_t subpixel_mode;    // (orientation + the display's rotation) & 3
};

// Blends one glyph (index 0-287) with its stored column 0 and row 0 at (x, y), relative to the
// clip's origin, turned by the orientation inside the clip; never writes outside the clip.
void DrawGlyph(const S_glyph_target &target, const S_glyph_params &params, uint32_t index,
               int32_t x, int32_t y);
