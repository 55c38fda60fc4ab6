// The framework's text: single runs through the canvas's fonts, and the plain documents of the
// boxes wrapped line by line with the canvas's line fitting.
#include "ui_application.h"

#include <algorithm>

#include "archive.h"
#include "image.h"
#include "rect_ops.h"

// The whole text is measured first, because centring and right alignment need its full width
// before the first character is placed. Each character then advances by its own advance plus the
// font's extra_advance. The return is the width actually drawn: with advances of 4 and a limit of
// 10, two characters are drawn and 8 is returned.
int32_t C_ui_application::DrawUiText(const char16_t *text, int32_t x, int32_t y, int32_t font, uint32_t flags,
                                     uint32_t argb, int32_t limit)
{
    // Character by character until the canvas's text runs are in (limit: a width).
    int32_t w = MeasureUiText(text, font, flags);
    // TEXT_CENTRE wins when both alignment flags are set, moving x left by half the measured width
    // (a width of 30 at x 100 starts at 85).
    if (flags & TEXT_CENTRE)
        x -= w / 2;
    else if (flags & TEXT_RIGHT)
        x -= w;
    int32_t x0 = x;
    for (const char16_t *c = text; *c; c++) {
        int32_t advance = CharAdvance(*c, font, int32_t(flags)) + metrics_[font].extra_advance;
        // A limit of zero or less draws every character; otherwise the character that would pass
        // the limit, and all after it, are skipped.
        if (limit > 0 && x + advance - x0 > limit)
            break;
        DrawChar(x, y, *c, font, int32_t(flags), argb);
        x += advance;
    }
    // Only the span drawn, one line height tall, is marked for repainting.
    Invalidate({x0, y, x - x0, metrics_[font].line_height});
    return x - x0;
}

// The true tells MeasureText the text is in 16-bit units; the 8-bit variant below passes false.
int32_t C_ui_application::MeasureUiText(const char16_t *text, int32_t font, uint32_t flags)
{
    return MeasureText(text, true, CHARSET_UNKNOWN, font, int32_t(flags), 0, nullptr);
}

int32_t C_ui_application::MeasureUiText8(const char *text, int32_t font, uint32_t flags)
{
    return MeasureText(text, false, CHARSET_UNKNOWN, font, int32_t(flags), 0, nullptr);
}

namespace {

// Calls line(offset in units, units, height) for each wrapped line of a wide document; the total
// height.
template <class T_line>
int32_t ForEachLine(C_ui_canvas &canvas, const C_rich_text &document, int32_t width, int32_t font, T_line line)
{
    // Lines are fitted again on every call, so a layout and a later drawing agree only while the
    // width and font stay the same.
    const char16_t *text = document.wide_text.Chars();
    int32_t length = int32_t(document.wide_text.Length()), at = 0, total = 0;
    while (at < length) {
        S_text_style style;
        // The style starts from its reset state on every line, so no styling carries from one line
        // to the next.
        style.Reset();
        int32_t height = 0;
        // FitLine counts what fits in bytes, which is halved to 16-bit units.
        int32_t bytes = canvas.FitLine(text + at, true, width, nullptr, style, height, font);
        // At least one unit is taken per line so the loop always advances: a result of 0 or 1 byte
        // still moves on by one unit, where 20 bytes moves on by 10.
        int32_t units = std::max(bytes / 2, 1);
        line(at, units, total, height);
        total += height;
        at += units;
    }
    return total;
}

}  // namespace

// The height is found with a callback that does nothing. The position is then held between 0 and
// total_height minus area.height: with a total of 100, an area 40 high and a position of 70, the
// position becomes 60.
int32_t C_ui_application::LayoutDocument(C_rich_text &document, const S_rect &area, int32_t font)
{
    document.area = area;
    document.first_line_style.Reset();
    document.first_line_style.font_index = font;
    document.total_height = ForEachLine(*this, document, area.width, font, [](int32_t, int32_t, int32_t, int32_t) {});
    // The max comes last, so a document shorter than its area gets position 0 (a total of 30 in a
    // 40 area gives min(position, -10), then 0).
    document.position = std::max(std::min(document.position, document.total_height - area.height), 0);
    return document.total_height;
}

void C_ui_application::DrawDocument(C_rich_text &document)
{
    const S_rect area = document.area;
    const S_rect old_clip = GetClip();
    S_rect clip = area;
    // Drawing is limited to the part of the area inside the current clip; when nothing is left the
    // clip has not been changed and nothing is drawn.
    IntersectRect(clip, clip, old_clip);
    if (clip.IsEmpty())
        return;
    SetClip(clip);
    const int32_t font = document.first_line_style.font_index;
    const uint32_t colour = GetColour(13);
    const char16_t *text = document.wide_text.Chars();
    ForEachLine(*this, document, area.width, font, [&](int32_t at, int32_t units, int32_t top, int32_t height) {
        // Line tops are shifted up by the scroll position: with area.y 50, top 26 and position 20,
        // the line is drawn at 56.
        int32_t y = area.y + top - document.position;
        // A line wholly above or wholly below the area is skipped, though it was still fitted to
        // find the next line's top.
        if (y + height <= area.y || y >= area.y + area.height)
            return;
        // The line's break is not drawn.
        while (units > 0 && (text[at + units - 1] == 10 || text[at + units - 1] == 13))
            units--;
        // The line is copied into its own string so that DrawUiText, which reads up to a zero
        // unit, stops at the line's end.
        Cstr_w line;
        line.AssignChars(text + at, uint32_t(units));
        DrawUiText(line.Chars(), area.x, y, font, 0, colour, 0);
    });
    // The caller's clip is put back before the whole area is marked for repainting.
    SetClip(old_clip);
    Invalidate(area);
}

bool C_ui_application::ScrollDocument(C_rich_text &document, int32_t pixels)
{
    // The same bounds as LayoutDocument apply. It returns false when the clamped position is
    // unchanged, as when scrolling further down at the end.
    int32_t wanted = std::max(std::min(document.position + pixels, document.total_height - document.area.height), 0);
    if (wanted == document.position)
        return false;
    document.position = wanted;
    return true;
}

// Returns null when there is no resource archive, no image can be made, loading fails, or the
// picture has no height. A failed image is released here; a loaded one is returned without being
// released.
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
