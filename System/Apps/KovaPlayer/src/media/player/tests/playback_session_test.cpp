// The player on the emulated device plays a 10 s file (320x240, 25 fps, MP3) from its command
// line, headless, in real time into the WAV sink. Quit half way, the resume file holds the
// position the clock had reached, which is the sound the device played; left to play, the file
// ends by itself (no position kept, the browser back) and the capture holds the whole
// soundtrack to its last MP3 frame, sample for sample ffmpeg's decode of the stream. The keys, by script: a pause stops
// the clock; the back arrow held seeks back (to the start, its step growing as it is held). The
// play modes at the end: repeat, and next (the only entry of the list, wrapped to) play the file
// again. The scripts wait for the sound the program has played (wait-sound), not for the host's
// time: a busy host may starve the sound, and then the file takes longer than its length.
// KOVA_TEST_CPU_QUARTERS 2: the sessions wait on the device's clock most of their time.
// KOVA_TEST_USES KovaPlayer kova_resources Codec_Kova_PPC: the player's program folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "player_program.h"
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
        run_command::RunCommand(
            "rm -rf '" + base + "' && mkdir -p '" + program + "/Kova' '" + root + "/Videos' && " +
            player_program::InstallCommand(program) + " && ffmpeg -nostdin -v error -y -f lavfi -i "
            "testsrc2=size=320x240:rate=25 -f lavfi -i 'sine=frequency=330:sample_rate=22050' -t 10 -threads 1 "
            "-vtag XVID -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 64k '" + video + "' && ffmpeg -nostdin -v error -y -i '" +
            video + "' -f s16le -ac 1 '" + base + "/reference.raw'");
    }
    ~S_session() { run_command::RunCommand("rm -rf '" + base + "'"); }

    // Runs the player on the video with the script; the wall-clock ms it took.
    uint32_t Run(const std::string &script, const std::string &wav, const std::string &config = "play_mode=0\n")
    {
        std::ofstream(base + "/script.txt") << script;
        std::ofstream(program + "/Kova/config.txt") << config;
        unlink((program + "/Kova/SaveFilePos.bin").c_str());
        uint32_t start = GetTickMs();
        run_command::RunCommand("cd '" + base + "' && KOVA_SCREEN_HEADLESS=1 KOVA_AUDIO_SINK='wav:" + wav +
                                "' " + run_command::DEVICE_RUN_GUARD + "'" KOVA_SOURCE_DIR "/scripts/device-run' --device '" + root +
                                "' --script script.txt '" + program + "/KovaPlayer.exe' '\\Videos\\ten.avi' 2>&1");
        return GetTickMs() - start;
    }

    // Files in the player's temporary folder, which it empties at its end: a slow quit.
    void LeaveTemporaryFiles(int count)
    {
        std::string folder = program + "/Kova/tmp";
        mkdir(folder.c_str(), 0777);
        for (int i = 0; i < count; i++)
            std::ofstream(folder + "/left" + std::to_string(i) + ".tmp") << "x";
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

    std::vector<int16_t> Reference()
    {
        std::string raw = Read(base + "/reference.raw");
        std::vector<int16_t> samples(raw.size() / 2);
        memcpy(samples.data(), raw.data(), samples.size() * 2);
        return samples;
    }
};

const uint32_t RATE = 22050;
const size_t WINDOW = 2000;
// The two decoders start the soundtrack a little apart, and the capture's silence before the
// sound is cut off wherever its first sample falls.
const long MAX_LEAD = 3000;
// The default volume (step 15 of 30) plays at the gain 31982 / 65536.
const double GAIN = 31982.0 / 65536;

