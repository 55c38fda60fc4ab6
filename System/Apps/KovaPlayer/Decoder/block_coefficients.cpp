// Transform coefficients: TCOEF codes with the three escape modes, inverse quantisation (H.263
// and MPEG methods, with saturation and, for the MPEG method, mismatch control), intra DC and AC
// prediction.
//
// Intra prediction follows the standard: AC prediction works on quantised levels, rescaled by the
// quantisers of the two macroblocks, and the first row and column are dequantised only after it.
#include <cstring>

#include "decoder_tables.h"
#include "mpeg4_decoder.h"

namespace {

inline int32_t Saturate(int32_t f) { return f < -2048 ? -2048 : f > 2047 ? 2047 : f; }

// |F| from a level magnitude.
template <bool INTRA, bool MPEG>
inline int32_t Dequantise(int32_t level, int32_t qp, int32_t qadd, int32_t weight)
{
    if (MPEG)
        return ((2 * level + (INTRA ? 0 : 1)) * qp * weight) >> 4;
    return 2 * qp * level + qadd;
}

inline bool IsEdge(int32_t raster) { return raster < 8 || (raster & 7) == 0; }

// The value of a coefficient read with a level of any size (escapes, reversible codes): dequantised
// and saturated, with the MPEG method added to the mismatch sum; an intra block's first row and
// column keep the level.
template <bool INTRA, bool MPEG>
inline int32_t EscapedValue(int32_t raster, int32_t level, bool negative, int32_t qp, int32_t qadd,
                            const uint8_t *matrix, int32_t &sum)
{
    if (INTRA && IsEdge(raster))
        return negative ? -level : level;
    if (level == 0)
        return 0;
    int32_t f = Dequantise<INTRA, MPEG>(level, qp, qadd, MPEG ? matrix[raster] : 0);
    int32_t v = negative ? (f > 2048 ? -2048 : -f) : (f > 2047 ? 2047 : f);
    if (MPEG)
        sum += v;
    return v;
}

// Shifts whole bytes into the cache until fewer than 8 consumed bits are left; past the end of
// the chunk zero bytes, counted in the reader's overrun.
inline void RefillBytes(S_bit_reader &r, uint32_t &cache, int32_t &pos, const uint8_t *&next)
{
    while (pos >= 8) {
        cache <<= 8;
        if (next < r.end)
            cache |= *next++;
        else
            ++r.overrun;
        pos -= 8;
    }
}

// Reads codes from scan position start up to the last one and stores them at their raster
// positions: dequantised and saturated, except (intra) the first row and column, which keep
// their levels for AC prediction. Returns the extent (last position + 1); columns gets a bit for
// each column that received a value. sum collects the dequantised values for mismatch control;
// values holds the H.263 dequantisation by level (LevelValues).
//
// places is the scan's row of SCAN_PLACES, walked by a pointer: a code's run (with the last flag's
// 64) moves it on, and the place of scan position 63 and of every position past it carries the
// flag that ends the block. The loop keeps at least 17 unread bits in the cache, enough for any
// code and its sign bit; escapes refill on their own.
template <bool INTRA, bool MPEG>
int32_t ReadCoefficients(S_bit_reader &r, int16_t *block, const uint32_t *places, int32_t start, int32_t qp,
                         const uint8_t *matrix, const int32_t *values, int32_t &sum, uint32_t &columns)
{
    const S_tcoef_table &t = INTRA ? INTRA_TCOEF : INTER_TCOEF;
    uint32_t cache = r.cache;
    int32_t pos = r.position;
    const uint8_t *next = r.next;
    const uint8_t *const end = r.end;
    const int32_t qadd = (qp - 1) | 1;
    const uint32_t *place_at = places + start;
    int32_t s = 0;
    uint32_t mask = 0;     // the places' column bits
    char *const out = reinterpret_cast<char *>(block);
    for (;;) {
        if (pos >= 16) {
            if (end - next >= 2) {
                cache = cache << 16 | uint32_t(next[0]) << 8 | next[1];
                next += 2;
                pos -= 16;
            } else {
                RefillBytes(r, cache, pos, next);
            }
        }
        uint32_t w = cache << pos;
        uint32_t e = t.codes[w >> 20];
        int32_t length = int32_t(e >> 12);
        int32_t level = int32_t(e & 31);
        int32_t run = int32_t(e >> 5) & 127;
        uint32_t place;
        if (level != TCOEF_ESCAPE_LEVEL) {
            bool negative = int32_t(w << length) < 0;
            pos += length + 1;
            place_at += run;
            place = *place_at++;
            int32_t v;
            if (INTRA && (place & SCAN_PLACE_EDGE)) {
                // A level: the mismatch sum gets its dequantised value after AC prediction.
                v = level;
            } else if (MPEG) {
                v = Dequantise<INTRA, true>(level, qp, qadd, matrix[(place & SCAN_PLACE_OFFSET) >> 1]);
                if (v > 2047 + negative)
                    v = 2047 + negative;
            } else {
                v = values[level];    // at most 2 x 31 x 27 + 31: no saturation
            }
            if (negative)
                v = -v;
            if (MPEG && !(INTRA && (place & SCAN_PLACE_EDGE)))
                s += v;
            *reinterpret_cast<int16_t *>(out + (place & SCAN_PLACE_OFFSET)) = int16_t(v);
            mask |= place;
        } else {
            uint32_t mode = (w << length) >> 30;
            pos += length;
            bool negative;
            if (mode < 3) {
                pos += mode < 2 ? 1 : 2;
                RefillBytes(r, cache, pos, next);
                w = cache << pos;
                e = t.codes[w >> 20];
                length = int32_t(e >> 12);
                level = int32_t(e & 31);
                run = int32_t(e >> 5) & 127;
                negative = int32_t(w << length) < 0;
                pos += length + 1;
                if (mode < 2)
                    level += t.max_level[run >> 6][run & 63];
                else
                    run += t.max_run[run >> 6][level] + 1;
            } else {
                pos += 2;
                RefillBytes(r, cache, pos, next);
                uint32_t f = (cache << pos) >> 11;     // last, run 6, marker, level 12, marker
                pos += 21;
                run = int32_t((f >> 20) & 1) * 64 + int32_t((f >> 14) & 63);
                int32_t l = int32_t(int32_t(f << 19) >> 20);
                negative = l < 0;
                level = negative ? -l : l;
            }
            place_at += run;
            place = *place_at++;
            int32_t v = EscapedValue<INTRA, MPEG>(int32_t(place & SCAN_PLACE_OFFSET) >> 1, level, negative, qp, qadd,
                                                  matrix, s);
            *reinterpret_cast<int16_t *>(out + (place & SCAN_PLACE_OFFSET)) = int16_t(v);
            if (v)
                mask |= place;
        }
        if (place & SCAN_PLACE_END)
            break;
    }
    r.cache = cache;
    r.position = pos;
    r.next = next;
    r.Refill();
    sum += s;
    columns |= (mask >> SCAN_PLACE_COLUMN_SHIFT) & 0xFF;
    if (INTRA && (mask & SCAN_PLACE_EDGE))
        columns |= INTRA_EDGES_READ;
    int32_t extent = int32_t(place_at - places) - 64;
    return extent <= 0 || extent > 64 ? 64 : extent;
}

// One reversible code: its event (level, run, last) and sign, or false for a code that does not
// exist. The escape is 0000 1, last, run (6 bits), a marker, level (11), a marker, 0000 and the
// sign.
inline bool ReadReversibleEvent(S_bit_reader &r, const uint16_t *events, int32_t &last, int32_t &run, int32_t &level,
                                bool &negative)
{
    const uint32_t w = r.Peek(17) << 15;    // the longest code and its sign
    int32_t key, length;
    if (w >> 31) {
        uint32_t rest = w << 1;
        int32_t k = rest ? __builtin_clz(rest) : 32;
        if (k > RVLC_MAX_ONE_ZEROS)
            return false;
        length = k + 3;
        key = RvlcKeyOne(k, int32_t((w << (k + 2)) >> 31));
    } else {
        const uint32_t ones = ~w;
        int32_t a = __builtin_clz(ones << 1);    // ones holds at least the 15 low bits
        int32_t b = a + 2 < 32 && (ones << (a + 2)) ? __builtin_clz(ones << (a + 2)) : 32;
        if (a + b > RVLC_MAX_ZERO_ONES)
            return false;
        length = a + b + 4;
        key = RvlcKeyZero(a, b, int32_t((w << (length - 1)) >> 31));
    }
    if (key == RVLC_ESCAPE_KEY) {
        r.Skip(4);
        if (!r.ReadBit())
            return false;
        last = int32_t(r.Read(1));
        run = int32_t(r.Read(6));
        r.Skip(1);
        level = int32_t(r.Read(11));
        r.Skip(5);
        negative = r.ReadBit();
        return true;
    }
    const uint32_t e = events[key];
    if (e == 0)
        return false;
    last = int32_t(e >> RVLC_LAST_SHIFT);
    run = int32_t(e >> RVLC_RUN_SHIFT) & 63;
    level = int32_t(e & 31);
    negative = (w << length) >> 31;
    r.Skip(length + 1);
    return true;
}

// ReadCoefficients with reversible codes, read forwards: the same results. A code that does not
// exist, or a run past the block, ends the block.
template <bool INTRA, bool MPEG>
int32_t ReadReversibleCoefficients(S_bit_reader &r, int16_t *block, const uint8_t *scan, int32_t start, int32_t qp,
                                   const uint8_t *matrix, int32_t &sum, uint32_t &columns)
{
    const uint16_t *events = INTRA ? RVLC_TABLE.intra : RVLC_TABLE.inter;
    const int32_t qadd = (qp - 1) | 1;
    for (int32_t i = start; i < 64; ++i) {
        int32_t last, run, level;
        bool negative;
        if (!ReadReversibleEvent(r, events, last, run, level, negative))
            return 64;
        i += run;
        if (i > 63)
            return 64;
        const int32_t raster = scan[i];
        const int32_t v = EscapedValue<INTRA, MPEG>(raster, level, negative, qp, qadd, matrix, sum);
        block[raster] = int16_t(v);
        if (v)
            columns |= 1u << (raster & 7) | (INTRA && IsEdge(raster) ? INTRA_EDGES_READ : 0);
        if (last)
            return i + 1;
    }
    return 64;
}

// A level of the first row or column, dequantised (MPEG or H.263 method) and saturated.
template <bool MPEG>
inline int32_t DequantiseEdge(int32_t level, int32_t qp, int32_t qadd, int32_t weight)
{
    int32_t sign = level >> 31;
    int32_t magnitude = (level ^ sign) - sign;
    int32_t f = MPEG ? (2 * magnitude * qp * weight) >> 4 : 2 * qp * magnitude + qadd;
    if (f > 2047 - sign)
        f = 2047 - sign;
    return (f ^ sign) - sign;
}

// The first row and column of an intra block: their levels are kept for the neighbours'
// prediction, then dequantised in place. Adds the row's columns and, with the MPEG method, the
// values to the mismatch sum.
template <bool MPEG>
void DequantiseEdges(int16_t *block, int32_t qp, const uint8_t *matrix, S_ac_store *top, S_ac_store *left,
                     int32_t &sum, uint32_t &columns)
{
    const int32_t qadd = (qp - 1) | 1;
    for (int32_t i = 0; i < 7; ++i) {
        int32_t row = block[1 + i], column = block[8 + 8 * i];
        top->level[i] = int16_t(row);
        left->level[i] = int16_t(column);
        if ((row | column) == 0)
            continue;
        if (row) {
            int32_t v = DequantiseEdge<MPEG>(row, qp, qadd, matrix[1 + i]);
            block[1 + i] = int16_t(v);
            if (MPEG)
                sum += v;
            columns |= 2u << i;
        }
        if (column) {
            int32_t v = DequantiseEdge<MPEG>(column, qp, qadd, matrix[8 + 8 * i]);
            block[8 + 8 * i] = int16_t(v);
            if (MPEG)
                sum += v;
        }
    }
}

// Adds a neighbour's stored levels, rescaled from its quantiser to qp.
inline int32_t Rescale(int32_t level, int32_t from, int32_t qp)
{
    if (from == qp || level == 0)
        return level;
    int32_t v = level * from;
    return (v >= 0 ? v + (qp >> 1) : v - (qp >> 1)) / qp;
}

}    // namespace

