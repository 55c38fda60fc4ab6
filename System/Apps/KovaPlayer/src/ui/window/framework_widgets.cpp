// The framework's own widgets: the tool-bar layout with the menu icon strip, the soft keys of
// the top window, and the font metrics and text calls everything else lays out with.
#include "ui_application.h"

#include <algorithm>

void C_ui_application::LayoutToolbar()
{
    const S_button &soft = soft_keys_[0];
    int32_t b = (GetWidth() - 2 * soft.area.width) / 5;
    for (int32_t i = 0; i < TOOLBAR_BUTTONS; i++)
        toolbar[i].area = {(GetWidth() - 4 * b + 4) / 2 + i * b, soft.area.y, b - 6, soft.area.height};
    // A missing picture leaves an empty strip: menus and the tool bar show no icons.
    C_image_base *icons = LoadPicture(u"Buttons.png", soft.area.height);
    menu_icons = icons;
    if (icons)
        icons->Release();
}

bool C_ui_application::HandleSoftKeys(S_input_event &event, uint8_t &redraw)
{
    return HandleSoftKeyPen(soft_keys_, event, redraw);
}

void C_ui_application::DrawSoftKeys(C_window &window, int32_t left_text, int32_t right_text)
{
    if (top_window.Get() != &window)
        return;
    const int32_t ids[2] = {left_text, right_text};
    for (int32_t i = 0; i < 2; i++) {
        if (ids[i] == int32_t(TEXT_NONE))
            continue;
        const S_button &key = soft_keys_[i];
        int32_t p = key.pressed ? 1 : 0;
        DrawButtonFace(key);
        uint32_t shadow = GetWidth() / 128 - p > 0 ? 0x40u << 16 : 0;
        DrawUiText(Text(ids[i]), key.area.x + key.area.width / 2 + p, key.area.y + 1 + p, 1,
                   TEXT_CENTRE | TEXT_BOLD | shadow, GetColour(13), 0);
    }
}

S_ui_metrics C_ui_application::Metrics() const
{
    const S_font_metrics &n = metrics_[0], &l = metrics_[1];
    return {l.line_height, l.average_width, l.cell_width, l.cell_height, n.line_height, n.average_width};
}

void C_ui_application::ChooseFontIndex()
{
    settings->ui_font_index = uint16_t(ChooseUiFontIndex(settings->last_scrn_px_cm, (settings->flags & 0x2000) != 0));
}

void C_ui_application::LoadFonts(C_archive *archive)
{
    if (settings->flags & 0x2000)
        SetupSystemFonts(settings->ui_font_index, (settings->flags & 0x4000) != 0);
    else
        LoadBitmapFonts(archive, settings->ui_font_index);
}

void C_ui_application::LayoutSoftKeys()
{
    int32_t W = GetWidth(), H = GetHeight(), L = metrics_[1].line_height, k = W / 4 - 1;
    soft_keys_[0].area = {1, H - L, k, L - 1};
    soft_keys_[1].area = {W - k - 1, H - L, k, L - 1};
}
