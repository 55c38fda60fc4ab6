// C_ui_application: the user-interface framework over the platform's application interface. It
// holds the window stack (the top window and, through parent links, every window under it),
// turns raw key and pen input into S_input_event records for the top window, routes timer ticks
// and network events to the windows that own them, paints through its canvas part and presents
// once per event, and owns the settings record's pointer, the language texts and the network
// manager. The player's levels derive from it.
#pragma once

#include <cstdint>

#include "application.h"
#include "cstr.h"
#include "input_event.h"
#include "language_texts.h"
#include "menu.h"
#include "message_box.h"
#include "net_seam.h"
#include "settings.h"
#include "smart_ptr.h"
#include "colour_ops.h"
#include "image_base.h"
#include "ui_canvas.h"
#include "widgets.h"
#include "window.h"

class C_archive;
class C_bitmap;
class C_input_field;
class C_text_entry_dialog;
struct S_date_time;

// The text-font metrics the framework lays out with (larger font = font index 1).
struct S_ui_metrics {
    int32_t L, A, CW, CH;   // line height, average width, cell width and height of the larger font
    int32_t L0, A0;         // line height and average width of the normal font
};

class C_ui_application;

// The two-slider dialog's record; its bars start at maximum 100, value 0.
struct S_two_slider_dialog {
    C_ui_application *application = nullptr;
    S_level_bar bar1 = {{0, 0, 0, 0}, 100, 0};
    S_level_bar bar2 = {{0, 0, 0, 0}, 100, 0};
    uint8_t whole_screen_pending = 0;
};
// Bar 1 takes the value and is drawn again; only its rectangle is presented unless the whole
// screen is pending.
void SetSliderValue(uint32_t value, S_two_slider_dialog &dialog);

class C_ui_application : public C_application, public C_ui_canvas, public C_net_listener {
public:
    // settings: the final class's record; table: the first table of its descriptor chain (for
    // the one-time take-over of "config.bin"); data_folder: "Kova\" for the player.
    C_ui_application(S_app_settings *settings_record, const char16_t *data_folder_name,
                     const S_setting_desc *table = app_setting_table);
    ~C_ui_application() override;

    // C_application
    void Activate(bool active) override;
    void OnTimer(C_timer *timer, void *window, uint32_t elapsed_ms) override;
    void OnInput(int32_t key, bool repeat, uint32_t key_state, int32_t x, int32_t y,
                 uint32_t pointer_flags) override;
    void OnDisplayChanged() override;

    // Added operations.
    virtual bool LoadSettings() = 0;
    virtual void SaveSettings() {}
    virtual void GetSettingsPath(Cstr_w &out);
    virtual void DrawMenuPanel(C_menu &menu);
    virtual void FormatDate(const S_date_time &date, Cstr_w &out, bool short_form);
    // A new reference to the resource archive, or null.
    virtual C_archive *OpenResourceArchive() = 0;
    virtual void Paint();
    virtual void Layout();
    virtual void OnWindowTimer(C_window &window, uint32_t elapsed_ms);
    virtual void DispatchInput(S_input_event &event);

    // The window stack. PushWindow takes over the caller's creation reference.
    void PushWindow(C_window *window, bool paint);
    void CloseWindow(C_window *window, bool paint);
    void Exit();
    void StartWindowTimer(C_window &window, int32_t period_ms);
    C_window *GetTopWindow() const { return top_window.Get(); }
    // What lies under a dialog: the parent's paint, or black; dimmed when dim.
    void PaintParent(C_window &window, bool dim);

    // Menus.
    void LayoutMenus(C_menu &menu);
    void LayoutMenu(C_menu &menu, int32_t selected, bool right_aligned);
    void DrawMenu(C_menu &menu);
    void PaintMenu(C_menu &menu);
    void PaintParentMenus(C_menu &menu);
    int32_t HandleMenuInput(C_window &window, S_input_event &event, uint8_t &redraw);

    // Control with up or down becomes page up (42) or page down (35).
    static void TranslateCtrlArrows(S_input_event &event);

    // The network: the manager is made on first request and released by Exit.
    // The network layer's event: the user value is the window that made the connection.
    void OnNetEvent(E_net_event event, C_connection *connection, void *user_value) override;
    C_net_manager *GetNetManager();
    void ReleaseNetManager();

    // holder receives a new reference to the archive (null when it cannot be opened).
    C_smart_ptr<C_archive> &GetResourceArchive(C_smart_ptr<C_archive> &holder);

    // Display, settings (with the take-over of "config.bin"), texts, fonts and soft keys.
    bool StartUi(C_archive *archive, uint32_t display_flags, bool keep_display_on);

    // Boxes over the current screen; each is pushed with paint.
    void ShowMessage(int32_t title_id, const char16_t *text, uint32_t panel_colour, const char *icon_strip,
                     int32_t icon_index, T_box_painter painter = nullptr);
    void ShowMessageOfType(int32_t title_id, const char16_t *text, int32_t type, T_box_painter painter = nullptr);
    void ShowError(int32_t title_id, const char16_t *text);
    // The callbacks run after the box has gone (they may push windows); no may be empty.
    void AskQuestion(int32_t title_id, const char16_t *text, std::function<void()> yes, std::function<void()> no,
                     int32_t left_soft_key = 1, int32_t right_soft_key = 2, T_box_painter painter = nullptr);
    void ShowAbout();
    // The stream (8-bit rich text) in a scrolling viewer; panel colour 0: scheme colour 1.
    void ShowTextViewer(int32_t title_id, const char *stream, uint32_t length, uint32_t panel_colour);
    void LayoutTextViewer(C_text_viewer &viewer);
    void PaintTextViewer(C_text_viewer &viewer);
    int32_t TextViewerInput(C_text_viewer &viewer, S_input_event &event, uint8_t &redraw);
    virtual void PaintInfoWindow(C_info_window &window);
    // The common fields of a message or question box: texts, colour, icon strip, layout and paint.
    void SetUpBox(C_message_box &box, int32_t title_id, const char16_t *text, uint32_t panel_colour,
                  const char *icon_strip, int32_t icon_index, T_box_painter painter);
    void LayoutMessageBox(C_message_box &box);
    void PaintMessageBox(C_message_box &box);
    void LayoutInfoWindow(C_info_window &window);
    // The soft keys, then dragging the box by its title bar.
    void HandleBoxDrag(C_text_window &box, S_input_event &event, uint8_t &redraw);