namespace {

// Mismatch control of inter blocks with MPEG quantisation: an even sum toggles the lowest bit of
// the last coefficient.
inline int32_t InterMismatchControl(int16_t *b, int32_t sum, int32_t extent, uint32_t &columns)
{
    if ((sum & 1) == 0) {
        b[63] ^= 1;
        if (b[63]) {
            extent = 64;
            columns |= 0x80;
        }
    }
    return extent;
}

}    // namespace

const int32_t *C_mpeg4_decoder::LevelValues()
{
    if (level_values_quantiser != quantiser) {
        level_values_quantiser = quantiser;
        const int32_t qadd = (quantiser - 1) | 1;
        for (int32_t level = 0; level < 32; ++level)
            level_values[level] = 2 * quantiser * level + qadd;
    }
    return level_values;
}

// The reversible readers are called out of line (with the callers' own arguments), so that the
// readers of the normal codes are compiled as they are without them.
int32_t C_mpeg4_decoder::ReadInterCoefficients(int16_t *b, uint32_t &columns)
{
    const uint32_t *zigzag = SCAN_PLACES.place[SCAN_ZIGZAG];
    int32_t sum = 0;
    if (texture_codes == TEXTURE_H263)
        return ReadCoefficients<false, false>(bits, b, zigzag, 0, quantiser, nullptr, LevelValues(), sum, columns);
    if (texture_codes != TEXTURE_MPEG)
        return ReadReversibleInterCoefficients(b, columns);
    int32_t extent = ReadCoefficients<false, true>(bits, b, zigzag, 0, quantiser, inter_matrix, nullptr, sum, columns);
    return InterMismatchControl(b, sum, extent, columns);
}

