/*
 * Sets up the UI canvas state and paints framed buttons and panels. SetClip also passes the clip
 * to the platform font engine while that engine is enabled.
 */
#include "ui_canvas.h"

#include "colour_ops.h"
#include "rect_ops.h"

C_ui_canvas::C_ui_canvas()
    : metrics_(), soft_keys_(), font_row_(FONT_SIZE_TABLE), run_default_font_(0)
{
}

void C_ui_canvas::SetClip(const S_rect &rect)
{
    // The system font keeps its own clip, so it is set there too.
    if (system_font_.enabled)
        system_font_.SetClip(rect);
    C_canvas::SetClip(rect);
}

uint32_t C_ui_canvas::TranslateChar(uint32_t code)
{
    return code & 0xFFFF;
}

void C_ui_canvas::DrawButtonFace(const S_button &button)
{
    uint32_t light = 0xC0FFFFFFu, dark = 0x80000000u;
    // Pressing swaps the light and dark sides.
    if (button.pressed)
        DrawFrame(button.area, dark, light);
    else
        DrawFrame(button.area, light, dark);
    FillRect(button.area, GetColour(1));
}

void C_ui_canvas::DrawPanel(const S_rect &rect, uint32_t body, uint32_t title)
{
    DrawFrame(rect, BlendColours(0xFFFFFFFFu, body, 0x6000), BlendColours(0xFF000000u, body, 0x6000));
    S_rect inside = rect;
    if (title) {
        const int32_t t = metrics_[1].cell_height + 4;
        FillRect(MakeRect(rect.x, rect.y, rect.width, t), title);
        inside = MakeRect(rect.x, rect.y + t, rect.width, rect.height - t);
    }
    FillRect(inside, body);
}

void C_ui_canvas::DrawPanelById(const S_rect &rect, uint32_t colour_id, uint32_t title)
{
    DrawPanel(rect, GetColour(colour_id), title);
}
