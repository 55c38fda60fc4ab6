// The player window's geometry.
#include "player_window.h"

S_player_window_layout LayOutPlayerWindowAreas(int32_t W, int32_t H, const S_font_metrics &f0,
                                               const S_font_metrics &f1, int32_t tw)
{
    S_player_window_layout l;
    // Seven eighths of the width, rounded to the nearest multiple of 8: W = 240 gives 210 + 4 =
    // 214, masked to 208, so the frame is centred at x = 16.
    const int32_t fw = ((W - W / 8) + 4) & ~7;
    l.frame = {(W - fw) / 2, H / 8, fw, H - H / 4};
    const int32_t pw = ((fw - f1.average_width) + 4) & ~7;
    l.picture = {l.frame.x + (fw - pw) / 2, l.frame.y + f1.line_height / 2, pw,
                 l.frame.height - f1.line_height - f0.line_height};
    const int32_t picture_bottom = l.picture.y + l.picture.height, frame_bottom = l.frame.y + l.frame.height;
    const int32_t box_h = f0.cell_height + 2;
    // The time box ends two font-0 cells and a pixel short of the frame's right edge and is
    // centred in the strip between the picture and the frame bottom.
    l.time_box = {l.frame.x + fw - 2 * f0.cell_width - tw - 1, picture_bottom + (frame_bottom - picture_bottom - box_h) / 2,
                  tw + f0.cell_width, box_h};
    // The slider runs from one font-1 cell inside the frame to two cells short of the time box,
    // filling the strip below the picture but one pixel at each end.
    l.slider = {l.frame.x + f1.cell_width, picture_bottom + 1, l.time_box.x - 2 * f1.cell_width - l.frame.x,
                frame_bottom - picture_bottom - 2};
    return l;
}
