// Constant tables of the MPEG-4 Part 2 video syntax, shared read-only by every decoder.
#pragma once

#include <cstdint>

// Scans: raster position (row x 8 + column) of each scan position.
enum E_scan { SCAN_ZIGZAG, SCAN_ALTERNATE_HORIZONTAL, SCAN_ALTERNATE_VERTICAL };
extern const uint8_t SCAN_TABLES[3][64];
// The scans repeated four times, so that a scan position (up to 63) plus any run a code can give
// (with the last flag's 64 and an escape's extra run, at most 168) needs no masking.
struct S_wrapped_scans {
    uint8_t raster[3][256];
};
extern const S_wrapped_scans WRAPPED_SCANS;
// The same wrapped scans as places of the coefficient readers: the coefficient's byte offset in
// the block (raster position x 2), a flag for the first row and column, its column's bit, and a
// flag on scan position 63 and every wrapped position after it: the block ends there.
enum {
    SCAN_PLACE_OFFSET = 0x7F,
    SCAN_PLACE_EDGE = 0x80,
    SCAN_PLACE_COLUMN_SHIFT = 8,
    SCAN_PLACE_END = 0x10000,
};
struct S_scan_places {
    uint32_t place[3][256];
};
extern const S_scan_places SCAN_PLACES;

// Default quantiser matrices, raster order.
extern const uint8_t DEFAULT_INTRA_MATRIX[64];
extern const uint8_t DEFAULT_INTER_MATRIX[64];

// Intra DC VLC threshold by intra_dc_vlc_thr.
extern const uint8_t INTRA_DC_THRESHOLD[8];

// DC scaler by quantiser 0-31 (entry 0 unused: such quantisers are refused).
extern const uint8_t LUMA_DC_SCALER[32];
extern const uint8_t CHROMA_DC_SCALER[32];

// Transform coefficient codes. An entry: bits 0-4 level (31 = escape), bits 5-11 run + 64 when
// last is set, bits 12-15 code length without the sign bit. Looked up directly by the next 12
// bits of the stream (one load per code; 8 KB a table).
enum { TCOEF_ESCAPE_LEVEL = 31, TCOEF_TABLE_SIZE = 4096 };
struct S_tcoef_table {
    uint16_t codes[TCOEF_TABLE_SIZE];
    uint8_t max_level[2][64];     // LMAX by (last, run); 0 where no code exists
    uint8_t max_run[2][32];       // RMAX by (last, level); levels beyond the table give 0
};
extern const S_tcoef_table INTRA_TCOEF;
extern const S_tcoef_table INTER_TCOEF;


// Small codes: {value, length} pairs; length 0 marks an invalid code.
struct S_vlc_entry {
    uint8_t value;
    uint8_t length;
};
template <int32_t SIZE>
struct S_vlc_table {
    S_vlc_entry e[SIZE];
};
// MCBPC by 9 bits; value = mb_type + 16 x cbpc, 255 = stuffing.
extern const S_vlc_table<512> MCBPC_INTRA_TABLE;
extern const S_vlc_table<512> MCBPC_INTER_TABLE;
extern const S_vlc_table<64> CBPY_TABLE;            // by 6 bits; cbpy as coded for intra macroblocks
// Motion code magnitudes (the sign bit follows): by w >> 5 when w >= 128, else by w + 128, with w
// the 12-bit window.
extern const S_vlc_table<256> MOTION_CODE_TABLE;

// Multipliers for the rounded division by DC scalers that are not powers of two.
extern const uint32_t DIVIDE_ROUNDED_MULTIPLIER[32];

// Reversible TCOEF codes (data-partitioned VOPs of layers with reversible_vlc). Each code is
// 1 0^k 1 x or 0 1^a 0 1^b 0 x, then the sign bit: a code that starts with 1 ends at its second
// 1, one that starts with 0 at its third 0, and one free bit x follows. Codes are up to 15 bits
// (k <= 12, a + b <= 11) and are looked up by a key made of k, or a and b, and x.
struct S_rvlc_code {
    const char *bits;          // without the sign bit
    uint8_t intra[3];          // last, run, level
    uint8_t inter[3];
};
enum {
    RVLC_CODE_COUNT = 169,
    RVLC_MAX_ONE_ZEROS = 12,
    RVLC_MAX_ZERO_ONES = 11,
    RVLC_KEY_ZERO_BASE = 2 * (RVLC_MAX_ONE_ZEROS + 1),
    RVLC_KEYS = RVLC_KEY_ZERO_BASE + (RVLC_MAX_ZERO_ONES + 1) * (RVLC_MAX_ZERO_ONES + 2),
    RVLC_ESCAPE_KEY = RVLC_KEY_ZERO_BASE,          // 0000
    RVLC_RUN_SHIFT = 5,
    RVLC_LAST_SHIFT = 11,
};
constexpr int32_t RvlcKeyOne(int32_t k, int32_t x) { return 2 * k + x; }
constexpr int32_t RvlcKeyZero(int32_t a, int32_t b, int32_t x)
{
    return RVLC_KEY_ZERO_BASE + (a + b) * (a + b + 1) + 2 * a + x;
}
extern const S_rvlc_code *const RVLC_CODES;     // RVLC_CODE_COUNT codes, the escape not among them
// Events by key: level + 32 x run + 2048 x last; 0 for the escape and keys without a code.
struct S_rvlc_table {
    uint16_t intra[RVLC_KEYS];
    uint16_t inter[RVLC_KEYS];
};
extern const S_rvlc_table RVLC_TABLE;
