// Message boxes, questions and the information window: layout, paint and input.
#include <algorithm>

#include "language_text_ids.h"
#include "ui_application.h"

namespace {


bool IsBoxCloseKey(int32_t key)
{
    // Soft keys, Enter, End and Escape all close a plain message box.
    return key == KEY_SOFT_LEFT || key == KEY_SOFT_RIGHT || key == KEY_ENTER || key == KEY_END || key == KEY_ESCAPE;
}

}  // namespace

const char *MessageTypeStyle(int32_t type, int32_t &icon_index, uint32_t &colour)
{
    // These colours are indexed by type, from MESSAGE_INFO to MESSAGE_QUESTION.
    static const uint32_t colours[] = {0xff40ff40, 0xffff4040, 0xff8080ff};
    // For any other type, icon_index and colour are left as the caller set them, and the null
    // strip means no icon is loaded.
    if (type < MESSAGE_INFO || type > MESSAGE_QUESTION)
        return nullptr;
    // The type doubles as the cell index in the icon strip.
    icon_index = type;
    colour = colours[type];
    return "info_icons";
}

void C_ui_application::SetUpBox(C_message_box &box, int32_t title_id, const char16_t *text, uint32_t panel_colour,
                                const char *icon_strip, int32_t icon_index, T_box_painter painter)
{
    box.title = title_id;
    box.panel_colour = panel_colour;
    box.icon_index = icon_index;
    box.background_painter = std::move(painter);
    box.text.wide = 1;
    // A null text is shown as an empty document.
    box.text.wide_text = text ? text : u"";
    box.text.first_line_style.font_index = 1;
    if (icon_strip) {
        Cstr_w file;
        file.Format(u"%.png") << icon_strip;
        // The size requested from LoadPicture is 9 * L / 4, which is 36 for L = 16.
        C_image_base *icons = LoadPicture(file.Chars(), 9 * Metrics().L / 4);
        // The smart pointer takes its own reference, and the Release drops the load's, so
        // icon_image keeps the strip alive for as long as the box does.
        box.icon_image = icons;
        if (icons)
            icons->Release();
    }
    box.layout = [this](C_window &w) { LayoutMessageBox(static_cast<C_message_box &>(w)); };
    box.paint = [this](C_window &w) { PaintMessageBox(static_cast<C_message_box &>(w)); };
}

void C_ui_application::ShowMessage(int32_t title_id, const char16_t *text, uint32_t panel_colour,
                                   const char *icon_strip, int32_t icon_index, T_box_painter painter)
{
    C_message_box *box = new C_message_box(top_window.Get());
    SetUpBox(*box, title_id, text, panel_colour, icon_strip, icon_index, std::move(painter));
    box->input = [this](C_window &w, S_input_event &event, uint8_t &redraw) {
        C_message_box &b = static_cast<C_message_box &>(w);
        HandleBoxDrag(b, event, redraw);
        if (IsBoxCloseKey(event.key))
            CloseWindow(&b, true);
        return 0;
    };
    // The box is laid out before it is pushed, so the panel and text area are set before its first
    // paint.
    box->layout(*box);
    PushWindow(box, true);
}

void C_ui_application::ShowMessageOfType(int32_t title_id, const char16_t *text, int32_t type, T_box_painter painter)
{
    // These zeros remain if MessageTypeStyle rejects the type: colour 0 with no strip.
    int32_t icon = 0;
    uint32_t colour = 0;
    const char *strip = MessageTypeStyle(type, icon, colour);
    ShowMessage(title_id, text, colour, strip, icon, std::move(painter));
}

void C_ui_application::ShowError(int32_t title_id, const char16_t *text)
{
    ShowMessageOfType(title_id, text, MESSAGE_ERROR);
}

void C_ui_application::AskQuestion(int32_t title_id, const char16_t *text, std::function<void()> yes,
                                   std::function<void()> no, int32_t left_soft_key, int32_t right_soft_key,
                                   T_box_painter painter)
{
    C_question_box *box = new C_question_box(top_window.Get());
    box->left_soft_key = left_soft_key;
    box->right_soft_key = right_soft_key;
    box->yes = std::move(yes);
    box->no = std::move(no);
    int32_t icon = 0;
    uint32_t colour = 0;
    const char *strip = MessageTypeStyle(MESSAGE_QUESTION, icon, colour);
    SetUpBox(*box, title_id, text, colour, strip, icon, std::move(painter));
    box->input = [this](C_window &w, S_input_event &event, uint8_t &redraw) {
        C_question_box &b = static_cast<C_question_box &>(w);
        HandleBoxDrag(b, event, redraw);
        int32_t key = event.key;
        // The left soft key and Enter answer yes. The right soft key, End and Escape answer no.
        // Other keys are ignored, apart from dragging, which HandleBoxDrag has already handled.
        bool is_yes = key == KEY_SOFT_LEFT || key == KEY_ENTER;
        bool is_no = key == KEY_SOFT_RIGHT || key == KEY_END || key == KEY_ESCAPE;
        if (!is_yes && !is_no)
            return 0;
        // Copied before the box goes: the answer runs without it and may push windows.
        std::function<void()> answer = is_yes ? b.yes : b.no;
        // The parent is kept in a local smart pointer while top_window moves to it, so the box is
        // no longer on top when the answer runs.
        C_smart_ptr<C_window> parent = b.parent;
        top_window = parent;
        // The parent's periodic timer is restarted before the answer runs.
        if (!parent.IsNull() && parent->periodic_timer)
            parent->periodic_timer->Start();
        if (answer)
            answer();
        // If the answer left a top window, the screen is repainted; otherwise the application
        // exits.
        if (!top_window.IsNull())
            Paint();
        else
            Exit();
        return 0;
    };
    box->layout(*box);
    PushWindow(box, true);
}

