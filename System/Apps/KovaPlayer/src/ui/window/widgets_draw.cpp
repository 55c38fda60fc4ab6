// The framework's tool bar, screen heading and traffic counter on the canvas.
#include <algorithm>

#include "bitmap.h"
#include "display_format.h"
#include "language_text_ids.h"
#include "file_names.h"
#include "tick.h"
#include "ui_application.h"

// The tick is read once here, so both passes of the tracking see the same time.
int32_t C_ui_application::TrackToolbar(S_input_event &event, uint8_t &redraw, uint32_t enabled)
{
    return TrackToolbarButtons(toolbar, event, redraw, enabled, GetTickMs());
}

void C_ui_application::DrawToolbar(const int32_t icons[TOOLBAR_BUTTONS], const int32_t text_ids[TOOLBAR_BUTTONS],
                                   uint32_t enabled)
{
    const S_ui_metrics m = Metrics();
    // Buttons are drawn from last to first; a negative icon leaves that slot undrawn.
    for (int32_t i = TOOLBAR_BUTTONS - 1; i >= 0; i--) {
        if (icons[i] < 0)
            continue;
        const S_button &b = toolbar[i];
        bool on = (enabled & (1u << i)) != 0;
        // Disabled buttons get fainter frame colours, and a pressed button swaps light and dark.
        uint32_t light = on ? 0xffffffffu : 0x40ffffffu, dark = on ? 0x80000000u : 0x40000000u;
        if (b.pressed)
            std::swap(light, dark);
        DrawFrame(b.area, light, dark);
        if (on)
            FillRect(b.area, GetColour(0));
        if (!menu_icons.IsNull()) {
            // The icon strip is a row of square cells as wide as the strip is high, so with height
            // 16, icon 3 is the cell at x 48.
            int32_t g = menu_icons->GetHeight();
            S_rect cell = {icons[i] * g, 0, g, g};
            int32_t x = b.area.x + (b.area.width - g) / 2, y = b.area.y + (b.area.height - g) / 2;
            BlitAlpha(*menu_icons.Get(), x, y, &cell);
            Invalidate({x, y, g, g});
        }
        // Laid over the icon, colour 1 with its top byte replaced dims a disabled button.
        if (!on)
            FillRect(b.area, (GetColour(1) & 0xffffff) | 0xc0000000u);
        // The tip shows only while TrackToolbarButtons keeps long_hold set for the pressed button.
        if (b.pressed && b.long_hold && text_ids[i] != int32_t(TEXT_NONE)) {
            const char16_t *tip = Text(text_ids[i]);
            int32_t tw = MeasureUiText(tip, 1, 0);
            // The tip starts 10 px left of the button, not left of 0, and ends 5 px before the
            // right edge; the outer min wins. Example: width 176, tip 60, button x 150 gives 111.
            int32_t x = std::min(std::max(b.area.x - 10, 0), GetWidth() - tw - 5);
            S_rect box = {x, b.area.y - 12, tw + 2, m.CH};
            FillRect(box, 0xffffffff);
            DrawFrame(box, 0xff000000, 0xff000000);
            DrawShadow(box);
            DrawUiText(tip, x + 1, box.y, 1, 0, 0xff000000, 0);
        }
    }
}

void C_ui_application::DrawScreenHeading(const char16_t *text, uint32_t colour_id)
{
    const S_ui_metrics m = Metrics();
    const int32_t W = GetWidth();
    DrawUiText(text, W / 2, 2, 1, TEXT_CENTRE | TEXT_BOLD | (0x20u << TEXT_SHADOW_SHIFT), GetColour(colour_id),
               W - 10);
    // The separator is 15 character widths long, centred, just below the heading line.
    DrawSeparator((W - 15 * m.CW) / 2, 15 * m.CW, m.CH + 3);
}

