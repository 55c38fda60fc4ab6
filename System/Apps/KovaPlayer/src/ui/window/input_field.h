// C_input_field: an editable one-line or multi-line text field drawn by the user interface itself.
// It keeps the text, the caret and the selection, blinks the caret, scrolls to keep the caret in
// view and turns pen taps, drags and double taps into caret moves and selections. Keyboard input
// and the clipboard come from the platform's edit control through C_edit_field, which overrides
// the platform operations.
#pragma once

#include <cstdint>

#include "display_rect.h"
#include "input_event.h"
#include "ref_object.h"
#include "vector.h"

class C_canvas;
class C_ui_application;

enum E_field_flags : uint32_t {
    FIELD_NUMBERS = 0x1,
    FIELD_TEXT = 0x2,
    FIELD_MULTI_LINE = 0x4,
    FIELD_PASSWORD = 0x10,
    FIELD_SHIFT_UP_DOWN = 0x20,   // with shift held, up and down move the caret to the start or end
    FIELD_NOT_ACTIVATED = 0x40,   // not activated on creation
};

const int32_t CARET_BLINK_MS = 300;
const int32_t CARET_ACTIVITY_MS = 10000;

class C_input_field : public C_ref_object {
public:
    C_input_field(C_ui_application *app, uint32_t field_flags, int32_t font, int32_t text_draw_flags);
    ~C_input_field() override {}

    // Maximum length 0 means 1000. The whole text is selected, the caret at its end.
    virtual void SetText(const char16_t *new_text, int32_t max_length);
    virtual const char16_t *GetText() const = 0;
    virtual int32_t GetLength() const = 0;
    virtual void SetInputMode(int32_t value, int32_t kind);
    // Replaces the selection; what does not fit the maximum length is cut. With only_8bit, units
    // above 255 become '?'.
    virtual void InsertText(const char16_t *insert, bool only_8bit);
    virtual void SetSelection(int32_t new_caret, int32_t new_anchor);
    virtual int32_t QueryZero() { return 0; }
    virtual void Activate(bool on) { (void)on; }
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual bool CanEdit() = 0;
    virtual void Paste() = 0;

    // Units of the stored text (the vector holds them and the ending 0).
    int32_t TextLength() const { return int32_t(text.Size()) - 1; }
    const char16_t *TextUnits() const { return text.Data(); }
    // The ends of the selection, lower first.
    int32_t SelectionStart() const { return caret < anchor ? caret : anchor; }
    int32_t SelectionEnd() const { return caret < anchor ? anchor : caret; }
    // A password field never shows its text: it is drawn and measured as '*'.
    bool ShowsStars() const { return password || masked; }
    uint32_t Now() const;

    uint32_t last_tick = 0;
    C_ui_application *application;
    int32_t input_mode_kind = 4, input_mode_value = 7;
    int32_t blink_phase = CARET_BLINK_MS;
    uint8_t caret_visible = 1;
    uint8_t blinking = 1;
    int32_t activity_time = CARET_ACTIVITY_MS;
    int32_t caret = 0;
    int32_t anchor = 0;
    int32_t maximum_length = 100;
    uint8_t password = 0;
    uint32_t flags;
    C_vector<char16_t> text;
    uint8_t pen_selecting = 0;
    S_rect area = {0, 0, 0, 0};
    int32_t font_index;
    int32_t text_flags;
    int32_t first_visible = 0;
    int32_t reserved = 0;
    uint8_t masked = 0;
};

void RestartCaretBlink(C_input_field &field);
// elapsed 0: measured from the last tick. True when the caret's look changed.
bool CaretTick(C_input_field &field, uint32_t elapsed_ms);
inline bool IsCaretShown(const C_input_field &field) { return field.caret_visible && field.blinking; }
// True when a selection was removed; both ends go to its lower end.
bool DeleteSelection(C_input_field &field);
void DrawInputField(C_ui_application &app, C_input_field &field, bool with_frame);
void ScrollToCaret(C_ui_application &app, C_input_field &field);
// True when the pen event was used by the field.
bool FieldPen(C_ui_application &app, C_input_field &field, const S_input_event &event);
