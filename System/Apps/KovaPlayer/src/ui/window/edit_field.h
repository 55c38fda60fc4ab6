// C_edit_field: an input field fed by a hidden native edit control. The control takes the keys,
// the input panel's characters and the clipboard; every 50 ms the field copies its text and
// selection from the control and draws them in the user interface's own style. One field is bound
// to the platform at a time: its window procedures replace those of the main window and of the
// control while it is active.
#pragma once

#include <cstdint>

#include "ce_window.h"
#include "input_field.h"

const uint32_t EDIT_POLL_MS = 50;

class C_edit_field : public C_input_field {
public:
    C_edit_field(C_ui_application *app, uint32_t field_flags, int32_t font, int32_t text_draw_flags);
    ~C_edit_field() override;

    void SetText(const char16_t *new_text, int32_t max_length) override;
    const char16_t *GetText() const override { return TextUnits(); }
    int32_t GetLength() const override { return TextLength(); }
    void SetInputMode(int32_t value, int32_t kind) override;
    void InsertText(const char16_t *insert, bool only_8bit) override;
    void SetSelection(int32_t new_caret, int32_t new_anchor) override;
    void Activate(bool on) override;
    void Cut() override;
    void Copy() override;
    bool CanEdit() override { return !masked; }
    void Paste() override;

    HWND main_window = nullptr;
    HWND edit_control = nullptr;
    UINT_PTR poll_timer = 0;
    uint8_t active = 0;
    uint8_t text_changed = 0;
    WNDPROC previous_main_procedure = nullptr;
    WNDPROC previous_edit_procedure = nullptr;
    uint8_t large_screen = 0;
    uint32_t saved_display_flags = 0;
    uint8_t shift_held = 0;
    int32_t pending_input_panel_request = -1;
    HWND command_bar = nullptr;
};

// The field, and the canvas attached again when the activation changed the display's size.
C_edit_field *CreateEditField(C_ui_application &app, uint32_t field_flags, int32_t font, int32_t text_draw_flags);
// The text onto the platform's clipboard through a field that is never activated.
void CopyTextToClipboard(C_ui_application &app, const char16_t *text);
// True when the control's selection differed from the field's (it is then taken over).
bool SyncSelectionFromPlatform(C_edit_field &field);
void ReadTextFromPlatform(C_edit_field &field, bool only_when_changed);
// The field bound to the platform now, or null.
C_edit_field *ActiveEditField();
