// The MP3 decoder's play position on a fake clock (this program's GetTickMs stands in for the
// platform's): it never runs backwards and never more than a second ahead of the samples
// delivered; an empty ring gives silence and leaves the clock where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cehost.h"
#include "mp3_test_support.h"
#include "tick.h"

namespace {
uint32_t g_now = 5000;
}

uint32_t GetTickMs() { return g_now; }

namespace {

using namespace mp3_test;

const std::string &g_root = cehost::UseFreshDevice("media_mp3_position");

TEST(Mp3Position, EmptyRingGivesSilenceAndKeepsTheClock)
{
    C_fake_audio_out out(22050, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    int16_t buffer[512];
    std::fill(buffer, buffer + 512, int16_t(0x1234));
    decoder->Mix(buffer, 512, C_audio_out::MIX_GAIN);
    EXPECT_EQ(std::count(buffer, buffer + 512, 0), 512);
    g_now += 300;
    EXPECT_EQ(decoder->GetPosition(), 300u);
    decoder->Mix(buffer, 512, C_audio_out::MIX_GAIN);   // nothing delivered: the clock runs on
    g_now += 400;
    EXPECT_EQ(decoder->GetPosition(), 700u);
    g_now += 5000;
    EXPECT_EQ(decoder->GetPosition(), 1000u);
    g_now += 5000;
    EXPECT_EQ(decoder->GetPosition(), 1000u);
    decoder->Release();
}

// A played stream with an audio callback of irregular size and timing, pauses shorter and
// longer than a second, and position queries in between.
TEST(Mp3Position, NeverBackwardsNorASecondAhead)
{
    std::string avi = MakeAvi("clock", {22050, STEREO, 64, "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)", 4});
    S_avi_audio audio = ReadAudio(avi);
    for (uint32_t seed = 1; seed <= 3; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        C_fake_audio_out out(22050, 2);
        C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
        const double bytes_per_ms = 22050 * 4 / 1000.0;
        size_t next = 0;
        uint64_t delivered = 0;
        uint32_t last = 0;
        bool playing = true;
        std::vector<int16_t> buffer(8192);
        for (int round = 0; round < 600; round++) {
            uint32_t step = random() % 120;
            g_now += random() % 50 == 0 ? 1500 + random() % 3000 : step;
            while (next < audio.chunks.size() && decoder->CanAcceptPacket()) {
                decoder->PushPacket(audio.chunks[next].data(), uint32_t(audio.chunks[next].size()));
                next++;
            }
            decoder->Decode(step);
            if (random() % 40 == 0) {
                playing ? decoder->Stop() : decoder->Start();
                playing = !playing;
            }
            if (playing) {
                uint32_t values = 2 * (random() % 4000);
                uint64_t available = decoder->GetWrittenBytes() - delivered;
                decoder->Mix(buffer.data(), values, C_audio_out::MIX_GAIN);
                delivered += std::min<uint64_t>(available, values * 2);
            }
            uint32_t p = decoder->GetPosition();
            double delivered_ms = delivered / bytes_per_ms;
            ASSERT_GE(p, last) << round;
            ASSERT_GE(p + 1, delivered_ms) << round;
            ASSERT_LE(p, delivered_ms + 1000) << round;
            last = p;
        }
        EXPECT_GT(delivered, 22050u * 4 * 2);
        decoder->Release();
    }
}

// While paused the clock holds; on resume it runs on from there.
TEST(Mp3Position, PauseHoldsTheClock)
{
    C_fake_audio_out out(22050, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    g_now += 200;
    EXPECT_EQ(decoder->GetPosition(), 200u);
    decoder->Stop();
    g_now += 3000;
    EXPECT_EQ(decoder->GetPosition(), 200u);
    decoder->Start();
    g_now += 100;
    EXPECT_EQ(decoder->GetPosition(), 200u);
    g_now += 200;
    EXPECT_EQ(decoder->GetPosition(), 300u);
    decoder->Release();
}

}  // namespace