    // Documents of the boxes: laid out in the area (its height the document's), drawn, scrolled.
    // A style font of -1 in a document is DocumentFont(); a box that wants another font sets it
    // in the document's first-line style.
    int32_t LayoutDocument(C_rich_text &document, const S_rect &area);
    void DrawDocument(C_rich_text &document);
    bool ScrollDocument(C_rich_text &document, int32_t pixels);
    // The documents' default font: the setting viewer_font_index.
    int32_t DocumentFont() const;
    // A picture of the resource archive, fitted into max_height; null when it cannot be loaded.
    C_image_base *LoadPicture(const char16_t *name, int32_t max_height);

    // The text fields (text_entry_dialog.cpp). A change of the platform's field: the field scrolls
    // to its caret (one line), the top window's text-field callback hears of it, then a repaint.
    void OnInputFieldEvent(C_input_field &field, bool blink_changed, bool selection_changed, bool text_changed);
    // The text-entry dialog over the top window; the accepted text goes to accept. cancel and
    // painter may be empty.
    void AskText(int32_t title_id, std::function<void(const Cstr_w &)> accept, const char16_t *initial_text,
                 int32_t maximum_length, const char16_t *text1, const char16_t *text2, int32_t left_soft_key,
                 int32_t right_soft_key, uint32_t field_flags, T_box_painter painter = nullptr,
                 std::function<void()> cancel = nullptr);
    void LayoutTextEntryDialog(C_text_entry_dialog &dialog);
    void PaintTextEntryDialog(C_text_entry_dialog &dialog);
    int32_t TextEntryDialogInput(C_text_entry_dialog &dialog, S_input_event &event, uint8_t &redraw);

    // Widgets of the framework. The tool bar: the button released on, or -1 (enabled: bit i for
    // button i); drawn with an icon of the strip per button (-1 none) and a tooltip text each.
    int32_t TrackToolbar(S_input_event &event, uint8_t &redraw, uint32_t enabled);
    void DrawToolbar(const int32_t icons[TOOLBAR_BUTTONS], const int32_t text_ids[TOOLBAR_BUTTONS], uint32_t enabled);
    void DrawScreenHeading(const char16_t *text, uint32_t colour_id);
    // The network manager's byte counts in a panel (x, y: -1 for the default place); with save, the
    // screen under it is kept in saved first, and a kept screen is later drawn back instead. True
    // when something was drawn.
    bool DrawTrafficCounter(C_smart_ptr<C_bitmap> &saved, bool save, int32_t x, int32_t y);
    // A coloured band with a text, two lines below the rectangle's top.
    void DrawTextBand(const S_rect &rect, const char16_t *text, uint32_t colour_id);
    // A file name within max_width: when cut, its extension stays whole at the right.
    void DrawFileName(const char16_t *path, int32_t x, int32_t y, int32_t font, uint32_t colour, int32_t max_width);
    void ClearBelow(int32_t y);
    // Draws the dialog over the screen (it is not a window); second_caption TEXT_NONE: one bar.
    void ShowTwoSliderDialog(int32_t title_id, const char16_t *text, S_two_slider_dialog &dialog, uint32_t maximum,
                             int32_t second_caption);
    void DrawTitle(const S_rect &rect, const char16_t *text);
    void LayoutSoftKeys() override;
    void LayoutToolbar();
    bool HandleSoftKeys(S_input_event &event, uint8_t &redraw);
    void DrawSoftKeys(C_window &window, int32_t left_text, int32_t right_text);
    const char16_t *Text(int32_t id) const { return GetText(texts, uint32_t(id)); }
    S_ui_metrics Metrics() const;
    // Text through the canvas's fonts (font 0 normal, 1 larger): drawn width, and measures.
    int32_t DrawUiText(const char16_t *text, int32_t x, int32_t y, int32_t font, uint32_t flags,
                       uint32_t argb, int32_t limit);
    int32_t MeasureUiText(const char16_t *text, int32_t font, uint32_t flags);
    int32_t MeasureUiText8(const char *text, int32_t font, uint32_t flags);

    const char16_t *data_folder;
    S_button toolbar[TOOLBAR_BUTTONS];
    C_smart_ptr<C_image_base> menu_icons;     // "Buttons.png"
    uint32_t last_pen_down_tick;
    int32_t last_pen_x, last_pen_y;
    S_app_settings *settings;
    C_smart_ptr<C_net_manager> net_manager;
    S_language_texts *texts;
    uint8_t log_connections;
    C_smart_ptr<C_window> top_window;
    uint8_t active;

    const S_setting_desc *settings_table;
    // The tick count of the input dispatch (double taps); tests set their own clock.
    uint32_t (*clock)();

private:
    // Before the display exists there is nothing to clear.
    void ClearToBlack();
    void ChooseFontIndex();
    void LoadFonts(C_archive *archive);
};
