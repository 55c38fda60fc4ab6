/*
 * Draws text through GDI into the display's memory device context. Fonts are created on demand for
 * each rotation, weight, slant and size, in 32 slots indexed by HandleIndex. When a GDI call
 * fails, AttachDC fetches the memory DC again and the call is retried once. context_font keeps the
 * DC's own font so that Reset can select it back before deleting these fonts. The width table
 * caches advance minus 1 for characters 32-127 in four sections (size + 2 × bold), filled by
 * CreateFont for upright fonts.
 */
#include "system_font.h"

#include "mem_alloc.h"

const char16_t SYSTEM_FONT_FACE[] = u"NewTimes";

C_system_font::C_system_font()
    : display(nullptr), width_table(nullptr), rows(), enabled(0), fonts(), selected(nullptr),
      text_colour(0), clip(), baseline(), dc(nullptr), heights(), smoothing(0),
      context_font(nullptr)
{
}

void C_system_font::Reset()
{
    // A font still selected into the context could not be deleted.
    if (dc && context_font)
        SelectObject(dc, context_font);
    context_font = nullptr;
    for (HFONT &f : fonts) {
        if (f)
            DeleteObject(f);
        f = nullptr;
    }
    MemFree(width_table);
    width_table = nullptr;
    dc = nullptr;
    selected = nullptr;
    enabled = 0;
}

namespace {

COLORREF ColourRef(uint32_t argb)
{
    // GDI colours carry no alpha, so the top byte is dropped.
    return RGB(argb >> 16 & 0xff, argb >> 8 & 0xff, argb & 0xff);
}

}  // namespace

void C_system_font::AttachDC()
{
    // A different DC means the old context_font belonged to the previous context and must not be
    // selected back.
    HDC fresh = display ? display->GetMemoryDC() : nullptr;
    if (fresh != dc)
        context_font = nullptr;   // that font belongs to the context that is gone
    dc = fresh;
    if (!dc)
        return;
    SetTextColor(dc, ColourRef(text_colour));
    // Baseline alignment makes the y of DrawCharAt the baseline; transparent mode leaves the
    // pixels behind each glyph untouched.
    SetTextAlign(dc, TA_BASELINE);
    // The back buffer is drawn over, never filled behind the characters.
    SetBkMode(dc, TRANSPARENT);
}

void C_system_font::SelectFont(HFONT font)
{
    selected = font;
    // SelectObject returns null on failure; after a reattach it is tried once more.
    HGDIOBJ old = SelectObject(dc, font);
    if (!old) {
        AttachDC();
        old = SelectObject(dc, font);
    }
    // The first font selected out that is not one of ours is kept as the context's own font.
    if (!context_font && old && !IsOwnFont(old))
        context_font = old;
}

bool C_system_font::IsOwnFont(HGDIOBJ object) const
{
    for (HFONT f : fonts)
        if (f && HGDIOBJ(f) == object)
            return true;
    return false;
}

void C_system_font::SetClip(const S_rect &rect)
{
    clip[0] = rect.x;
    clip[1] = rect.y;
    clip[2] = rect.x + rect.width;
    clip[3] = rect.y + rect.height;
}

HFONT C_system_font::CreateFont(int32_t rotation, bool bold, bool italic, int32_t size, int32_t height,
                                bool smooth)
{
    LOGFONTW log = {};
    log.lfHeight = height;
    // Escapement is in tenths of a degree: rotation 1 gives 900, a quarter turn.
    log.lfEscapement = log.lfOrientation = (rotation & 3) * 900;
    log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    log.lfItalic = italic;
    log.lfCharSet = DEFAULT_CHARSET;
    log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    log.lfQuality = smooth ? DEFAULT_QUALITY : NONANTIALIASED_QUALITY;
    log.lfPitchAndFamily = DEFAULT_PITCH;
    // The face is copied up to LF_FACESIZE - 1 units; the zeroed struct supplies the terminator.
    for (int i = 0; SYSTEM_FONT_FACE[i] && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = SYSTEM_FONT_FACE[i];
    HFONT font = CreateFontIndirectW(&log);
    HFONT &slot = fonts[HandleIndex(rotation, bold, italic, size)];
    // A slot holding a different font is freed before being overwritten.
    if (slot && slot != font)
        DeleteObject(slot);
    slot = font;
    SelectFont(font);
    if (!italic) {
        TEXTMETRICW tm = {};
        if (!GetTextMetricsW(dc, &tm)) {
            AttachDC();
            GetTextMetricsW(dc, &tm);
        }
        // Only upright fonts set metrics, shared by the italic of the same size and weight; an
        // ascent of 14 with a leading of 3 gives 12.
        baseline[(size & 1) + (bold ? 2 : 0)] = uint8_t(tm.tmAscent - tm.tmInternalLeading + 1);
        INT widths[SYSTEM_FONT_TABLE_CHARS] = {};
        if (width_table && GetCharWidth32W(dc, SYSTEM_FONT_TABLE_FIRST,
                                           SYSTEM_FONT_TABLE_FIRST + SYSTEM_FONT_TABLE_CHARS - 1, widths)) {
            // Section index is size + 2 × bold; size 1 bold uses section 3, starting at entry 288.
            uint8_t *section = width_table + ((size & 1) + (bold ? 2 : 0)) * SYSTEM_FONT_TABLE_CHARS;
            for (int i = 0; i < SYSTEM_FONT_TABLE_CHARS; ++i)
                section[i] = uint8_t(widths[i] - 1);
        }
    }
    return font;
}

int32_t C_system_font::GetCharWidth(char16_t c, bool bold, bool italic, int32_t size)
{
    (void)italic;
    // Characters 32-127 come from the table without any GDI call; the italic flag plays no part.
    if (c >= SYSTEM_FONT_TABLE_FIRST && c < SYSTEM_FONT_TABLE_FIRST + SYSTEM_FONT_TABLE_CHARS && width_table)
        return width_table[((size & 1) + (bold ? 2 : 0)) * SYSTEM_FONT_TABLE_CHARS + c - SYSTEM_FONT_TABLE_FIRST];
    UseFont(0, bold, false, size);
    INT width = 0;
    if (!GetCharWidth32W(dc, c, c, &width)) {
        AttachDC();
        if (!GetCharWidth32W(dc, c, c, &width))
            width = 0;
    }
    // A failed query leaves a width of 0, so -1 is returned.
    return width - 1;
}

void C_system_font::UseFont(int32_t rotation, bool bold, bool italic, int32_t size)
{
    HFONT font = fonts[HandleIndex(rotation, bold, italic, size)];
    if (!font) {
        // CreateFont also selects the font, so nothing more is needed here.
        CreateFont(rotation, bold, italic, size, heights[size & 1], smoothing != 0);
        return;
    }
    if (font != selected)
        SelectFont(font);
}

void C_system_font::SetTextColour(uint32_t argb)
{
    // The cached colour avoids a GDI call when it has not changed.
    if (argb == text_colour)
        return;
    text_colour = argb;
    if (SetTextColor(dc, ColourRef(argb)) == CLR_INVALID) {
        AttachDC();
        SetTextColor(dc, ColourRef(argb));
    }
}

void C_system_font::DrawCharAt(int32_t x, int32_t y, char16_t c)
{
    RECT r = {clip[0], clip[1], clip[2], clip[3]};
    // Clipping uses the stored clip rectangle, whose right and bottom are exclusive.
    if (!ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, &c, 1, nullptr)) {
        AttachDC();
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, &c, 1, nullptr);
    }
}
