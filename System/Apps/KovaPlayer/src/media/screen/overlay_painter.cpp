/*
 * Builds and draws the playback overlays. LayOutControls must run for each canvas size or rotation
 * before drawing: it picks the overlay font and layout, draws the panel and volume bar on the
 * canvas, captures them, blackens the canvas and loads the knob, turned to the rotation.
 * DrawOverlays then draws the volume bar and, unless the intro window is on top, the sliding
 * panel, the seek knob, the time and the brightness text. The painter owns the three images and
 * releases them on relayout and destruction.
 */
#include "overlay_painter.h"

#include "display.h"
#include "image.h"
#include "rich_text_codes.h"
#include "skin.h"
#include "ui_canvas.h"

namespace {

const uint32_t WHITE = 0xFFFFFFFFu, BLACK = 0xFF000000u;

S_rect Rect(int32_t x, int32_t y, int32_t w, int32_t h) { return S_rect{x, y, w, h}; }

// A capture of the canvas's top-left w x h.
C_image *Capture(C_ui_canvas &canvas, int32_t w, int32_t h)
{
    // A failed CreateImage yields null; every draw below checks the picture it uses before drawing
    // it.
    C_image *image = CreateImage(canvas.GetDisplay());
    if (image)
        image->CopyFromDisplay(Rect(0, 0, w, h));
    return image;
}

// Nulling after the release lets Free run again, on relayout and then in the destructor, without a
// second release.
void Release(C_image *&image)
{
    if (image)
        image->Release();
    image = nullptr;
}

} // namespace

void C_overlay_painter::Free()
{
    Release(panel_);
    Release(knob_);
    Release(bar_);
}

void C_overlay_painter::LayOutControls(C_ui_canvas &canvas, int32_t rotation, C_archive *archive)
{
    // The previous pictures go first, since each layout captures new ones.
    Free();
    const int32_t W = canvas.GetWidth(), H = canvas.GetHeight();
    font_ = OverlayFontIndex(W, H, rotation);
    const S_font_metrics &m = canvas.GetMetrics(font_);
    const S_overlay_font font = {m.cell_width, m.cell_height, m.line_height};
    // The time area is sized by the measured width of the sample text "-1:59:99".
    const int32_t tw = canvas.MeasureText("-1:59:99", false, CHARSET_LATIN1, font_, 0, 0, nullptr);
    layout_ = LayOutOverlays(W, H, rotation, font, tw);
    const S_overlay_layout &l = layout_;
    canvas.ResetClip();
    const int32_t T = l.border;
    // The panel is drawn inset by the border with the seek track framed inside, then captured from
    // 0,0 at full panel size.
    DrawSkinPanel(canvas, Rect(T, T, l.panel_w - 2 * T, l.panel_h - 2 * T), false, true);
    canvas.DrawFrame(Rect(l.track[0], l.track[1], l.track[2], l.track[3]), 0xFFC0C0C0u, 0xFF404040u);
    panel_ = Capture(canvas, l.panel_w, l.panel_h);

    DrawSkinPanel(canvas, Rect(0, 0, l.bar_w, l.bar_h), false, true);
    canvas.DrawFrame(Rect(0, 0, l.bar_w, l.bar_h), WHITE, WHITE);
    // The bar's inside is inset by bar_inset on each side, filled black and framed white.
    const S_rect inner = Rect(l.bar_inset, l.bar_inset, l.bar_w - 2 * l.bar_inset, l.bar_h - 2 * l.bar_inset);
    canvas.FillRect(inner, BLACK);
    canvas.DrawFrame(inner, WHITE, WHITE);
    bar_ = Capture(canvas, l.bar_w, l.bar_h);

    // The pictures were drawn only to be captured: nothing of them is to be presented.
    canvas.FillRect(Rect(0, 0, W, H), BLACK);
    canvas.ClearDirty();

    C_image *knob = CreateImage(canvas.GetDisplay());
    // With a nonzero rotation the loaded knob is replaced by a turned copy; if that copy cannot be
    // created the unturned knob is kept.
    if (knob && LoadImageFile(*knob, u"slider.png", W, l.line_height, archive) && rotation) {
        C_image *turned = CreateImage(canvas.GetDisplay());
        if (turned) {
            turned->Rotate(*knob, rotation);
            Release(knob);
            knob = turned;
        }
    }
    knob_ = knob;
}

