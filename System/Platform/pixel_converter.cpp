/*
 * Turns ARGB colours and rows of pictures into one target pixel layout. Setup derives a shift from
 * each channel's mask, then fills, depending on the bytes per pixel, one 2048-byte block of four
 * 256-entry tables (2 bytes), byte positions (3 or 4 bytes) or a palette copy (1-byte palette
 * formats), and sets ready_. ColourToPixel and ConvertRows read only that state; ConvertRows
 * refuses to work before Setup, and its dithered path carries each channel's rounding error right
 * and down. ReleaseTables frees the block and must see the old format, so Setup calls it before
 * replacing format_.
 */
#include "pixel_converter.h"

#include "bit_ops.h"
#include "mem_alloc.h"

namespace {

// Four channels of 256 entries of 2 bytes: 2048 bytes.
const uint32_t TABLE_BLOCK_BYTES = 4 * 256 * sizeof(uint16_t);

// Rows of 2-byte targets need not be aligned: the caller chooses the stride.
inline void Store16(uint8_t *p, uint32_t v)
{
    // Keeps the low 16 bits; the machine's byte order decides which byte is stored first.
    uint16_t h = uint16_t(v);
    MemCopy(p, &h, 2);
}

// Rotating rather than shifting lets a shift of (highest bit - 7) mod 32 move a byte down as well
// as up: for blue mask 0x001F the shift is 29, a right rotation by 3, so 0xFF gives 0x1F after the
// mask; for red mask 0xF800 the shift is 8 and 0xFF gives 0xF800.
inline uint32_t Place(uint32_t v, uint8_t shift, uint32_t mask)
{
    return RotateLeft(v, shift) & mask;
}

}  // namespace

// With ready_ 0, ConvertRows returns 0 and ReleaseTables frees nothing until Setup has run.
C_pixel_converter::C_pixel_converter() : ready_(0), format_(), tables_(), palette_(), byte_pos_(),
                                         shifts_()
{
}

C_pixel_converter::~C_pixel_converter()
{
    ReleaseTables();
}

void C_pixel_converter::ReleaseTables()
{
    // Only 2-byte formats own a block, and tables_[0] is its start, so one free releases all four
    // tables.
    if (ready_ && format_.bytes_per_pixel == 2) {
        MemFree(tables_[0]);
        for (uint16_t *&t : tables_)
            t = nullptr;
    }
    ready_ = 0;
}

void C_pixel_converter::Setup(const S_pixel_format &format, const uint8_t *palette)
{
    // Must come before format_ is replaced, because ReleaseTables decides by the old bytes per
    // pixel.
    ReleaseTables();
    format_ = format;
    const uint32_t masks[4] = {format.red_mask, format.green_mask, format.blue_mask,
                               format.alpha_mask};
    for (int c = 0; c < 4; ++c)
        shifts_[c] = uint8_t((HighestBit(masks[c]) - 7) & 31);
    if (format.bytes_per_pixel == 2) {
        uint16_t *block = static_cast<uint16_t *>(MemAlloc(TABLE_BLOCK_BYTES));
        for (int c = 0; c < 4; ++c) {
            tables_[c] = block + 256 * c;
            // Entry i is the 8-bit value i placed in the mask; for green mask 0x07E0 (shift 3)
            // entry 0x80 is 0x400.
            for (uint32_t i = 0; i < 256; ++i)
                tables_[c][i] = uint16_t(Place(i, shifts_[c], masks[c]));
        }
    } else if (format.bytes_per_pixel == 3 || format.bytes_per_pixel == 4) {
        for (int c = 0; c < 4; ++c)
            byte_pos_[c] = shifts_[c] >> 3;
    } else if (format.bytes_per_pixel == 1 && (format.flags & PIXEL_FORMAT_PALETTE) && palette) {
        // Without a palette, or for other formats, palette_ keeps what it held before.
        MemCopy(palette_, palette, sizeof palette_);
    }
    ready_ = 1;
}