namespace {

// The screen under rect (inside the surface) into a new bitmap.
C_bitmap *CopyScreen(C_display &display, const S_rect &rect, uint32_t bytes_per_pixel)
{
    const uint8_t *back = static_cast<const uint8_t *>(display.GetBackBuffer());
    C_bitmap *copy = CreateBitmap(&display);
    // Any failure returns null with the bitmap released. Rows are copied one by one because the
    // back buffer row is width × bytes per pixel while the bitmap has its own stride.
    if (!back || !copy->Create(rect.width, rect.height)) {
        copy->Release();
        return nullptr;
    }
    const int32_t row = display.GetWidth() * int32_t(bytes_per_pixel);
    for (int32_t y = 0; y < rect.height; y++)
        std::copy_n(back + (rect.y + y) * row + rect.x * int32_t(bytes_per_pixel), rect.width * int32_t(bytes_per_pixel),
                    copy->GetPixels() + y * copy->GetStride());
    return copy;
}

}  // namespace

// save true copies the screen under the panel into saved, then draws; save false with a saved copy
// restores it and draws nothing; otherwise it only draws. false means nothing shown.
bool C_ui_application::DrawTrafficCounter(C_smart_ptr<C_bitmap> &saved, bool save, int32_t x, int32_t y)
{
    if (net_manager.IsNull())
        return false;
    uint32_t sent = net_manager->GetBytesSent(), received = net_manager->GetBytesReceived();
    // 0x40 shows the session counts, and 0x80 adds the stored totals; any other setting of these
    // two bits hides the counter.
    switch (settings->flags & 0xc0) {
    case 0x40:
        break;
    case 0x80:
        sent += uint32_t(settings->total_data_sent);
        received += uint32_t(settings->total_data_received);
        break;
    default:
        return false;
    }
    if (sent == 0 && received == 0)
        return false;
    const S_ui_metrics m = Metrics();
    Cstr_w sent_text, received_text, count;
    FormatByteSize(sent, count, false, false);
    sent_text.Format(u"% %") << Cstr_w(Text(TEXT_SENT)) << count;
    FormatByteSize(received, count, false, false);
    received_text.Format(u"% %") << Cstr_w(Text(TEXT_RECEIVED)) << count;
    int32_t longest = int32_t(std::max(Cstr_w(Text(TEXT_SENT)).Length(), Cstr_w(Text(TEXT_RECEIVED)).Length()));
    // The width is the longest label plus 9 cells of A0 + 1, made even. Example: label 8, A0 6
    // gives 17 × 7 + 1 = 120.
    int32_t w = ((longest + 9) * (m.A0 + 1) + 1) & ~1, h = 2 * m.L0;
    // By default above the soft keys, in the middle.
    if (x == -1)
        x = (GetWidth() - w) / 2;
    if (y == -1)
        y = GetSoftKey(0).area.y - h - 4;
    x = std::max(std::min(x, GetWidth() - w), 0);
    y = std::max(std::min(y, GetHeight() - h), 0);
    S_rect panel = {x, y, w, h};
    // Restoring draws at the position computed from this call's x and y.
    if (!save && !saved.IsNull()) {
        saved->Draw(x, y);
        saved = nullptr;
        Invalidate(panel);
        return true;
    }
    if (save) {
        C_bitmap *copy = CopyScreen(*C_application::display, panel, GetPixelFormat().bytes_per_pixel);
        // When the copy fails, saved is null, so a later call with save false draws the panel
        // again instead of restoring.
        saved = copy;
        if (copy)
            copy->Release();
    }
    FillRect(panel, 0x80ffffff);
    DrawFrame(panel, 0xff000000, 0xff000000);
    DrawShadow(panel);
    DrawUiText(sent_text.Chars(), x + m.A0, y, 0, 0, 0xff000000, w - m.A0);
    DrawUiText(received_text.Chars(), x + m.A0, y + m.L0, 0, 0, 0xff000000, w - m.A0);
    return true;
}

void C_ui_application::DrawTextBand(const S_rect &rect, const char16_t *text, uint32_t colour_id)
{
    const S_ui_metrics m = Metrics();
    // The band lies on the rect's third line, 26 px narrower than the rect.
    FillRect({rect.x, rect.y + 2 * m.L, rect.width - 26, m.L}, GetColour(colour_id));
    DrawUiText(text, rect.x + m.A, rect.y + 2 * m.L, 1, 0, 0xff000000, rect.width - 30);
}

