// The code tables are written down as the standard lists them ({code, length, ...}) and expanded
// into direct lookup tables at compile time, so the lists stay readable and the lookups stay one
// step.
#include "decoder_tables.h"

namespace {

// One event's code, right-aligned in length bits; the sign bit that follows every code is not
// counted.
struct S_tcoef_code {
    uint16_t code;
    uint8_t length;    // without the sign bit
    uint8_t last;
    uint8_t run;
    uint8_t level;
};

// Intra TCOEF (last, run, level) codes.
constexpr S_tcoef_code INTRA_CODES[] = {
    {0x2, 2, 0, 0, 1}, {0x6, 3, 0, 0, 2}, {0xf, 4, 0, 0, 3}, {0xd, 5, 0, 0, 4},
    {0xc, 5, 0, 0, 5}, {0x15, 6, 0, 0, 6}, {0x13, 6, 0, 0, 7}, {0x12, 6, 0, 0, 8},
    {0x17, 7, 0, 0, 9}, {0x1f, 8, 0, 0, 10}, {0x1e, 8, 0, 0, 11}, {0x1d, 8, 0, 0, 12},
    {0x25, 9, 0, 0, 13}, {0x24, 9, 0, 0, 14}, {0x23, 9, 0, 0, 15}, {0x21, 9, 0, 0, 16},
    {0x21, 10, 0, 0, 17}, {0x20, 10, 0, 0, 18}, {0xf, 10, 0, 0, 19}, {0xe, 10, 0, 0, 20},
    {0x7, 11, 0, 0, 21}, {0x6, 11, 0, 0, 22}, {0x20, 11, 0, 0, 23}, {0x21, 11, 0, 0, 24},
    {0x50, 12, 0, 0, 25}, {0x51, 12, 0, 0, 26}, {0x52, 12, 0, 0, 27},
    {0xe, 4, 0, 1, 1}, {0x14, 6, 0, 1, 2}, {0x16, 7, 0, 1, 3}, {0x1c, 8, 0, 1, 4},
    {0x20, 9, 0, 1, 5}, {0x1f, 9, 0, 1, 6}, {0xd, 10, 0, 1, 7}, {0x22, 11, 0, 1, 8},
    {0x53, 12, 0, 1, 9}, {0x55, 12, 0, 1, 10},
    {0xb, 5, 0, 2, 1}, {0x15, 7, 0, 2, 2}, {0x1e, 9, 0, 2, 3}, {0xc, 10, 0, 2, 4},
    {0x56, 12, 0, 2, 5},
    {0x11, 6, 0, 3, 1}, {0x1b, 8, 0, 3, 2}, {0x1d, 9, 0, 3, 3}, {0xb, 10, 0, 3, 4},
    {0x10, 6, 0, 4, 1}, {0x22, 9, 0, 4, 2}, {0xa, 10, 0, 4, 3},
    {0xd, 6, 0, 5, 1}, {0x1c, 9, 0, 5, 2}, {0x8, 10, 0, 5, 3},
    {0x12, 7, 0, 6, 1}, {0x1b, 9, 0, 6, 2}, {0x54, 12, 0, 6, 3},
    {0x14, 7, 0, 7, 1}, {0x1a, 9, 0, 7, 2}, {0x57, 12, 0, 7, 3},
    {0x19, 8, 0, 8, 1}, {0x9, 10, 0, 8, 2},
    {0x18, 8, 0, 9, 1}, {0x23, 11, 0, 9, 2},
    {0x17, 8, 0, 10, 1}, {0x19, 9, 0, 11, 1}, {0x18, 9, 0, 12, 1}, {0x7, 10, 0, 13, 1},
    {0x58, 12, 0, 14, 1},
    {0x7, 4, 1, 0, 1}, {0xc, 6, 1, 0, 2}, {0x16, 8, 1, 0, 3}, {0x17, 9, 1, 0, 4},
    {0x6, 10, 1, 0, 5}, {0x5, 11, 1, 0, 6}, {0x4, 11, 1, 0, 7}, {0x59, 12, 1, 0, 8},
    {0xf, 6, 1, 1, 1}, {0x16, 9, 1, 1, 2}, {0x5, 10, 1, 1, 3},
    {0xe, 6, 1, 2, 1}, {0x4, 10, 1, 2, 2},
    {0x11, 7, 1, 3, 1}, {0x24, 11, 1, 3, 2},
    {0x10, 7, 1, 4, 1}, {0x25, 11, 1, 4, 2},
    {0x13, 7, 1, 5, 1}, {0x5a, 12, 1, 5, 2},
    {0x15, 8, 1, 6, 1}, {0x5b, 12, 1, 6, 2},
    {0x14, 8, 1, 7, 1}, {0x13, 8, 1, 8, 1}, {0x1a, 8, 1, 9, 1}, {0x15, 9, 1, 10, 1},
    {0x14, 9, 1, 11, 1}, {0x13, 9, 1, 12, 1}, {0x12, 9, 1, 13, 1}, {0x11, 9, 1, 14, 1},
    {0x26, 11, 1, 15, 1}, {0x27, 11, 1, 16, 1}, {0x5c, 12, 1, 17, 1}, {0x5d, 12, 1, 18, 1},
    {0x5e, 12, 1, 19, 1}, {0x5f, 12, 1, 20, 1},
};

// Inter TCOEF codes.
constexpr S_tcoef_code INTER_CODES[] = {
    {0x2, 2, 0, 0, 1}, {0xf, 4, 0, 0, 2}, {0x15, 6, 0, 0, 3}, {0x17, 7, 0, 0, 4},
    {0x1f, 8, 0, 0, 5}, {0x25, 9, 0, 0, 6}, {0x24, 9, 0, 0, 7}, {0x21, 10, 0, 0, 8},
    {0x20, 10, 0, 0, 9}, {0x7, 11, 0, 0, 10}, {0x6, 11, 0, 0, 11}, {0x20, 11, 0, 0, 12},
    {0x6, 3, 0, 1, 1}, {0x14, 6, 0, 1, 2}, {0x1e, 8, 0, 1, 3}, {0xf, 10, 0, 1, 4},
    {0x21, 11, 0, 1, 5}, {0x50, 12, 0, 1, 6},
    {0xe, 4, 0, 2, 1}, {0x1d, 8, 0, 2, 2}, {0xe, 10, 0, 2, 3}, {0x51, 12, 0, 2, 4},
    {0xd, 5, 0, 3, 1}, {0x23, 9, 0, 3, 2}, {0xd, 10, 0, 3, 3},
    {0xc, 5, 0, 4, 1}, {0x22, 9, 0, 4, 2}, {0x52, 12, 0, 4, 3},
    {0xb, 5, 0, 5, 1}, {0xc, 10, 0, 5, 2}, {0x53, 12, 0, 5, 3},
    {0x13, 6, 0, 6, 1}, {0xb, 10, 0, 6, 2}, {0x54, 12, 0, 6, 3},
    {0x12, 6, 0, 7, 1}, {0xa, 10, 0, 7, 2},
    {0x11, 6, 0, 8, 1}, {0x9, 10, 0, 8, 2},
    {0x10, 6, 0, 9, 1}, {0x8, 10, 0, 9, 2},
    {0x16, 7, 0, 10, 1}, {0x55, 12, 0, 10, 2},
    {0x15, 7, 0, 11, 1}, {0x14, 7, 0, 12, 1}, {0x1c, 8, 0, 13, 1}, {0x1b, 8, 0, 14, 1},
    {0x21, 9, 0, 15, 1}, {0x20, 9, 0, 16, 1}, {0x1f, 9, 0, 17, 1}, {0x1e, 9, 0, 18, 1},
    {0x1d, 9, 0, 19, 1}, {0x1c, 9, 0, 20, 1}, {0x1b, 9, 0, 21, 1}, {0x1a, 9, 0, 22, 1},
    {0x22, 11, 0, 23, 1}, {0x23, 11, 0, 24, 1}, {0x56, 12, 0, 25, 1}, {0x57, 12, 0, 26, 1},
    {0x7, 4, 1, 0, 1}, {0x19, 9, 1, 0, 2}, {0x5, 11, 1, 0, 3},
    {0xf, 6, 1, 1, 1}, {0x4, 11, 1, 1, 2},
    {0xe, 6, 1, 2, 1}, {0xd, 6, 1, 3, 1}, {0xc, 6, 1, 4, 1}, {0x13, 7, 1, 5, 1},
    {0x12, 7, 1, 6, 1}, {0x11, 7, 1, 7, 1}, {0x10, 7, 1, 8, 1}, {0x1a, 8, 1, 9, 1},
    {0x19, 8, 1, 10, 1}, {0x18, 8, 1, 11, 1}, {0x17, 8, 1, 12, 1}, {0x16, 8, 1, 13, 1},
    {0x15, 8, 1, 14, 1}, {0x14, 8, 1, 15, 1}, {0x13, 8, 1, 16, 1}, {0x18, 9, 1, 17, 1},
    {0x17, 9, 1, 18, 1}, {0x16, 9, 1, 19, 1}, {0x15, 9, 1, 20, 1}, {0x14, 9, 1, 21, 1},
    {0x13, 9, 1, 22, 1}, {0x12, 9, 1, 23, 1}, {0x11, 9, 1, 24, 1}, {0x7, 10, 1, 25, 1},
    {0x6, 10, 1, 26, 1}, {0x5, 10, 1, 27, 1}, {0x4, 10, 1, 28, 1}, {0x24, 11, 1, 29, 1},
    {0x25, 11, 1, 30, 1}, {0x26, 11, 1, 31, 1}, {0x27, 11, 1, 32, 1}, {0x58, 12, 1, 33, 1},
    {0x59, 12, 1, 34, 1}, {0x5a, 12, 1, 35, 1}, {0x5b, 12, 1, 36, 1}, {0x5c, 12, 1, 37, 1},
    {0x5d, 12, 1, 38, 1}, {0x5e, 12, 1, 39, 1}, {0x5f, 12, 1, 40, 1},
};

constexpr uint16_t ESCAPE_CODE = 0x3;    // 0000 011
constexpr uint8_t ESCAPE_LENGTH = 7;

// Packs an event as the header's lookup entry: the first intra code, level 1, run 0, length 2,
// gives 1 | 0 << 5 | 2 << 12 = 0x2001.
constexpr uint16_t TcoefEntry(int32_t level, int32_t run_last, int32_t length)
{
    return uint16_t(level | run_last << 5 | length << 12);
}

template <int32_t N>
constexpr S_tcoef_table BuildTcoefTable(const S_tcoef_code (&codes)[N])
{
    // Zero-initialised, so every max_level and max_run slot without a code stays 0.
    S_tcoef_table t{};
    // Invalid windows end the block: last set, run 63, level 1, 12 bits.
    for (int32_t i = 0; i < TCOEF_TABLE_SIZE; ++i)
        t.codes[i] = TcoefEntry(1, 64 + 63, 12);
    // The loop makes one pass more than there are codes: pass N adds the 7-bit escape code with
    // level TCOEF_ESCAPE_LEVEL and run 0, and leaves the max tables untouched.
    for (int32_t c = 0; c <= N; ++c) {
        uint32_t code = c < N ? codes[c].code : ESCAPE_CODE;
        int32_t length = c < N ? codes[c].length : ESCAPE_LENGTH;
        // The escape entry keeps run 0 and last clear; its level 31 alone marks it.
        uint16_t entry = c < N ? TcoefEntry(codes[c].level, codes[c].run + 64 * codes[c].last, length)
                               : TcoefEntry(TCOEF_ESCAPE_LEVEL, 0, length);
        // A code fills every 12-bit window that starts with it: 0x2 of length 2 covers windows
        // 0x800 to 0xBFF (1024 of them), and the escape covers 0x60 to 0x7F. Windows of a later
        // code overwrite those of an earlier one, so the lists must stay prefix-free.
        uint32_t first = code << (12 - length), count = 1u << (12 - length);
        for (uint32_t w = first; w < first + count; ++w)
            t.codes[w] = entry;
        if (c < N) {
            S_tcoef_code k = codes[c];
            // Largest level per (last, run) and largest run per (last, level); in these lists run
            // reaches 40 and level 27, within the 64 and 32 slots.
            if (k.level > t.max_level[k.last][k.run])
                t.max_level[k.last][k.run] = k.level;
            if (k.run > t.max_run[k.last][k.level])
                t.max_run[k.last][k.level] = k.run;
        }
    }
    return t;
}

// A short code right-aligned in length bits, and the value it decodes to.
struct S_small_code {
    uint16_t code;
    uint8_t length;
    uint8_t value;
};

// Table B-6: MCBPC of I-VOPs, value = mb_type + 16 x cbpc; 255 = stuffing.
constexpr S_small_code MCBPC_INTRA_CODES[] = {
    {1, 1, 3}, {1, 3, 3 + 16}, {2, 3, 3 + 32}, {3, 3, 3 + 48},
    {1, 4, 4}, {1, 6, 4 + 16}, {2, 6, 4 + 32}, {3, 6, 4 + 48},
    {1, 9, 255},
};

// Table B-7: MCBPC of P-VOPs.
constexpr S_small_code MCBPC_INTER_CODES[] = {
    {1, 1, 0}, {3, 4, 0 + 16}, {2, 4, 0 + 32}, {5, 6, 0 + 48},
    {3, 3, 1}, {7, 7, 1 + 16}, {6, 7, 1 + 32}, {5, 9, 1 + 48},
    {2, 3, 2}, {5, 7, 2 + 16}, {4, 7, 2 + 32}, {5, 8, 2 + 48},
    {3, 5, 3}, {4, 8, 3 + 16}, {3, 8, 3 + 32}, {3, 7, 3 + 48},
    {4, 6, 4}, {4, 9, 4 + 16}, {3, 9, 4 + 32}, {2, 9, 4 + 48},
    {1, 9, 255},
};

// Table B-8: CBPY by its intra value.
constexpr S_small_code CBPY_CODES[] = {
    {3, 4, 0}, {5, 5, 1}, {4, 5, 2}, {9, 4, 3}, {3, 5, 4}, {7, 4, 5}, {2, 6, 6}, {11, 4, 7},
    {2, 5, 8}, {3, 6, 9}, {5, 4, 10}, {10, 4, 11}, {4, 4, 12}, {8, 4, 13}, {6, 4, 14}, {3, 2, 15},
};

// Table B-12: motion codes by their magnitude (the sign bit follows every code but 0).
constexpr S_small_code MOTION_CODES[] = {
    {1, 1, 0}, {1, 2, 1}, {1, 3, 2}, {1, 4, 3}, {3, 6, 4}, {5, 7, 5}, {4, 7, 6}, {3, 7, 7},
    {11, 9, 8}, {10, 9, 9}, {9, 9, 10}, {17, 10, 11}, {16, 10, 12}, {15, 10, 13}, {14, 10, 14},
    {13, 10, 15}, {12, 10, 16}, {11, 10, 17}, {10, 10, 18}, {9, 10, 19}, {8, 10, 20}, {7, 10, 21},
    {6, 10, 22}, {5, 10, 23}, {4, 10, 24}, {7, 11, 25}, {6, 11, 26}, {5, 11, 27}, {4, 11, 28},
    {3, 11, 29}, {2, 11, 30}, {3, 12, 31}, {2, 12, 32},
};

// A direct table indexed by the top `bits` bits of the window.
template <int32_t SIZE, int32_t N>
constexpr S_vlc_table<SIZE> BuildDirect(const S_small_code (&codes)[N], int32_t bits)
{
    // Windows that no code covers stay {0, 0}, the invalid entry.
    S_vlc_table<SIZE> t{};
    for (int32_t c = 0; c < N; ++c) {
        // Each code fills 2^(bits - length) entries: the intra MCBPC {1, 1, 3} in 9 bits fills 256
        // to 511, the stuffing code {1, 9, 255} only entry 1, and entry 0 stays invalid.
        uint32_t first = uint32_t(codes[c].code) << (bits - codes[c].length);
        uint32_t count = 1u << (bits - codes[c].length);
        for (uint32_t w = first; w < first + count; ++w)
            t.e[w] = S_vlc_entry{codes[c].value, codes[c].length};
    }
    return t;
}

// Motion codes reach 12 bits, yet the table has only 256 entries. In this list every code whose
// windows reach 128 or more is at most 7 bits long, so it fills whole groups of 32 windows and w
// >> 5 (4 to 127) names one entry. The longer codes start with five zeros, and their windows
// (below 128) are kept one to one at w + 128.
template <int32_t N>
constexpr S_vlc_table<256> BuildMotion(const S_small_code (&codes)[N])
{
    S_vlc_table<256> t{};
    for (int32_t c = 0; c < N; ++c) {
        uint32_t first = uint32_t(codes[c].code) << (12 - codes[c].length);
        uint32_t count = 1u << (12 - codes[c].length);
        for (uint32_t w = first; w < first + count; ++w) {
            // For example, {1, 2, 1} covers windows 1024 to 2047, which are entries 32 to 63,
            // while {2, 12, 32} covers window 2 alone, which is entry 130.
            uint32_t index = w >= 128 ? w >> 5 : w + 128;
            t.e[index] = S_vlc_entry{codes[c].value, codes[c].length};
        }
    }
    return t;
}

}    // namespace

