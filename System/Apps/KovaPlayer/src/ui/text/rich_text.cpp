/*
 * Builds and resets a rich-text document's state and moves the link selection through its 8-bit
 * stream. The selection is kept as the offset of a stop code (link begin or navigation stop)
 * together with the link id. SelectedStop rechecks that offset against the current stream, so a
 * stale one counts as no selection. NextLink scans forward with SkipRichCode and PreviousLink
 * backward with ReadRichCodeBackward, and both settle on a stop through SelectStop.
 */
#include "rich_text.h"

C_rich_text::C_rich_text() : area{0, 0, 0, 0}, wide(0), code_page(CHARSET_UNKNOWN)
{
    first_line_style.Reset();
    ResetView();
}

C_rich_text::~C_rich_text()
{
    inline_icons.Clear();
    inline_images.Clear();
    images_drawn.Clear();
    link_targets.Clear();
}

void C_rich_text::ResetView()
{
    link_colour = second_link_colour = 0xff0000ffu;
    first_visible_offset = 0;
    pixel_offset = line_count = position = total_height = 0;
    background_colour = 0xffffffffu;
    background_image = -1;
    wide_text.Clear();
    narrow_text.Clear();
    inline_images.Clear();
    link_targets.Clear();
    selected_link_id = selected_link_offset = -1;
    first_line_style.Reset();
    wide = 0;
    second_wide_text.Clear();
    images_drawn.Clear();
    highlight_end = highlight_start = 0;
}

S_inline_image *C_rich_text::ImageAt(uint32_t index) const
{
    // Indexes read from codes are checked here: any index at or past the vector's size gives null.
    return index < inline_images.Size() ? inline_images.At(index) : nullptr;
}

const S_inline_icon *C_rich_text::IconAt(uint32_t index) const
{
    return index < inline_icons.Size() ? inline_icons.At(index) : nullptr;
}

namespace {

bool IsStop(const char *p, const char *end)
{
    uint8_t c = uint8_t(*p);
    return (c == RICH_LINK_BEGIN || c == RICH_NAV_STOP) && RichCodeComplete(p, end);
}

// The selected stop's offset when it still lies on a stop of the stream, else -1.
int32_t SelectedStop(const C_rich_text &d)
{
    int32_t n = int32_t(d.narrow_text.Length());
    int32_t at = d.selected_link_offset;
    return at >= 0 && at < n && IsStop(d.Begin() + at, d.End()) ? at : -1;
}

void SelectStop(C_rich_text &d, const char *stop)
{
    d.selected_link_offset = int32_t(stop - d.Begin());
    SelectLinkState(d, uint8_t(*stop), int32_t(RichCodeOperand16(stop)));
}

}  // namespace

void SelectLinkState(C_rich_text &document, uint32_t code, int32_t id)
{
    if (code == RICH_LINK_BEGIN) {
        document.selected_link_id = id;
        document.first_line_style.flags &= ~TEXT_INVERSE;
    } else {
        // A navigation stop is selected by its offset only and carries no link id.
        document.selected_link_id = -1;
    }
}

int32_t NextLink(C_rich_text &document)
{
    // Wide (UTF-16) documents carry no codes, so navigation does nothing in them.
    if (!document.link_targets.Size() || document.wide)
        return 0;
    const char *p = document.Begin(), *end = document.End();
    int32_t at = SelectedStop(document);
    if (at >= 0)
        p += at + RichCodeLength(uint8_t(p[at]));
    for (; p < end && *p; SkipRichCode(p, end)) {
        if (IsStop(p, end)) {
            SelectStop(document, p);
            return 1;
        }
    }
    return 0;
}

int32_t PreviousLink(C_rich_text &document)
{
    int32_t at = SelectedStop(document);
    if (at < 0 || document.wide)
        return 0;
    const char *begin = document.Begin(), *p = begin + at;
    // A scratch style, so reading codes backward leaves first_line_style untouched.
    S_text_style scratch;
    scratch.Reset();
    while (p > begin) {
        // Where no code reads backward, the walk steps back one byte.
        if (!ReadRichCodeBackward(scratch, p, begin, nullptr)) {
            --p;
            continue;
        }
        if (IsStop(p, document.End())) {
            SelectStop(document, p);
            return 1;
        }
    }
    // With no earlier stop, both selection fields become -1 and the inverse flag is cleared.
    document.selected_link_offset = document.selected_link_id = -1;
    document.first_line_style.flags &= ~TEXT_INVERSE;
    return 1;
}

const Cstr_c *GetSelectedLinkTarget(const C_rich_text &document)
{
    // An id of -1 (none selected) becomes 0xffffffff and fails the bound, giving null.
    uint32_t id = uint32_t(document.selected_link_id);
    return id < document.link_targets.Size() ? document.link_targets.At(id) : nullptr;
}
