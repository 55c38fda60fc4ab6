// Colour lookup tables for the generated conversion routines (BT.601 in 16.16 fixed point).
#include "video_output.h"

#include <initializer_list>

#include "player_settings.h"

namespace {

const uint8_t TOP_BIT_MASKS[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// The settings reach 300 %, where the three contributions to a channel index could leave the
// 320-byte guards and read the neighbouring table. Each part is held to a range whose sum,
// plus the largest error carry (16 for 4-bit channels) and the carry out of the low halves,
// stays within -320 ... 575. Neutral settings never reach these bounds.
const int32_t LUMA_MIN = -60, LUMA_MAX = 298;
const int32_t CHROMA_LIMIT = 260;       // red and blue contributions
const int32_t GREEN_LIMIT = 130;        // each of the two green contributions

int32_t CountBits(uint32_t mask)
{
    int32_t n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

int32_t TopOf(uint32_t mask)
{
    int32_t top = 0;
    while (top < 32 && (mask >> top))
        ++top;
    return top;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A 16.16 contribution held to +-limit whole units.
int32_t ClampFixed(int64_t v, int32_t limit)
{
    int64_t bound = int64_t(limit) << 16;
    return int32_t(v < -bound ? -bound : v > bound ? bound : v);
}

uint8_t RotateRight(uint8_t v, int32_t k) { return k ? uint8_t(v >> k | v << (8 - k)) : v; }

void FillClamp(uint8_t *clamp, uint8_t above)
{
    for (int i = 0; i < 320; ++i) {
        clamp[i] = 0;
        clamp[320 + 256 + i] = above;
    }
}

} // namespace

S_display_layout DisplayLayoutOf(const S_pixel_format &format)
{
    S_display_layout d;
    d.bytes_per_pixel = int32_t(format.bytes_per_pixel);
    d.bits_per_pixel = int32_t(format.bits_per_pixel);
    d.red = {CountBits(format.red_mask), TopOf(format.red_mask)};
    d.green = {CountBits(format.green_mask), TopOf(format.green_mask)};
    d.blue = {CountBits(format.blue_mask), TopOf(format.blue_mask)};
    return d;
}

void BuildColourTables(S_video_output &out, const S_media_settings &settings, const S_pixel_format &format)
{
    out.brightness = settings.brightness;
    int32_t rv = 104595, bu = 132252, gu = -25624, gv = -53280;
    if (settings.saturation != 100) {
        int64_t s = 655 * int64_t(settings.saturation);
        rv = int32_t(rv * s >> 16);
        bu = int32_t(bu * s >> 16);
        gu = int32_t(gu * s >> 16);
        gv = int32_t(gv * s >> 16);
    }
    int32_t scale = 76284, offset = 16;
    if (settings.contrast != 100) {
        // 655 x 300 x 59900 needs more than 32 bits.
        scale = int32_t((655 * int64_t(settings.contrast)) * 59900 >> 16) + 16384;
        int32_t q = 0x2000000 / scale;
        offset = 16 - (int32_t(uint32_t(q - 439) << 14) >> 16);
    }
    S_display_layout d = DisplayLayoutOf(format);
    int32_t r_bits = d.red.bits > 8 ? 8 : d.red.bits, g_bits = d.green.bits > 8 ? 8 : d.green.bits;
    uint8_t mr = TOP_BIT_MASKS[r_bits], mg = TOP_BIT_MASKS[g_bits];
    int32_t green_base = mr == mg ? COLOUR_CLAMP1_BODY : COLOUR_CLAMP2_BODY;

    S_colour_table_set &rounded = out.tables[COLOUR_SET_ROUNDED];
    S_colour_table_set &aligned = out.tables[COLOUR_SET_RIGHT_ALIGNED];
    for (int32_t i = 0; i < 256; ++i) {
        int32_t y = settings.brightness == 100 ? i : i * settings.brightness / 200 + i / 2;
        int64_t l = int64_t(y - offset) * scale;
        int32_t luma = int32_t(Clamp(int32_t(l < INT32_MIN ? INT32_MIN : l > INT32_MAX ? INT32_MAX : l),
                                     LUMA_MIN * 65536, LUMA_MAX * 65536));
        int32_t c = i - 128;
        uint32_t red = uint32_t(0x5400000 + ClampFixed(int64_t(c) * rv, CHROMA_LIMIT)) & 0xFFFF0000u;
        uint32_t blue = uint32_t(0x5400000 + ClampFixed(int64_t(c) * bu, CHROMA_LIMIT)) & 0xFFFF0000u;
        uint32_t green_v = uint32_t((int64_t(green_base) * 65536 + ClampFixed(int64_t(c) * gv, GREEN_LIMIT)) >> 16) & 0xFFFF;
        uint32_t green_u = uint32_t(ClampFixed(int64_t(c) * gu, GREEN_LIMIT) >> 16) & 0xFFFF;
        for (S_colour_table_set *set : {&rounded, &aligned}) {
            set->luma[i] = luma;
            set->chroma_a[i] = red | green_v;
            set->chroma_b[i] = blue | green_u;
        }
        rounded.clamp1[320 + i] = uint8_t((i + (256 - mr) / 2 > 255 ? 255 : i + (256 - mr) / 2) & mr);
        rounded.clamp2[320 + i] = uint8_t((i + (256 - mg) / 2 > 255 ? 255 : i + (256 - mg) / 2) & mg);
        aligned.clamp1[320 + i] = RotateRight(uint8_t(i), (8 - r_bits) % 8);
        aligned.clamp2[320 + i] = RotateRight(uint8_t(i), (8 - g_bits) % 8);
    }
    FillClamp(rounded.clamp1, mr);
    FillClamp(rounded.clamp2, mg);
    FillClamp(aligned.clamp1, 0xFF);
    FillClamp(aligned.clamp2, 0xFF);
}
