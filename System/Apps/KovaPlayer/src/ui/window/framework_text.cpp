// The framework's text: single runs and the boxes' documents through the canvas's text layout.
#include "ui_application.h"

#include <algorithm>

#include "archive.h"
#include "image.h"
#include "text_layout.h"

// DrawText gets a positive limit as a negative number, and 0 for no limit. The width it returns
// then sizes the dirty rectangle, so only the drawn run is redrawn on screen.
int32_t C_ui_application::DrawUiText(const char16_t *text, int32_t x, int32_t y, int32_t font, uint32_t flags,
                                     uint32_t argb, int32_t limit)
{
    // A limit is a width: the text ends in an ellipsis there.
    int32_t w = DrawText(text, true, x, y, CHARSET_UNKNOWN, font, int32_t(flags), argb, limit > 0 ? -limit : 0);
    // x is the run's right edge for TEXT_RIGHT and its middle for TEXT_CENTRE. For example, x 100
    // with width 40 centred gives left 80, and right-aligned gives left 60.
    int32_t left = flags & TEXT_RIGHT ? x - w : flags & TEXT_CENTRE ? x - w / 2 : x;
    // Any nonzero font index uses the second set of metrics, so the rectangle is one line of that
    // font high.
    Invalidate({left, y, w, metrics_[font ? 1 : 0].line_height});
    return w;
}

int32_t C_ui_application::MeasureUiText(const char16_t *text, int32_t font, uint32_t flags)
{
    return MeasureText(text, true, CHARSET_UNKNOWN, font, int32_t(flags), 0, nullptr);
}

int32_t C_ui_application::MeasureUiText8(const char *text, int32_t font, uint32_t flags)
{
    return MeasureText(text, false, CHARSET_UNKNOWN, font, int32_t(flags), 0, nullptr);
}

// Only index 0 or 1 is returned: any nonzero viewer font index selects 1, and missing settings
// fall back to 0.
int32_t C_ui_application::DocumentFont() const
{
    return settings && settings->viewer_font_index ? 1 : 0;
}

int32_t C_ui_application::LayoutDocument(C_rich_text &document, const S_rect &area)
{
    // The area is stored before the layout, and the document's total height is what the caller
    // gets back.
    document.area = area;
    LayoutRichText(*this, document, DocumentFont());
    return document.total_height;
}

void C_ui_application::DrawDocument(C_rich_text &document)
{
    // The whole document area is invalidated, not just the lines that changed.
    DrawRichText(*this, document, nullptr, DocumentFont());
    Invalidate(document.area);
}

bool C_ui_application::ScrollDocument(C_rich_text &document, int32_t pixels)
{
    return ScrollRichText(*this, document, pixels, DocumentFont()) != 0;
}

// Null comes back when there is no resource archive, when no image can be created, when loading
// fails, or when the image is under one pixel high. A failed image is released here. A returned
// one carries a reference the caller releases, as LayoutToolbar does.
C_image_base *C_ui_application::LoadPicture(const char16_t *name, int32_t max_height)
{
    C_smart_ptr<C_archive> archive;
    GetResourceArchive(archive);
    C_image *image = archive.IsNull() ? nullptr : CreateImage(C_application::display);
    if (!image)
        return nullptr;
    if (LoadImageFile(*image, name, 0, max_height, archive.Get()) != IMAGE_LOADED || image->GetHeight() < 1) {
        image->Release();
        return nullptr;
    }
    return image;
}
