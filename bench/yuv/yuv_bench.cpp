// Runs one generated conversion routine on a 320x240 picture n times:
//   yuv_bench plain0|plain1|wmmx|zoom0|zoom1 upright|turned|zoomed|zoomed15 BITS COUNT
// "upright": to a 320x240 screen as it stands (one call over the picture); "turned": to a
// 240x320 screen a quarter turn (the picture fills it unscaled, in strips); "zoomed": to a
// 480x640 screen a quarter turn, scaled to fill it (2x); "zoomed15": to a 360x480 screen the same
// way (1.5x). BITS: 12, 16 or 32 bits a pixel. Prints the destination size; bench/yuv/run counts
// the instructions of COUNT = 1 and 101 and divides the difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arm_wireless_mmx.h"
#include "frame_blit.h"
#include "player_settings.h"
#include "video_output.h"

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const char *mode = argv[1], *target = argv[2];
    const bool zoomed = strncmp(target, "zoomed", 6) == 0, wmmx = strcmp(mode, "wmmx") == 0;
    const bool upright = strcmp(target, "upright") == 0;
    const uint32_t bits = uint32_t(atoi(argv[3]));
    const int count = atoi(argv[4]);
    const int32_t w = 320, h = 240, stride = w + 32;
    std::vector<uint8_t> planes(size_t(stride * (h + 32) * 3 / 2 + 64));
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = uint8_t(i * 7 + (i >> 9) * 13);
    S_frame_view frame = {planes.data() + 16 * stride + 16, nullptr, nullptr, stride, w, h, 1, 1};
    frame.u = planes.data() + stride * (h + 32) + 8 * (stride / 2) + 8;
    frame.v = frame.u + (stride / 2) * (h / 2 + 16);

    S_video_canvas canvas;
    InitPixelFormat(canvas.format, bits);
    canvas.width = upright ? 320 : strcmp(target, "zoomed") == 0 ? 480 : zoomed ? 360 : 240;
    canvas.height = upright ? 240 : canvas.width * 4 / 3;
    std::vector<uint8_t> screen(size_t(canvas.width * canvas.height) * canvas.format.bytes_per_pixel);
    canvas.back_buffer = screen.data();
    S_media_settings settings = S_media_settings();
    settings.brightness = settings.contrast = settings.saturation = 100;
    S_video_output out;
    out.has_wmmx = wmmx && IsWirelessMmxPresent();
    out.rotation = upright ? 0 : 1;
    out.frame_width = w, out.frame_height = h;
    out.area = {0, 0, canvas.width, canvas.height};
    BuildColourTables(out, settings, canvas.format);
    ComputeVideoRect(out, settings, zoomed);
    if (!GenerateYuvConverters(out, canvas) || wmmx != (out.wmmx_in_use == 1) ||
        (strncmp(mode, "zoom", 4) == 0) != (out.zoom == 1)) {
        fprintf(stderr, "routine %s not available here\n", mode);
        return 1;
    }
    const int32_t routine = mode[strlen(mode) - 1] == '1' ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        // Each conversion with the drop level that picks the routine.
        S_frame_drop drop = {routine, routine ? 10 : 0};
        frame.decode_calls = 1;
        if (!BlitFrame(out, canvas, frame, drop))
            return 1;
    }
    printf("%d %d\n", out.dst_width, out.dst_height);
    return 0;
}
