// The native edit bridge: the hidden edit control, the replaced window procedures, the 50 ms poll
// and the input panel.
#include "edit_field.h"

#include "ce_edit.h"
#include "ce_input.h"
#include "ce_resource.h"
#include "ce_shell_ui.h"
#include "display.h"
#include "ui_application.h"

namespace {

const UINT_PTR EDIT_POLL_TIMER_ID = 1;
// Command bar buttons that need a selection.
const int CUT_BUTTON = 1000, COPY_BUTTON = 1001;
// Display flags forced on while a field is active; the others are restored from
// saved_display_flags.
const uint32_t FIELD_DISPLAY_FLAGS = DISPLAY_GDI | DISPLAY_KEEP_MENU_BAR;
// A screen counts as large when either side exceeds 479, e.g. 480 by 640, which gets the 180 by 48
// command bar.
const int32_t LARGE_SCREEN_SIDE = 479;

// One field at a time is bound to the platform.
C_edit_field *g_active_field = nullptr;
// Whether the input panel was up when a field was last deactivated.
uint8_t g_input_panel_was_up = 0;

LRESULT Pass(WNDPROC proc, HWND hwnd, UINT msg, WPARAM first, LPARAM second)
{
    // Passes the message on to the saved procedure, or to the default one when none was saved.
    return proc ? CallWindowProcW(proc, hwnd, msg, first, second) : DefWindowProcW(hwnd, msg, first, second);
}

bool InputPanelUp()
{
    SIPINFO info = {};
    info.cbSize = sizeof info;
    // False when the query fails, as well as when the panel is down.
    return SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON);
}

void ReportChange(C_edit_field &field, bool blink, bool selection, bool text)
{
    if (field.application)
        field.application->OnInputFieldEvent(field, blink, selection, text);
}

// The poll: the input panel's pending request, then the control's selection and text, the blink.
void Poll(C_edit_field &field)
{
    // A request of -1 means none. 1 raises the panel only if it was up when a field was last
    // deactivated; 0 lowers it. Each request is carried out once.
    if (field.pending_input_panel_request != -1) {
        bool raise = field.pending_input_panel_request == 1 && g_input_panel_was_up;
        SHSipShowIM(raise ? SIPF_ON : SIPF_OFF);
        field.pending_input_panel_request = -1;
    }
    // The selection is read before the text, so a text read that finds changes re-syncs it again.
    bool selection = SyncSelectionFromPlatform(field);
    ReadTextFromPlatform(field, true);
    if (field.command_bar) {
        // Cut and copy only with something selected.
        BOOL selected = field.anchor != field.caret ? TRUE : FALSE;
        // The cut and copy buttons are enabled only while anchor and caret differ.
        EnableWindow(GetDlgItem(field.command_bar, CUT_BUTTON), selected);
        EnableWindow(GetDlgItem(field.command_bar, COPY_BUTTON), selected);
    }
    bool blink = CaretTick(field, 0);
    if (selection || blink || field.text_changed) {
        bool text = field.text_changed != 0;
        field.text_changed = 0;   // before the report: it may close the field's dialog
        ReportChange(field, blink, selection, text);
    }
}

bool IsFunctionKey(UINT vk)
{
    // F1 to F12.
    return vk >= VK_F1 && vk < VK_F1 + 12;
}

