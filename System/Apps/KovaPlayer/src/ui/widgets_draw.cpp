// The framework's tool bar, screen heading and traffic counter on the canvas.
#include <algorithm>

#include "bitmap.h"
#include "display_format.h"
#include "tick.h"
#include "ui_application.h"

int32_t C_ui_application::TrackToolbar(S_input_event &event, uint8_t &redraw, uint32_t enabled)
{
    // The current millisecond tick goes along with the event, so the tracker can time a held
    // press.
    return TrackToolbarButtons(toolbar, event, redraw, enabled, GetTickMs());
}

void C_ui_application::DrawToolbar(const int32_t icons[TOOLBAR_BUTTONS], const int32_t text_ids[TOOLBAR_BUTTONS],
                                   uint32_t enabled)
{
    const S_ui_metrics m = Metrics();
    for (int32_t i = TOOLBAR_BUTTONS - 1; i >= 0; i--) {
        if (icons[i] < 0)
            continue;
        const S_button &b = toolbar[i];
        // Bit i of enabled switches button i on.
        bool on = (enabled & (1u << i)) != 0;
        // Disabled buttons get faint frame colours. A press swaps light and dark, so the frame
        // looks sunken.
        uint32_t light = on ? 0xffffffffu : 0x40ffffffu, dark = on ? 0x80000000u : 0x40000000u;
        if (b.pressed)
            std::swap(light, dark);
        DrawFrame(b.area, light, dark);
        if (on)
            FillRect(b.area, GetColour(0));
        if (!menu_icons.IsNull()) {
            int32_t g = menu_icons->GetHeight();
            // The icon strip is a row of square cells as tall as the strip, so with height 16 icon
            // 3 starts at x 48.
            S_rect cell = {icons[i] * g, 0, g, g};
            int32_t x = b.area.x + (b.area.width - g) / 2, y = b.area.y + (b.area.height - g) / 2;
            BlitAlpha(*menu_icons.Get(), x, y, &cell);
            Invalidate({x, y, g, g});
        }
        if (!on)
            FillRect(b.area, (GetColour(1) & 0xffffff) | 0xc0000000u);
        if (b.pressed && b.long_hold && text_ids[i] != int32_t(TEXT_NONE)) {
            const char16_t *tip = Text(text_ids[i]);
            int32_t tw = MeasureUiText(tip, 1, 0);
            // The tip starts 10 left of the button, but not before 0 and not so far right that its
            // width plus 5 passes the screen edge. On a narrow screen the right-hand limit wins,
            // since min is applied last.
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
    // Bold text centred on the middle of the screen, with shadow 0x20, held to the width less 10.
    DrawUiText(text, W / 2, 2, 1, TEXT_CENTRE | TEXT_BOLD | (0x20u << TEXT_SHADOW_SHIFT), GetColour(colour_id),
               W - 10);
    // The separator is 15 average cells wide, centred, just under the first text line.
    DrawSeparator((W - 15 * m.CW) / 2, 15 * m.CW, m.CH + 3);
}

namespace {

// The screen under rect (inside the surface) into a new bitmap.
C_bitmap *CopyScreen(C_display &display, const S_rect &rect, uint32_t bytes_per_pixel)
{
    const uint8_t *back = static_cast<const uint8_t *>(display.GetBackBuffer());
    C_bitmap *copy = CreateBitmap(&display);
    if (!back || !copy->Create(rect.width, rect.height)) {
        copy->Release();
        return nullptr;
    }
    // Rows of the back buffer are taken as the display width times bytes per pixel, with no
    // padding.
    const int32_t row = display.GetWidth() * int32_t(bytes_per_pixel);
    for (int32_t y = 0; y < rect.height; y++)
        std::copy_n(back + (rect.y + y) * row + rect.x * int32_t(bytes_per_pixel), rect.width * int32_t(bytes_per_pixel),
                    copy->GetPixels() + y * copy->GetStride());
    return copy;
}

}  // namespace

bool C_ui_application::DrawTrafficCounter(C_smart_ptr<C_bitmap> &saved, bool save, int32_t x, int32_t y)
{
    if (net_manager.IsNull())
        return false;
    uint32_t sent = net_manager->GetBytesSent(), received = net_manager->GetBytesReceived();
    // Flag 0x40 shows this session's counts and 0x80 adds the stored totals; any other combination
    // hides the counter.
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
    sent_text.Format(u"% %") << Cstr_w(Text(106)) << count;
    FormatByteSize(received, count, false, false);
    received_text.Format(u"% %") << Cstr_w(Text(107)) << count;
    int32_t longest = int32_t(std::max(Cstr_w(Text(106)).Length(), Cstr_w(Text(107)).Length()));
    // longest+9 cells of A0+1 pixels each, with an odd width raised to even: longest 6 and A0 6
    // give 63, then 64.
    int32_t w = ((longest + 9) * (m.A0 + 1) + 1) & ~1, h = 2 * m.L0;
    // By default above the soft keys, in the middle.
    if (x == -1)
        x = (GetWidth() - w) / 2;
    if (y == -1)
        y = GetSoftKey(0).area.y - h - 4;
    // Kept on screen; min comes first, so on a screen narrower than the panel it sits at 0.
    x = std::max(std::min(x, GetWidth() - w), 0);
    y = std::max(std::min(y, GetHeight() - h), 0);
    S_rect panel = {x, y, w, h};
    // A call with save false after a saved copy exists only puts the saved pixels back and forgets
    // them. It does not draw the counter.
    if (!save && !saved.IsNull()) {
        saved->Draw(x, y);
        saved = nullptr;
        Invalidate(panel);
        return true;
    }
    if (save) {
        // The pixels under the panel are copied before it is drawn, so a later call can restore
        // them.
        C_bitmap *copy = CopyScreen(*C_application::display, panel, GetPixelFormat().bytes_per_pixel);
        saved = copy;
        if (copy)
            copy->Release();
    }
    // A translucent white panel with a black frame; the two lines sit one text line apart.
    FillRect(panel, 0x80ffffff);
    DrawFrame(panel, 0xff000000, 0xff000000);
    DrawShadow(panel);
    DrawUiText(sent_text.Chars(), x + m.A0, y, 0, 0, 0xff000000, w - m.A0);
    DrawUiText(received_text.Chars(), x + m.A0, y + m.L0, 0, 0, 0xff000000, w - m.A0);
    return true;
}