// Where the reference's sample 0 stands in the capture's sound (before its start when negative):
// the place where a stretch around the tone's onset fits best. The tone itself repeats every
// 735 samples (330 Hz at 22050 Hz): only its onset tells the places apart.
long LeadOf(const std::vector<int16_t> &reference, const std::vector<int16_t> &sound)
{
    size_t onset = 0;
    while (onset < reference.size() && std::abs(reference[onset]) < 1000)
        onset++;
    const long from = long(onset) - 500;
    long lead = 0;
    double best = -1;
    for (long lag = -MAX_LEAD; lag < MAX_LEAD && from >= 0; lag++) {
        if (from + lag < 0 || size_t(from + lag) + WINDOW > sound.size())
            continue;
        double e = 0;
        for (size_t i = 0; i < WINDOW && (best < 0 || e < best); i++) {
            double d = reference[size_t(from) + i] * GAIN - sound[size_t(from + lag) + i];
            e += d * d;
        }
        if (best < 0 || e < best) {
            best = e;
            lead = lag;
        }
    }
    return lead;
}

// A capture: the device played silence before the sound came, after it ended, and where a busy
// host starved it. Without that silence it is the soundtrack as played; with it, the device's
// time from the first sound on.
struct S_capture {
    std::vector<int16_t> sound;
    int32_t sound_ms = 0, device_ms = 0;
};

S_capture ReadCapture(const std::string &wav)
{
    std::vector<int16_t> samples = wav_reader::ReadWav(wav).Samples16();
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        first++;
    S_capture c;
    c.sound = wav_reader::WithoutSilence(samples);
    c.sound_ms = int32_t(uint64_t(c.sound.size()) * 1000 / RATE);
    c.device_ms = int32_t(uint64_t(samples.size() - first) * 1000 / RATE);
    return c;
}

// The position kept at a quit is the clock reached. The sound stops before it is taken, so it
// is at least all the sound played: nothing may play after it (a busy host makes the quit slow,
// and an output left running plays on from the decoder's ring, most of a second). At most it is
// the device's time since the sound began (the clock goes on while a starved output waits for
// sound), within the three buffers of 1/16 s that the output mixes ahead and the time between
// two mixes.
const int32_t KEPT_AHEAD_MS = 300;

void ExpectKeptIsPlayed(int32_t position, const S_capture &c, const char *name)
{
    EXPECT_GE(position, c.sound_ms) << name << ": sound played after the position was kept";
    EXPECT_LE(position, c.device_ms + KEPT_AHEAD_MS) << name;
}

}  // namespace

TEST(PlaybackSession, PlaysTenSecondsOnTheClockAndTheSoundMatchesFfmpeg)
{
    S_session s;
    ASSERT_EQ(access(s.video.c_str(), F_OK), 0);
    std::vector<int16_t> reference = s.Reference();
    ASSERT_GT(reference.size(), 200000u);

    // Quit once 4 s of sound have played: the position kept is the sound played by then. The
    // quit is slow, as on a busy host: the temporary folder that the player empties at its end
    // holds many files (left by a run that did not end).
    s.LeaveTemporaryFiles(1000);
    uint32_t took = s.Run("wait-sound 4000\nquit\n", s.base + "/half.wav");
    int32_t position = s.StoredPosition();
    S_capture half = ReadCapture(s.base + "/half.wav");
    printf("quit after 4 s of sound (%u ms in all): resume position %d ms, %d ms of the soundtrack played in %d\n",
           took, position, half.sound_ms, half.device_ms);
    EXPECT_GT(position, 3000);
    ExpectKeptIsPlayed(position, half, "half");

    // Left to play: once most of the sound has played and the program has gone idle (the
    // browser back), it has ended (its position dropped) with the whole soundtrack played.
    took = s.Run("wait-sound 9000\nwait-idle\nquit\n", s.base + "/whole.wav");
    EXPECT_EQ(s.StoredPosition(), 0);
    std::vector<int16_t> captured = ReadCapture(s.base + "/whole.wav").sound;
    // The tone runs into the stream's last MP3 frame (576 samples), the encoder's padding behind it.
    size_t end = reference.size();
    while (end > 0 && std::abs(reference[end - 1]) < 1000)
        end--;
    ASSERT_GT(end + 576, reference.size()) << "the tone does not reach the last frame";
    const long lead = LeadOf(reference, captured);
    // Every frame was played, the last one too.
    ASSERT_GE(long(captured.size()), lead + long(end)) << "the capture lacks the soundtrack's last frame";
    const size_t n = std::min(reference.size(), size_t(long(captured.size()) - lead));
    auto played = [&](size_t i) { return double(captured[size_t(long(i) + lead)]); };
    auto snr_of = [&](size_t from, size_t to) {
        double signal = 0, noise = 0;
        for (size_t i = from; i < to; i++) {
            double r = reference[i] * GAIN, c = played(i);
            signal += r * r;
            noise += (r - c) * (r - c);
        }
        return 10 * std::log10(signal / std::max(noise, 1.0));
    };
    // The first half second holds the decoders' different starts; from there to the tone's end
    // every sample is compared, and the last frame's stretch on its own.
    const double snr = snr_of(11025, end), last_frame = snr_of(reference.size() - 576, end);
    // The tail was played, not cut: the capture's last half second before the soundtrack's end
    // is as loud as the reference's.
    double tail_ref = 0, tail_got = 0;
    for (size_t i = n - 11025 - 2000; i < n - 2000; i++) {
        tail_ref += double(reference[i]) * reference[i] * GAIN * GAIN;
        tail_got += played(i) * played(i);
    }
    EXPECT_NEAR(std::sqrt(tail_got / 11025), std::sqrt(tail_ref / 11025), std::sqrt(tail_ref / 11025) * 0.05);
    printf("whole run %u ms; capture %zu samples, the reference's start at %ld of them, reference %zu: SNR %.1f dB, "
           "%.1f dB in the last frame\n",
           took, captured.size(), lead, reference.size(), snr, last_frame);
    EXPECT_GT(snr, 40.0);
    EXPECT_GT(last_frame, 40.0);
}