// Constant-initialised: the tables land in read-only data.
const S_tcoef_table INTRA_TCOEF = BuildTcoefTable(INTRA_CODES);
const S_tcoef_table INTER_TCOEF = BuildTcoefTable(INTER_CODES);
// MCBPC codes are at most 9 bits and CBPY codes 2 to 6 bits, so each of these tables resolves a
// code in one lookup.
const S_vlc_table<512> MCBPC_INTRA_TABLE = BuildDirect<512>(MCBPC_INTRA_CODES, 9);
const S_vlc_table<512> MCBPC_INTER_TABLE = BuildDirect<512>(MCBPC_INTER_CODES, 9);
const S_vlc_table<64> CBPY_TABLE = BuildDirect<64>(CBPY_CODES, 6);
const S_vlc_table<256> MOTION_CODE_TABLE = BuildMotion(MOTION_CODES);

// Rows follow E_scan; zigzag starts 0, 1, 8, 16, that is row 0 columns 0 and 1, then column 0 of
// rows 1 and 2.
constexpr uint8_t SCAN_TABLES[3][64] = {
    {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
     12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
     35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
     58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0, 1, 2, 3, 8, 9, 16, 17, 10, 11, 4, 5, 6, 7, 15, 14,
     13, 12, 19, 18, 24, 25, 32, 33, 26, 27, 20, 21, 22, 23, 28, 29,
     30, 31, 34, 35, 40, 41, 48, 49, 42, 43, 36, 37, 38, 39, 44, 45,
     46, 47, 50, 51, 56, 57, 58, 59, 52, 53, 54, 55, 60, 61, 62, 63},
    {0, 8, 16, 24, 1, 9, 2, 10, 17, 25, 32, 40, 48, 56, 57, 49,
     41, 33, 26, 18, 3, 11, 4, 12, 19, 27, 34, 42, 50, 58, 35, 43,
     51, 59, 20, 28, 5, 13, 6, 14, 21, 29, 36, 44, 52, 60, 37, 45,
     53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63},
};

