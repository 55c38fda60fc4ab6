// C_ui_canvas: the canvas of the user interface, with the two soft keys, the font metrics in use
// and the button face. It is the application's second base, so windows paint through it.
#pragma once

#include <cstdint>

#include "button.h"
#include "canvas.h"
#include "font_metrics.h"

class C_ui_canvas : public C_canvas {
public:
    C_ui_canvas();
    ~C_ui_canvas() override {}

    void SetClip(const S_rect &rect) override;
    // Places the two soft keys; the widgets and the player give it its layout.
    void LayoutSoftKeys() override {}
    // The low 16 bits of the code.
    virtual uint32_t TranslateChar(uint32_t code);
    // A frame (raised, or sunken while pressed) and the fill of colour 1.
    virtual void DrawButtonFace(const S_button &button);

    // A raised frame, the title bar (when the title colour is not 0; as high as the larger font's
    // cells + 4) and the body.
    void DrawPanel(const S_rect &rect, uint32_t body, uint32_t title);
    void DrawPanelById(const S_rect &rect, uint32_t colour_id, uint32_t title);

    // [0] the text size, [1] the larger size.
    const S_font_metrics &GetMetrics(int index) const { return metrics_[index]; }
    void SetMetrics(int index, const S_font_metrics &metrics) { metrics_[index] = metrics; }
    S_button &GetSoftKey(int index) { return soft_keys_[index]; }

protected:
    S_font_metrics metrics_[2];
    S_button soft_keys_[2];   // left, right
};
