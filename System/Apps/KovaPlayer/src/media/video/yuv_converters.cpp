// GenerateYuvConverters and ConvertFrame: which routines are generated for the screen's state,
// and how a conversion calls them.
#include "video_output.h"

#include "arm_emitter.h"
#include "arm_wireless_mmx.h"
#include "yuv_convert_model.h"
#include "yuv_generators.h"

namespace {

typedef void (*T_plain_routine)(int32_t pairs, int32_t luma_x_step, const uint8_t *y, int32_t row_pairs,
                                int32_t chroma_x_step, int32_t chroma_y_step, int32_t luma_y_step,
                                const uint8_t *u, const uint8_t *v, uint8_t *dst);

// The largest line the routines address with an immediate offset (a pixel and a line away).
const int32_t MAX_LINE_BYTES = 4088;

bool UsesWirelessMmx(const S_video_output &out, const S_display_layout &d)
{
    return out.has_wmmx && !out.zoom && d.bytes_per_pixel == 2 && out.dst_width % 8 == 0;
}

// Whether the steps are those of the rotation the routines were built for: the built-in one of
// the two steps must match, or the routine would read outside the picture.
bool StepsFitRotation(int32_t rotation, int32_t luma_x_step, int32_t luma_y_step)
{
    switch (rotation) {
    case 0: return luma_x_step == 1;
    case 2: return luma_x_step == -1;
    case -1: return luma_y_step == 1;
    case 1: return luma_y_step == -1;
    }
    return false;
}

} // namespace

bool GenerateYuvConverters(S_video_output &out, const S_video_canvas &canvas)
{
    if (!out.emitter)
        out.emitter = CreateArmEmitter();
    out.wmmx_in_use = 0;
    out.routines_ready = 0;
    out.routines[0] = out.routines[1] = nullptr;
    S_display_layout d = DisplayLayoutOf(canvas.format);
    S_yuv_routine_spec spec = {d, out.rotation, canvas.width * d.bytes_per_pixel, false};
    if ((d.bytes_per_pixel != 2 && d.bytes_per_pixel != 4) || spec.line_bytes > MAX_LINE_BYTES)
        return false;
    int32_t count = 2;
    if (out.zoom) {
        for (int32_t routine = 0; routine < 2; ++routine) {
            spec.carry = RoutineCarriesError(d, routine);
            EmitZoomedYuvRoutine(out.emitter, spec, routine, out.tables[spec.carry]);
        }
    } else if (UsesWirelessMmx(out, d)) {
        EmitWirelessMmxYuvRoutine(out.emitter, spec, out.tables_for.brightness);
        out.wmmx_in_use = 1;
        count = 1;
    } else {
        for (int32_t routine = 0; routine < 2; ++routine) {
            spec.carry = RoutineCarriesError(d, routine);
            EmitPlainYuvRoutine(out.emitter, spec, out.tables[spec.carry]);
        }
    }
    if (!out.emitter->Assemble())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        out.routines[i] = out.emitter->GetEntryPoint(i);
        if (!out.routines[i])
            return false;
    }
    out.routines_rotation = out.rotation;
    out.routines_zoomed = out.zoom;
    out.routines_bytes_per_pixel = d.bytes_per_pixel;
    out.routines_ready = 1;
    return true;
}

bool ConvertFrame(S_video_output &out, uint8_t *dst, int32_t dst_stride, int32_t width, int32_t height,
                  const uint8_t *y, const uint8_t *u, const uint8_t *v, int32_t luma_x_step,
                  int32_t luma_y_step, int32_t routine)
{
    (void)dst_stride;      // the line length is built into the routine
    if (!out.routines_ready || out.routines_zoomed || !StepsFitRotation(out.routines_rotation, luma_x_step, luma_y_step))
        return false;
    void *entry = out.routines[out.wmmx_in_use ? 0 : (routine ? 1 : 0)];
    if (!entry)
        return false;
    reinterpret_cast<T_plain_routine>(entry)(width / 2, luma_x_step, y, height / 2, ChromaStep(luma_x_step),
                                             ChromaStep(luma_y_step), luma_y_step, u, v, dst);
    return true;
}
