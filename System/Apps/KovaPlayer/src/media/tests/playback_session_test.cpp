// The player on the emulated device plays a 10 s file (320x240, 25 fps, MP3) from its command
// line, headless, in real time into the WAV sink. Quit half way, the resume file holds the
// position the clock had reached; left to play, the file ends by itself after about 10 s (no
// position kept, the browser back) and the capture holds the whole soundtrack, sample for sample
// ffmpeg's decode of the stream. The keys, by script: a pause stops the clock; the back arrow
// held seeks back (to the start, its step growing as it is held).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "run_command.h"
#include "tick.h"
#include "wav_reader.h"

namespace {

std::string Read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct S_session {
    std::string base, root, program, video;

    S_session()
    {
        base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kova-playback-session." +
               std::to_string(getpid());
        root = base + "/device";
        program = root + "/Program Files/Kova Player";
        video = root + "/Videos/ten.avi";
        std::string build = std::string(KOVA_BUILD_DIR) + "/System/Apps/KovaPlayer";
        run_command::RunCommand(
            "rm -rf '" + base + "' && mkdir -p '" + program + "/Kova' '" + root + "/Videos' && cp '" + build +
            "/KovaPlayer' '" + program + "/KovaPlayer.exe' && cp '" + build + "/QMT.dta' '" + build +
            "/Decoder/Codec_Kova_PPC.dll' '" + program + "/' && ffmpeg -nostdin -v error -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25 -f lavfi -i 'sine=frequency=330:sample_rate=22050' -t 10 -threads 1 "
            "-vtag XVID -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 64k '" + video + "' && ffmpeg -nostdin -v error -y -i '" +
            video + "' -f s16le -ac 1 '" + base + "/reference.raw'");
    }
    ~S_session() { run_command::RunCommand("rm -rf '" + base + "'"); }

    // Runs the player on the video with the script; the wall-clock ms it took.
    uint32_t Run(const std::string &script, const std::string &wav)
    {
        std::ofstream(base + "/script.txt") << script;
        unlink((program + "/Kova/SaveFilePos.bin").c_str());
        uint32_t start = GetTickMs();
        run_command::RunCommand("cd '" + base + "' && KOVA_SCREEN_HEADLESS=1 KOVA_AUDIO_SINK='wav:" + wav +
                                "' timeout 120 '" KOVA_SOURCE_DIR "/scripts/device-run' --device '" + root +
                                "' --script script.txt '" + program + "/KovaPlayer.exe' '\\Videos\\ten.avi' 2>&1");
        return GetTickMs() - start;
    }

    // The resume position stored for the video, or 0 (the file holds UTF-16 paths and 32-bit
    // positions behind a version and a count).
    int32_t StoredPosition()
    {
        std::string d = Read(program + "/Kova/SaveFilePos.bin");
        if (d.size() < 8)
            return 0;
        uint32_t count;
        memcpy(&count, d.data() + 4, 4);
        size_t at = 8;
        int32_t position = 0;
        for (uint32_t i = 0; i < count && at + 4 <= d.size(); i++) {
            uint32_t length;
            memcpy(&length, d.data() + at, 4);
            length &= 0x7FFFFFFF;
            at += 4 + 2 * size_t(length);
            if (at + 4 > d.size())
                break;
            memcpy(&position, d.data() + at, 4);
            at += 4;
        }
        return position;
    }
};

}  // namespace