int32_t C_overlay_painter::Ease(const S_overlay_state &s, int32_t time) const
{
    C_fixed t;
    // SlideProgress turns the overlay's timer into a raw fixed-point progress, which the cubic
    // Bézier through the four ease values reshapes into the slide fraction.
    EvalCubicBezier(s.ease[0], s.ease[1], s.ease[2], s.ease[3], C_fixed::FromRaw(SlideProgress(time)), t);
    return t.Raw();
}

void C_overlay_painter::DrawVolume(C_ui_canvas &canvas, const S_overlay_state &s)
{
    // Nothing is drawn while the volume timer is 0 or when no bar was captured.
    if (!s.times.volume || !bar_)
        return;
    const int32_t W = canvas.GetWidth(), H = canvas.GetHeight();
    const int32_t bw = bar_->GetWidth(), bh = bar_->GetHeight();
    int32_t rest[2], hidden[2];
    VolumeBarPlaces(s.rotation, W, H, bw, bh, rest, hidden);
    // Only during the timer's sliding phase does the eased fraction move the bar between its rest
    // and hidden places; otherwise SlidePlace gets 0.
    S_overlay_place p = SlidePlace(rest, hidden, OverlaySliding(s.times.volume) ? Ease(s, s.times.volume) : 0);
    bar_->Draw(p.x, p.y, 0);
    if (!knob_)
        return;
    // k is the knob's shorter side, so the offset along the bar comes out the same however the
    // knob picture is turned.
    const int32_t kw = knob_->GetWidth(), kh = knob_->GetHeight(), k = kw < kh ? kw : kh;
    const bool odd = s.rotation & 1;
    // With an odd rotation the bar lies across the screen and its width is its length: rotation 1
    // with a 120 x 20 bar gives length 120.
    const int32_t length = odd ? bw : bh;
    const int32_t offset = VolumeKnobOffset(length, k, s.volume);
    // Along the bar from its displayed bottom end: the screen's bottom, top, right (a quarter
    // turn, whose picture top is the screen's left) or left.
    int32_t x = p.x + (bw - kw) / 2, y = p.y + (bh - kh) / 2;
    switch (s.rotation) {
    case 0: y = p.y + bh - offset - kh; break;
    case 2: y = p.y + offset; break;
    case 1: x = p.x + bw - offset - kw; break;
    default: x = p.x + offset; break;
    }
    knob_->Draw(x, y, 0);
}

void C_overlay_painter::DrawTime(C_ui_canvas &canvas, const S_overlay_state &s, const S_overlay_place &slide)
{
    char text[24];
    FormatPlaybackTime(s.position, s.duration, s.time_remaining, text, sizeof text);
    // The time follows the panel's slide by its absolute distance on whichever axis moves: a slide
    // of (0, -12) lifts the text by 12 unless the time is always shown.
    const int32_t slid = slide.slide_x ? (slide.slide_x < 0 ? -slide.slide_x : slide.slide_x)
                                       : (slide.slide_y < 0 ? -slide.slide_y : slide.slide_y);
    const int32_t y = layout_.time_y - (s.always_show_time ? 0 : slid);
    canvas.DrawText(text, false, layout_.time_x, y, CHARSET_LATIN1, font_, TextDrawFlags(0, 0, s.rotation), WHITE, 0);
}