int32_t C_mpeg4_decoder::ReadIntraCoefficients(int16_t *b, int32_t scan, int32_t start, int32_t &sum, uint32_t &columns)
{
    const uint32_t *order = SCAN_PLACES.place[scan];
    if (texture_codes == TEXTURE_H263)
        return ReadCoefficients<true, false>(bits, b, order, start, quantiser, nullptr, LevelValues(), sum, columns);
    if (texture_codes == TEXTURE_MPEG)
        return ReadCoefficients<true, true>(bits, b, order, start, quantiser, intra_matrix, nullptr, sum, columns);
    return ReadReversibleIntraCoefficients(b, scan, start, sum, columns);
}

int32_t C_mpeg4_decoder::ReadReversibleInterCoefficients(int16_t *b, uint32_t &columns)
{
    const uint8_t *zigzag = WRAPPED_SCANS.raster[SCAN_ZIGZAG];
    int32_t sum = 0;
    if (!quant_type)
        return ReadReversibleCoefficients<false, false>(bits, b, zigzag, 0, quantiser, nullptr, sum, columns);
    int32_t extent = ReadReversibleCoefficients<false, true>(bits, b, zigzag, 0, quantiser, inter_matrix, sum, columns);
    return InterMismatchControl(b, sum, extent, columns);
}

