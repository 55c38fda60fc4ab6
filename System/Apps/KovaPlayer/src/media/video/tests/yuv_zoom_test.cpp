// Zoomed conversion routines and their step tables against the model (KOVA_TEST_BOTH_CPUS).
#include <gtest/gtest.h>

#include <vector>

#include "yuv_test_support.h"
#include "zoom_tables.h"

namespace {

struct S_zoom_case {
    int32_t frame_w, frame_h;
    uint32_t bits;
    int32_t rotation;
    int32_t canvas_w, canvas_h;
    int32_t brightness;
};

// Runs both zoomed routines over the rectangle (through BlitFrame's source geometry) and the
// model strip by strip.
void CheckZoomed(const S_zoom_case &c)
{
    C_yuv_fixture f(c.frame_w, c.frame_h, c.bits, c.canvas_w, c.canvas_h);
    f.settings.brightness = f.settings.contrast = f.settings.saturation = c.brightness;
    ASSERT_TRUE(f.SetUp(c.rotation, true));
    ASSERT_EQ(f.out.zoom, 1);
    S_blit_source s = BlitSource(f.out, f.Frame());
    bool odd = c.rotation & 1;
    int32_t w = odd ? c.frame_h : c.frame_w, h = odd ? c.frame_w : c.frame_h;
    S_display_layout d = DisplayLayoutOf(f.canvas.format);
    for (int32_t routine = 0; routine < 2; ++routine) {
        SCOPED_TRACE(routine);
        ASSERT_TRUE(ConvertFrameZoomed(f.out, f.Destination(), 0, w, h, s.y, s.u, s.v, s.column_step, s.row_step,
                                       routine));
        int32_t strip = s.column_step == 1 ? f.out.dst_width : 96;
        for (int32_t first = 0; first < f.out.dst_width; first += strip) {
            S_zoom_call z = {routine, f.out.x_step, f.out.y_step, f.out.dst_height, w, h, s.y, s.u, s.v,
                             s.column_step, s.row_step, first,
                             f.out.dst_width - first < strip ? f.out.dst_width - first : strip,
                             f.model.data() + (f.Destination() - f.screen.data())};
            bool carry = RoutineCarriesError(d, routine);
            ModelConvertZoomed(f.out.tables[carry], d, carry, f.canvas.width * d.bytes_per_pixel, z);
        }
        f.ExpectSame();
    }
}

TEST(YuvZoomedRoutines, MatchTheModelBitForBit)
{
    std::vector<S_zoom_case> cases;
    for (uint32_t bits : {12u, 16u, 32u})
        for (int32_t rotation : {0, 1, -1, 2})
            cases.push_back({64, 48, bits, rotation, 120, 160, 100});       // enlarged
    cases.push_back({176, 144, 16, 1, 240, 320, 100});                      // the player's turned case
    cases.push_back({320, 240, 16, 0, 240, 320, 300});                      // reduced, extreme settings
    cases.push_back({320, 240, 32, 2, 200, 120, 20});
    cases.push_back({48, 64, 12, -1, 480, 640, 100});                       // strips of 96
    cases.push_back({320, 240, 16, 1, 480, 640, 100});                      // turned and doubled (the benchmark)
    cases.push_back({176, 144, 16, 0, 640, 480, 20});                       // one call 640 wide
    cases.push_back({176, 144, 32, 2, 640, 480, 300});
    for (uint32_t bits : {12u, 16u, 32u})
        cases.push_back({320, 240, bits, 1, 360, 480, 100});                // turned, 1.5x (the benchmark)
    cases.push_back({160, 120, 16, 0, 240, 180, 100});                      // 1.5x in one call
    for (const S_zoom_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame_w << "x" << c.frame_h << " at " << c.bits << " bits, rotation "
                                        << c.rotation << " to " << c.canvas_w << "x" << c.canvas_h);
        CheckZoomed(c);
    }
}

