// Text layout on the canvas: the everyday text calls, wrapping a text for a caret, and laying
// out, scrolling and drawing a C_rich_text. Every text goes through C_ui_canvas::DrawTextRun.
#pragma once

#include <cstdint>

#include "cstr.h"
#include "rich_text.h"
#include "ui_canvas.h"
#include "vector.h"

// What document drawing tells DrawTextRun about the line.
struct S_line_info {
    C_rich_text *document;
    int32_t height;
    S_rect rect;   // the background colour fills its width
};

// One wrapped line of a UTF-16 text.
struct S_text_line {
    const char16_t *text;
    int32_t length;   // units
};

// MeasureText of a UTF-16 text (code page 0, no document).
int32_t MeasureWideText(C_ui_canvas &canvas, const char16_t *text, int32_t font_index, int32_t flags,
                        int32_t max_chars);
int32_t DrawWideText(C_ui_canvas &canvas, const char16_t *text, int32_t x, int32_t y, int32_t font_index,
                     int32_t flags, uint32_t argb, int32_t limit);
int32_t DrawNarrowText(C_ui_canvas &canvas, const Cstr_c &text, int32_t x, int32_t y, E_charset code_page,
                       int32_t font_index, int32_t flags, uint32_t argb, int32_t limit);
// In a box of box_width from x: a text too long for it shows its end.
void DrawTextTail(C_ui_canvas &canvas, const char *text, int32_t x, int32_t y, int32_t font_index,
                  uint32_t argb, int32_t box_width);

// The lines of a text wrapped to max_width, and where the caret (a unit index, or -1) falls.
void WrapTextForCaret(C_ui_canvas &canvas, const char16_t *text, int32_t font_index, int32_t max_width,
                      int32_t caret_index, C_vector<S_text_line> &lines, int32_t &caret_line,
                      int32_t &caret_column, int32_t &caret_x);

// The document's lines at its area's width: line count and total height. default_font stands for
// a style font of -1 (the setting viewer_font_index).
void LayoutRichText(C_ui_canvas &canvas, C_rich_text &document, int32_t default_font);
// The heights of the wrapped lines that end at or before the byte offset.
int32_t RichTextHeightBefore(C_ui_canvas &canvas, const C_rich_text &document, int32_t offset,
                             int32_t default_font);
// Scrolls by dy pixels over wrapped lines; 1 when the view moved, 0 when already at that end.
int32_t ScrollRichText(C_ui_canvas &canvas, C_rich_text &document, int32_t dy, int32_t default_font);
// The visible lines (area: the part to repaint, or null for the document's area).
void DrawRichText(C_ui_canvas &canvas, C_rich_text &document, const S_rect *area, int32_t default_font);