void C_ui_application::HandleBoxDrag(C_text_window &box, S_input_event &event, uint8_t &redraw)
{
    // An event used by the soft keys does not reach the dragging code.
    if (HandleSoftKeys(event, redraw))
        return;
    const int32_t L = Metrics().L;
    if (event.IsPenDown()) {
        // A drag starts only when the press falls in the title band, the top L pixels of the
        // panel.
        box.dragging = PointInRect(event, {box.panel.x, box.panel.y, box.panel.width, L});
    } else if (event.IsPenMove() && box.dragging) {
        box.panel.x += event.dx;
        box.panel.y += event.dy;
        // The text follows the panel with the same offsets LayoutMessageBox uses: 2 across and
        // 3L/2 down.
        box.text.area.x = box.panel.x + 2;
        box.text.area.y = box.panel.y + 3 * L / 2;
        redraw = 1;
    } else if (event.IsPenUp()) {
        box.dragging = 0;
    }
}

void C_ui_application::LayoutMessageBox(C_message_box &box)
{
    S_ui_metrics m = Metrics();
    const int32_t W = GetWidth(), H = GetHeight();
    int32_t s = box.icon_image.IsNull() ? 0 : box.icon_image->GetHeight();
    int32_t t = 3 * m.L / 2;
    // The panel takes 7/8 of the screen width, capped at 30 characters. For example, W = 240 and
    // CW = 8 gives min(210, 240) = 210.
    int32_t panel_width = std::min(W * 7 / 8, 30 * m.CW);
    int32_t document_width = panel_width - s - 6;
    // The document is laid out against the full screen height only to measure its height h.
    int32_t h = LayoutDocument(box.text, {0, 0, document_width, H});
    // The panel is tall enough for the title band plus either the icon or the text, capped at H -
    // 5L/2. For example, with t = 24, s = 36, h = 100, H = 320 and L = 16: min(max(60, 124), 280)
    // = 124.
    int32_t panel_height = std::min(std::max(s + t, t + h), H - 5 * m.L / 2);
    box.panel = {(W - panel_width) / 2, (H - panel_height) / 2, panel_width, panel_height};
    // The text area stops one pixel above the panel's bottom and leaves room on the right for the
    // icon.
    box.text.area = {box.panel.x + 2, box.panel.y + t, document_width, panel_height - t - 1};
}

void C_ui_application::PaintMessageBox(C_message_box &box)
{
    S_ui_metrics m = Metrics();
    // The window below is painted first, so the box appears over it.
    PaintParent(box, true);
    // A custom painter replaces both the standard panel and its shadow.
    if (box.background_painter) {
        box.background_painter(box.panel);
    } else {
        DrawPanel(box.panel, GetColour(9), box.panel_colour);
        DrawShadow(box.panel);
    }
    if (box.title != int32_t(TEXT_NONE))
        DrawTitle(box.panel, Text(box.title));
    DrawDocument(box.text);
    if (!box.icon_image.IsNull()) {
        int32_t s = box.icon_image->GetHeight();
        S_rect cell = {box.icon_index * s, 0, s, s};
        // The icon sits 2 pixels inside the right edge, centred on the panel's height shifted down
        // by half a line.
        BlitAlpha(*box.icon_image.Get(), box.panel.x + box.panel.width - s - 2,
                  box.panel.y + (m.L + box.panel.height - s) / 2, &cell);
    }
    DrawSoftKeys(box, box.left_soft_key, box.right_soft_key);
    InvalidateAll();
}