void C_overlay_painter::DrawOverlays(C_ui_canvas &canvas, const S_overlay_state &s)
{
    DrawVolume(canvas, s);
    if (s.top_window_is_intro)
        return;
    const int32_t W = canvas.GetWidth(), H = canvas.GetHeight();
    // rest stays 0,0 without a panel, and the track frame below is then placed from there.
    const bool shown = s.times.information != 0;
    S_overlay_place slide = {0, 0, 0, 0};
    int32_t rest[2] = {0, 0}, hidden[2];
    if (panel_)
        PanelPlaces(s.rotation, W, H, panel_->GetWidth(), panel_->GetHeight(), rest, hidden);
    if (shown && panel_) {
        slide = SlidePlace(rest, hidden, OverlaySliding(s.times.information) ? Ease(s, s.times.information) : 0);
        panel_->Draw(slide.x, slide.y, 0);
    }
    if (s.duration && knob_ && (shown || s.always_show_seek)) {
        // With the seek bar always shown, the track is framed on its own at the panel's rest place
        // while the information timer is below 1000, including 0 when no panel is drawn.
        if (s.always_show_seek && s.times.information < 1000) {
            const int32_t *t = layout_.track;
            canvas.DrawFrame(Rect(rest[0] + t[0], rest[1] + t[1], t[2], t[3]), 0xFFC0C0C0u, 0xFF404040u);
        }
        int32_t at[2];
        KnobPlace(layout_, s.rotation, W, H, knob_->GetWidth(), knob_->GetHeight(), s.position, s.duration, at);
        // A knob that is not always shown moves with the panel's slide.
        if (!s.always_show_seek)
            at[0] += slide.slide_x, at[1] += slide.slide_y;
        knob_->Draw(at[0], at[1], 0);
    }
    if ((shown || s.always_show_time) && s.duration)
        DrawTime(canvas, s, slide);
    if (s.times.brightness && s.brightness_text) {
        char16_t text[64];
        int32_t n = 0;
        // At most 40 units of the text are copied, leaving room in 64 for the space, up to 10
        // digits, the percent sign and the terminator.
        for (const char16_t *c = s.brightness_text; *c && n < 40; ++c)
            text[n++] = *c;
        char digits[16];
        int32_t d = 0;
        // Digits are collected lowest first; a negative brightness shows as 0, and 0 still gives
        // one digit. 75 collects '5', '7' and is copied back as "75".
        for (int32_t v = s.brightness < 0 ? 0 : s.brightness; d == 0 || v; v /= 10)
            digits[d++] = char('0' + v % 10);
        text[n++] = u' ';
        while (d)
            text[n++] = char16_t(digits[--d]);
        text[n++] = u'%';
        text[n] = 0;
        canvas.DrawText(text, true, 4, 40, CHARSET_LATIN1, font_, TextDrawFlags(0, 0, s.rotation), WHITE, 0);
    }
}

void C_overlay_painter::DrawFps(C_ui_canvas &canvas, const char *text)
{
    // One font-0 cell above the canvas bottom puts the text on the last row.
    const int32_t y = canvas.GetHeight() - canvas.GetMetrics(0).cell_height;
    canvas.DrawText(text, false, 1, y, CHARSET_LATIN1, 0, 0, WHITE, 0);
}

void C_overlay_painter::DrawCaption(C_ui_canvas &canvas, const char16_t *text, int32_t rotation)
{
    // The caption starts below the panel, using its width with any nonzero rotation and its height
    // otherwise, plus half a font-1 cell; with no panel it starts half a cell down.
    const int32_t across = panel_ ? (rotation ? panel_->GetWidth() : panel_->GetHeight()) : 0;
    const int32_t y = across + canvas.GetMetrics(1).cell_width / 2;
    canvas.DrawText(text, true, 4, y, CHARSET_LATIN1, OverlayFontIndex(canvas.GetWidth(), canvas.GetHeight(), rotation),
                    TextDrawFlags(0, 0, rotation), WHITE, 0);
}
