// Operations on 32-bit ARGB colours (0xAARRGGBB) and on 3-byte colours stored blue, green, red.
#pragma once

#include <cstdint>

// R, G, B each min(255, (c x factor + 0x8000) >> 16), factor 16.16; alpha kept.
uint32_t ScaleColour(uint32_t argb, int32_t factor);
// Alpha min(255, (alpha x factor + 0x8000) >> 16); R, G, B kept.
uint32_t ScaleAlpha(uint32_t argb, int32_t factor);
// a x w + b x (1 - w) per channel (w 16.16, the weight of a); opaque.
uint32_t BlendColours(uint32_t a, uint32_t b, uint32_t weight);
// p = (q x w + p x (256 - w)) >> 8 for each of the 3 bytes (w 0-256).
void LerpRgb(uint8_t *p, const uint8_t *q, uint32_t weight);

// Packed pixels to and from 3 bytes B, G, R; widening leaves the low bits 0, narrowing truncates.
void Rgb444ToRgb888(uint32_t pixel, uint8_t *bgr);
void Rgb565ToRgb888(uint32_t pixel, uint8_t *bgr);
uint32_t Rgb888ToRgb444(const uint8_t *bgr);
uint32_t Rgb888ToRgb565(const uint8_t *bgr);