void C_ui_application::ShowAbout()
{
    C_info_window *window = new C_info_window(top_window.Get());
    Cstr_w about = Text(TEXT_ABOUT_TEXT);
    // Each '|' in the about text becomes a line break.
    for (uint32_t i = 0; i < about.Length(); i++)
        if (about[i] == u'|')
            *about.At(i) = u'\n';
    window->text.wide = 1;
    window->text.wide_text = about;
    window->text.first_line_style.font_index = 0;
    window->layout = [this](C_window &w) { LayoutInfoWindow(static_cast<C_info_window &>(w)); };
    window->paint = [this](C_window &w) { PaintInfoWindow(static_cast<C_info_window &>(w)); };
    window->input = [this](C_window &w, S_input_event &event, uint8_t &redraw) {
        C_info_window &info = static_cast<C_info_window &>(w);
        if (HandleSoftKeys(event, redraw) == false) {
            // TRACK_HANDLED only needs a redraw. TRACK_MOVED scrolls the document by the gap
            // between the bar's position and the text's position.
            E_track_result r = TrackScrollBar(info.bar, event);
            if (r == TRACK_HANDLED)
                redraw = 1;
            else if (r == TRACK_MOVED && ScrollDocument(info.text, info.bar.position - info.text.position))
                redraw = 1;
        }
        int32_t key = event.key;
        if (key == KEY_UP || key == KEY_DOWN) {
            int32_t line = Metrics().L0;
            if (ScrollDocument(info.text, key == KEY_UP ? -line : line)) {
                // After a key scroll, the bar is set back to the text's position so the two stay
                // in step.
                info.bar.position = info.text.position;
                redraw = 1;
            }
        } else if (key == KEY_SOFT_RIGHT || key == KEY_ENTER || key == KEY_END) {
            CloseWindow(&info, true);
        }
        return 0;
    };
    window->layout(*window);
    PushWindow(window, true);
}

void C_ui_application::LayoutInfoWindow(C_info_window &window)
{
    S_ui_metrics m = Metrics();
    const int32_t W = GetWidth(), H = GetHeight();
    // The panel takes 7/8 of the width (capped at 35 characters) and 3/4 of the height, centred on
    // the screen.
    int32_t pw = std::min(W * 7 / 8, 35 * m.CW), ph = H * 12 / 16;
    window.panel = {(W - pw) / 2, (H - ph) / 2, pw, ph};
    // The text area is inset by CW and sits below a title line. Its width leaves CW/2 + 2 pixels
    // on the right for the scroll bar.
    S_rect area = {window.panel.x + m.CW, window.panel.y + m.CW + m.L, pw - 2 * m.CW - m.CW / 2 - 2,
                   ph - 2 * m.CW - m.L};
    int32_t h = LayoutDocument(window.text, area);
    window.text.area = area;
    S_scroll_bar &bar = window.bar;
    bar.area = {area.x + area.width + 2, area.y, m.CW / 2, area.height};
    // The bar's total is the laid-out document height, and its page is the visible height.
    bar.total = h;
    bar.page = area.height;
    bar.position = window.text.position;
    UpdateShown(bar);
}

void C_ui_application::PaintInfoWindow(C_info_window &window)
{
    PaintParent(window, true);
    DrawPanel(window.panel, GetColour(9), 0xffa0a0ff);
    DrawShadow(window.panel);
    DrawTitle(window.panel, Text(TEXT_ABOUT));
    DrawDocument(window.text);
    DrawScrollBar(window.bar);
    // Only the right soft key is shown, labelled Back.
    DrawSoftKeys(window, TEXT_NONE, TEXT_BACK);
    InvalidateAll();
}

void C_ui_application::DrawTitle(const S_rect &rect, const char16_t *text)
{
    S_ui_metrics m = Metrics();
    // The title is indented by CW, drawn CH/4 below the top, and clipped to the rectangle's width
    // less A.
    DrawUiText(text, rect.x + m.CW, rect.y + m.CH / 4, 1, TEXT_BOLD, GetColour(13), rect.width - m.A);
}

void C_ui_application::ShowTextViewer(int32_t title_id, const char *stream, uint32_t length, uint32_t panel_colour)
{
    C_text_viewer *viewer = new C_text_viewer(top_window.Get());
    viewer->title = title_id;
    // A panel colour of 0 is replaced by scheme colour 1.
    viewer->panel_colour = panel_colour ? panel_colour : GetColour(1);
    viewer->layout = [this](C_window &w) { LayoutTextViewer(static_cast<C_text_viewer &>(w)); };
    viewer->paint = [this](C_window &w) { PaintTextViewer(static_cast<C_text_viewer &>(w)); };
    viewer->input = [this](C_window &w, S_input_event &event, uint8_t &redraw) {
        return TextViewerInput(static_cast<C_text_viewer &>(w), event, redraw);
    };
    // Layout runs while the text is still empty, so it only places the frame and bar. The document
    // is laid out below, once the text has been assigned.
    viewer->layout(*viewer);
    viewer->text.wide = 0;
    viewer->text.narrow_text.AssignChars(stream, length);
    viewer->text.first_line_style.font_index = 1;
    LayoutDocument(viewer->text, viewer->text.area);
    viewer->bar.total = viewer->text.total_height;
    UpdateShown(viewer->bar);
    PushWindow(viewer, true);
}

