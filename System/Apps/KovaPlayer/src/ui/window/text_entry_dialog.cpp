// The text-entry dialog: layout, paint and input; AskText opens it and OnInputFieldEvent repaints
// it as the platform's field changes.
#include "text_entry_dialog.h"

#include <algorithm>

#include "image.h"
#include "ui_application.h"

namespace {

// Keys that close the dialog and hand the entered text to accept: the left soft key or Enter.
bool IsAcceptKey(int32_t key)
{
    return key == KEY_SOFT_LEFT || key == KEY_ENTER;
}

// Keys that close the dialog without the text: the right soft key, End or Escape. Any other key
// leaves the dialog open.
bool IsCancelKey(int32_t key)
{
    return key == KEY_SOFT_RIGHT || key == KEY_END || key == KEY_ESCAPE;
}

}  // namespace

// Blink changes alone steer none of the steps before the repaint, so a blink only repaints.
void C_ui_application::OnInputFieldEvent(C_input_field &field, bool blink_changed, bool selection_changed,
                                         bool text_changed)
{
    (void)blink_changed;
    // A text change moves the caret too, so it counts as a selection change for the scrolling and
    // the callback below.
    if (text_changed)
        selection_changed = true;
    // Only single-line fields are scrolled to keep the caret in view.
    if (selection_changed && !(field.flags & FIELD_MULTI_LINE))
        ScrollToCaret(*this, field);
    C_window *top = top_window.Get();
    if (top && selection_changed && top->text_field)
        top->text_field(*top, 1, text_changed ? 1 : 0);
    Paint();
    Flush();
}

void C_ui_application::LayoutTextEntryDialog(C_text_entry_dialog &dialog)
{
    const S_ui_metrics m = Metrics();
    const int32_t W = GetWidth(), H = GetHeight();
    dialog.full_repaint = 1;
    // The height is four line heights: 1.5 for the title and 2.5 for the field and soft keys.
    // Example: W 240, CW 8 and L 20 give width min(210, 240) = 210, height 30 + 50 = 80 and panel
    // x 15.
    int32_t width = std::min(W * 7 / 8, 30 * m.CW), height = 3 * m.L / 2 + 5 * m.L / 2;
    dialog.panel = {(W - width) / 2, (H - height) / 2, width, height};
    // The field sits one and a half lines below the panel top, inset by half a cell on each side.
    // With the numbers above it is at x 19, 202 wide and one line high.
    if (!dialog.field.IsNull())
        dialog.field->area = {dialog.panel.x + m.CW / 2, dialog.panel.y + 3 * m.L / 2, width - m.CW, m.L};
    // A new layout moves the soft-key strip, so the kept copy is dropped and taken again on the
    // next full repaint.
    dialog.saved_strip = nullptr;
}

void C_ui_application::PaintTextEntryDialog(C_text_entry_dialog &dialog)
{
    const S_ui_metrics m = Metrics();
    const S_rect &panel = dialog.panel;
    // The soft-key strip runs along the panel's bottom. With L 20 and CW 8 it is 22 pixels high
    // and starts at panel.y + 58.
    const S_rect strip = {panel.x, panel.y + panel.height - m.L - m.CW / 4, panel.width, m.L + m.CW / 4};
    if (dialog.full_repaint) {
        PaintParent(dialog, true);
        if (dialog.background_painter) {
            dialog.background_painter(panel);
            // With a custom background the strip is copied from the display once, so that later
            // partial repaints can restore it instead of filling it with a flat colour.
            if (dialog.saved_strip.IsNull() && C_application::display) {
                C_image *copy = CreateImage(C_application::display);
                if (copy && copy->CopyFromDisplay(strip))
                    dialog.saved_strip = copy;
                // saved_strip holds its own reference, so the creation reference is dropped
                // whether or not the copy succeeded.
                if (copy)
                    copy->Release();
            }
        } else {
            DrawPanel(panel, GetColour(9), GetColour(0));
            DrawShadow(panel);
        }
        if (dialog.title != int32_t(TEXT_NONE))
            DrawTitle(panel, Text(dialog.title));
    }
    // The field is drawn on every paint; the panel, title and soft keys are drawn only on full
    // repaints.
    if (!dialog.field.IsNull())
        DrawInputField(*this, *dialog.field.Get(), true);
    if (!dialog.saved_strip.IsNull())
        dialog.saved_strip->Draw(strip.x, strip.y, 0);
    else
        FillRect(strip, GetColour(9));
    if (dialog.full_repaint)
        DrawSoftKeys(dialog, dialog.left_soft_key, dialog.right_soft_key);
    dialog.full_repaint = 0;
    InvalidateAll();
}

