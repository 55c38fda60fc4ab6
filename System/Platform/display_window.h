// C_display_window: the display (display.h) as the program's window on the platform: its window
// class and procedure, the three ways of presenting, the key mapping and the power handling.
#pragma once

#include "ce.h"
#include "ce_gdi.h"
#include "ce_shell_ui.h"
#include "display.h"

// State bits.
enum {
    DISPLAY_STATE_LANDSCAPE_GAPI = 2,     // GAPI's frame is landscape: width and height exchanged
    DISPLAY_STATE_FITTED_UNSHOWN = 8,     // resized for the input panel and not yet presented
};

class C_display_window : public C_display {
public:
    C_display_window(C_application *application, uint32_t flags);
    ~C_display_window() override;

    // Window, mode, back buffer, display kept on. Always succeeds.
    bool Init();

    void Clear(uint32_t argb) override;
    void Present(const S_rect *rects, uint32_t count) override;
    void FillRect(const S_rect &rect, uint32_t argb) override;
    int32_t GetWidth() override { return width_; }
    int32_t GetHeight() override { return height_; }
    void SetClip(const S_rect &rect) override;
    S_rect GetClip() override
    {
        return S_rect{clip_left_, clip_top_, clip_right_ - clip_left_, clip_bottom_ - clip_top_};
    }
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) override;
    uint32_t GetKeyState() override { return key_state_; }
    void DrawText(const char16_t *text, int32_t x, int32_t y, uint32_t argb, uint32_t flags) override;
    void *GetBackBuffer() override { return back_buffer_; }
    C_pixel_converter *GetConverter() override { return converter_; }
    void KeepDisplayOn(bool on) override;
    // The flags as last asked for (a change of the bars waits in the queue until it is applied).
    uint32_t GetFlags() override { return requested_flags_; }
    void ChangeFlags(uint32_t value, uint32_t mask) override;
    HWND GetWindow() override { return window_; }
    HDC GetMemoryDC() override { return memory_dc_; }
    void GetScreenSize(int32_t &width, int32_t &height) override;
    uint32_t GetPixelsPerCm() override { return pixels_per_cm_; }
    const S_pixel_format &GetPixelFormat() override { return format_; }
    int32_t QueryZero() override { return 0; }
    void MeasureText(const char16_t *text, int32_t &width, int32_t &height, uint32_t flags) override;

    // The window procedure of the display window (through DisplayWindowProc).
    LRESULT WindowProc(HWND window, UINT message, WPARAM first, LPARAM second);
    // A key from the window's messages, reported to the application's OnInput.
    void TranslateKey(uint32_t virtual_key, bool pressed, bool repeat, bool update_state);
    void ApplyFlags(uint32_t new_flags, uint32_t changed, bool notify);
    void Resize(int32_t width, int32_t height);
    void FitToInputPanel();

    // What the power handling read at start, for tests: the values, and which could be read.
    enum { SAVED_TIMEOUTS = 8 };
    uint32_t GetSavedTimeout(int index) const { return saved_[index]; }
    bool IsSavedTimeoutValid(int index) const { return (saved_valid_ >> index) & 1; }
    uint32_t GetState() const { return state_; }
    int32_t GetScreenRotationSeen() const { return rotation_; }

private:
    void Open(bool hide_bars);
    void Close(bool show_bars);
    void Destroy();
    bool CreateBackBuffer();
    void FreeBackBuffer();
    void BlitBackBuffer(const S_rect *rects, uint32_t count);
    void CopyToFrame(uint8_t *frame);
    void RegisterWindowClass(HINSTANCE instance);
    void CreateMainWindow(int32_t x, int32_t y);
    void CreateMenuBar(HWND window);
    void SavePowerSettings();
    void WriteTimeouts(const char16_t *key, int first, int count, uint32_t keep_on_value, bool on);
    void ResetIdleTimers();
    bool SelectFont(uint32_t flags);
    bool UsesGdi() const { return (flags_ & (DISPLAY_GDI | DISPLAY_UNDER_TASK_BAR)) != 0; }
    bool OpensGapi() const { return !UsesGdi() && rotation_ == 0 && !raw_frame_; }

    S_pixel_format format_;
    int32_t clip_left_, clip_top_, clip_right_, clip_bottom_;
    C_application *application_;
    uint32_t flags_;
    uint32_t requested_flags_;
    uint8_t active_;
    C_pixel_converter *converter_;
    int32_t width_, height_;
    uint8_t *raw_frame_;
    uint8_t *back_buffer_;
    uint8_t keep_on_;
    HANDLE display_off_event_;
    uint32_t last_kick_;
    uint32_t saved_[SAVED_TIMEOUTS];
    uint32_t saved_valid_;        // bit i: saved_[i] was read
    int32_t rotation_;
    SHACTIVATEINFO activate_info_;
    HWND menu_bar_;
    uint32_t state_;
    int32_t x_pitch_, y_pitch_;
    int32_t screen_width_, screen_height_;
    uint32_t key_state_;
    uint32_t soft_keys_down_;     // F1, F2, F4 whose key-down was reported (bits 0, 1, 2)
    HWND window_;
    uint8_t reconfiguring_;
    HFONT font_;
    uint32_t font_flags_;
    uint32_t pixels_per_cm_;
    HDC memory_dc_;
    HBITMAP dib_;
    HGDIOBJ old_bitmap_;
    // The frame buffer's surface: what a copy may write. GAPI's frame starts frame_offset_ bytes
    // from the pointer GXBeginDraw gives (a landscape frame is walked from its last row).
    int32_t frame_width_, frame_height_;
    int32_t frame_offset_;
    bool gapi_open_;
    bool started_;                // CreateDisplay has handed the display to the application
    friend C_display *CreateDisplay(C_application *, int32_t, int32_t, uint32_t);
};

// The display window's procedure: keeps the display (the creation parameter) in the window's
// user data and hands every message to it.
LRESULT DisplayWindowProc(HWND window, UINT message, WPARAM first, LPARAM second);
// Translates and dispatches the thread's queued messages until none is left.
void PumpPendingMessages();
// The program file's name without folder and extension: the window's title.
void GetModuleTitle(char16_t *buffer);

// FillRect's blend: the pixels of [x0, x1) x [y0, y1) with the native colour at level 1 (25 %) to
// 4 (opaque), in the packed arithmetic of each depth; 8 and 24 bits draw nothing.
void BlendFill(const S_pixel_format &format, uint8_t *pixels, int32_t stride, int32_t x0, int32_t y0,
               int32_t x1, int32_t y1, uint32_t colour, uint32_t level);
