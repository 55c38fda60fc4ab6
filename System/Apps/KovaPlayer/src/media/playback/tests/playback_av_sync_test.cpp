// A/V sync measured in real time: the flashes of the picture against the clicks of the sound.
// KOVA_TEST_RUN_SERIAL: the measure allows for ticks that a busy host runs late, and runs alone so
// that they are few.
// KOVA_TEST_USES kova_resources Codec_Kova_PPC: the program folder of the fixture.
#include "playback_engine_fixture.h"

namespace {

// The ms of each click's onset: a loud sample after at least half a second without one.
std::vector<double> ClickOnsets(const std::vector<int16_t> &pcm, uint32_t rate)
{
    std::vector<double> onsets;
    int64_t last = -int64_t(rate);
    for (size_t i = 0; i < pcm.size(); i++) {
        if (std::abs(int32_t(pcm[i])) <= 3000)
            continue;
        if (int64_t(i) - last > int64_t(rate / 2))
            onsets.push_back(double(i) * 1000 / rate);
        last = int64_t(i);
    }
    return onsets;
}

uint32_t HeardMs(HWAVEOUT device)
{
    MMTIME t;
    t.wType = TIME_SAMPLES;
    waveOutGetPosition(device, &t, sizeof t);
    return uint32_t(uint64_t(t.u.sample) * 1000 / 22050);
}

}  // namespace

// A/V sync, measured: a file whose picture flashes white and whose sound clicks once a second
// (lavfi sources) plays through the engine into the WAV sink. At each flash's presentation the
// device's played position is taken, and at the start of every tick; the flash's click is found
// in the sound capture. The flash is in sync when it came at the first tick that could show it:
// not before its click (within one frame interval, 40 ms), and the tick before it had not yet
// passed the click by more than a frame interval. On a quiet host the ticks are 10 ms apart, so
// that is the click within 40 ms; a busy host that runs the ticks late widens the window by just
// the measured gap between them. For every flash: from the start, after a pause, after a seek.
TEST_F(PlaybackEngine, AvSyncMeasuredWithFlashesAndClicks)
{
    std::string avi = Root() + "/flash.avi";
    run_command::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i \"color=black:s=320x240:r=25:d=5,geq=lum='if(eq(mod(N\\,25)\\,0)"
        "\\,235\\,16)':cb=128:cr=128\" -f lavfi -i \"aevalsrc='if(lt(mod(t\\,1)\\,0.01)\\,0.8*sin(2*PI*1000*t)"
        "\\,0)':s=22050:d=5\" -threads 1 -vtag XVID -c:v mpeg4 -g 25 -bf 0 -q:v 3 -c:a libmp3lame -b:a 64k '" + avi +
        "' && ffmpeg -nostdin -v error -y -i '" + avi + "' -f wav -ac 1 -ar 22050 '" + avi + ".ref.wav'");
    std::vector<double> reference = ClickOnsets(wav_reader::ReadWav(avi + ".ref.wav").Samples16(), 22050);
    ASSERT_EQ(reference.size(), 5u);
    // The encoder's delay puts each click this much behind its flash in the file itself.
    printf("the stream's own delay of the click: %.1f ms\n", reference[0]);

    std::string wav = Root() + "/flash.wav";
    cehost::SetWaveOutSink("wav:" + wav);
    C_test_player player;
    C_media_screen *screen = Open(player, u"\\flash.avi");
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->audio_decoder.IsNull());
    HWAVEOUT device = cehost::LastOpenedWaveOut();
    C_smart_ptr<C_window> hold(screen);
    struct S_flash {
        uint32_t shown;         // the device's position at the presentation
        uint32_t tick_before;   // ... at the start of the tick before
    };
    std::vector<S_flash> flashes;
    bool bright = false;
    bool ticking = false;   // presentations by the playback tick (not the sought picture itself)
    uint32_t tick_before = 0, tick_now = 0;
    player.on_render = [&](S_video_frame &frame) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 240; y += 16)
            for (int32_t x = 0; x < 320; x += 16)
                sum += frame.y[y * frame.stride + x];
        bool now_bright = sum / (15 * 20) > 128;
        if (now_bright && !bright && ticking)
            flashes.push_back({HeardMs(device), tick_before});
        bright = now_bright;
    };
    // Until 2.3 s, a pause of half a second, on to 3.6 s, a seek back to 1 s, then to the end.
    auto play_until = [&](uint32_t clock) {
        uint32_t last = GetTickMs();
        tick_now = HeardMs(device);
        for (int i = 0; i < 3000 && player.Screen() && player.GetPlaybackClock(*screen) < clock; i++) {
            Sleep(10);
            uint32_t now = GetTickMs();
            uint8_t redraw = 0;
            tick_before = tick_now;
            tick_now = HeardMs(device);
            ticking = true;
            player.OnPlaybackTick(*screen, now - last, redraw);
            ticking = false;
            last = now;
        }
    };
    play_until(2300);
    player.SetPaused(*screen, true, false, 4);
    Sleep(500);
    player.SetPaused(*screen, false, false, 4);
    play_until(3600);
    player.BeginSeek(*screen);
    screen->seek_target = 1000;
    player.FinishSeek(*screen);
    play_until(0xFFFFFFFF);
    player.on_render = nullptr;
    EXPECT_EQ(player.Screen(), nullptr);
    cehost::SetWaveOutSink("");

    std::vector<double> clicks = ClickOnsets(wav_reader::ReadWav(wav).Samples16(), 22050);
    // Flashes at 0, 1, 2, 3 s, then (after the seek) 2, 3, 4 s: the sought picture at 1 s is
    // shown by the seek itself, before its sound resumes.
    ASSERT_GE(flashes.size(), 7u);
    ASSERT_GE(clicks.size(), 7u);
    const double FRAME_MS = 40;
    for (size_t i = 0; i < flashes.size(); i++) {
        const S_flash &f = flashes[i];
        double nearest = clicks[0];
        for (double c : clicks) {
            if (std::fabs(c - f.shown) < std::fabs(nearest - f.shown))
                nearest = c;
        }
        printf("flash %zu at %u ms heard (the tick before at %u), click at %.1f ms in the capture: offset %.1f ms\n", i,
               f.shown, f.tick_before, nearest, f.shown - nearest);
        EXPECT_GE(f.shown + FRAME_MS, nearest) << "flash " << i << " before its sound";
        EXPECT_LE(f.tick_before, nearest + FRAME_MS) << "flash " << i << " later than the tick before could show it";
    }
}