int32_t C_mpeg4_decoder::ReadReversibleIntraCoefficients(int16_t *b, int32_t scan, int32_t start, int32_t &sum,
                                                         uint32_t &columns)
{
    const uint8_t *order = WRAPPED_SCANS.raster[scan];
    if (quant_type)
        return ReadReversibleCoefficients<true, true>(bits, b, order, start, quantiser, intra_matrix, sum, columns);
    return ReadReversibleCoefficients<true, false>(bits, b, order, start, quantiser, nullptr, sum, columns);
}

int32_t C_mpeg4_decoder::ReadIntraDc(int32_t b)
{
    int32_t size = b < 4 ? ReadDcSizeLuma(bits) : ReadDcSizeChroma(bits);
    if (size == 0)
        return 0;
    int32_t v = ReadDcDifferential(bits, size);
    if (size > 8)
        bits.Skip(1);
    return v;
}

void C_mpeg4_decoder::ResetIntraPredictors(int32_t column, int32_t row)
{
    const int32_t index = column + STAMP_PITCH * row;
    const int32_t brow = 2 * row;
    int16_t *this_row = dc_luma + (brow & 3) * LUMA_DC_PITCH;
    int16_t *next_row = dc_luma + ((brow + 1) & 3) * LUMA_DC_PITCH;
    int16_t *above = dc_luma + ((brow - 1) & 3) * LUMA_DC_PITCH;
    const int32_t cr = (row & 1) * CHROMA_DC_PITCH, cp = ((row - 1) & 1) * CHROMA_DC_PITCH;
    if (row > 0 && column > 0 && (stamps[index - STAMP_PITCH - 1] & STAMP_NOT_INTRA)) {
        above[2 * column] = 1024;
        dc_chroma[0][cp + column] = dc_chroma[1][cp + column] = 1024;
    }
    if (column > 0 && (stamps[index - 1] & STAMP_NOT_INTRA)) {
        this_row[2 * column] = next_row[2 * column] = 1024;
        dc_chroma[0][cr + column] = dc_chroma[1][cr + column] = 1024;
        if (ac_pred) {
            memset(luma_left, 0, sizeof luma_left);
            memset(chroma_left, 0, sizeof chroma_left);
        }
    }
    if (row > 0 && (stamps[index - STAMP_PITCH] & STAMP_NOT_INTRA)) {
        above[2 * column + 1] = above[2 * column + 2] = 1024;
        dc_chroma[0][cp + column + 1] = dc_chroma[1][cp + column + 1] = 1024;
        if (ac_pred) {
            memset(&luma_top[2 * column], 0, 2 * sizeof(S_ac_store));
            memset(&chroma_top[0][column], 0, sizeof(S_ac_store));
            memset(&chroma_top[1][column], 0, sizeof(S_ac_store));
        }
    }
}