TEST(ZoomTables, PositionsWeightsAndEnds)
{
    // Routine 0 starts 0.17 before the first sample: alone there; the last sample stands alone.
    EXPECT_EQ(ZoomStart(0), -11141);
    EXPECT_EQ(ZoomStart(1), 21627);
    S_zoom_pos p = ZoomPosition(0, 32768, 0, 9);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.weight, 16);
    p = ZoomPosition(0, 32768, 1, 9);       // 0.5 - 0.17 = 0.33: weight 16 - 5
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.weight, 11);
    p = ZoomPosition(0, 32768, 40, 9);
    EXPECT_EQ(p.index, 9);
    EXPECT_EQ(p.weight, 16);
    EXPECT_EQ(ZoomPosition(1, 98304, 3, 99).index, 4);        // 4.5 + 0.33
    EXPECT_EQ(ZoomChroma(98304, 3, 49), 1);                   // pair 1: 1.5

    S_video_output out;
    out.dst_width = 8, out.dst_height = 6, out.x_step = 32768, out.y_step = 32768;
    BuildZoomTables(out, 4, 3, 1, 100, 1, 50);
    // Rows of routine 0 at positions -0.17, 0.33, 0.83, 1.33, 1.83, 2 (the last row alone): which
    // source rows are interpolated into which lane, and the lanes' weights.
    // (Three source rows have one chroma row: it is looked up on the first row only.)
    const S_zoom_row *rows = reinterpret_cast<const S_zoom_row *>(out.zoom_tables.rows[0].Data());
    const int32_t kinds[7] = {ZOOM_ROW_NEW_TOP | ZOOM_ROW_NEW_CHROMA, ZOOM_ROW_NEW_BOTTOM, 0,
                              ZOOM_ROW_TOP_IN_LANE1 | ZOOM_ROW_NEW_BOTTOM, ZOOM_ROW_TOP_IN_LANE1,
                              0, ZOOM_ROW_END};
    const uint32_t weights[6] = {16u << 16, 5 | 11u << 16, 13 | 3u << 16, 11 | 5u << 16, 3 | 13u << 16, 16u << 16};
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(rows[i].kind, kinds[i]) << "row " << i;
        if (i < 6) {
            EXPECT_EQ(rows[i].lane_weights, weights[i]) << "row " << i;
        }
    }
    const S_zoom_column *columns = reinterpret_cast<const S_zoom_column *>(out.zoom_tables.columns[0].Data());
    EXPECT_EQ(columns[0].weight, 16);
    EXPECT_EQ(columns[0].neighbour, 0);
    EXPECT_EQ(columns[1].weight, 11);
    EXPECT_EQ(columns[1].neighbour, 1);
    const uint32_t *near_rows = reinterpret_cast<const uint32_t *>(out.zoom_tables.rows[1].Data());
    EXPECT_EQ(near_rows[6], ZOOM_ROWS_END_NEAREST);
    // Advances reach 0 at the last source column.
    const uint32_t *near_columns = reinterpret_cast<const uint32_t *>(out.zoom_tables.columns[1].Data());
    EXPECT_EQ(near_columns[7] >> 16, 0u);
    EXPECT_EQ(out.zoom_tables.key[1], 100);
}

TEST(ZoomTables, UnchangedStepsReuseTheTables)
{
    C_yuv_fixture f(64, 48, 16, 120, 160);
    ASSERT_TRUE(f.SetUp(0, true));
    S_blit_source s = BlitSource(f.out, f.Frame());
    ASSERT_TRUE(ConvertFrameZoomed(f.out, f.Destination(), 0, 64, 48, s.y, s.u, s.v, 1, s.row_step, 0));
    const uint8_t *tables = f.out.zoom_tables.columns[0].Data();
    // Same steps: the same (cached) block, not a rebuilt one.
    ASSERT_TRUE(ConvertFrameZoomed(f.out, f.Destination(), 0, 64, 48, s.y, s.u, s.v, 1, s.row_step, 1));
    EXPECT_EQ(tables, f.out.zoom_tables.columns[0].Data());
    int32_t key1 = f.out.zoom_tables.key[1];
    ASSERT_TRUE(ConvertFrameZoomed(f.out, f.Destination(), 0, 64, 48, s.y, s.u, s.v, 1, s.row_step + 2, 1));
    EXPECT_EQ(f.out.zoom_tables.key[1], key1 + 2);
    // A new layout empties them.
    ComputeVideoRect(f.out, f.settings, true);
    EXPECT_EQ(f.out.zoom_tables.columns[0].Count(), 0u);
}

} // namespace
