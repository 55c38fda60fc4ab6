// The framework's own widgets: the tool-bar layout with the menu icon strip, the soft keys of
// the top window, and the font metrics and text calls everything else lays out with.
#include "ui_application.h"

#include <algorithm>

// The soft keys must be laid out first, because the buttons share their row and the gap between
// them. With a width of 240 and soft keys 59 wide, b is 24, the first button starts at 74, and
// each button is 18 wide.
void C_ui_application::LayoutToolbar()
{
    const S_button &soft = soft_keys_[0];
    int32_t b = (GetWidth() - 2 * soft.area.width) / 5;
    for (int32_t i = 0; i < TOOLBAR_BUTTONS; i++)
        toolbar[i].area = {(GetWidth() - 4 * b + 4) / 2 + i * b, soft.area.y, b - 6, soft.area.height};
    menu_icons = nullptr;
}

bool C_ui_application::HandleSoftKeys(S_input_event &event, uint8_t &redraw)
{
    return HandleSoftKeyPen(soft_keys_, event, redraw);
}

void C_ui_application::DrawSoftKeys(C_window &window, int32_t left_text, int32_t right_text)
{
    // Only the top window draws the soft keys.
    if (top_window.Get() != &window)
        return;
    const int32_t ids[2] = {left_text, right_text};
    for (int32_t i = 0; i < 2; i++) {
        if (ids[i] == int32_t(TEXT_NONE))
            continue;
        const S_button &key = soft_keys_[i];
        // A pressed key moves its text one pixel right and one pixel down.
        int32_t p = key.pressed ? 1 : 0;
        DrawButtonFace(key);
        // The shadow bit is set while GetWidth() / 128 - p is above zero: a display 240 wide gets
        // a shadow on an unpressed key but not on a pressed one.
        uint32_t shadow = GetWidth() / 128 - p > 0 ? 0x40u << 16 : 0;
        DrawUiText(Text(ids[i]), key.area.x + key.area.width / 2 + p, key.area.y + 1 + p, 1,
                   1 | 4 | shadow, GetColour(13), 0);
    }
}

S_ui_metrics C_ui_application::Metrics() const
{
    const S_font_metrics &n = metrics_[0], &l = metrics_[1];
    // Font 1 gives the line height, average width and cell size; font 0 gives only its line height
    // and average width.
    return {l.line_height, l.average_width, l.cell_width, l.cell_height, n.line_height, n.average_width};
}

int32_t C_ui_application::DrawUiText(const char16_t *text, int32_t x, int32_t y, int32_t font, uint32_t flags,
                                     uint32_t argb, int32_t limit)
{
    (void)x, (void)y, (void)argb, (void)limit;
    // Nothing is drawn here; only the measured width is returned.
    return MeasureUiText(text, font, flags);
}

int32_t C_ui_application::MeasureUiText(const char16_t *text, int32_t font, uint32_t flags)
{
    (void)flags;
    int32_t n = 0;
    // A null text counts as zero characters.
    while (text && text[n])
        n++;
    // Every character counts as the average width: font 0 uses row 0, and any other font uses row
    // 1. For example, "abc" in font 1 with an average width of 5 measures 15.
    return n * metrics_[font ? 1 : 0].average_width;
}

int32_t C_ui_application::MeasureUiText8(const char *text, int32_t font, uint32_t flags)
{
    Cstr_w wide;
    wide.AssignNarrow(text);
    return MeasureUiText(wide.Chars(), font, flags);
}

void C_ui_application::ChooseFontIndex()
{
    uint32_t p = settings->last_scrn_px_cm;
    // Thresholds in pixels per centimetre: 72 gives index 2, and 80 or more gives 3.
    settings->ui_font_index = p < 55 ? 0 : p < 70 ? 1 : p < 80 ? 2 : 3;
}

void C_ui_application::LoadFonts(C_archive *archive)
{
    (void)archive;
    // Until the bitmap fonts are loaded here: the measures of the size table's rows.
    static const S_font_metrics rows[5] = {
        {6, 8, 3, 4, 11, 0, 1, 2, 1, 0, {}}, {7, 10, 3, 5, 13, 0, 1, 2, 1, 0, {}},
        {9, 12, 4, 7, 15, 0, 1, 2, 1, 0, {}}, {12, 16, 5, 8, 20, 0, 1, 2, 2, 0, {}},
        {16, 21, 6, 10, 25, 1, 1, 4, 2, 0, {}}};
    // The index is capped at 3 so that s + 1 still falls inside the five rows.
    uint32_t s = std::min<uint32_t>(settings->ui_font_index, 3);
    SetMetrics(0, rows[s]);
    SetMetrics(1, rows[s + 1]);
}

void C_ui_application::LayoutSoftKeys()
{
    // The keys sit on the bottom row at font 1's line height. With a display of 240 by 320 and a
    // line height of 13, k is 59, the left key is {1, 307, 59, 12} and the right key is {180, 307,
    // 59, 12}.
    int32_t W = GetWidth(), H = GetHeight(), L = metrics_[1].line_height, k = W / 4 - 1;
    soft_keys_[0].area = {1, H - L, k, L - 1};
    soft_keys_[1].area = {W - k - 1, H - L, k, L - 1};
}
