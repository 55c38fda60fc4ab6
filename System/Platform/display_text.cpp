// Text with the platform font, for the system-font mode: one font, made for the last text flags.
#include "display_window.h"

#include "mem_alloc.h"

namespace {

int32_t FontHeight(uint32_t flags)
{
    uint32_t h = flags & DISPLAY_TEXT_HEIGHT_MASK;
    return h ? int32_t(h) : 12;
}

// The bits of the text flags that make the font.
const uint32_t FONT_BITS = DISPLAY_TEXT_HEIGHT_MASK | DISPLAY_TEXT_BOLD;

}  // namespace

bool C_display_window::SelectFont(uint32_t flags)
{
    if (font_ && (flags & FONT_BITS) == (font_flags_ & FONT_BITS))
        return true;
    if (font_)
        DeleteObject(font_);
    LOGFONTW log = {};
    log.lfHeight = FontHeight(flags);
    log.lfWeight = (flags & DISPLAY_TEXT_BOLD) ? FW_BOLD : FW_THIN;
    static const char16_t ARIAL[] = u"Arial";
    MemCopy(log.lfFaceName, ARIAL, sizeof ARIAL);
    font_ = CreateFontIndirectW(&log);
    font_flags_ = flags;
    return font_ != nullptr;
}

void C_display_window::DrawText(const char16_t *text, int32_t x, int32_t y, uint32_t argb, uint32_t flags)
{
    if (!memory_dc_ || !text || !SelectFont(flags))
        return;
    HGDIOBJ old = SelectObject(memory_dc_, font_);
    SetTextColor(memory_dc_, RGB(argb >> 16, argb >> 8, argb));
    int32_t h = FontHeight(flags);
    bool centre = (flags & DISPLAY_TEXT_CENTRE) != 0;
    RECT r;
    r.left = centre ? x - 1000 : x;
    r.right = x + 1000;
    r.bottom = y + h / 4;
    r.top = r.bottom - h;
    DrawTextW(memory_dc_, text, -1, &r, DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX | (centre ? DT_CENTER : DT_LEFT));
    SelectObject(memory_dc_, old);
}

void C_display_window::MeasureText(const char16_t *text, int32_t &width, int32_t &height, uint32_t flags)
{
    width = height = 0;
    if (!text || !SelectFont(flags))
        return;
    HDC dc = memory_dc_ ? memory_dc_ : CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    int count = 0;
    while (text[count])
        ++count;
    SIZE size = {};
    if (GetTextExtentPoint32W(dc, text, count, &size)) {
        width = size.cx;
        height = size.cy;
    }
    SelectObject(dc, old);
    if (dc != memory_dc_)
        DeleteDC(dc);
}
