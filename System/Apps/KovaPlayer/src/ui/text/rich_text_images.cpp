// Inline images of rich text: inserting, loading and drawing one on its line.
#include "fixed.h"
#include "pixel_converter.h"
#include "rect_ops.h"
#include "rich_text.h"
#include "text_layout.h"
#include "url.h"

// Records the element in document.inline_images and writes code 23 with the element's index as a
// 2-byte operand, low byte first; it returns that index. If either dimension is -1, a placeholder
// size comes from font 0: an average width of 6 and a cell height of 10 give 180 by 30. In that
// case size_given is not set here.
int32_t InsertImage(C_ui_canvas &canvas, const char *source, const char16_t *caption, int32_t width,
                    int32_t height, const Cstr_c *base_url, C_rich_text &document, C_rich_stream &out,
                    int16_t flags, int32_t frame)
{
    S_inline_image element;
    const S_font_metrics &normal = canvas.GetMetrics(0);
    if (width == -1 || height == -1) {
        width = 30 * normal.average_width;
        height = 2 * (normal.cell_height + 5);
    } else {
        element.size_given = 1;
    }
    element.framed = frame > 0;
    // The 2-pixel frame border is taken off the document area so that a framed image still fits
    // once its frame is added.
    const int32_t border = element.framed ? 2 : 0;
    C_fixed x_scale, y_scale;
    FitImageSize(width, height, document.area.width - border, document.area.height - border, C_fixed(1),
                 x_scale, y_scale);
    element.width = width;
    element.height = height;
    element.flags = flags;
    element.source = source;
    if (base_url)
        ResolveRelativeUrl(*base_url, element.source);
    element.caption = caption;
    // Room for 16 elements is reserved on the first insert only.
    if (!document.inline_images.Size())
        document.inline_images.Reserve(16);
    document.inline_images.PushBack(element);
    const int32_t index = int32_t(document.inline_images.Size() - 1);
    const uint8_t operand[2] = {uint8_t(index), uint8_t(index >> 8)};
    out.PushBack(char(RICH_IMAGE));
    out.PushBack(char(operand[0]));
    out.PushBack(char(operand[1]));
    out.PushBack(char(RICH_IMAGE));
    return index;
}

// On any failure the caption is replaced by a message and null is returned, so drawing later shows
// that message inside a placeholder frame.
C_image *LoadInlineImage(C_display *display, const char16_t *path, const S_rect &area, S_inline_image &element)
{
    C_image *image = CreateImage(display);
    if (!image) {
        element.caption = u"<not enough memory>";
        return nullptr;
    }
    const int32_t border = element.framed ? 2 : 0;
    // Without a given size, the load is bounded by the area minus the frame border.
    const int32_t w = element.size_given ? element.width : area.width - border;
    const int32_t h = element.size_given ? element.height : area.height - border;
    const int32_t result = LoadImageFile(*image, path, w, h, nullptr);
    if (result != IMAGE_LOADED) {
        element.caption = result == IMAGE_NO_FILE ? u"<file not found>"
                          : result == IMAGE_NO_MEMORY ? u"<not enough memory>"
                                                      : u"<load error>";
        image->Release();
        return nullptr;
    }
    // On success the element takes the image and its real size, which replaces the requested or
    // placeholder size.
    element.image = image;
    element.width = image->GetWidth();
    element.height = image->GetHeight();
    return image;
}