TEST(PlaybackSession, PlaysTenSecondsOnTheClockAndTheSoundMatchesFfmpeg)
{
    S_session s;
    ASSERT_EQ(access(s.video.c_str(), F_OK), 0);

    // Quit after 6 s: the clock stood near 6 s minus the start-up, and that is kept to resume.
    uint32_t took = s.Run("@6000 quit\n", s.base + "/half.wav");
    int32_t position = s.StoredPosition();
    printf("quit at 6 s of the script (%u ms in all): resume position %d ms\n", took, position);
    EXPECT_GT(position, 3500);
    EXPECT_LE(position, 6100);

    // Left to play: by 13 s it has ended (its position dropped) with the whole soundtrack played.
    took = s.Run("@13000 quit\n", s.base + "/whole.wav");
    EXPECT_EQ(s.StoredPosition(), 0);
    std::string raw = Read(s.base + "/reference.raw");
    std::vector<int16_t> reference(raw.size() / 2);
    memcpy(reference.data(), raw.data(), reference.size() * 2);
    std::vector<int16_t> captured = wav_reader::ReadWav(s.base + "/whole.wav").Samples16();
    ASSERT_GT(reference.size(), 200000u);
    // The capture starts with whatever the device played before the sound came: the lag is where
    // a stretch of the reference fits best.
    const size_t WINDOW = 2000, PROBE = 4000, MAX_LAG = 20000;
    ASSERT_GT(captured.size(), PROBE + WINDOW + MAX_LAG);
    size_t lead = 0;
    double best = -1;
    for (size_t lag = 0; lag < MAX_LAG; lag++) {
        double e = 0;
        for (size_t i = 0; i < WINDOW && (best < 0 || e < best); i++) {
            double d = double(reference[PROBE + i]) - captured[lag + PROBE + i];
            e += d * d;
        }
        if (best < 0 || e < best) {
            best = e;
            lead = lag;
        }
    }
    const size_t ref_lead = 0;
    size_t n = reference.size() - ref_lead;
    ASSERT_GE(captured.size() - lead, n) << "the capture lacks the soundtrack's tail";
    // The default volume (step 15 of 30) plays at the gain 31982 / 65536.
    const double gain = 31982.0 / 65536;
    // The first and last half second hold the decoders' different starts and the last frame,
    // which libmad keeps until bytes follow it; between them every sample is compared.
    double signal = 0, noise = 0;
    for (size_t i = 11025; i + 11025 < n; i++) {
        double r = reference[ref_lead + i] * gain, c = captured[lead + i];
        signal += r * r;
        noise += (r - c) * (r - c);
    }
    double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    // The tail was played, not cut: the capture's last half second before the soundtrack's end
    // is as loud as the reference's.
    double tail_ref = 0, tail_got = 0;
    for (size_t i = n - 11025 - 2000; i < n - 2000; i++) {
        tail_ref += double(reference[ref_lead + i]) * reference[ref_lead + i] * gain * gain;
        tail_got += double(captured[lead + i]) * captured[lead + i];
    }
    EXPECT_NEAR(std::sqrt(tail_got / 11025), std::sqrt(tail_ref / 11025), std::sqrt(tail_ref / 11025) * 0.05);
    printf("whole run %u ms; capture %zu samples after a lead of %zu, reference %zu: SNR %.1f dB\n", took,
           captured.size() - lead, lead, n, snr);
    EXPECT_GT(snr, 40.0);
    EXPECT_LT(took, 20000u);
}

TEST(PlaybackSession, PauseAndHeldSeekByScript)
{
    S_session s;
    ASSERT_EQ(access(s.video.c_str(), F_OK), 0);
    struct S_case {
        const char *name;
        const char *script;
        int32_t low, high;   // the resume position kept at the quit
    } cases[] = {
        // Playing 2 s, paused 3 s, playing 1 s.
        {"pause", "@2000 key press ENTER\n@5000 key press ENTER\n@6000 quit\n", 2300, 3100},
        // Playing 4 s, the back arrow held 1 s (down: the picture is turned a quarter by the
        // default play_rotation; the seek runs back to 0 and finishes half a
        // second after the key is let go), then about 1.5 s from the start.
        {"held back", "@4000 key down DOWN\n@5000 key up DOWN\n@7000 quit\n", 900, 2000},
    };
    for (const S_case &c : cases) {
        uint32_t took = s.Run(c.script, s.base + "/keys.wav");
        int32_t position = s.StoredPosition();
        printf("%s: resume position %d ms after %u ms\n", c.name, position, took);
        EXPECT_GE(position, c.low) << c.name;
        EXPECT_LE(position, c.high) << c.name;
    }
}