LRESULT EditProcedure(HWND hwnd, UINT msg, WPARAM first, LPARAM second)
{
    C_edit_field *field = g_active_field;
    // Messages for any window other than the active field's control take the default path.
    if (!field || field->edit_control != hwnd)
        return DefWindowProcW(hwnd, msg, first, second);
    // Kept here: a report may close the dialog and delete the field.
    const WNDPROC edit_procedure = field->previous_edit_procedure;
    const WNDPROC main_procedure = field->previous_main_procedure;
    const HWND main_window = field->main_window;
    const bool multi_line = (field->flags & FIELD_MULTI_LINE) != 0;
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
        const UINT vk = UINT(first);
        const bool down = msg == WM_KEYDOWN;
        // A single-line field sends Return to the main window. A multi-line field swallows the
        // key, and the matching WM_CHAR inserts the newline.
        if (vk == VK_RETURN)
            return multi_line ? 0 : Pass(main_procedure, main_window, msg, first, second);
        if (vk == VK_SHIFT) {
            field->shift_held = down;
            return Pass(main_procedure, main_window, msg, first, second);
        }
        if (vk == VK_UP || vk == VK_DOWN) {
            // Up and down go to the main window unless the field allows shift selection and Shift
            // is held.
            if (!(field->flags & FIELD_SHIFT_UP_DOWN) || !field->shift_held)
                return Pass(main_procedure, main_window, msg, first, second);
            // The control moves by its own rule first; the field's jump to the start or end wins.
            LRESULT result = Pass(edit_procedure, hwnd, msg, first, second);
            if (down) {
                // Up moves the caret to 0 and down to the text's end, keeping the anchor, so the
                // whole span from there to the anchor is selected.
                field->SetSelection(vk == VK_UP ? 0 : field->TextLength(), field->anchor);
                ReportChange(*field, false, true, false);
            }
            return result;
        }
        if (IsFunctionKey(vk))
            return Pass(main_procedure, main_window, msg, first, second);
        // Delete on a masked field clears the text before the control sees the key.
        if (vk == VK_DELETE && down && field->masked) {
            // The stored password goes as a whole.
            field->masked = 0;
            field->SetText(u"", field->maximum_length);
            field->text_changed = 1;
        }
        return Pass(edit_procedure, hwnd, msg, first, second);
    }
    if (msg == WM_CHAR && first == VK_RETURN) {
        if (!multi_line)
            return Pass(main_procedure, main_window, msg, first, second);
        // The field inserts the newline itself and returns 0, so the control never sees the Return
        // character.
        field->InsertText(u"\n", false);
        ReportChange(*field, false, true, true);
        return 0;
    }
    // The poll timer is set on the edit control, so its ticks arrive here and are still passed on.
    if (msg == WM_TIMER && first == field->poll_timer)
        Poll(*field);
    return Pass(edit_procedure, hwnd, msg, first, second);
}

LRESULT MainProcedure(HWND hwnd, UINT msg, WPARAM first, LPARAM second)
{
    C_edit_field *field = g_active_field;
    if (!field)
        return DefWindowProcW(hwnd, msg, first, second);
    const WNDPROC main_procedure = field->previous_main_procedure;
    const HWND edit_control = field->edit_control;
    // Only while active: SetText clears active, so changes it makes itself are not read back as
    // typing.
    if (msg == WM_COMMAND && HIWORD(first) == EN_UPDATE && HWND(second) == edit_control && field->active) {
        ReadTextFromPlatform(*field, false);
        field->text_changed = 1;
        ReportChange(*field, false, false, true);
    }
    LRESULT result = Pass(main_procedure, hwnd, msg, first, second);
    // When the main window is activated again, focus goes back to the edit control while a field
    // is bound.
    if (msg == WM_ACTIVATE && LOWORD(first) != WA_INACTIVE && g_active_field && IsWindow(edit_control))
        SetFocus(edit_control);
    return result;
}

