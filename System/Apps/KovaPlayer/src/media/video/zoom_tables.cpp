// BuildZoomTables and ConvertFrameZoomed: step tables of the zoomed routines, cached by the four
// steps they were built for, and the strips a zoomed picture is converted in.
#include "video_output.h"

#include "fixed.h"
#include "zoom_tables.h"

namespace {

// The generated zoomed routines are called through this pointer type, so the argument order here
// must match what the emitted entry expects.
typedef void (*T_zoomed_routine)(int32_t zero, const uint8_t *columns, const uint8_t *rows, int32_t height,
                                 uint8_t *dst, int32_t pairs, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                                 int32_t luma_x_step, int32_t luma_y_step);

// Destination columns converted per call whenever the luma column step is not 1.
const int32_t ZOOM_STRIP = 96;

// Advances are packed into signed 16-bit halves, so each must lie in this range.
bool FitsHalf(int32_t v) { return v >= -32768 && v <= 32767; }

// Advances between consecutive destination columns (or rows) j and j + 1.
bool Advances(int32_t routine, int32_t step, int32_t j, int32_t last, int32_t chroma_last, int32_t luma_step,
              int32_t chroma_step, uint32_t &word)
{
    // Byte advance from column j to j + 1: the difference of the clamped source indices times the
    // bytes per luma sample. With step 32768 (two destination columns per source) and a start a
    // third of a pixel in, j = 0 and 1 both give index 0 (advance 0), and j = 1 to 2 gives
    // luma_step.
    int32_t luma = (ZoomPosition(routine, step, j + 1, last).index - ZoomPosition(routine, step, j, last).index) * luma_step;
    // ZoomChroma steps once per destination pair, so within a pair the chroma advance is 0.
    int32_t chroma = (ZoomChroma(step, j + 1, chroma_last) - ZoomChroma(step, j, chroma_last)) * chroma_step;
    // The word is written even when it does not fit; the caller clears the tables on a false
    // return.
    word = ZoomAdvances(luma, chroma);
    return FitsHalf(luma) && FitsHalf(chroma);
}

// Resizes the byte buffer to n elements of T and returns it as a typed array.
template <class T>
T *Sized(C_buffer<uint8_t> &b, int32_t n)
{
    b.Resize(uint32_t(n) * sizeof(T));
    return reinterpret_cast<T *>(b.Data());
}

} // namespace

// Start position in 16.16: minus 0.17 of a pixel for routine 0, plus 0.33 for routine 1.
int32_t ZoomStart(int32_t routine) { return C_fixed::FromHundredths(routine == 0 ? -17 : 33).Raw(); }

S_zoom_pos ZoomPosition(int32_t routine, int32_t step, int32_t j, int32_t last)
{
    // Computed in 64 bits so step * j cannot overflow.
    int64_t pos = int64_t(step) * j + ZoomStart(routine);
    // Positions before the first sample clamp to index 0, taken alone (weight 16).
    if (pos < 0)
        return {0, 16};
    int32_t index = int32_t(pos >> 16);
    if (index >= last)
        return {last, 16};
    // Routine 0 weighs the sample by the top four fraction bits: a fraction of 0x4000 gives 16 - 4
    // = 12.
    return {index, routine == 0 ? 16 - int32_t((pos & 0xFFFF) >> 12) : 16};
}

int32_t ZoomChroma(int32_t step, int32_t j, int32_t last)
{
    // No start offset; j / 2 maps both columns of a pair to one chroma sample, clamped only above.
    int32_t index = int32_t((int64_t(step) * (j / 2)) >> 16);
    return index > last ? last : index;
}

