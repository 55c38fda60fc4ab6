// C_rich_text: the formatted text document of dialogs and text screens: a UTF-16 plain text, or an
// 8-bit stream with inline codes (rich_text_codes.h). It also holds the view of the document
// (first visible line, scroll position), its links, inline images and icons. Wrapping, scrolling
// and drawing are in text_layout.h.
#pragma once

#include <cstdint>

#include "charset.h"
#include "cstr.h"
#include "display_rect.h"
#include "image.h"
#include "rich_text_codes.h"
#include "smart_ptr.h"
#include "vector.h"

class C_ui_canvas;

// An inline picture of a document (code 23, and the tiled background). Copies share the picture.
struct S_inline_image {
    C_smart_ptr<C_image> image;   // null until loaded
    int32_t width = 0;
    int32_t height = 0;
    uint8_t reserved = 0;
    uint8_t size_given = 0;   // loaded at width x height rather than fitted into the area
    uint8_t framed = 0;       // a 1-pixel frame around a picture 2 pixels smaller
    Cstr_c source;            // URL or path
    Cstr_w caption;           // also the load error text
    int16_t flags = 0;        // 0x30: the vertical alignment
};

// An inline icon (code 26): drawn by a member function of the canvas in its rectangle.
struct S_inline_icon {
    uint16_t width = 0;
    uint16_t height = 0;
    Cstr_c name;
    void (C_ui_canvas::*draw)(const S_rect &rect) = nullptr;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

class C_rich_text {
public:
    C_rich_text();
    ~C_rich_text();
    C_rich_text(const C_rich_text &) = delete;
    C_rich_text &operator=(const C_rich_text &) = delete;

    // Empties the document and its view for reuse; the icons and the code page stay.
    void ResetView();

    // The stream of the 8-bit text (begin and end; operands may hold zeros).
    const char *Begin() const { return narrow_text.Chars(); }
    const char *End() const { return narrow_text.Chars() + narrow_text.Length(); }

    // The elements of an index read from a code; null when outside text named one that is not there.
    S_inline_image *ImageAt(uint32_t index) const;
    const S_inline_icon *IconAt(uint32_t index) const;

    S_rect area;
    uint8_t wide;
    Cstr_c narrow_text;
    E_charset code_page;
    Cstr_w wide_text;
    int32_t first_visible_offset;
    S_text_style first_line_style;
    int32_t pixel_offset;
    int32_t line_count;
    int32_t position;
    int32_t total_height;
    int32_t highlight_start;
    int32_t highlight_end;        // 0: no highlight
    Cstr_w second_wide_text;
    uint32_t background_colour;   // 0xffffffff: none
    int32_t background_image;     // index into the inline images, -1 none
    uint32_t link_colour;
    uint32_t second_link_colour;
    C_vector<Cstr_c> link_targets;
    C_vector<C_image *> images_drawn;   // met in the last paint, once each
    int32_t selected_link_id;
    int32_t selected_link_offset;
    C_vector<S_inline_image> inline_images;
    C_vector<S_inline_icon> inline_icons;
};

// Appends an inline image and writes code 23 with its index (returned): width and height given,
// or -1 for 30 average widths by 2 x (cell height + 5) of the normal font; fitted into the
// document's area (2 pixels smaller when framed). A relative source is resolved against the base
// (a folder URL as SplitUrlBase makes it), when one is given.
int32_t InsertImage(C_ui_canvas &canvas, const char *source, const char16_t *caption, int32_t width,
                    int32_t height, const Cstr_c *base_url, C_rich_text &document, C_rich_stream &out,
                    int16_t flags, int32_t frame);
// Loads the element's picture (at its size when given, else fitted into the area); the new image
// (the caller releases its reference), or null with the error in the caption.
C_image *LoadInlineImage(C_display *display, const char16_t *path, const S_rect &area, S_inline_image &element);

// Link navigation of a scrolling text view.
// The next stop (code 20 or 24) after the selected one; 0 without link targets or at the end.
int32_t NextLink(C_rich_text &document);
// The stop before the selected one; from the first stop the selection is cleared (1), and with
// none selected the result is 0.
int32_t PreviousLink(C_rich_text &document);
// The target of the selected link; null without one or when its id has no target.
const Cstr_c *GetSelectedLinkTarget(const C_rich_text &document);
// Code 20 selects the id (and clears the inverse flag of the first-line style); others none.
void SelectLinkState(C_rich_text &document, uint32_t code, int32_t id);
