// The player's skin: a dark screen background with a grey fade at the bottom, rounded screen
// corners and the logo; blue bevelled panels with a diagonal gradient; and the cubic curve that
// slides overlays in and out. Gradients and fades go straight into the back buffer, on 16-bit
// formats as a checkerboard of truncated and rounded pixels (dither pairs).
#pragma once

#include <cstdint>

#include "display_rect.h"
#include "fixed.h"

class C_image_base;
class C_ui_canvas;

const uint32_t SKIN_BACKGROUND = 0xFF333333u;
const uint32_t SKIN_PANEL_LIGHT = 0xFFA0D8F0u;
const uint32_t SKIN_PANEL_DARK = 0xFF6890A8u;
const uint32_t SKIN_BLACK = 0xFF000000u;

// Two pixels of one colour: the low 16 bits with each channel truncated to the format's width,
// the high 16 bits rounded to the nearest level. Depths other than 12, 15 and 16 give one
// 32-bit pixel 0x00RRGGBB.
uint32_t PackDitherPair(uint32_t red, uint32_t green, uint32_t blue, uint32_t bits_per_pixel);

// A diagonal gradient from the top-left (from) to the bottom-right (to), cut to the surface (not
// to the clip); the dirty rectangle is not changed. 2- and 4-byte formats.
void FillGradient(C_ui_canvas &canvas, const S_rect &rect, uint32_t from, uint32_t to);
// A panel: black bands and light and dark edges around it, the gradient body, and with a title
// bar (as high as the larger font's line) a gradient bar over a black line.
void DrawSkinPanel(C_ui_canvas &canvas, const S_rect &rect, bool title_bar, bool thick_border);
// The whole screen: background, fade, corners, border and the logo (or none) centred at the top.
void DrawScreenBackground(C_ui_canvas &canvas, C_image_base *logo);
// A rounded corner of the rectangle in black, straight into the back buffer.
void FillScreenCorner(C_ui_canvas &canvas, const S_rect &rect, bool left, bool top);
// p0 s^3 + p1 3 t s^2 + p2 3 s t^2 + p3 t^3 with s = 1 - t, all 16.16.
void EvalCubicBezier(C_fixed p0, C_fixed p1, C_fixed p2, C_fixed p3, C_fixed t, C_fixed &out);

// Row helpers: the pattern count times (two pixels a word below 17 bits per pixel: count / 2
// words, and an odd last pixel from the pattern's low half); one pixel of 2 or 4 bytes; rows.
void FillPixelRow(uint8_t *dst, uint32_t pattern, int32_t count, uint32_t bits_per_pixel);
void PutPixel(uint8_t *base, int32_t x, int32_t y, int32_t row_bytes, uint32_t bytes_per_pixel, uint32_t value);
void CopyRows(const uint8_t *src, uint8_t *dst, uint32_t row_bytes, int32_t rows, int32_t src_stride,
              int32_t dst_stride);
