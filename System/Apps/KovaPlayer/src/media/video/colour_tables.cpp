// Colour lookup tables for the generated conversion routines (BT.601 in 16.16 fixed point).
#include "video_output.h"

#include <initializer_list>

#include "player_settings.h"

namespace {

const uint8_t TOP_BIT_MASKS[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Guards around the bodies of the first two clamp tables.
const int32_t NARROW_BELOW = 320, NARROW_ABOVE = 320;

// Bounds of the contributions to a channel index with the wide tables, in whole units. The
// settings' range (20 to 300 %) keeps luma within -249 ... 1274, the red and blue parts within
// +-775 and each green part within +-313, so the bounds never change a colour there; they only
// keep other settings inside the guards (below: -256 - 784; above: 1280 + 784 + the carries, 17).
const int32_t LUMA_MIN = -256, LUMA_MAX = 1280;
const int32_t CHROMA_LIMIT = 784;       // red and blue contributions
const int32_t GREEN_LIMIT = 320;        // each of the two green contributions
static_assert(LUMA_MIN - CHROMA_LIMIT >= -COLOUR_WIDE_BELOW, "wide guard below");
static_assert(LUMA_MAX + CHROMA_LIMIT + 17 <= 255 + COLOUR_WIDE_ABOVE, "wide guard above");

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

// A 16.16 contribution held to lo ... hi whole units.
int64_t HoldUnits(int64_t v, int32_t lo, int32_t hi)
{
    int64_t low = int64_t(lo) * 65536, high = int64_t(hi) * 65536;
    return v < low ? low : v > high ? high : v;
}

uint8_t RotateRight(uint8_t v, int32_t k) { return k ? uint8_t(v >> k | v << (8 - k)) : v; }

void FillClamp(uint8_t *clamp, int32_t below, int32_t above, uint8_t top)
{
    for (int32_t i = 0; i < below; ++i)
        clamp[i] = 0;
    for (int32_t i = 0; i < above; ++i)
        clamp[below + 256 + i] = top;
}

struct S_colour_coefficients {
    int64_t rv, bu, gu, gv;     // 16.16 chroma coefficients after the saturation
    int64_t scale, offset;      // luma after the contrast
    int32_t brightness;
};

// The contributions to the channel indices of table entry i, unbounded (16.16).
struct S_colour_parts {
    int64_t luma, red, blue, green_v, green_u;
};

S_colour_parts PartsOf(const S_colour_coefficients &k, int32_t i)
{
    int64_t y = k.brightness == 100 ? i : int64_t(i) * k.brightness / 200 + i / 2;
    int64_t c = i - 128;
    return {(y - k.offset) * k.scale, c * k.rv, c * k.bu, c * k.gv, c * k.gu};
}

struct S_range {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    void Take(int64_t v)
    {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
};

// Whether every channel index the settings can make stays within the first tables' guards: the
// whole units of luma and chroma, plus one carried out of the low halves and, for the error
// carrying routines, the largest carried error of the narrowest channel (bits).
bool FitsNarrowGuards(const S_colour_coefficients &k, int32_t bits)
{
    S_range luma, red_blue, gv, gu;
    for (int32_t i = 0; i < 256; ++i) {
        S_colour_parts p = PartsOf(k, i);
        luma.Take(p.luma >> 16);
        red_blue.Take(p.red >> 16);
        red_blue.Take(p.blue >> 16);
        gv.Take(p.green_v >> 16);
        gu.Take(p.green_u >> 16);
    }
    const int64_t carry = 1 + (((int64_t(255) << (16 - bits)) + 65535) >> 16);
    return luma.lo + red_blue.lo >= -NARROW_BELOW && luma.lo + gv.lo + gu.lo >= -NARROW_BELOW &&
           luma.hi + red_blue.hi + carry <= 255 + NARROW_ABOVE && luma.hi + gv.hi + gu.hi + carry <= 255 + NARROW_ABOVE;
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

S_picture_settings PictureSettingsOf(const S_media_settings &settings)
{
    return {settings.brightness, settings.contrast, settings.saturation};
}

void BuildColourTables(S_video_output &out, const S_media_settings &settings, const S_pixel_format &format)
{
    out.tables_for = PictureSettingsOf(settings);
    S_colour_coefficients k = {104595, 132252, -25624, -53280, 76284, 16, settings.brightness};
    if (settings.saturation != 100) {
        int64_t s = 655 * int64_t(settings.saturation);
        k.rv = k.rv * s >> 16;
        k.bu = k.bu * s >> 16;
        k.gu = k.gu * s >> 16;
        k.gv = k.gv * s >> 16;
    }
    if (settings.contrast != 100) {
        // 655 x 300 x 59900 needs more than 32 bits.
        int32_t scale = int32_t((655 * int64_t(settings.contrast)) * 59900 >> 16) + 16384;
        int32_t q = 0x2000000 / scale;
        k.scale = scale;
        k.offset = 16 - (int32_t(uint32_t(q - 439) << 14) >> 16);
    }
    S_display_layout d = DisplayLayoutOf(format);
    int32_t r_bits = d.red.bits > 8 ? 8 : d.red.bits, g_bits = d.green.bits > 8 ? 8 : d.green.bits;
    const int32_t b_bits = d.blue.bits > 8 ? 8 : d.blue.bits;
    int32_t narrowest = d.blue.bits < r_bits ? d.blue.bits : r_bits;
    narrowest = g_bits < narrowest ? g_bits : narrowest;
    uint8_t mr = TOP_BIT_MASKS[r_bits], mg = TOP_BIT_MASKS[g_bits], mb = TOP_BIT_MASKS[b_bits];
    // The first tables where they hold every colour of these settings, else the wide ones, whose
    // bounds on the parts only ever hold settings from outside the range.
    const bool narrow = FitsNarrowGuards(k, narrowest < 1 ? 1 : narrowest);
    const int64_t first_body = narrow ? COLOUR_CLAMP1_BODY : COLOUR_WIDE_CLAMP1_BODY;
    const int64_t second_body = narrow ? COLOUR_CLAMP2_BODY : COLOUR_WIDE_CLAMP2_BODY;
    const int64_t green_base = mr == mg ? first_body : second_body;
    const int64_t blue_body = narrow ? COLOUR_BLUE_BODY : COLOUR_WIDE_BLUE_BODY;
    auto held = [narrow](int64_t v, int32_t lo, int32_t hi) { return narrow ? v : HoldUnits(v, lo, hi); };

    S_colour_table_set &rounded = out.tables[COLOUR_SET_ROUNDED];
    S_colour_table_set &aligned = out.tables[COLOUR_SET_RIGHT_ALIGNED];
    for (int32_t i = 0; i < 256; ++i) {
        S_colour_parts p = PartsOf(k, i);
        int32_t luma = int32_t(held(p.luma, LUMA_MIN, LUMA_MAX));
        uint32_t red = uint32_t((first_body << 16) + held(p.red, -CHROMA_LIMIT, CHROMA_LIMIT)) & 0xFFFF0000u;
        uint32_t blue = uint32_t((blue_body << 16) + held(p.blue, -CHROMA_LIMIT, CHROMA_LIMIT)) & 0xFFFF0000u;
        uint32_t green_v = uint32_t(((green_base << 16) + held(p.green_v, -GREEN_LIMIT, GREEN_LIMIT)) >> 16) & 0xFFFF;
        uint32_t green_u = uint32_t(held(p.green_u, -GREEN_LIMIT, GREEN_LIMIT) >> 16) & 0xFFFF;
        for (S_colour_table_set *set : {&rounded, &aligned}) {
            set->luma[i] = luma;
            set->chroma_a[i] = red | green_v;
            set->chroma_b[i] = blue | green_u;
        }
        uint8_t round_r = uint8_t((i + (256 - mr) / 2 > 255 ? 255 : i + (256 - mr) / 2) & mr);
        uint8_t round_g = uint8_t((i + (256 - mg) / 2 > 255 ? 255 : i + (256 - mg) / 2) & mg);
        uint8_t round_b = uint8_t((i + (256 - mb) / 2 > 255 ? 255 : i + (256 - mb) / 2) >> (8 - b_bits));
        uint8_t align_r = RotateRight(uint8_t(i), (8 - r_bits) % 8), align_g = RotateRight(uint8_t(i), (8 - g_bits) % 8);
        uint8_t align_b = RotateRight(uint8_t(i), (8 - b_bits) % 8);
        rounded.clamp1[NARROW_BELOW + i] = rounded.wide_clamp1[COLOUR_WIDE_BELOW + i] = round_r;
        rounded.clamp2[NARROW_BELOW + i] = rounded.wide_clamp2[COLOUR_WIDE_BELOW + i] = round_g;
        aligned.clamp1[NARROW_BELOW + i] = aligned.wide_clamp1[COLOUR_WIDE_BELOW + i] = align_r;
        aligned.clamp2[NARROW_BELOW + i] = aligned.wide_clamp2[COLOUR_WIDE_BELOW + i] = align_g;
        rounded.blue_clamp[NARROW_BELOW + i] = rounded.wide_blue_clamp[COLOUR_WIDE_BELOW + i] = round_b;
        aligned.blue_clamp[NARROW_BELOW + i] = aligned.wide_blue_clamp[COLOUR_WIDE_BELOW + i] = align_b;
    }
    for (S_colour_table_set *set : {&rounded, &aligned}) {
        uint8_t top_r = set == &rounded ? mr : 0xFF, top_g = set == &rounded ? mg : 0xFF;
        FillClamp(set->clamp1, NARROW_BELOW, NARROW_ABOVE, top_r);
        FillClamp(set->clamp2, NARROW_BELOW, NARROW_ABOVE, top_g);
        FillClamp(set->wide_clamp1, COLOUR_WIDE_BELOW, COLOUR_WIDE_ABOVE, top_r);
        FillClamp(set->wide_clamp2, COLOUR_WIDE_BELOW, COLOUR_WIDE_ABOVE, top_g);
        uint8_t top_b = set == &rounded ? uint8_t(mb >> (8 - b_bits)) : 0xFF;
        FillClamp(set->blue_clamp, NARROW_BELOW, NARROW_ABOVE, top_b);
        FillClamp(set->wide_blue_clamp, COLOUR_WIDE_BELOW, COLOUR_WIDE_ABOVE, top_b);
    }
}