// For 0xFF8040 into red 0xF800, green 0x07E0, blue 0x001F: red gives 0xF800, green 0x80 shifted by
// 3 gives 0x400, blue 0x40 rotated right by 3 gives 0x08, together 0xFC08. 3- and 4-byte formats
// shift without masking, since each channel fills a whole byte.
uint32_t C_pixel_converter::ColourToPixel(uint32_t argb) const
{
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format_.bytes_per_pixel) {
    case 1:
        if (format_.flags & PIXEL_FORMAT_PALETTE)
            return 0;
        [[fallthrough]];   // masks as for 2 bytes
    case 2:
        return Place(r, shifts_[PIXEL_CHANNEL_RED], format_.red_mask) |
               Place(g, shifts_[PIXEL_CHANNEL_GREEN], format_.green_mask) |
               Place(b, shifts_[PIXEL_CHANNEL_BLUE], format_.blue_mask);
    case 3:
    case 4:
        return (r << shifts_[PIXEL_CHANNEL_RED]) + (g << shifts_[PIXEL_CHANNEL_GREEN]) +
               (b << shifts_[PIXEL_CHANNEL_BLUE]);
    default:
        return 0;
    }
}

// Palette entries are read as red, green, blue into tables 0, 1 and 2; no alpha table is used, so
// alpha bits stay 0.
void PaletteRowsTo16(const uint8_t *src, int32_t src_stride, uint8_t *dst, int32_t dst_stride,
                     int32_t width, int32_t height, const uint8_t *palette,
                     const uint16_t *const *tables)
{
    // An odd stride is rounded down to even, for example 481 to 480.
    dst_stride &= ~1;
    for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t *e = palette + src[x] * 4;
            Store16(dst + x * 2, tables[0][e[0]] | tables[1][e[1]] | tables[2][e[2]]);
        }
    }
}

// Each channel's value is the source byte plus half the sum of the error left of it and the error
// above it, clamped at 255, then cut to the kept bits; what was cut off is the new error. For a
// red kept mask of 0xF8, source 0x85 with no error gives 0x80 and carries 5.
void C_pixel_converter::ConvertRowsDithered(const uint8_t *src, uint8_t *dst, int32_t src_stride,
                                            int32_t dst_stride, int32_t width, int32_t height,
                                            int32_t src_bytes) const
{
    if (width <= 0 || height <= 0)
        return;
    // Kept bits of each channel in 8-bit space, in source byte order (blue, green, red).
    const uint32_t kept[3] = {
        RotateRight(format_.blue_mask, shifts_[PIXEL_CHANNEL_BLUE]) & 0xFF,
        RotateRight(format_.green_mask, shifts_[PIXEL_CHANNEL_GREEN]) & 0xFF,
        RotateRight(format_.red_mask, shifts_[PIXEL_CHANNEL_RED]) & 0xFF,
    };
    const uint16_t *const table[3] = {tables_[PIXEL_CHANNEL_BLUE], tables_[PIXEL_CHANNEL_GREEN],
                                      tables_[PIXEL_CHANNEL_RED]};
    // Per column the errors of the row above (blue, green, red), 16 bytes a column.
    uint32_t record_bytes = BlockBytes(uint32_t(width), 16);
    int32_t *above = static_cast<int32_t *>(MemAlloc(record_bytes));
    MemSet(above, 0, record_bytes);
    for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
        // Left errors restart at 0 on each row; errors above carry over from row to row.
        int32_t left[3] = {0, 0, 0};
        const uint8_t *s = src;
        for (int32_t x = 0; x < width; ++x, s += src_bytes) {
            int32_t *column = above + x * 4;
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                // Errors are never negative, since each is v minus v's own kept bits, so only the
                // top needs clamping.
                int32_t v = s[c] + (left[c] + column[c]) / 2;
                if (v > 255)
                    v = 255;
                int32_t q = v & int32_t(kept[c]);
                column[c] = left[c] = v - q;
                pixel |= table[c][q];
            }
            Store16(dst + x * 2, pixel);
        }
    }
    MemFree(above);
}