void BuildZoomTables(S_video_output &out, int32_t src_width, int32_t src_height, int32_t luma_x_step,
                     int32_t luma_y_step, int32_t chroma_x_step, int32_t chroma_y_step)
{
    S_zoom_tables &z = out.zoom_tables;
    const int32_t w = out.dst_width, h = out.dst_height;
    const int32_t last_x = src_width - 1, last_y = src_height - 1;
    const int32_t chroma_last_x = src_width / 2 - 1, chroma_last_y = src_height / 2 - 1;
    // Empty destinations count as not fitting, so the tables end up empty.
    bool fits = w > 0 && h > 0;
    uint32_t *near_columns = Sized<uint32_t>(z.columns[1], w);
    uint32_t *near_rows = Sized<uint32_t>(z.rows[1], h + 1);
    S_zoom_column *columns = Sized<S_zoom_column>(z.columns[0], w);
    S_zoom_row *rows = Sized<S_zoom_row>(z.rows[0], h + 1);
    for (int32_t j = 0; j < w; ++j) {
        fits &= Advances(1, out.x_step, j, last_x, chroma_last_x, luma_x_step, chroma_x_step, near_columns[j]);
        fits &= Advances(0, out.x_step, j, last_x, chroma_last_x, luma_x_step, chroma_x_step, columns[j].advances);
        S_zoom_pos p = ZoomPosition(0, out.x_step, j, last_x);
        columns[j].weight = p.weight;
        columns[j].neighbour = p.weight == 16 ? 0 : luma_x_step;
    }
    // Which source row each lane holds, row by row as the routine fills them (nothing at first).
    int32_t lane_row[2] = {-1, -1};
    for (int32_t i = 0; i < h; ++i) {
        fits &= Advances(1, out.y_step, i, last_y, chroma_last_y, luma_y_step, chroma_y_step, near_rows[i]);
        fits &= Advances(0, out.y_step, i, last_y, chroma_last_y, luma_y_step, chroma_y_step, rows[i].advances);
        S_zoom_pos p = ZoomPosition(0, out.y_step, i, last_y);
        int32_t top_lane = p.index & 1, kind = top_lane ? ZOOM_ROW_TOP_IN_LANE1 : 0;
        // The top row is interpolated only if its parity lane does not already hold it.
        if (lane_row[top_lane] != p.index)
            kind |= ZOOM_ROW_NEW_TOP, lane_row[top_lane] = p.index;
        // A lower row is needed only when interpolating (weight below 16) and the other lane lacks
        // it.
        if (p.weight < 16 && lane_row[top_lane ^ 1] != p.index + 1)
            kind |= ZOOM_ROW_NEW_BOTTOM, lane_row[top_lane ^ 1] = p.index + 1;
        // The low half is the previous row's chroma advance; nonzero means a new chroma row.
        if (i == 0 || int16_t(rows[i - 1].advances) != 0)
            kind |= ZOOM_ROW_NEW_CHROMA;
        uint32_t top = uint32_t(p.weight), bottom = uint32_t(16 - p.weight);
        // Lane 1's weight goes low and lane 0's high: weight 12 with the top row even gives 4 | 12
        // << 16.
        rows[i].lane_weights = top_lane ? top | bottom << 16 : bottom | top << 16;
        rows[i].kind = kind;
    }
    near_rows[h] = ZOOM_ROWS_END_NEAREST;
    rows[h] = {16u << 16, ZOOM_ROW_END, 0};
    // Tables are emptied but the key is still stored; the empty column table alone forces a
    // rebuild next call.
    if (!fits) {
        // Advances beyond 16 bits: no tables rather than wrong reads.
        for (int32_t i = 0; i < 2; ++i) {
            z.columns[i].Resize(0);
            z.rows[i].Resize(0);
        }
    }
    z.key[0] = luma_x_step, z.key[1] = luma_y_step, z.key[2] = chroma_x_step, z.key[3] = chroma_y_step;
}

bool ConvertFrameZoomed(S_video_output &out, uint8_t *dst, int32_t dst_stride, int32_t src_width,
                        int32_t src_height, const uint8_t *y, const uint8_t *u, const uint8_t *v,
                        int32_t luma_x_step, int32_t luma_y_step, int32_t routine)
{
    (void)dst_stride;
    routine = routine ? 1 : 0;
    if (!out.routines_ready || !out.routines_zoomed || !out.routines[routine])
        return false;
    const int32_t chroma_x_step = ChromaStep(luma_x_step), chroma_y_step = ChromaStep(luma_y_step);
    const int32_t *key = out.zoom_tables.key;
    // Rebuilt when any of the four steps changed or the tables are empty.
    if (key[0] != luma_x_step || key[1] != luma_y_step || key[2] != chroma_x_step || key[3] != chroma_y_step ||
        out.zoom_tables.columns[0].Count() == 0)
        BuildZoomTables(out, src_width, src_height, luma_x_step, luma_y_step, chroma_x_step, chroma_y_step);
    // False when an advance did not fit in 16 bits.
    if (out.zoom_tables.columns[routine].Count() == 0)
        return false;
    // Bytes per column entry: 4 for nearest, 12 for S_zoom_column.
    const int32_t bpp = out.routines_bytes_per_pixel, entry = routine ? 4 : 12;
    const int32_t strip = luma_x_step == 1 ? out.dst_width : ZOOM_STRIP;
    T_zoomed_routine call = reinterpret_cast<T_zoomed_routine>(out.routines[routine]);
    const uint8_t *columns = out.zoom_tables.columns[routine].Data(), *rows = out.zoom_tables.rows[routine].Data();
    for (int32_t c = 0; c < out.dst_width; c += strip) {
        int32_t width = out.dst_width - c < strip ? out.dst_width - c : strip;
        // Each strip's sample pointers start at the source sample its first destination column
        // maps to, matching the advances in the table from column c.
        int32_t luma_column = ZoomPosition(routine, out.x_step, c, src_width - 1).index;
        int32_t chroma_column = ZoomChroma(out.x_step, c, src_width / 2 - 1);
        call(0, columns + c * entry, rows, out.dst_height, dst + c * bpp, width / 2, y + luma_column * luma_x_step,
             u + chroma_column * chroma_x_step, v + chroma_column * chroma_x_step, luma_x_step, luma_y_step);
    }
    // Every strip was converted.
    return true;
}
