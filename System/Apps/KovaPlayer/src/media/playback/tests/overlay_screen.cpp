// A test screen of the playback overlays on the emulated device: a generated picture converted
// by the generated routines into the back buffer, the borders cleared, then the control panel
// (seek track, knob, time), the volume bar, the brightness text and the frame rate, or the
// caption of a paused picture, and a bitmap subtitle (drawn on upright 2-byte screens).
// KOVA_OVERLAY_ROTATION (0, 1, -1, 2) turns the picture and the overlays; KOVA_OVERLAY_STATE is
// playing, paused (the caption instead) or sliding (the panel and the volume bar half way out,
// the seek knob and time kept by always_show_seek and always_show_time). overlay_screen_test.cpp takes
// the snapshots.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fps_meter.h"
#include "frame_blit.h"
#include "overlay_painter.h"
#include "player_settings.h"
#include "subtitle_bitmap.h"
#include "test_screen.h"
#include "ui_canvas.h"
#include "video_setup.h"

namespace {

const int32_t FRAME_W = 176, FRAME_H = 144;

class C_overlay_screen : public C_test_screen {
public:
    C_overlay_screen() { MakePicture(); }

private:
    // Colour bars over a luma ramp, and a grey wedge at the bottom.
    void MakePicture()
    {
        planes_.assign(size_t(FRAME_W * FRAME_H * 3 / 2), 0);
        uint8_t *y = planes_.data(), *u = y + FRAME_W * FRAME_H, *v = u + FRAME_W * FRAME_H / 4;
        static const uint8_t BARS[8][2] = {{128, 128}, {16, 146}, {166, 16}, {54, 34}, {202, 222}, {90, 240},
                                           {240, 110}, {128, 128}};
        for (int32_t r = 0; r < FRAME_H; ++r)
            for (int32_t c = 0; c < FRAME_W; ++c)
                y[r * FRAME_W + c] = uint8_t(r < FRAME_H * 3 / 4 ? 60 + 140 * r / FRAME_H : 16 + 219 * c / FRAME_W);
        for (int32_t r = 0; r < FRAME_H / 2; ++r)
            for (int32_t c = 0; c < FRAME_W / 2; ++c) {
                const uint8_t *bar = BARS[c * 16 / FRAME_W];
                bool wedge = r >= FRAME_H * 3 / 8;
                u[r * FRAME_W / 2 + c] = wedge ? 128 : bar[0];
                v[r * FRAME_W / 2 + c] = wedge ? 128 : bar[1];
            }
    }

    void Setup() override
    {
        const char *r = getenv("KOVA_OVERLAY_ROTATION");
        rotation_ = r ? atoi(r) : 0;
        const char *state = getenv("KOVA_OVERLAY_STATE");
        paused_ = state && strcmp(state, "paused") == 0;
        sliding_ = state && strcmp(state, "sliding") == 0;
        canvas_.AttachDisplay(display);
        canvas_.LoadBitmapFonts(archive_, ChooseUiFontIndex(display->GetPixelsPerCm(), false));
        video_canvas_.format = display->GetPixelFormat();
        video_canvas_.width = canvas_.GetWidth();
        video_canvas_.height = canvas_.GetHeight();
        video_canvas_.back_buffer = static_cast<uint8_t *>(display->GetBackBuffer());
        settings_ = S_media_settings();
        settings_.brightness = settings_.contrast = settings_.saturation = 100;
        settings_.zoom_to_fullscreen = 1;
        out_.rotation = rotation_;
        out_.frame_width = FRAME_W, out_.frame_height = FRAME_H;
        out_.area = {0, 0, 0, 0};
        BuildColourTables(out_, settings_, video_canvas_.format);
        struct S_context {
            C_overlay_painter *painter;
            C_ui_canvas *canvas;
            C_archive *archive;
            int32_t rotation;
        } context = {&painter_, &canvas_, archive_, rotation_};
        SetUpVideoOutput(out_, video_canvas_, settings_,
                         [](void *c, int32_t) {
                             S_context *x = static_cast<S_context *>(c);
                             x->painter->LayOutControls(*x->canvas, x->rotation, x->archive);
                         },
                         &context, 0);
    }

