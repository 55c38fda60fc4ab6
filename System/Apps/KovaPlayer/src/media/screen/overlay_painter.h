// The playback overlays on the canvas: LayOutControls builds the panel, knob and volume-bar
// pictures for the canvas and rotation; DrawOverlays draws them along the ease curve with the
// time and brightness texts; DrawCaption the caption of a paused picture.
#pragma once

#include <cstdint>

#include "fixed.h"
#include "playback_overlays.h"

class C_archive;
class C_image;
class C_ui_canvas;

// What the overlays show this frame.
struct S_overlay_state {
    int32_t rotation;
    S_overlay_times times;
    uint32_t duration, position;     // ms
    int32_t volume;                  // 0-30
    int32_t brightness;              // percent
    uint8_t always_show_seek, always_show_time, time_remaining;
    uint8_t top_window_is_intro;     // window kind 6: only the volume overlay
    C_fixed ease[4];                 // control values of the ease curve
    const char16_t *brightness_text; // language text 26
};

class C_overlay_painter {
public:
    C_overlay_painter() : panel_(nullptr), knob_(nullptr), bar_(nullptr), font_(0), layout_() {}
    ~C_overlay_painter() { Free(); }
    C_overlay_painter(const C_overlay_painter &) = delete;
    C_overlay_painter &operator=(const C_overlay_painter &) = delete;

    // Draws the pictures on the back buffer, captures them and clears the display to black.
    void LayOutControls(C_ui_canvas &canvas, int32_t rotation, C_archive *archive);
    void DrawOverlays(C_ui_canvas &canvas, const S_overlay_state &s);
    void DrawCaption(C_ui_canvas &canvas, const char16_t *text, int32_t rotation);
    // The frame-rate text in the bottom-left corner (not turned).
    static void DrawFps(C_ui_canvas &canvas, const char *text);

    const S_overlay_layout &Layout() const { return layout_; }
    // The seek and volume knob as drawn (turned with the picture); null until laid out.
    const C_image *Knob() const { return knob_; }
    C_image *Knob() { return knob_; }
    // The volume bar alone (the player window shows no panel).
    void DrawVolume(C_ui_canvas &canvas, const S_overlay_state &s);

private:
    void Free();
    int32_t Ease(const S_overlay_state &s, int32_t time) const;
    void DrawTime(C_ui_canvas &canvas, const S_overlay_state &s, const S_overlay_place &slide);

    C_image *panel_, *knob_, *bar_;
    int32_t font_;
    S_overlay_layout layout_;
};