// The cut/copy/paste bar of the program's "CCP" template: its commands go to the edit control.
BOOL CommandBarProcedure(HWND dialog, UINT msg, WPARAM first, LPARAM second)
{
    if (msg == WM_INITDIALOG) {
        // The LPARAM of WM_INITDIALOG is the field given to CreateDialogParamW; it is kept in the
        // dialog's user data for later commands.
        SetWindowLongW(dialog, GWL_USERDATA, LONG(second));
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    C_edit_field *field = reinterpret_cast<C_edit_field *>(intptr_t(GetWindowLongW(dialog, GWL_USERDATA)));
    if (!field)
        return FALSE;
    switch (LOWORD(first)) {
    // Both id ranges map to the same actions; 1003 sends undo to the control.
    case 1000:
    case 1200: field->Cut(); return TRUE;
    case 1001:
    case 1201: field->Copy(); return TRUE;
    case 1002:
    case 1202: field->Paste(); return TRUE;
    case 1003: SendMessageW(field->edit_control, WM_UNDO, 0, 0); return TRUE;
    }
    return FALSE;
}

LPARAM InputMode(uint32_t flags, int32_t kind)
{
    // Base 2 for numbers, 3 for text and 0 otherwise. Kind 1 adds 0x20000 and kind 4 adds 0x10000,
    // so text with kind 4 gives 0x10003.
    LPARAM mode = (flags & FIELD_NUMBERS) ? 2 : (flags & FIELD_TEXT) ? 3 : 0;
    if (kind == 1)
        mode += 0x20000;
    else if (kind == 4)
        mode += 0x10000;
    return mode;
}

}  // namespace

C_edit_field *ActiveEditField()
{
    return g_active_field;
}

