// Constant tables of the MPEG-4 Part 2 video syntax, shared read-only by every decoder.
#pragma once

#include <cstdint>

// Scans: raster position (row x 8 + column) of each scan position.
enum E_scan { SCAN_ZIGZAG, SCAN_ALTERNATE_HORIZONTAL, SCAN_ALTERNATE_VERTICAL };
extern const uint8_t kScanTables[3][64];
// The scans repeated four times, so that a scan position (up to 63) plus any run a code can give
// (with the last flag's 64 and an escape's extra run, at most 168) needs no masking.
struct S_wrapped_scans {
    uint8_t raster[3][256];
};
extern const S_wrapped_scans kWrappedScans;

// Default quantiser matrices, raster order.
extern const uint8_t kDefaultIntraMatrix[64];
extern const uint8_t kDefaultInterMatrix[64];

// Intra DC VLC threshold by intra_dc_vlc_thr.
extern const uint8_t kIntraDcThreshold[8];

// DC scaler by quantiser 0-31 (entry 0 unused: such quantisers are refused).
extern const uint8_t kLumaDcScaler[32];
extern const uint8_t kChromaDcScaler[32];

// Transform coefficient codes. An entry: bits 0-4 level (31 = escape), bits 5-11 run + 64 when
// last is set, bits 12-15 code length without the sign bit. Looked up directly by the next 12
// bits of the stream (one load per code; 8 KB a table).
enum { TCOEF_ESCAPE_LEVEL = 31, TCOEF_TABLE_SIZE = 4096 };
struct S_tcoef_table {
    uint16_t codes[TCOEF_TABLE_SIZE];
    uint8_t max_level[2][64];     // LMAX by (last, run); 0 where no code exists
    uint8_t max_run[2][32];       // RMAX by (last, level); levels beyond the table give 0
};
extern const S_tcoef_table kIntraTcoef;
extern const S_tcoef_table kInterTcoef;


// Small codes: {value, length} pairs; length 0 marks an invalid code.
struct S_vlc_entry {
    uint8_t value;
    uint8_t length;
};
template <int SIZE>
struct S_vlc_table {
    S_vlc_entry e[SIZE];
};
// MCBPC by 9 bits; value = mb_type + 16 x cbpc, 255 = stuffing.
extern const S_vlc_table<512> kMcbpcIntra;
extern const S_vlc_table<512> kMcbpcInter;
extern const S_vlc_table<64> kCbpy;            // by 6 bits; cbpy as coded for intra macroblocks
// Motion code magnitudes (the sign bit follows): by w >> 5 when w >= 128, else by w + 128, with w
// the 12-bit window.
extern const S_vlc_table<256> kMotionCode;

// Multipliers for the rounded division by DC scalers that are not powers of two.
extern const uint32_t kDivideRoundedMultiplier[32];
