// C_ui_canvas: the canvas of the user interface, with the two soft keys, the font metrics in use
// and the button face. It is the application's second base, so windows paint through it.
#pragma once

#include <cstdint>

#include "bitmap_font.h"
#include "button.h"
#include "canvas.h"
#include "charset.h"
#include "font_metrics.h"
#include "rich_text_codes.h"
#include "system_font.h"

class C_archive;
class C_rich_text;
struct S_inline_image;
struct S_line_info;

class C_ui_canvas : public C_canvas {
public:
    C_ui_canvas();
    ~C_ui_canvas() override {}

    void SetClip(const S_rect &rect) override;
    // Places the two soft keys; the widgets and the player give it its layout.
    void LayoutSoftKeys() override {}
    // The low 16 bits of the code.
    virtual uint32_t TranslateChar(uint32_t code);
    // A frame (raised, or sunken while pressed) and the fill of colour 1.
    virtual void DrawButtonFace(const S_button &button);

    // A raised frame, the title bar (when the title colour is not 0; as high as the larger font's
    // cells + 4) and the body.
    void DrawPanel(const S_rect &rect, uint32_t body, uint32_t title);
    void DrawPanelById(const S_rect &rect, uint32_t colour_id, uint32_t title);

    // [0] the text size, [1] the larger size.
    const S_font_metrics &GetMetrics(int index) const { return metrics_[index]; }
    void SetMetrics(int index, const S_font_metrics &metrics) { metrics_[index] = metrics; }
    S_button &GetSoftKey(int index) { return soft_keys_[index]; }

    // --- fonts (ui_canvas_fonts.cpp) and text (text_layout.cpp) ---
    // The two sizes of a size index (clamped to 0-3) from the archive's glyph sheets; a sheet
    // that cannot be loaded is fatal.
    void LoadBitmapFonts(C_archive *archive, int32_t size_index);
    // The metrics rows of a size index, without loading sheets; then one font from a sheet.
    void SelectFontSize(int32_t size_index);
    bool BuildBitmapFont(int32_t font_index, const S_glyph_sheet &sheet);
    // Switches to the platform's font engine at ui_font_index a.
    void SetupSystemFonts(int32_t a, bool smoothing);
    bool InSystemFontMode() const { return system_font_.enabled != 0; }
    C_system_font &GetSystemFont() { return system_font_; }

    void DrawChar(int32_t x, int32_t y, uint32_t code, int32_t font_index, int32_t flags, uint32_t argb);
    void DrawSystemChar(int32_t x, int32_t y, uint32_t code, int32_t size, int32_t flags, uint32_t argb);
    // Width of a text (8-bit in the code page, or UTF-16), at most max_chars units (0: all).
    int32_t MeasureText(const void *text, bool wide, E_charset code_page, int32_t font_index,
                        int32_t flags, int32_t max_chars, const C_rich_text *document);
    // Bytes of text that fit on one line of max_width (2 per unit of wide text); the style goes on
    // to the line's end, line_height receives its height.
    int32_t FitLine(const void *text, bool wide, int32_t max_width, const C_rich_text *document,
                    S_text_style &style, int32_t &line_height, int32_t default_font);
    // The advance of a character without the gap after it (glyph or engine width).
    int32_t CharAdvance(char16_t c, int32_t font_index, int32_t flags);

    // One run of text (limit: > 0 bytes, < 0 a maximum width ending in an ellipsis); returns the
    // drawn width. y is the top of the text, or its line's bottom with bottom_y.
    int32_t DrawTextRun(const void *text, bool wide, bool bottom_y, int32_t x, int32_t y,
                        E_charset code_page, S_text_style &style, int32_t limit,
                        const S_line_info *line, C_rich_text *document);
    int32_t DrawText(const void *text, bool wide, int32_t x, int32_t y, E_charset code_page,
                     int32_t font_index, int32_t flags, uint32_t argb, int32_t limit);

    // The font index of a style (-1: the default), within the two sizes.
    int32_t StyleFont(const S_text_style &style, int32_t default_font) const;
    // What a style font of -1 is while a document is drawn (else 0).
    void SetRunDefaultFont(int32_t font_index) { run_default_font_ = font_index; }

    // One inline image of a rich-text line at x on the baseline; its advance (width, + 2 framed).
    int32_t DrawInlineImage(const S_inline_image &element, const S_text_style &style,
                            const S_line_info *line, int32_t x, int32_t baseline, uint32_t background);

protected:
    // Draws the inline image of that index of the document at x on the line; its advance, 0 when
    // the document has no such image.
    int32_t DrawInlineElement(C_rich_text *document, uint32_t index, const S_text_style &style,
                              const S_line_info *line, int32_t x, int32_t y);
    // The surface rectangle of a box turned by quarter turns inside the extent {0, 0, w, h}.
    static S_rect TurnBox(const S_rect &box, int32_t turns, int32_t w, int32_t h);

    S_font_metrics metrics_[2];
    S_button soft_keys_[2];   // left, right
    C_bitmap_font fonts_[2];  // the text size and the larger size
    C_system_font system_font_;
    const S_font_metrics *font_row_;   // the first of the two rows in use
    int32_t run_default_font_;         // font -1 while a document is drawn
};

// The ui_font_index for a screen density: with the system font (p - 55) / 6 within 0-10, else
// 0 below 55, 1 below 70, 2 below 80 and 3 from 80 pixels per centimetre.
int32_t ChooseUiFontIndex(uint32_t pixels_per_cm, bool system_font);
