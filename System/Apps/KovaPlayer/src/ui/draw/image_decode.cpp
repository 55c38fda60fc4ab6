// DecodeImageRows: the reader's rows, streamed, into the image: 2 x 2 box reduction while both
// scales are at least 2, 16.16 interpolation across and down, error diffusion into the display's
// masks. Rows of 4 bytes per pixel, B, G, R, A, all through.
#include "bit_ops.h"
#include "display.h"
#include "image.h"
#include "image_reader.h"
#include "mem_alloc.h"
#include "tick.h"

namespace {

const int32_t ONE = 0x10000;
const uint32_t PROGRESS_INTERVAL_MS = 49;

uint8_t ClampByte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Two rows of 4-byte pixels, the second possibly the first again, averaged 2 x 2 into out.
void BoxRows(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t width, bool alpha)
{
    const int32_t half = (width + 1) / 2;
    const int channels = alpha ? 4 : 3;
    for (int32_t i = 0; i < half; ++i) {
        const uint8_t *p = a + 8 * i, *q = b + 8 * i;
        uint8_t *o = out + 4 * i;
        const bool pair = 2 * i + 1 < width;
        for (int c = 0; c < channels; ++c)
            o[c] = pair ? uint8_t((p[c] + p[c + 4] + q[c] + q[c + 4] + 2) >> 2) : uint8_t((p[c] + q[c] + 1) >> 1);
        if (!alpha)
            o[3] = 255;
    }
}

// One row across: W destination pixels from a row of n source pixels.
void ResampleRow(const uint8_t *src, int32_t n, uint8_t *dst, int32_t w, int32_t scale, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    if (scale == ONE) {
        for (int32_t i = 0; i < w; ++i)
            MemCopy(dst + 4 * i, src + 4 * (i < n ? i : n - 1), 4);
        return;
    }
    int32_t f = (scale - ONE) / 2, cur = 0;
    for (int32_t i = 0; i < w; ++i) {
        const int32_t at = cur < n ? cur : n - 1;
        const int32_t next = at + 1 < n ? at + 1 : n - 1, prev = at > 0 ? at - 1 : 0;
        const uint8_t *c0 = src + 4 * at;
        const uint8_t *c1 = src + 4 * (f >= 0 ? next : prev);
        const int32_t weight = f >= 0 ? f : -f;
        uint8_t *o = dst + 4 * i;
        for (int c = 0; c < channels; ++c)
            o[c] = ClampByte(int32_t((int64_t(c0[c]) * (ONE - weight) + int64_t(c1[c]) * weight) >> 16));
        o[3] = alpha ? o[3] : 255;
        f += scale;
        while (f >= ONE / 2) {
            f -= ONE;
            ++cur;
        }
    }
}

// The streamed decode: reader rows -> box levels -> resampled rows -> dithered destination rows.
class C_row_decoder {
public:
    C_row_decoder(C_image &image, C_image_reader &reader, const int32_t *tables, T_image_progress progress,
                  void *argument)
        : image_(image), reader_(reader), tables_(tables), progress_(progress), argument_(argument),
          alpha_(image.HasAlpha()), levels_(0), rows_read_(0), failed_(false), last_tick_(GetTickMs()),
          dest_row_(0), errors_(nullptr), levels_rows_(nullptr), working_width_(reader.GetWidth())
    {
    }
    ~C_row_decoder()
    {
        MemFree(errors_);
        for (int32_t i = 0; i < 2 * levels_ + 1 && levels_rows_; ++i)
            MemFree(levels_rows_[i]);
        MemFree(levels_rows_);
    }

    bool Run()
    {
        int32_t xs = image_.GetXScale().Raw(), ys = image_.GetYScale().Raw();
        while (xs >= 2 * ONE && ys >= 2 * ONE) {
            xs /= 2;
            ys /= 2;
            ++levels_;
            working_width_ = (working_width_ + 1) / 2;
        }
        const int32_t src_w = reader_.GetWidth(), w = image_.GetWidth(), h = image_.GetHeight();
        // Per level two rows (pair) of that level's width, level 0 the reader's.
        levels_rows_ = static_cast<uint8_t **>(MemAlloc(uint32_t(2 * levels_ + 1) * sizeof(uint8_t *)));
        for (int32_t l = 0, lw = src_w; l <= levels_; ++l, lw = (lw + 1) / 2) {
            levels_rows_[2 * l] = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(lw), 4)));
            if (l < levels_)
                levels_rows_[2 * l + 1] = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(lw), 4)));
        }
        MemSet(levels_rows_[0], 0, BlockBytes(uint32_t(src_w), 4));
        uint8_t *prev = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(w), 4)));
        uint8_t *cur = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(w), 4)));
        uint8_t *blend = static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(w), 4)));
        errors_ = static_cast<int32_t *>(MemAlloc(BlockBytes(uint32_t(w), 3 * sizeof(int32_t))));
        MemSet(errors_, 0, BlockBytes(uint32_t(w), 3 * sizeof(int32_t)));

        const int32_t block = 1 << levels_;
        const int32_t working_rows = int32_t((int64_t(reader_.GetHeight()) + block - 1) / block);
        int32_t y = (ys - ONE) / 2, counter = 2;
        bool have_row = false;
        for (int32_t r = 0; r < working_rows && dest_row_ < h && !failed_; ++r) {
            const uint8_t *working = WorkingRow(levels_);
            if (failed_)
                break;
            uint8_t *t = prev;
            prev = cur;
            cur = t;
            ResampleRow(working, working_width_, cur, w, xs, alpha_);
            have_row = true;
            if (ys == ONE) {
                // A picture that fits down the way: row for row.
                PutRow(cur);
                continue;
            }
            if (--counter > 0)
                continue;
            while (counter == 0 && dest_row_ < h) {
                Mix(prev, cur, blend, w, y);
                PutRow(blend);
                y += ys;
                while (y >= ONE) {
                    y -= ONE;
                    ++counter;
                }
            }
        }
        // Rows the source could not give repeat the last resampled row; none stays unset.
        while (!failed_ && have_row && dest_row_ < h)
            PutRow(cur);
        // The reader's rest is read and discarded.
        while (!failed_ && rows_read_ < reader_.GetHeight())
            ReadReaderRow(levels_rows_[0]);
        MemFree(prev);
        MemFree(cur);
        MemFree(blend);
        return !failed_ && have_row;
    }