// Position i takes scan position i & 63, so raster[0][65] = SCAN_TABLES[0][1] = 1.
constexpr S_wrapped_scans WrapScans()
{
    S_wrapped_scans w{};
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t i = 0; i < 256; ++i)
            w.raster[s][i] = SCAN_TABLES[s][i & 63];
    return w;
}
const S_wrapped_scans WRAPPED_SCANS = WrapScans();

// Built from SCAN_TABLES with the same wrapping as WrapScans, so place[s][i] and raster[s][i] name
// the same coefficient; every i from 63 on carries SCAN_PLACE_END, the wrapped copies included.
constexpr S_scan_places PlaceScans()
{
    S_scan_places p{};
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t i = 0; i < 256; ++i) {
            int32_t raster = SCAN_TABLES[s][i & 63];
            // Edge means the first row (raster < 8) or the first column (raster & 7 == 0).
            bool edge = raster < 8 || (raster & 7) == 0;
            // Zigzag position 2 is raster 8: offset 16, edge set, and column bit 1 << 0 moved to
            // bit 8, giving 0x190. The offset is at most 126, within SCAN_PLACE_OFFSET, and the
            // column bits end below SCAN_PLACE_END.
            p.place[s][i] = uint32_t(2 * raster | (edge ? SCAN_PLACE_EDGE : 0) |
                                     (1 << (raster & 7)) << SCAN_PLACE_COLUMN_SHIFT |
                                     (i >= 63 ? SCAN_PLACE_END : 0));
        }
    return p;
}
const S_scan_places SCAN_PLACES = PlaceScans();