int32_t C_ui_application::TextEntryDialogInput(C_text_entry_dialog &dialog, S_input_event &event, uint8_t &redraw)
{
    uint8_t keys_redraw = 0;
    // Soft keys come first, and a pen event reaches the field only when they took nothing. Either
    // way the key is still checked below for accept or cancel.
    if (HandleSoftKeys(event, keys_redraw) || keys_redraw) {
        dialog.full_repaint = 1;
        redraw = 1;
    } else if (!dialog.field.IsNull() && FieldPen(*this, *dialog.field.Get(), event)) {
        redraw = 1;
    }
    const int32_t key = event.key;
    if (!IsAcceptKey(key) && !IsCancelKey(key))
        return 0;
    // Taken before the dialog goes: the callbacks run without it and may push windows.
    Cstr_w entered = dialog.field.IsNull() ? Cstr_w() : Cstr_w(dialog.field->GetText());
    T_text_accepted accepted = dialog.accept;
    std::function<void()> cancelled = dialog.cancel;
    const bool accepting = IsAcceptKey(key);
    // Held here so the parent outlives the dialog's release on the next line.
    C_smart_ptr<C_window> parent = dialog.parent;
    top_window = parent;   // releases the dialog and its field
    if (!parent.IsNull() && parent->periodic_timer)
        parent->periodic_timer->Start();
    // With a window underneath, it is painted before accept runs, so whatever accept pushes lands
    // on a drawn screen. A cancel with a parent takes the path below.
    if (accepting && !parent.IsNull()) {
        Paint();
        if (accepted)
            accepted(entered);
        return 0;
    }
    // As the only window, accepting ends the program as cancelling does.
    if (accepting && accepted)
        accepted(entered);
    else if (!accepting && cancelled)
        cancelled();
    if (!top_window.IsNull())
        Paint();
    else
        Exit();
    return 0;
}

void C_ui_application::AskText(int32_t title_id, T_text_accepted accept, const char16_t *initial_text,
                               int32_t maximum_length, const char16_t *text1, const char16_t *text2,
                               int32_t left_soft_key, int32_t right_soft_key, uint32_t field_flags,
                               T_box_painter painter, std::function<void()> cancel)
{
    // The current top window becomes the parent, and closing returns to it.
    C_text_entry_dialog *dialog = new C_text_entry_dialog(top_window.Get());
    dialog->accept = std::move(accept);
    dialog->cancel = std::move(cancel);
    dialog->title = title_id;
    dialog->text1 = text1 ? text1 : u"";
    dialog->text2 = text2 ? text2 : u"";
    dialog->left_soft_key = left_soft_key;
    dialog->right_soft_key = right_soft_key;
    dialog->background_painter = std::move(painter);
    // FIELD_SHIFT_UP_DOWN is always added to the caller's flags.
    C_edit_field *field = CreateEditField(*this, field_flags | FIELD_SHIFT_UP_DOWN, 1, 0);
    dialog->field = field;
    // dialog->field now holds a reference, so the field stays alive after its creation reference
    // is released.
    field->Release();
    field->SetText(initial_text, maximum_length);
    dialog->layout = [this](C_window &w) { LayoutTextEntryDialog(static_cast<C_text_entry_dialog &>(w)); };
    dialog->paint = [this](C_window &w) { PaintTextEntryDialog(static_cast<C_text_entry_dialog &>(w)); };
    dialog->input = [this](C_window &w, S_input_event &event, uint8_t &redraw) {
        return TextEntryDialogInput(static_cast<C_text_entry_dialog &>(w), event, redraw);
    };
    // Laid out before the push because PushWindow paints at once, and the paint needs the panel.
    dialog->layout(*dialog);
    PushWindow(dialog, true);
}