void C_mpeg4_decoder::DecodeIntraMacroblock(int32_t column, int32_t row, int32_t cbp)
{
    frames.SetMacroblock(column, row);
    // Neighbours outside the picture or in an earlier video packet are not used.
    const int32_t index = column + STAMP_PITCH * row;
    intra_neighbours = (column > 0 && index - 1 >= packet_start ? NEIGHBOUR_LEFT : 0) |
                       (row > 0 && index - STAMP_PITCH >= packet_start ? NEIGHBOUR_TOP : 0) |
                       (row > 0 && column > 0 && index - STAMP_PITCH - 1 >= packet_start ? NEIGHBOUR_TOP_LEFT : 0);
    for (int32_t b = 0; b < 6; ++b)
        frames.ReconstructIntraBlock(b, block, DecodeIntraBlock(column, row, b, cbp));
}

uint32_t C_mpeg4_decoder::DecodeIntraBlock(int32_t column, int32_t row, int32_t b, int32_t cbp)
{
    const int32_t qp = quantiser;
    ClearBlock(block);
    int32_t start = 0, dc_level = 0;
    if (qp < intra_dc_threshold) {
        dc_level = partition_dc ? partition_dc[b] : ReadIntraDc(b);
        start = 1;
    }
    int16_t *slot, *top_row;
    bool top_inside, left_inside, top_left_inside;
    const uint32_t around = intra_neighbours;
    S_ac_store *top_store, *left_store;
    int32_t scaler;
    if (b < 4) {
        int32_t brow = 2 * row + (b >> 1), bcol = 2 * column + (b & 1);
        slot = dc_luma + (brow & 3) * LUMA_DC_PITCH + bcol + 1;
        top_row = dc_luma + ((brow - 1) & 3) * LUMA_DC_PITCH + bcol;
        // Within the macroblock every neighbour is there; block 1's top-left is the top
        // macroblock's, block 2's the left one's.
        top_inside = (b & 2) || (around & NEIGHBOUR_TOP);
        left_inside = (b & 1) || (around & NEIGHBOUR_LEFT);
        top_left_inside = b == 3 || (around & (b == 0 ? NEIGHBOUR_TOP_LEFT : b == 1 ? NEIGHBOUR_TOP : NEIGHBOUR_LEFT));
        top_store = &luma_top[bcol];
        left_store = &luma_left[b >> 1];
        scaler = LUMA_DC_SCALER[qp];
    } else {
        int16_t *ring = dc_chroma[b - 4];
        slot = ring + (row & 1) * CHROMA_DC_PITCH + column + 1;
        top_row = ring + ((row - 1) & 1) * CHROMA_DC_PITCH + column;
        top_inside = around & NEIGHBOUR_TOP;
        left_inside = around & NEIGHBOUR_LEFT;
        top_left_inside = around & NEIGHBOUR_TOP_LEFT;
        top_store = &chroma_top[b - 4][column];
        left_store = &chroma_left[b - 4];
        scaler = CHROMA_DC_SCALER[qp];
    }
    int32_t left_dc = left_inside ? slot[-1] : 1024;
    int32_t top_left = top_left_inside ? top_row[0] : 1024;
    int32_t top_dc = top_inside ? top_row[1] : 1024;
    int32_t d1 = left_dc - top_left, d2 = top_left - top_dc;
    bool vertical = (d1 < 0 ? -d1 : d1) < (d2 < 0 ? -d2 : d2);
    int32_t predicted = DivideRounded(vertical ? top_dc : left_dc, scaler);
    int32_t scan = ac_pred ? (vertical ? SCAN_ALTERNATE_HORIZONTAL : SCAN_ALTERNATE_VERTICAL) : SCAN_ZIGZAG;
    int32_t sum = 0;
    uint32_t columns = 1;
    if (cbp & (32 >> b))
        ReadIntraCoefficients(block, scan, start, sum, columns);
    // Without levels on the first row and column, and without AC prediction, they stay zero.
    bool edges = columns & INTRA_EDGES_READ;
    columns &= ~uint32_t(INTRA_EDGES_READ);
    if (start == 0)
        dc_level = block[0];
    int32_t dc = Saturate((dc_level + predicted) * scaler);
    *slot = int16_t(dc);

    if (ac_pred) {
        if (vertical && top_inside) {
            for (int32_t i = 0; i < 7; ++i)
                block[1 + i] = int16_t(block[1 + i] + Rescale(top_store->level[i], top_store->quantiser, qp));
            edges = true;
        } else if (!vertical && left_inside) {
            for (int32_t i = 0; i < 7; ++i)
                block[8 + 8 * i] =
                    int16_t(block[8 + 8 * i] + Rescale(left_store->level[i], left_store->quantiser, qp));
            edges = true;
        }
    }
    // The first row and column keep their levels for the neighbours' prediction, and are
    // dequantised now.
    top_store->quantiser = left_store->quantiser = int16_t(qp);
    sum += dc;
    block[0] = int16_t(dc);
    if (!edges) {
        // Written out: the compiler makes a loop of these a call of memset.
        int16_t *top = top_store->level, *left = left_store->level;
        top[0] = top[1] = top[2] = top[3] = top[4] = top[5] = top[6] = 0;
        left[0] = left[1] = left[2] = left[3] = left[4] = left[5] = left[6] = 0;
    } else if (quant_type) {
        DequantiseEdges<true>(block, qp, intra_matrix, top_store, left_store, sum, columns);
    } else {
        DequantiseEdges<false>(block, qp, intra_matrix, top_store, left_store, sum, columns);
    }
    if (quant_type) {
        if ((sum & 1) == 0) {
            block[63] ^= 1;
            if (block[63])
                columns |= 0x80;
        }
    }
    return columns;
}
