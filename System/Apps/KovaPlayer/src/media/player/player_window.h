// C_player_window (kind 7): a playing screen's picture in a frame with a time text, a seek
// slider and soft keys. It holds the playback screen and drives it with its own tick.
#pragma once

#include <cstdint>

#include "buffer.h"
#include "codec_binding.h"
#include "display_rect.h"
#include "font_metrics.h"
#include "smart_ptr.h"
#include "media_screen.h"
#include "window.h"


// The window's areas on a canvas of W x H: the frame, the picture inside it, the time box and
// the slider beside it (tw: the width of "-1:59:99" in font 0).
struct S_player_window_layout {
    S_rect frame, picture, time_box, slider;
};
S_player_window_layout LayOutPlayerWindowAreas(int32_t canvas_w, int32_t canvas_h, const S_font_metrics &font0,
                                               const S_font_metrics &font1, int32_t time_text_width);

class C_player_window : public C_window {
public:
    using C_window::C_window;
    int32_t OnActivate(C_window *) override { return 0; }

    C_smart_ptr<C_media_screen> screen;
    // The pixels under the slider track and the time box (empty: not saved yet) and what was
    // drawn there last (-1: draw again).
    C_buffer<uint8_t> slider_background;
    int32_t last_slider_position = -1;
    C_buffer<uint8_t> time_background;
    int32_t last_time_drawn = -1;
    uint8_t needs_full_repaint = 1;
    // The last decoded picture, for repainting.
    S_video_frame frame = S_video_frame();
    S_rect frame_area = S_rect(), picture_area = S_rect(), time_box = S_rect(), slider_area = S_rect();
};