    void Paint() override
    {
        S_frame_view frame = {planes_.data(), nullptr, nullptr, FRAME_W, FRAME_W, FRAME_H, 1, 1};
        frame.u = planes_.data() + FRAME_W * FRAME_H;
        frame.v = frame.u + FRAME_W * FRAME_H / 4;
        S_frame_drop drop = {0, 0};
        S_overlay_state s = {};
        s.rotation = rotation_;
        s.times = {paused_ ? 0 : 4000, paused_ ? 0 : 4000, paused_ ? 0 : 2000};
        if (sliding_) {
            s.times = {500, 500, 0};
            s.always_show_seek = s.always_show_time = 1;
        }
        s.duration = 5025000;                // 1:23:45
        s.position = 1234000;
        s.volume = 18;
        s.brightness = 120;
        s.ease[0] = C_fixed(0), s.ease[1] = C_fixed::FromRaw(21845), s.ease[2] = C_fixed::FromRaw(43691);
        s.ease[3] = C_fixed(1);
        s.brightness_text = u"Brightness";
        struct S_context {
            C_overlay_painter *painter;
            C_ui_canvas *canvas;
            const S_overlay_state *state;
        } context = {&painter_, &canvas_, &s};
        S_fps_meter meter;
        meter.Init(64);
        for (int32_t i = 0; i < 64; ++i)
            meter.AddInterval(40);
        S_render_hooks hooks = {
            [](void *c, int32_t) {
                S_context *x = static_cast<S_context *>(c);
                x->painter->DrawOverlays(*x->canvas, *x->state);
            },
            [](void *c, const char *text) { C_overlay_painter::DrawFps(*static_cast<S_context *>(c)->canvas, text); },
            &context};
        canvas_.ResetClip();
        S_bitmap_subtitle subtitle;
        if (!paused_)
            MakeSubtitle(subtitle);
        ComposePlayerFrame(out_, video_canvas_, frame, drop, paused_ ? nullptr : &meter, hooks, subtitle);
        if (paused_)
            painter_.DrawCaption(canvas_, u"Paused", rotation_);
        meter.Free();
        canvas_.InvalidateAll();
        canvas_.Flush();
    }

    // A two-colour box with a transparent hole, coded as DVD run lengths, near the bottom.
    void MakeSubtitle(S_bitmap_subtitle &s)
    {
        std::vector<uint8_t> bits;
        int32_t used = 0;
        auto put = [&](uint32_t v, int32_t n) {
            for (int32_t i = n - 1; i >= 0; --i, ++used) {
                if (used % 8 == 0)
                    bits.push_back(0);
                bits.back() |= uint8_t(((v >> i) & 1) << (7 - used % 8));
            }
        };
        const int32_t rows = 16;
        for (int32_t r = 0; r < rows; ++r) {
            bool edge = r < 2 || r >= rows - 2;
            put(0, 4), put(2, 2), put(0, 4), put(1, 2);              // 32 of colour 1
            put(0, 4), put(1, 2), put(4, 4), put(edge ? 2 : 0, 2);   // 20 of colour 2 or clear
            put(0, 14), put(3, 2);                                   // colour 3 to the end
            used = (used + 7) / 8 * 8;
        }
        s.width = 100, s.height = rows, s.x = 70, s.y = uint16_t(canvas_.GetHeight() - 60), s.last_column = 169;
        s.palette[1] = 0xFFE0, s.palette[2] = 0xFFFF, s.palette[3] = 0x001F;   // 5-6-5 yellow, white, blue
        s.coded.Resize(uint32_t(bits.size()));
        memcpy(s.coded.Data(), bits.data(), bits.size());
    }

    C_ui_canvas canvas_;
    std::vector<uint8_t> planes_;
    S_video_canvas video_canvas_;
    S_media_settings settings_;
    S_video_output out_;
    C_overlay_painter painter_;
    int32_t rotation_ = 0;
    bool paused_ = false;
    bool sliding_ = false;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_overlay_screen;
}