const uint8_t DEFAULT_INTRA_MATRIX[64] = {
    8, 17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28,
    20, 21, 22, 23, 24, 26, 28, 30, 21, 22, 23, 24, 26, 28, 30, 32,
    22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28, 30, 32, 35, 38,
    25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45,
};

const uint8_t DEFAULT_INTER_MATRIX[64] = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24,
    18, 19, 20, 21, 22, 23, 24, 25, 19, 20, 21, 22, 23, 24, 26, 27,
    20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24, 26, 27, 28, 30,
    22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33,
};

// The partition reader tests quantiser < threshold. With quantisers of 1 to 31, entry 0 (32)
// admits every quantiser and entry 7 (1) admits none.
const uint8_t INTRA_DC_THRESHOLD[8] = {32, 13, 15, 17, 19, 21, 23, 1};

// Indexed by quantiser: quantiser 10 gives 18 here and 11 in the chroma table below.
const uint8_t LUMA_DC_SCALER[32] = {
    8, 8, 8, 8, 8, 10, 12, 14, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 36, 38, 40, 42, 44, 46,
};
const uint8_t CHROMA_DC_SCALER[32] = {
    8, 8, 8, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14,
    14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 20, 21, 22, 23, 24, 25,
};

// Zero at index 0 and at the powers of two 1, 2, 4, 8 and 16, where no multiplier is given.
const uint32_t DIVIDE_ROUNDED_MULTIPLIER[32] = {
    0, 0, 0, 349525, 0, 209715, 174763, 149797, 0, 116509, 104858, 95325, 87382, 80660, 74899,
    69905, 0, 61681, 58255, 55189, 52429, 49933, 47663, 45591, 43691, 41943, 40330, 38837, 37450,
    36158, 34953, 33825,
};
