// Runs one generated conversion routine on a 320x240 picture n times:
//   yuv_bench plain0|plain1|wmmx|zoom0|zoom1 turned|zoomed COUNT
// "turned": to a 240x320 screen a quarter turn (the picture fills it unscaled); "zoomed": to a
// 480x640 screen a quarter turn, scaled to fill it. Prints the destination size; bench/yuv/run
// counts the instructions of COUNT = 1 and 101 and divides the difference.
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
    if (argc != 4)
        return 2;
    const char *mode = argv[1];
    bool zoomed = strcmp(argv[2], "zoomed") == 0;
    int count = atoi(argv[3]);
    const int32_t w = 320, h = 240, stride = w + 32;
    std::vector<uint8_t> planes(size_t(stride * (h + 32) * 3 / 2 + 64));
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i] = uint8_t(i * 7 + (i >> 9) * 13);
    S_frame_view frame = {planes.data() + 16 * stride + 16, nullptr, nullptr, stride, w, h, 1, 1};
    frame.u = planes.data() + stride * (h + 32) + 8 * (stride / 2) + 8;
    frame.v = frame.u + (stride / 2) * (h / 2 + 16);

    S_video_canvas canvas;
    InitPixelFormat(canvas.format, 16);
    canvas.width = zoomed ? 480 : 240;
    canvas.height = zoomed ? 640 : 320;
    std::vector<uint8_t> screen(size_t(canvas.width * canvas.height * 2));
    canvas.back_buffer = screen.data();
    S_media_settings settings = S_media_settings();
    settings.brightness = settings.contrast = settings.saturation = 100;
    S_video_output out;
    out.has_wmmx = strcmp(mode, "wmmx") == 0 && IsWirelessMmxPresent();
    out.rotation = 1;
    out.frame_width = w, out.frame_height = h;
    out.area = {0, 0, canvas.width, canvas.height};
    BuildColourTables(out, settings, canvas.format);
    ComputeVideoRect(out, settings, zoomed);
    if (!GenerateYuvConverters(out, canvas) || (strcmp(mode, "wmmx") == 0) != (out.wmmx_in_use == 1)) {
        fprintf(stderr, "routine %s not available here\n", mode);
        return 1;
    }
    int32_t routine = mode[strlen(mode) - 1] == '1' ? 1 : 0;
    S_frame_drop drop = {routine, routine ? 10 : 0};
    for (int i = 0; i < count; ++i) {
        drop.level = routine, drop.counter = routine ? 10 : 0;     // keeps the routine index
        frame.decode_calls = routine ? 2 : 1;
        if (!BlitFrame(out, canvas, frame, drop))
            return 1;
    }
    printf("%d %d\n", out.dst_width, out.dst_height);
    return 0;
}