// The RGB kinds' values are also their bytes per source pixel, used as the source step and passed
// on as src_bytes. Bottom-up sources are walked from their last row with a negated stride, so
// every path below reads rows in picture order.
int C_pixel_converter::ConvertRows(const uint8_t *src, uint8_t *dst, int32_t width, int32_t height,
                                   int32_t src_stride, int32_t dst_stride, int32_t kind,
                                   const uint8_t *palette, uint32_t flags) const
{
    if (!ready_)
        return 0;
    const int32_t bpp = int32_t(format_.bytes_per_pixel);
    // For width 100 into a 2-byte format the stride becomes 200.
    if (dst_stride == 0)
        dst_stride = width * bpp;
    if (flags & PIXEL_CONVERT_BOTTOM_UP) {
        // With height 10 the walk starts at row 9 and steps backwards.
        src += (height - 1) * src_stride;
        src_stride = -src_stride;
    }
    if (kind == PIXEL_SOURCE_PALETTE) {
        if (!palette)
            return 0;
        switch (bpp) {
        case 1:
            if (format_.flags & PIXEL_FORMAT_PALETTE)
                return 0;
            for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride)
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t *e = palette + src[x] * 4;
                    // The weights sum to 256, so white gives (256 x 255) >> 8 = 255 and black
                    // gives 0.
                    dst[x] = uint8_t((77 * e[0] + 153 * e[1] + 26 * e[2]) >> 8);
                }
            return 1;
        case 2:
            PaletteRowsTo16(src, src_stride, dst, dst_stride, width, height, palette, tables_);
            return 1;
        case 3:
        case 4:
            for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride)
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t *e = palette + src[x] * 4;
                    uint32_t v = (uint32_t(e[0]) << shifts_[PIXEL_CHANNEL_RED]) |
                                 (uint32_t(e[1]) << shifts_[PIXEL_CHANNEL_GREEN]) |
                                 (uint32_t(e[2]) << shifts_[PIXEL_CHANNEL_BLUE]);
                    if (bpp == 4)
                        v += 0xFF000000u;   // opaque
                    uint8_t *d = dst + x * bpp;
                    // Bytes are written least significant first, so the byte at a channel's byte
                    // position holds that channel.
                    for (int32_t i = 0; i < bpp; ++i)
                        d[i] = uint8_t(v >> (8 * i));
                }
            return 1;
        default:
            return 0;
        }
    }
    if (kind != PIXEL_SOURCE_BGR && kind != PIXEL_SOURCE_BGRX)
        return 0;
    if (bpp != 2)
        return 1;   // RGB sources are converted into 2-byte targets only
    if (flags & PIXEL_CONVERT_DITHER) {
        ConvertRowsDithered(src, dst, src_stride, dst_stride, width, height, kind);
        return 1;
    }
    // The alpha table's entry 255 is the format's full alpha bits, ORed into every pixel; the
    // dithered path leaves them out.
    const uint32_t opaque = tables_[PIXEL_CHANNEL_ALPHA][255];
    for (int32_t y = 0; y < height; ++y, src += src_stride, dst += dst_stride) {
        const uint8_t *s = src;
        // Source bytes are blue, green, red, with a fourth byte skipped for PIXEL_SOURCE_BGRX.
        for (int32_t x = 0; x < width; ++x, s += kind)
            Store16(dst + x * 2, tables_[PIXEL_CHANNEL_RED][s[2]] |
                                     tables_[PIXEL_CHANNEL_GREEN][s[1]] |
                                     tables_[PIXEL_CHANNEL_BLUE][s[0]] | opaque);
    }
    return 1;
}
