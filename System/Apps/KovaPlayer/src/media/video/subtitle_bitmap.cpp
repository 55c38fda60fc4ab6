/*
 * Decodes a run-length coded bitmap subtitle onto a canvas of 2-byte pixels. DrawBitmapSubtitle
 * Starts one bit reader, reads each coded row's run and colour codes up to last_column, then
 * byte-aligns. The reader's state carries across rows, so rows off the canvas are decoded too.
 */
#include "subtitle_bitmap.h"

void S_subtitle_bit_reader::Start(const uint8_t *data, uint32_t length)
{
    next = data;
    bytes_left = length;
    cache = 0;
    bits_left = 0;
}

uint32_t S_subtitle_bit_reader::Read(int32_t n)
{
    uint32_t v = 0;
    while (n > 0) {
        if (bits_left == 0) {
            // Refill: a whole big-endian word, or what is left of the data.
            cache = 0;
            uint32_t take = bytes_left < 4 ? bytes_left : 4;
            for (uint32_t i = 0; i < 4; ++i)
                cache = cache << 8 | (i < take ? next[i] : 0);
            next += take;
            bytes_left -= take;
            bits_left = 32;
        }
        int32_t take = n < bits_left ? n : bits_left;
        // Shifting 32 bits by 32 is undefined, hence the separate case.
        uint32_t bits = take == 32 ? cache : cache >> (32 - take);
        v = take == 32 ? bits : v << take | bits;
        cache = take == 32 ? 0 : cache << take;
        bits_left -= take;
        n -= take;
    }
    return v;
}

void S_subtitle_bit_reader::AlignToByte()
{
    // Words start on byte boundaries, so bits_left % 8 ends the current byte: 27 left becomes 24.
    int32_t drop = bits_left % 8;
    cache <<= drop;
    bits_left -= drop;
}

void DrawBitmapSubtitle(const S_bitmap_subtitle &s, uint8_t *back_buffer, int32_t canvas_w, int32_t canvas_h)
{
    if (s.coded.Count() == 0 || s.height == 0)
        return;
    S_subtitle_bit_reader r;
    r.Start(s.coded.Data(), s.coded.Count());
    const int32_t half = s.height / 2;
    for (int32_t coded_row = 0; coded_row < s.height; ++coded_row) {
        // The first half goes onto even rows and the rest onto odd ones: height 4 puts coded rows
        // 0-3 on 0, 2, 1, 3.
        int32_t q = coded_row < half ? 2 * coded_row : 2 * (coded_row - half) + 1;
        int32_t y = s.y + q;
        uint16_t *row = y >= 0 && y < canvas_h ? reinterpret_cast<uint16_t *>(back_buffer) + y * canvas_w : nullptr;
        int32_t column = s.x;
        while (column <= s.last_column) {
            // A run of 1-3 needs 2 bits, 4-15 follows one zero pair, 16-63 two, an 8-bit count
            // three; count 0 fills to last_column.
            uint32_t run = r.Read(2);
            if (run == 0) {
                run = r.Read(2);
                if (run)
                    run = run << 2 | r.Read(2);
                else {
                    run = r.Read(2);
                    if (run)
                        run = run << 4 | r.Read(4);
                    else {
                        run = r.Read(8);
                        if (run == 0)
                            run = uint32_t(s.last_column - column + 1);
                    }
                }
            }
            uint32_t colour = r.Read(2);
            int32_t left = s.last_column - column + 1;
            int32_t n = int32_t(run) < left ? int32_t(run) : left;
            if (colour && row) {
                for (int32_t i = 0; i < n; ++i)
                    if (column + i >= 0 && column + i < canvas_w)
                        row[column + i] = uint16_t(s.palette[colour]);
            }
            column += int32_t(run);      // every run is at least 1: the row ends
        }
        r.AlignToByte();
    }
}