TEST(PlaybackSession, PauseAndHeldSeekByScript)
{
    S_session s;
    ASSERT_EQ(access(s.video.c_str(), F_OK), 0);
    struct S_case {
        const char *name;
        const char *script;
        int32_t low, high;   // the resume position kept at the quit
        bool sound_is_position;   // the position is the sound played (no seek)
    } cases[] = {
        // 2 s of sound, paused 3 s, then on to 3 s of sound: the pause did not count (it would
        // put the position beyond 5 s).
        {"pause", "wait-sound 2000\nkey press ENTER\n+3000 key press ENTER\nwait-sound 1000\nquit\n", 2500, 4500, true},
        // 4 s of sound, the back arrow held 1 s (down: the picture is turned a quarter by the
        // default play_rotation; the seek runs back to 0 and finishes half a second after the
        // key is let go), then 1.5 s more of sound from the start.
        {"held back", "wait-sound 4000\nkey down DOWN\n+1000 key up DOWN\nwait-sound 1500\nquit\n", 300, 2500, false},
    };
    for (const S_case &c : cases) {
        // A slow quit, as above: the sound played after the position was kept would show.
        if (c.sound_is_position)
            s.LeaveTemporaryFiles(1000);
        uint32_t took = s.Run(c.script, s.base + "/keys.wav");
        int32_t position = s.StoredPosition();
        S_capture keys = ReadCapture(s.base + "/keys.wav");
        printf("%s: resume position %d ms after %u ms, %d ms of the soundtrack played in %d\n", c.name, position, took,
               keys.sound_ms, keys.device_ms);
        EXPECT_GE(position, c.low) << c.name;
        EXPECT_LE(position, c.high) << c.name;
        if (c.sound_is_position)
            ExpectKeptIsPlayed(position, keys, c.name);
    }
}

TEST(PlaybackSession, PlayModesAtTheEndByScript)
{
    S_session s;
    ASSERT_EQ(access(s.video.c_str(), F_OK), 0);
    // Quit when 12.5 s of sound have played: the file played again from the start, about 2 s in
    // (play mode 0 would have dropped the position; no return to the start would keep one near
    // the end).
    for (const char *mode : {"2", "1"}) {
        uint32_t took = s.Run("wait-sound 12500\nquit\n", s.base + "/modes.wav", std::string("play_mode=") + mode + "\n");
        int32_t position = s.StoredPosition();
        printf("play_mode %s: resume position %d ms at the quit after %u ms\n", mode, position, took);
        EXPECT_GT(position, 0) << mode;
        EXPECT_LE(position, 3500) << mode;
    }
}
