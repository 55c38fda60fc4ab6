// sws_bench W H OW OH FORMAT N: converts one WxH YUV420P picture to an OWxOH picture of FORMAT
// (rgb444le, rgb565le or bgr0: the player's 12, 16 and 32-bit displays) N times with libswscale
// (SWS_FAST_BILINEAR, one context made once). Counting guest instructions of N=101 and N=1 runs
// and dividing the difference by 100 leaves one conversion. Built by bench/yuv/sws-count.sh
// against the anchors' unpacked libraries.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>

int main(int argc, char **argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: sws_bench W H OW OH rgb444le|rgb565le|bgr0 N\n");
        return 1;
    }
    int w = atoi(argv[1]), h = atoi(argv[2]), ow = atoi(argv[3]), oh = atoi(argv[4]), n = atoi(argv[6]);
    enum AVPixelFormat format = strcmp(argv[5], "rgb444le") == 0 ? AV_PIX_FMT_RGB444LE
                                : strcmp(argv[5], "bgr0") == 0   ? AV_PIX_FMT_BGR0
                                                                 : AV_PIX_FMT_RGB565LE;
    int bytes = format == AV_PIX_FMT_BGR0 ? 4 : 2;
    int stride[3] = {w, w / 2, w / 2}, ostride[1] = {ow * bytes};
    uint8_t *plane[3];
    for (int p = 0; p < 3; ++p)
        plane[p] = av_malloc((size_t)stride[p] * (p ? h / 2 : h));
    // A picture with gradients and some saturation, so every path of the converter is taken.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane[0][y * stride[0] + x] = (uint8_t)(x * 255 / (w - 1) + ((y / 16) & 1) * 40);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            plane[1][y * stride[1] + x] = (uint8_t)(y * 255 / (h / 2 - 1));
            plane[2][y * stride[2] + x] = (uint8_t)(255 - x * 255 / (w / 2 - 1));
        }
    uint8_t *out = av_malloc((size_t)ostride[0] * oh);
    av_log_set_level(AV_LOG_ERROR);     // not the notes that there is no accelerated path
    struct SwsContext *c = sws_getContext(w, h, AV_PIX_FMT_YUV420P, ow, oh, format, SWS_FAST_BILINEAR, NULL, NULL,
                                          NULL);
    if (!c || !out) {
        fprintf(stderr, "sws_bench: no context\n");
        return 1;
    }
    const uint8_t *const src[3] = {plane[0], plane[1], plane[2]};
    uint8_t *const dst[1] = {out};
    for (int i = 0; i < n; ++i)
        sws_scale(c, src, stride, 0, h, dst, ostride);
    uint32_t sum = 0;
    for (int i = 0; i < ostride[0] * oh; ++i)
        sum = sum * 31 + out[i];
    printf("%dx%d -> %dx%d %s, %d conversions, checksum %08x\n", w, h, ow, oh, argv[5], n, (unsigned)sum);
    sws_freeContext(c);
    return 0;
}