void C_ui_application::LayoutTextViewer(C_text_viewer &viewer)
{
    const S_ui_metrics m = Metrics();
    const int32_t W = GetWidth(), H = GetHeight();
    // Each layout forces a full repaint, because the panel and frame may have moved.
    viewer.full_repaint = 1;
    int32_t pw = W - W / 8, ph = H - H / 4;
    // The panel is 7/8 of the screen wide and centred, so its left edge is W/16.
    viewer.panel = {(W / 8) / 2, (H - ph) / 2, pw, ph};
    S_rect &f = viewer.frame;
    f.x = W / 16 + m.CW / 2;
    // The frame starts CW/2 below the panel's top without a title, or 3L/2 below it with one.
    f.y = viewer.panel.y + (viewer.title == int32_t(TEXT_NONE) ? m.CW : 3 * m.L) / 2;
    f.width = pw - m.CW;
    f.height = viewer.panel.y + ph - m.CW / 2 - f.y;
    S_scroll_bar &bar = viewer.bar;
    // The bar sits inside the frame's right side, inset 3 pixels from the frame's edges.
    bar.area = {f.x + f.width - m.CW / 2 - 3, f.y + 3, m.CW / 2, f.height - 6};
    bar.page = f.height;
    int32_t x = f.x + m.A / 2;
    // The text runs from A/2 inside the frame to 3 pixels left of the bar.
    viewer.text.area = {x, f.y, bar.area.x - x - 3, f.height};
    if (viewer.text.Begin() != viewer.text.End()) {
        LayoutDocument(viewer.text, viewer.text.area);
        bar.total = viewer.text.total_height;
        bar.position = viewer.text.position;
        UpdateShown(bar);
    }
}

void C_ui_application::PaintTextViewer(C_text_viewer &viewer)
{
    // Only after a layout or a soft-key change is the parent, panel, title and soft keys redrawn;
    // a scroll repaints just the frame, text and bar.
    const bool whole = viewer.full_repaint != 0;
    const bool titled = viewer.title != int32_t(TEXT_NONE);
    if (whole) {
        PaintParent(viewer, true);
        DrawPanel(viewer.panel, GetColour(0), titled ? viewer.panel_colour : 0);
        DrawShadow(viewer.panel);
        if (titled)
            DrawTitle(viewer.panel, Text(viewer.title));
    }
    DrawFrame(viewer.frame, 0xff808080, 0xffffffff);
    uint32_t background = viewer.text.background_colour;
    // A background of 0xffffffff is filled with 0xffc0c0c0 instead, and any other background gets
    // its top byte set to 0xff.
    FillRect(viewer.frame, background == 0xffffffffu ? 0xffc0c0c0u : background | 0xff000000u);
    DrawDocument(viewer.text);
    DrawScrollBar(viewer.bar);
    if (whole)
        DrawSoftKeys(viewer, TEXT_OK, TEXT_NONE);
    viewer.full_repaint = 0;
    InvalidateAll();
}

int32_t C_ui_application::TextViewerInput(C_text_viewer &viewer, S_input_event &event, uint8_t &redraw)
{
    // Soft-key changes are collected separately, because they need a full repaint rather than just
    // a frame redraw.
    uint8_t keys_changed = 0;
    if (!HandleSoftKeys(event, keys_changed)) {
        E_track_result r = TrackScrollBar(viewer.bar, event);
        if (r == TRACK_HANDLED)
            redraw = 1;
        else if (r == TRACK_MOVED && ScrollDocument(viewer.text, viewer.bar.position - viewer.text.position))
            redraw = 1;
    }
    if (keys_changed) {
        viewer.full_repaint = 1;
        redraw = 1;
    }
    TranslateCtrlArrows(event);
    const int32_t L = Metrics().L, page = viewer.bar.page;
    int32_t scroll = 0;
    switch (event.key) {
    case KEY_SOFT_LEFT: case KEY_SOFT_RIGHT: case KEY_ENTER: case KEY_END: case KEY_ESCAPE:
        CloseWindow(&viewer, true);
        return 0;
    case KEY_UP: scroll = -L; break;
    case KEY_DOWN: scroll = L; break;
    // Star and hash scroll by a page less one line, keeping one line visible across the jump. For
    // example, page 200 and L = 16 scrolls 184.
    case KEY_STAR: scroll = -(page - L); break;
    case KEY_HASH: scroll = page - L; break;
    default: break;
    }
    // The bar follows only when ScrollDocument reports that the text actually moved.
    if (scroll && ScrollDocument(viewer.text, scroll)) {
        viewer.bar.position = viewer.text.position;
        redraw = 1;
    }
    return 0;
}
