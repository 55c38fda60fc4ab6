// Layout of the zoom step tables that the zoomed routines walk.
#pragma once

#include <cstdint>

// Routine 1 (nearest sample), 4 bytes a column or row: the luma advance in bytes in the high
// half, the chroma advance in the low half (both signed), after this column or row.
inline uint32_t ZoomAdvances(int32_t luma, int32_t chroma) { return uint32_t(luma) << 16 | (uint32_t(chroma) & 0xFFFF); }
const uint32_t ZOOM_ROWS_END_NEAREST = 0x4000;

// Routine 0 (interpolated luma), 12 bytes.
struct S_zoom_column {
    uint32_t weight_next;        // weight of this sample (1-16) | byte offset to its neighbour << 16
    uint32_t weight_neighbour;   // 16 - weight
    uint32_t advances;           // as ZoomAdvances
};
struct S_zoom_row {
    int32_t weight;              // of this source row (1-16; 16: the row alone)
    int32_t kind;                // ZOOM_ROW_...
    uint32_t advances;
};
static_assert(sizeof(S_zoom_column) == 12 && sizeof(S_zoom_row) == 12, "entries the routines step over");

enum {
    ZOOM_ROW_TWO = 0,            // between this source row and the next
    ZOOM_ROW_ONE = 1,            // on a source row, or the last one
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
