// A decoded frame converted by the generated routines against ffmpeg's own conversion of the
// same frame (swscale to rgb565le and bgr0), as PSNR (KOVA_TEST_BOTH_CPUS).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_command.h"
#include "yuv_test_support.h"

namespace {

using run_command::RunCommand;

// The frame size also written into every ffmpeg command below; Psnr walks exactly W * H pixels.
const int32_t W = 320, H = 240;

struct S_media {
    std::string folder;
    std::vector<uint8_t> yuv, rgb565, bgr0;
};

// Gives an empty vector when the file cannot be opened, and otherwise reads 64 KiB at a time until
// fread returns 0.
std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// The last of a few MPEG-4 frames of a moving test picture as ffmpeg decodes it, and ffmpeg's
// conversions of that decoded frame.
const S_media &Media()
{
    // Filled on the first call and reused after that; if ffmpeg made no frame, yuv stays empty and
    // the next call runs the commands again.
    static S_media m;
    if (!m.yuv.empty())
        return m;
    // The process id in the folder name keeps parallel test runs from sharing files.
    m.folder = std::string(KOVA_BUILD_DIR) + "/yuv_ffmpeg_" + std::to_string(getpid());
    const std::string f = m.folder, ff = "ffmpeg -hide_banner -loglevel error -y ";
    RunCommand("mkdir -p '" + f + "'");
    RunCommand(ff + "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 5 -c:v mpeg4 -q:v 3 '" + f + "/clip.avi'");
    // select picks frame index 4, the fifth and last of the clip; the comma is escaped for the
    // filter parser.
    RunCommand(ff + "-i '" + f + "/clip.avi' -vf select='eq(n\\,4)' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + f +
               "/frame.yuv'");
    // Both references are converted from the same raw frame that the routines read, so only the
    // conversions differ.
    for (const char *format : {"rgb565le", "bgr0"})
        RunCommand(ff + "-f rawvideo -pix_fmt yuv420p -s 320x240 -i '" + f + "/frame.yuv' -f rawvideo -pix_fmt " +
                   format + " '" + f + "/frame." + format + "'");
    m.yuv = ReadAll(f + "/frame.yuv");
    m.rgb565 = ReadAll(f + "/frame.rgb565le");
    m.bgr0 = ReadAll(f + "/frame.bgr0");
    RunCommand("rm -rf '" + f + "'");
    return m;
}

// Each pixel's red, green and blue as 8-bit values.
void Channels(const uint8_t *p, int32_t bytes, int32_t out[3])
{
    // bgr0 stores blue, green, red and an unused byte, in that order.
    if (bytes == 4) {
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        return;
    }
    uint32_t v = p[0] | p[1] << 8;
    int32_t r = v >> 11, g = v >> 5 & 63, b = v & 31;
    // Repeating the top bits fills the low bits, so full scale reaches 255: red 31 gives 248 | 7 =
    // 255 and green 63 gives 252 | 3 = 255.
    out[0] = r << 3 | r >> 2, out[1] = g << 2 | g >> 4, out[2] = b << 3 | b >> 2;
}

double Psnr(const uint8_t *ours, const uint8_t *theirs, int32_t bytes)
{
    double sum = 0;
    for (int32_t i = 0; i < W * H; ++i) {
        int32_t a[3], b[3];
        Channels(ours + i * bytes, bytes, a);
        Channels(theirs + i * bytes, bytes, b);
        for (int c = 0; c < 3; ++c)
            sum += double(a[c] - b[c]) * (a[c] - b[c]);
    }
    // The mean is taken over all three channels of every pixel.
    double mse = sum / (3.0 * W * H);
    // Identical images give an MSE of 0, where the log would be infinite, so 99 dB stands in.
    return mse == 0 ? 99.0 : 10 * log10(255.0 * 255.0 / mse);
}

struct S_case {
    uint32_t bits;
    bool wmmx;
    int32_t routine;
    double minimum;      // dB
};

TEST(YuvAgainstFfmpeg, DecodedFramePsnr)
{
    const S_media &m = Media();
    // A 4:2:0 frame is 320 * 240 * 3 / 2 = 115200 bytes.
    ASSERT_EQ(m.yuv.size(), size_t(W * H * 3 / 2)) << "ffmpeg made no frame";
    ASSERT_EQ(m.rgb565.size(), size_t(W * H * 2));
    ASSERT_EQ(m.bgr0.size(), size_t(W * H * 4));
    const S_case cases[] = {
        {16, false, 0, 40}, {16, false, 1, 40}, {32, false, 0, 50}, {32, false, 1, 50}, {16, true, 0, 37},
    };
    for (const S_case &c : cases) {
        if (c.wmmx && !IsWirelessMmxPresent())
            continue;
        C_yuv_fixture f(W, H, c.bits, W, H);
        f.out.has_wmmx = c.wmmx;
        ASSERT_TRUE(f.SetUp(0));
        ASSERT_EQ(f.out.wmmx_in_use, c.wmmx);
        // The planes follow each other: W * H bytes of luma, then a quarter of that for each
        // chroma plane.
        const uint8_t *y = m.yuv.data(), *u = y + W * H, *v = u + W * H / 4;
        ASSERT_TRUE(ConvertFrame(f.out, f.canvas.back_buffer, 0, W, H, y, u, v, 1, W, c.routine));
        double psnr = Psnr(f.canvas.back_buffer, c.bits == 16 ? m.rgb565.data() : m.bgr0.data(), c.bits == 16 ? 2 : 4);
        printf("%d bits, %s routine %d: PSNR %.2f dB against swscale\n", c.bits, c.wmmx ? "Wireless MMX" : "plain",
               c.routine, psnr);
        EXPECT_GE(psnr, c.minimum) << c.bits << " bits, routine " << c.routine;
    }
}

} // namespace