C_edit_field::C_edit_field(C_ui_application *app, uint32_t field_flags, int32_t font, int32_t text_draw_flags)
    : C_input_field(app, field_flags, font, text_draw_flags)
{
    C_display *display = app ? app->display : nullptr;
    if (display) {
        // Either side above 479 counts as large.
        large_screen = display->GetWidth() > LARGE_SCREEN_SIDE || display->GetHeight() > LARGE_SCREEN_SIDE;
        main_window = display->GetWindow();
    }
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    if (field_flags & FIELD_MULTI_LINE)
        style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (field_flags & FIELD_NUMBERS)
        style |= ES_NUMBER;
    // The control itself hides a password too (and refuses to cut or copy it).
    if (field_flags & FIELD_PASSWORD)
        style |= ES_PASSWORD;
    // Placed at y 10000, the hidden control stays out of sight while still taking keys.
    edit_control = CreateWindowW(u"EDIT", u"", style, 10, 10000, 100, 40, main_window, nullptr, nullptr, nullptr);
    HWND menu_bar = main_window ? SHFindMenuBar(main_window) : nullptr;
    // The cut/copy/paste bar is made only when the window has a menu bar and the program holds the
    // "CCP" dialog resource.
    if (menu_bar && FindResourceW(nullptr, u"CCP", RT_DIALOG)) {
        command_bar = CreateDialogParamW(nullptr, u"CCP", menu_bar, CommandBarProcedure, LPARAM(this));
        if (command_bar)
            SetWindowPos(command_bar, nullptr, 0, 0, large_screen ? 180 : 88, large_screen ? 48 : 24,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Activating here binds this field, replacing any field already bound.
    if (!(field_flags & FIELD_NOT_ACTIVATED))
        Activate(true);
    input_mode_kind = 4;
    input_mode_value = 7;
    // The initial mode uses kind 4, matching input_mode_kind.
    if (edit_control)
        SendMessageW(edit_control, EM_SETINPUTMODE, 0, InputMode(field_flags, 4));
}

C_edit_field::~C_edit_field()
{
    // Deactivating first puts the window procedures back before the windows are destroyed.
    Activate(false);
    if (command_bar)
        DestroyWindow(command_bar);
    if (edit_control)
        DestroyWindow(edit_control);
}

void C_edit_field::SetText(const char16_t *new_text, int32_t max_length)
{
    // The control's notices of this change are not the user's.
    uint8_t was_active = active;
    active = 0;
    C_input_field::SetText(new_text, max_length);
    if (edit_control) {
        // The limit is sent after the base class has settled maximum_length. A masked field keeps
        // the control's text as it is.
        SendMessageW(edit_control, EM_LIMITTEXT, WPARAM(maximum_length), 0);
        if (!masked)
            SendMessageW(edit_control, WM_SETTEXT, 0, LPARAM(TextUnits()));
    }
    // Re-applied so the control's selection matches the field after its text was replaced.
    SetSelection(caret, anchor);
    active = was_active;
}

void C_edit_field::SetInputMode(int32_t value, int32_t kind)
{
    C_input_field::SetInputMode(value, kind);
    if (edit_control)
        SendMessageW(edit_control, EM_SETINPUTMODE, 0, InputMode(flags, kind));
}

void C_edit_field::InsertText(const char16_t *insert, bool only_8bit)
{
    C_input_field::InsertText(insert, only_8bit);
    // The whole text is rewritten in the control, then the selection. text_changed makes the next
    // poll report it.
    if (edit_control)
        SendMessageW(edit_control, WM_SETTEXT, 0, LPARAM(TextUnits()));
    SetSelection(caret, anchor);
    text_changed = 1;
}

void C_edit_field::SetSelection(int32_t new_caret, int32_t new_anchor)
{
    // While masked, neither the field nor the control changes selection.
    if (masked)
        return;
    C_input_field::SetSelection(new_caret, new_anchor);
    if (edit_control)
        SendMessageW(edit_control, EM_SETSEL, WPARAM(anchor), LPARAM(caret));
}

void C_edit_field::Activate(bool on)
{
    // Calls that ask for the state already held do nothing.
    if (on == (active != 0))
        return;
    C_display *display = application ? application->display : nullptr;
    if (on) {
        // Activating a second field replaces the first.
        if (g_active_field && g_active_field != this)
            g_active_field->Activate(false);
        g_active_field = this;
        if (display) {
            // Remembers the flags so that deactivation can restore the bits it forced.
            saved_display_flags = display->GetFlags();
            display->ChangeFlags(FIELD_DISPLAY_FLAGS, FIELD_DISPLAY_FLAGS);
        }
        if (main_window)
            previous_main_procedure =
                WNDPROC(intptr_t(SetWindowLongW(main_window, GWL_WNDPROC, LONG(intptr_t(MainProcedure)))));
        if (edit_control) {
            previous_edit_procedure =
                WNDPROC(intptr_t(SetWindowLongW(edit_control, GWL_WNDPROC, LONG(intptr_t(EditProcedure)))));
            SetFocus(edit_control);
        }
        if (command_bar)
            ShowWindow(command_bar, SW_SHOW);
        RestartCaretBlink(*this);
        // The poll runs every EDIT_POLL_MS on the control's timer.
        if (edit_control)
            poll_timer = SetTimer(edit_control, EDIT_POLL_TIMER_ID, EDIT_POLL_MS, nullptr);
    } else {
        if (edit_control && poll_timer)
            KillTimer(edit_control, poll_timer);
        poll_timer = 0;
        if (command_bar)
            ShowWindow(command_bar, SW_HIDE);
        // The panel state is recorded only once the activation request has been carried out. A
        // field deactivated before its first poll leaves the earlier record as it was.
        if (pending_input_panel_request == -1)
            g_input_panel_was_up = InputPanelUp() ? 1 : 0;
        if (main_window && previous_main_procedure)
            SetWindowLongW(main_window, GWL_WNDPROC, LONG(intptr_t(previous_main_procedure)));
        if (edit_control && previous_edit_procedure)
            SetWindowLongW(edit_control, GWL_WNDPROC, LONG(intptr_t(previous_edit_procedure)));
        if (g_active_field == this)
            g_active_field = nullptr;
        if (display)
            display->ChangeFlags(saved_display_flags, FIELD_DISPLAY_FLAGS);
        if (main_window)
            SetFocus(main_window);
        SHSipShowIM(SIPF_OFF);
    }
    // Activation queues a request to raise the panel; deactivation leaves 0, which Poll would
    // lower.
    pending_input_panel_request = on ? 1 : 0;
    active = on ? 1 : 0;
}

void C_edit_field::Cut()
{
    // A password field refuses cut and copy.
    if (!password && edit_control)
        SendMessageW(edit_control, WM_CUT, 0, 0);
}

void C_edit_field::Copy()
{
    if (!password && edit_control)
        SendMessageW(edit_control, WM_COPY, 0, 0);
}

void C_edit_field::Paste()
{
    if (edit_control)
        SendMessageW(edit_control, WM_PASTE, 0, 0);
}

C_edit_field *CreateEditField(C_ui_application &app, uint32_t field_flags, int32_t font, int32_t text_draw_flags)
{
    C_edit_field *field = new C_edit_field(&app, field_flags, font, text_draw_flags);
    C_display *display = app.display;
    // Activate changed the display flags, so the application re-reads the display when the two
    // sizes disagree.
    if (display && (app.GetWidth() != display->GetWidth() || app.GetHeight() != display->GetHeight()))
        app.AttachDisplay(display);
    return field;
}

void CopyTextToClipboard(C_ui_application &app, const char16_t *text)
{
    // A temporary, never-activated multi-line field carries the text to the clipboard.
    C_edit_field *field = new C_edit_field(&app, FIELD_MULTI_LINE | FIELD_NOT_ACTIVATED, 0, 0);
    int32_t length = 0;
    while (text && text[length])
        length++;
    // The limit is the length plus one, so the whole text fits: "abc" gives 4, then selection 3 to
    // 0 copies all of it.
    field->SetText(text, length + 1);
    field->SetSelection(length, 0);
    field->Copy();
    field->Release();
}

bool SyncSelectionFromPlatform(C_edit_field &field)
{
    if (field.masked || !field.edit_control)
        return false;
    DWORD start = 0, end = 0;
    SendMessageW(field.edit_control, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // The control tells the lower end first, not which end moved. The anchor stays where the
    // selection started, so that the caret is the end that moved in both directions; a selection
    // the field did not begin (none of its ends is the anchor) runs left to right.
    int32_t anchor = int32_t(start), caret = int32_t(end);
    // Example: anchor and caret at 5, and the user extends to the left to 3. The control reports 3
    // and 5; since 5 is the anchor, the ends swap, giving anchor 5 and caret 3.
    if (field.anchor == caret && field.anchor != anchor) {
        anchor = int32_t(end);
        caret = int32_t(start);
    }
    if (anchor == field.anchor && caret == field.caret)
        return false;
    field.anchor = anchor;
    field.caret = caret;
    RestartCaretBlink(field);
    return true;
}

void ReadTextFromPlatform(C_edit_field &field, bool only_when_changed)
{
    if (!field.edit_control)
        return;
    const int32_t n = int32_t(SendMessageW(field.edit_control, WM_GETTEXTLENGTH, 0, 0));
    // A masked field whose control is empty keeps its stored text.
    if (n < 0 || (field.masked && n == 0))
        return;
    C_vector<char16_t> read;
    read.Resize(uint32_t(n) + 1, 0);
    int32_t got = int32_t(SendMessageW(field.edit_control, WM_GETTEXT, WPARAM(n + 1), LPARAM(read.Data())));
    // The count returned is held to 0 to n before the buffer is cut down and terminated.
    got = got < 0 ? 0 : got > n ? n : got;
    read.Resize(uint32_t(got), 0);
    read.PushBack(0);
    // When asked, an unchanged text leaves the field and its flags untouched.
    if (only_when_changed && got == field.TextLength()) {
        bool same = true;
        for (int32_t i = 0; i < got && same; i++)
            same = read[uint32_t(i)] == field.TextUnits()[i];
        if (same)
            return;
    }
    field.text.Assign(read);
    field.text_changed = 1;
    // Text read from the control replaces any masked text and marks the field as changed; the
    // selection is then re-read.
    field.masked = 0;
    SyncSelectionFromPlatform(field);
    RestartCaretBlink(field);
}
