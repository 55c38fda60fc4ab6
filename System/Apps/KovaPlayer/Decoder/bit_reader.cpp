/*
 * Decodes the variable-length fields other than transform coefficients: motion codes and vectors,
 * macroblock type and coded-block patterns, intra DC sizes and differentials, quantiser matrices
 * and quantiser changes. Each reader peeks a fixed window, finds the code in a table or by
 * counting leading zeros, and skips only the bits the code used. Several readers return -1 or 0 on
 * a window with no valid code, without moving the reader.
 */
#include "bit_reader.h"

#include "decoder_tables.h"

int32_t ReadMotionCode(S_bit_reader &r, int32_t r_size)
{
    if (r.ReadBit())
        return 0;
    // The window after the leading 0: the table holds the codes with that 0 in front.
    uint32_t w = r.Peek(12) >> 1;
    // Windows from 128 up index by their top six bits, smaller ones by their value plus 128, so
    // both fit in one 256-entry table.
    S_vlc_entry e = MOTION_CODE_TABLE.e[w >= 128 ? w >> 5 : w + 128];
    if (e.length == 0) {
        r.Skip(11);     // no such code: the longest one is taken as read
        return 0;
    }
    // The leading 0 was already read, so one bit fewer is skipped.
    r.Skip(e.length - 1);
    int32_t code = e.value;
    bool negative = r.ReadBit();
    // Example: code 3, r_size 2, residual 01: ((3 - 1) << 2) + 1 + 1 = 10.
    if (r_size != 0)
        code = ((code - 1) << r_size) + int32_t(r.Read(r_size)) + 1;
    return negative ? -code : code;
}

uint32_t ReadMotionVector(S_bit_reader &r, int32_t fcode, uint32_t predictor)
{
    int32_t range = 1 << (fcode + 5);
    int32_t v[2] = {VectorX(predictor), VectorY(predictor)};
    for (int32_t i = 0; i < 2; ++i) {
        int32_t c = v[i] + ReadMotionCode(r, fcode - 1);
        // Wraps into [-range/2, range/2 - 1]: with fcode 1 the range is 64, so 30 + 5 = 35 becomes
        // -29.
        if (c < -range / 2)
            c += range;
        else if (c > range / 2 - 1)
            c -= range;
        v[i] = c < -2048 ? -2048 : c > 2047 ? 2047 : c;
    }
    return PackVector(v[0], v[1]);
}

int32_t ReadMcbpcIntra(S_bit_reader &r)
{
    uint32_t w = r.Peek(9);
    if (w == 1) {
        r.Skip(9);      // stuffing
        return 0;
    }
    if ((w >> 3) == 0)
        return -1;
    S_vlc_entry e = MCBPC_INTRA_TABLE.e[w];
    r.Skip(e.length);
    return e.value;
}

int32_t ReadMcbpcInter(S_bit_reader &r)
{
    uint32_t w = r.Peek(9);
    if (w == 0)
        return -1;
    S_vlc_entry e = MCBPC_INTER_TABLE.e[w];
    if (e.length == 0)
        return -1;
    r.Skip(e.length);
    return e.value == 255 ? 0 : e.value;
}

int32_t ReadCbpy(S_bit_reader &r)
{
    uint32_t w = r.Peek(6);
    if ((w >> 1) == 0)
        return -1;
    S_vlc_entry e = CBPY_TABLE.e[w];
    if (e.length == 0)
        return -1;
    r.Skip(e.length);
    return e.value;
}

int32_t ReadDcSizeLuma(S_bit_reader &r)
{
    uint32_t w = r.Peek(11);
    if (w >= 256) {
        // 001 -> 4, 010 -> 3, 011 -> 0 (3 bits); 10 -> 2, 11 -> 1 (2 bits)
        static const uint8_t SIZE_BY_TOP_BITS[8] = {0, 4, 3, 0, 2, 2, 1, 1};
        static const uint8_t LENGTH_BY_TOP_BITS[8] = {0, 3, 3, 3, 2, 2, 2, 2};
        uint32_t top = w >> 8;
        r.Skip(LENGTH_BY_TOP_BITS[top]);
        return SIZE_BY_TOP_BITS[top];
    }
    // k is the code's length: three zeros then a one is k = 4, which gives size 5.
    for (int32_t k = 4; k <= 11; ++k) {
        if (w >= (1u << (11 - k))) {
            r.Skip(k);
            return k + 1;
        }
    }
    return 0;
}

int32_t ReadDcSizeChroma(S_bit_reader &r)
{
    uint32_t w = r.Peek(12);
    if (w >= 1024) {
        r.Skip(2);
        return 3 - int32_t(w >> 10);
    }
    for (int32_t k = 3; k <= 12; ++k) {
        if (w >= (1u << (12 - k))) {
            r.Skip(k);
            return k;
        }
    }
    return 0;
}

int32_t ReadDcDifferential(S_bit_reader &r, int32_t size)
{
    // size must be at least 1, which ReadIntraDc ensures by returning early on size 0. Example
    // with size 3: 101 is 5, and 010 is 2 - 7 = -5.
    int32_t v = int32_t(r.Read(size));
    if (v >> (size - 1))
        return v;
    return v - ((1 << size) - 1);
}

void ReadQuantMatrix(S_bit_reader &r, uint8_t *matrix)
{
    const uint8_t *zigzag = SCAN_TABLES[SCAN_ZIGZAG];
    int32_t last = 0;
    int32_t i = 0;
    for (; i < 64; ++i) {
        int32_t v = int32_t(r.Read(8));
        if (v == 0)
            break;
        matrix[zigzag[i]] = uint8_t(v);
        last = v;
    }
    // A 0 ends the list, and the remaining positions repeat the last value; a 0 as the first value
    // leaves the whole matrix 0.
    for (; i < 64; ++i)
        matrix[zigzag[i]] = uint8_t(last);
}

void ReadDquant(S_bit_reader &r, int32_t &quantiser)
{
    static const int8_t DQUANT_STEPS[4] = {-1, -2, 1, 2};
    int32_t q = quantiser + DQUANT_STEPS[r.Read(2)];
    quantiser = q < 1 ? 1 : q > 31 ? 31 : q;
}
