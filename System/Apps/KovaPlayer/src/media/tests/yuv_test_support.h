// A picture, a screen and a video output for the conversion tests: random planes with a margin
// that the routines must not read into, a screen buffer with guard rows, and the source start
// and steps of each rotation and crop (the rotation table of BlitFrame).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arm_wireless_mmx.h"
#include "frame_blit.h"
#include "player_settings.h"
#include "random.h"
#include "video_output.h"
#include "yuv_convert_model.h"

// The pixel of one sample by the colour table formulas in 64-bit arithmetic, nothing held on
// the way and each channel value clamped to its body only at the end: what the rounded set must
// give. The bodies' offsets are the set's own (its chroma words at 128 hold them).
inline uint32_t FormulaPixel(const S_media_settings &s, const S_colour_table_set &t, const S_display_layout &d,
                             uint8_t y, uint8_t u, uint8_t v)
{
    int64_t rv = 104595, bu = 132252, gu = -25624, gv = -53280, scale = 76284, offset = 16;
    if (s.saturation != 100) {
        int64_t k = 655 * int64_t(s.saturation);
        rv = rv * k >> 16, bu = bu * k >> 16, gu = gu * k >> 16, gv = gv * k >> 16;
    }
    if (s.contrast != 100) {
        scale = (655 * int64_t(s.contrast) * 59900 >> 16) + 16384;
        offset = 16 - (((0x2000000 / scale - 439) * 16384) >> 16);
    }
    const int64_t first_body = t.chroma_a[128] >> 16, green_base = t.chroma_a[128] & 0xFFFF;
    const int64_t yy = s.brightness == 100 ? y : int64_t(y) * s.brightness / 200 + y / 2;
    const int64_t l = (yy - offset) * scale, cr = int64_t(v) - 128, cb = int64_t(u) - 128;
    const int64_t a = ((first_body * 65536 + cr * rv) & ~int64_t(0xFFFF)) | (((green_base * 65536 + cr * gv) >> 16) & 0xFFFF);
    const int64_t b = ((first_body * 65536 + cb * bu) & ~int64_t(0xFFFF)) | (((cb * gu) >> 16) & 0xFFFF);
    const int64_t value[3] = {((l + a) >> 16) - first_body, ((l + (((a + b) & 0xFFFF) << 16)) >> 16) - green_base,
                              ((l + b) >> 16) - first_body};
    const S_channel_layout *channels[3] = {&d.red, &d.green, &d.blue};
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
        int32_t bits = channels[c]->bits > 8 ? 8 : channels[c]->bits;
        int64_t i = value[c] < 0 ? 0 : value[c] > 255 ? 255 : value[c];
        int64_t mask = 0xFF00 >> bits & 0xFF, rounded = i + (256 - mask) / 2;
        pixel |= ShiftBy(uint32_t((rounded > 255 ? 255 : rounded) & mask), channels[c]->top - 8);
    }
    return pixel;
}

class C_yuv_fixture {
public:
    C_yuv_fixture(int32_t frame_w, int32_t frame_h, uint32_t bits, int32_t canvas_w, int32_t canvas_h)
        : frame_w_(frame_w), frame_h_(frame_h), stride_(frame_w + 32)
    {
        settings = S_media_settings();
        settings.brightness = settings.contrast = settings.saturation = 100;
        InitPixelFormat(canvas.format, bits);
        canvas.width = canvas_w;
        canvas.height = canvas_h;
        bpp_ = int32_t(canvas.format.bytes_per_pixel);
        screen.assign(size_t(canvas_w * canvas_h * bpp_ + 2 * GUARD), 0x5A);
        model = screen;
        canvas.back_buffer = screen.data() + GUARD;
        // Luma plane with 16-sample margins, chroma planes after it.
        planes.resize(size_t(stride_ * (frame_h + 32) + 2 * (stride_ / 2) * (frame_h / 2 + 16)));
        uint32_t seed = 12345;
        for (uint8_t &p : planes) {
            seed = seed * 1103515245u + 12345u;
            p = uint8_t(seed >> 16);
        }
        out.has_wmmx = IsWirelessMmxPresent();
    }

    const uint8_t *Y() const { return planes.data() + 16 * stride_ + 16; }
    const uint8_t *U() const { return planes.data() + stride_ * (frame_h_ + 32) + 8 * (stride_ / 2) + 8; }
    const uint8_t *V() const { return U() + (stride_ / 2) * (frame_h_ / 2 + 16); }
    int32_t Stride() const { return stride_; }

    // Rectangle, tables and routines for the rotation; the video gets the whole canvas.
    bool SetUp(int32_t rotation, bool force_zoom = false)
    {
        out.rotation = rotation;
        out.frame_width = frame_w_, out.frame_height = frame_h_;
        out.area = {0, 0, canvas.width, canvas.height};
        BuildColourTables(out, settings, canvas.format);
        ComputeVideoRect(out, settings, force_zoom);
        return GenerateYuvConverters(out, canvas);
    }

    S_frame_view Frame() const
    {
        S_frame_view v = {const_cast<uint8_t *>(Y()), const_cast<uint8_t *>(U()), const_cast<uint8_t *>(V()),
                          stride_, frame_w_, frame_h_, 1, 1};
        return v;
    }

    // The call over destination columns x .. x + width of the rectangle.
    S_convert_call Call(int32_t x, int32_t width)
    {
        S_blit_source s = BlitSource(out, Frame());
        S_convert_call c;
        c.pairs = width / 2;
        c.luma_x_step = s.column_step;
        c.luma_y_step = s.row_step;
        c.chroma_x_step = ChromaStep(s.column_step);
        c.chroma_y_step = ChromaStep(s.row_step);
        c.y = s.y + x * s.column_step;
        c.u = s.u + (x / 2) * c.chroma_x_step;
        c.v = s.v + (x / 2) * c.chroma_x_step;
        c.row_pairs = out.dst_height / 2;
        c.dst = Destination() + x * bpp_;
        return c;
    }

    uint8_t *Destination() const { return canvas.back_buffer + (out.dst_y * canvas.width + out.dst_x) * bpp_; }

    void RunRoutine(int32_t routine, const S_convert_call &c)
    {
        ASSERT_TRUE(ConvertFrame(out, c.dst, canvas.width * bpp_, 2 * c.pairs, 2 * c.row_pairs, c.y, c.u, c.v,
                                 c.luma_x_step, c.luma_y_step, routine));
    }

    void RunModel(int32_t routine, S_convert_call c)
    {
        S_display_layout d = DisplayLayoutOf(canvas.format);
        bool carry = RoutineCarriesError(d, routine);
        c.dst = model.data() + (c.dst - screen.data());
        ModelConvert(out.tables[carry], d, carry, canvas.width * bpp_, c);
    }

    void ExpectSame()
    {
        int32_t written = 0;
        for (size_t i = 0; i < model.size(); ++i)
            written += model[i] != 0x5A;
        EXPECT_GT(written, int32_t(model.size() - 2 * GUARD) / 4) << "the model wrote hardly anything";
        int32_t shown = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            if (screen[i] != model[i] && shown++ < 8)
                ADD_FAILURE() << "byte " << int64_t(i) - GUARD << ": routine " << int(screen[i]) << ", model "
                              << int(model[i]);
        }
        EXPECT_EQ(shown, 0);
    }

    static const int32_t GUARD = 4096;
    S_media_settings settings;
    S_video_canvas canvas;
    S_video_output out;
    std::vector<uint8_t> planes, screen, model;

private:
    int32_t frame_w_, frame_h_, stride_, bpp_;
};