void C_ui_application::DrawFileName(const char16_t *path, int32_t x, int32_t y, int32_t font, uint32_t colour,
                                    int32_t max_width)
{
    // A name that fits is drawn unclipped.
    if (MeasureUiText(path, font, 0) <= max_width) {
        DrawUiText(path, x, y, font, 0, colour, 0);
        return;
    }
    const char16_t *extension = FindExtension(path);
    if (!extension) {
        DrawUiText(path, x, y, font, 0, colour, max_width);
        return;
    }
    // The extension stays whole at the right; the rest of the name is cut before it.
    const char16_t *dot = extension - 1;
    int32_t extension_width = MeasureUiText(dot, font, 0);
    // Example: max width 100 and ".mp3" 24 wide: the extension ends at x + 100, and the name is
    // clipped to 77.
    DrawUiText(dot, x + max_width, y, font, TEXT_RIGHT, colour, 0);
    Cstr_w name;
    name.AssignChars(path, uint32_t(dot - path));
    DrawUiText(name.Chars(), x, y, font, 0, colour, max_width + 1 - extension_width);
}

void C_ui_application::ClearBelow(int32_t y)
{
    FillRect({0, y, GetWidth(), GetHeight() - y}, GetColour(1));
}

void C_ui_application::ShowTwoSliderDialog(int32_t title_id, const char16_t *text, S_two_slider_dialog &dialog,
                                           uint32_t maximum, int32_t second_caption)
{
    const S_ui_metrics m = Metrics();
    const int32_t W = GetWidth(), H = GetHeight();
    bool second = second_caption != int32_t(TEXT_NONE);
    // Height is 3 lines, one more for text and three more for a second bar; width is 30 A at most
    // and never beyond W - 6.
    int32_t w = std::min(W - 6, 30 * m.A), h = (text ? 4 : 3) * m.L + (second ? 3 * m.L : 0);
    S_rect panel = {(W - w) / 2, (H - h) / 2, w, h};
    // SetSliderValue draws and presents through this pointer, so this call must come first.
    dialog.application = this;
    // Paint then DimScreen leaves the window below dimmed under the panel.
    Paint();
    DimScreen();
    DrawPanel(panel, GetColour(9), 0xffa0a0ff);
    DrawShadow(panel);
    DrawTitle(panel, Text(title_id));
    // bar1 sits below the title, one line lower when there is text; bar2 copies it three lines
    // down.
    dialog.bar1.area = {panel.x + m.A, panel.y + 7 * m.L / 4 + (text ? m.L : 0), w - 2 * m.A, m.L};
    if (text)
        DrawUiText(text, panel.x + m.A / 2, panel.y + 3 * m.L / 2, 1, 0, 0xff000000, w - m.A);
    dialog.bar1.maximum = maximum;
    DrawLevelBar(dialog.bar1, 0, true, GetColour(8));
    if (second) {
        dialog.bar2.area = dialog.bar1.area;
        dialog.bar2.area.y += 3 * m.L;
        DrawLevelBar(dialog.bar2, 0, true, GetColour(8));
        DrawUiText(Text(second_caption), panel.x + m.A / 2, dialog.bar2.area.y - 3 * m.L / 2, 1, 0, 0xff000000, 0);
    }
}

void SetSliderValue(uint32_t value, S_two_slider_dialog &dialog)
{
    C_ui_application &app = *dialog.application;
    dialog.bar1.value = value;
    app.DrawLevelBar(dialog.bar1, 0, true, app.GetColour(8));
    // The first call after whole_screen_pending is set presents the whole screen; later calls
    // present only bar1's area.
    if (dialog.whole_screen_pending) {
        dialog.whole_screen_pending = 0;
        app.C_application::display->Present(nullptr, 0);
    } else {
        app.C_application::display->Present(&dialog.bar1.area, 1);
    }
}
