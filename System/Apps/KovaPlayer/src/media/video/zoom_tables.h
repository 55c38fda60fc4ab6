// Layout of the zoom step tables that the zoomed routines walk.
#pragma once

#include <cstdint>

// Routine 1 (nearest sample), 4 bytes a column or row: the luma advance in bytes in the high
// half, the chroma advance in the low half (both signed), after this column or row.
inline uint32_t ZoomAdvances(int32_t luma, int32_t chroma) { return uint32_t(luma) << 16 | (uint32_t(chroma) & 0xFFFF); }
const uint32_t ZOOM_ROWS_END_NEAREST = 0x4000;

// Routine 0 (interpolated luma), 12 bytes.
struct S_zoom_column {
    int32_t weight;              // of this sample (1-16; 16: the sample alone)
    int32_t neighbour;           // byte offset to the sample weighed 16 - weight (0 when alone)
    uint32_t advances;           // as ZoomAdvances
};
// Routine 0 keeps the luma of two source rows interpolated across (each for the columns of the
// call) in two lanes, a source row in the lane of its parity. A row's kind says which of its two
// source rows (the top one, where the row table stands, and the one below) must be interpolated
// into their lanes first, and whether its chroma row is new.
struct S_zoom_row {
    uint32_t lane_weights;       // weight of the row in lane 1 | weight of the row in lane 0 << 16
    int32_t kind;                // ZOOM_ROW_... bits, or ZOOM_ROW_END
    uint32_t advances;
};
static_assert(sizeof(S_zoom_column) == 12 && sizeof(S_zoom_row) == 12, "entries the routines step over");

enum {
    ZOOM_ROW_NEW_TOP = 1,        // interpolate the top source row into its lane
    ZOOM_ROW_NEW_BOTTOM = 2,     // interpolate the source row below into its lane
    ZOOM_ROW_TOP_IN_LANE1 = 4,   // the top source row is odd
    ZOOM_ROW_NEW_CHROMA = 8,     // look the chroma words of the row up again
    ZOOM_ROW_KINDS = 16,
    ZOOM_ROW_END = 10000,
};

// Start of the sampling positions (source pixels x 65536): routine 0 a little before the
// pixel, routine 1 a third in.
int32_t ZoomStart(int32_t routine);

// The sampling position of destination column (or row) j: source index and, for routine 0, the
// weight of that source sample (16 when alone).
struct S_zoom_pos {
    int32_t index;
    int32_t weight;
};
S_zoom_pos ZoomPosition(int32_t routine, int32_t step, int32_t j, int32_t last);
// The chroma sample of destination column (or row) j.
int32_t ZoomChroma(int32_t step, int32_t j, int32_t last);