private:
    // Row of level l: 2 x 2 averages of two rows of level l - 1; level 0 is the reader's row.
    const uint8_t *WorkingRow(int32_t level)
    {
        if (level == 0) {
            if (rows_read_ < reader_.GetHeight())
                ReadReaderRow(levels_rows_[0]);
            return levels_rows_[0];   // past the end: the last row read again (or zeros)
        }
        const int32_t below_width = Width(level - 1);
        const uint8_t *first = WorkingRow(level - 1);
        uint8_t *held = levels_rows_[2 * (level - 1) + 1];
        MemCopy(held, first, BlockBytes(uint32_t(below_width), 4));
        const uint8_t *second = WorkingRow(level - 1);
        BoxRows(held, second, levels_rows_[2 * level], below_width, alpha_);
        return levels_rows_[2 * level];
    }

    int32_t Width(int32_t level) const
    {
        int32_t w = reader_.GetWidth();
        for (int32_t l = 0; l < level; ++l)
            w = (w + 1) / 2;
        return w;
    }

    void ReadReaderRow(uint8_t *row)
    {
        if (!reader_.ReadRow(row)) {
            failed_ = true;
            return;
        }
        ++rows_read_;
        if (progress_ && GetTickMs() - last_tick_ > PROGRESS_INTERVAL_MS) {
            last_tick_ = GetTickMs();
            const int32_t left = reader_.GetHeight() - rows_read_;
            progress_(100 - int32_t(int64_t(left) * 100 / reader_.GetHeight()), argument_);
        }
    }

    void Mix(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t w, int32_t y) const
    {
        const int channels = alpha_ ? 4 : 3;
        for (int32_t i = 0; i < w; ++i) {
            for (int c = 0; c < channels; ++c)
                out[4 * i + c] =
                    ClampByte(int32_t((int64_t(a[4 * i + c]) * (ONE - y) + int64_t(b[4 * i + c]) * y) >> 16));
            if (!alpha_)
                out[4 * i + 3] = 255;
        }
    }

    // Error diffusion of one row into the display's format, and its alpha.
    void PutRow(const uint8_t *row)
    {
        const S_pixel_format &format = image_.GetDisplay()->GetPixelFormat();
        const uint32_t bytes = format.bytes_per_pixel;
        const uint32_t masks[3] = {format.red_mask, format.green_mask, format.blue_mask};
        uint32_t kept[3];
        for (int c = 0; c < 3; ++c)
            kept[c] = RotateRight(masks[c], uint32_t(HighestBit(masks[c]) - 7) & 31) & 0xFF;
        const int32_t w = image_.GetWidth();
        uint8_t *out = image_.GetPixels() + size_t(dest_row_) * uint32_t(w) * bytes;
        uint8_t *alpha = image_.GetAlpha() ? image_.GetAlpha() + size_t(dest_row_) * uint32_t(w) : nullptr;
        int32_t left[3] = {0, 0, 0};
        for (int32_t i = 0; i < w; ++i) {
            const uint8_t *p = row + 4 * i;
            const int32_t source[3] = {p[2], p[1], p[0]};   // red, green, blue
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                int32_t v = source[c] + (left[c] + errors_[3 * i + c]) / 2;
                v = v > 255 ? 255 : v;
                const int32_t q = int32_t(uint32_t(v) & kept[c]);
                left[c] = errors_[3 * i + c] = v - q;
                pixel |= uint32_t(tables_[c * 256 + q]);
            }
            if (bytes == 4)
                pixel |= uint32_t(p[3]) << 24;
            for (uint32_t b = 0; b < bytes; ++b)
                out[i * bytes + b] = uint8_t(pixel >> (8 * b));
            if (alpha)
                alpha[i] = p[3];
        }
        ++dest_row_;
    }

    C_image &image_;
    C_image_reader &reader_;
    const int32_t *tables_;
    T_image_progress progress_;
    void *argument_;
    bool alpha_;
    int32_t levels_;
    int32_t rows_read_;
    bool failed_;
    uint32_t last_tick_;
    int32_t dest_row_;
    int32_t *errors_;          // red, green, blue error of each destination column
    uint8_t **levels_rows_;    // per level: its row, and (below the top) the held first row of a pair
    int32_t working_width_;
};

}  // namespace

bool DecodeImageRows(C_image &image, C_image_reader &reader, T_image_progress progress, void *argument)
{
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || reader.GetWidth() <= 0 || reader.GetHeight() <= 0)
        return false;
    C_row_decoder decoder(image, reader, image.channel_tables_, progress, argument);
    return decoder.Run();
}