// Returns the horizontal advance: the image width plus 1 pixel of frame on each side when framed.
// The background fill covers the full line height.
int32_t C_ui_canvas::DrawInlineImage(const S_inline_image &element, const S_text_style &style,
                                     const S_line_info *line, int32_t x, int32_t baseline, uint32_t background)
{
    const int32_t line_height = line ? line->height : metrics_[0].line_height;
    if (style.background)
        FillRect16(MakeRect(x, baseline - line_height, element.width, line_height), background);
    const int32_t f = element.framed ? 1 : 0, left = x + f;
    int32_t top = baseline - element.height - f;
    if (C_image *image = element.image.Get()) {
        const int32_t line_top = baseline - line_height;
        int32_t y = top;
        // Bits 0x30 pick the vertical placement. 0 puts the bottom on the baseline; 0x10 puts the
        // top at the line top; 0x20 goes halfway between. For example, with baseline 100, line
        // height 20 and height 10, the line top is 80, the top is 90, and 0x20 gives 85.
        switch (element.flags & 0x30) {
        case 0x10: y = line_top; break;
        case 0x20: y = (line_top + top) / 2; break;
        case 0x30:
            // This shifts the image down by the cell/line height difference, but never above the
            // line top.
            y = top + (metrics_[0].cell_height - metrics_[0].line_height);
            y = y < line_top ? line_top : y;
            break;
        }
        image->Draw(left, y, 0);
        top = y;
    } else {
        // With no image, a placeholder frame inset by 1 is drawn and the caption is clipped inside
        // it.
        const S_rect frame = MakeRect(left + 1, top + 1, element.width - 2, element.height - 2);
        DrawFrame(frame, 0x80202020u, 0x80808080u);
        S_rect inside;
        IntersectRect(inside, frame, clip_);
        display_->SetClip(inside);
        inside.width -= 1;
        if (element.caption.Length() && !inside.IsEmpty()) {
            const S_rect saved = clip_;
            SetClip(inside);
            DrawText(element.caption.Chars(), true, left + 2, top + 3, CHARSET_UNKNOWN, 0, 0, 0xffa0a0a0u, 0);
            SetClip(saved);
        }
        // The display clip is restored to the canvas clip, because it was narrowed for the frame
        // interior.
        display_->SetClip(clip_);
    }
    if (style.in_link) {
        S_rect r = element.framed ? MakeRect(left, top, element.width, element.height)
                                  : MakeRect(left + 1, top + 1, element.width - 2, element.height - 2);
        // Only the RGB of the link colour is kept. Without a document, 0xff0000ff is used.
        const uint32_t o = (line && line->document ? line->document->link_colour : 0xff0000ffu) & 0xffffff;
        // A selected link gets a double focus rectangle; an unselected framed link gets a
        // half-transparent frame in the link colour.
        if (style.flags & TEXT_INVERSE) {
            DrawFocusRect(r, o, 0);
            DrawFocusRect(ShrinkRect(r, 1), o, 0xffffff);
        } else if (element.framed) {
            DrawFrame(r, o | 0x80000000u, o | 0x80000000u);
        }
    } else if (element.framed) {
        DrawFrame(MakeRect(left, top, element.width, element.height), 0xff000000u, 0xff000000u);
    }
    // The whole cell, frame included, is marked for redraw.
    Invalidate(MakeRect(x, baseline - line_height, element.width + 2 * f, line_height));
    return element.width + 2 * f;
}

int32_t C_ui_canvas::DrawInlineElement(C_rich_text *document, uint32_t index, const S_text_style &style,
                                       const S_line_info *line, int32_t x, int32_t y)
{
    // A null document or an unknown index draws nothing and advances 0.
    S_inline_image *element = document ? document->ImageAt(index) : nullptr;
    if (!element)
        return 0;
    if (C_image *image = element->image.Get()) {
        // Each drawn image is recorded once; the linear scan keeps duplicates out of images_drawn.
        bool seen = false;
        for (uint32_t i = 0; i < document->images_drawn.Size(); ++i)
            seen |= document->images_drawn[i] == image;
        if (!seen)
            document->images_drawn.PushBack(image);
    }
    // The background becomes a display pixel only when the style has one and a converter exists;
    // otherwise 0 is passed.
    const uint32_t background = style.background && display_->GetConverter()
                                    ? display_->GetConverter()->ColourToPixel(style.background)
                                    : 0;
    return DrawInlineImage(*element, style, line, x, y, background);
}
