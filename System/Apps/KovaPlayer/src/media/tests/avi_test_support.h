// Shared by the AVI layer's tests: files made by ffmpeg at test time (mpeg4 or libxvid video,
// libmp3lame audio) in the test's device, their rewritten layouts (tests/fixtures/avi_rewrite.py),
// ffprobe's packet list as the oracle, a screen opened on a file, and an audio decoder that
// records what the reader hands it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "avi_container.h"
#include "cehost.h"
#include "media_screen.h"
#include "run_command.h"
#include "wav_reader.h"

namespace avi_test {

// The test program's device; the media lie in its root.
inline const std::string &Root()
{
    static const std::string &root = cehost::UseFreshDevice("media_avi");
    return root;
}

inline bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// NAME.avi made by ffmpeg from a test picture (and a tone unless the options map no audio):
// video options, seconds, size and rate.
struct S_make {
    const char *name;
    const char *size;
    const char *rate;
    double seconds;
    const char *options;   // codecs, GOP, B frames, maps
};

inline std::string Make(const S_make &m)
{
    std::string path = Root() + "/" + m.name + ".avi";
    if (Exists(path))
        return path;
    std::string command = std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=") + m.size +
                          ":rate=" + m.rate + " -f lavfi -i sine=frequency=440:sample_rate=22050 -t " +
                          std::to_string(m.seconds) + " -threads 1 -vtag XVID " + m.options + " '" + path + "' 2>&1";
    std::string out = run_command::RunCommand(command);
    EXPECT_EQ(out, "") << command;
    return path;
}

// The file rewritten into another layout (modes of avi_rewrite.py).
inline std::string Rewrite(const std::string &source, const std::string &name, const std::string &modes)
{
    std::string path = Root() + "/" + name + ".avi";
    if (Exists(path))
        return path;
    std::string command = std::string("python3 '") + KOVA_SOURCE_DIR + "/tests/fixtures/avi_rewrite.py' '" + source +
                          "' '" + path + "' '" + modes + "' 2>&1";
    std::string out = run_command::RunCommand(command);
    EXPECT_EQ(out, "") << command;
    return path;
}

// One packet as ffprobe lists it: stream, size, body position and key flag.
struct S_probe_packet {
    int stream;
    uint32_t size;
    uint64_t pos;
    bool key;
};

inline std::vector<S_probe_packet> Probe(const std::string &path)
{
    std::string out = run_command::RunCommand("ffprobe -v error -show_packets -of csv=p=0 "
                                              "-show_entries packet=stream_index,size,pos,flags '" + path + "'");
    std::vector<S_probe_packet> packets;
    const char *p = out.c_str();
    while (*p) {
        S_probe_packet k;
        char flags[8] = {0};
        int used = 0;
        unsigned long long pos = 0;
        if (sscanf(p, "%d,%u,%llu,%7[^\n]%n", &k.stream, &k.size, &pos, flags, &used) < 4)
            break;
        k.pos = pos;
        k.key = flags[0] == 'K';
        packets.push_back(k);
        p += used;
        while (*p == '\n')
            ++p;
    }
    return packets;
}

// ffprobe's stream numbers of the video stream and of the first audio stream.
inline void ProbeStreams(const std::string &path, int &video, int &audio)
{
    std::string out = run_command::RunCommand("ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 '" +
                                              path + "'");
    video = audio = -1;
    int index;
    char type[16];
    const char *p = out.c_str();
    int used;
    while (sscanf(p, "%d,%15[a-z]%n", &index, type, &used) == 2) {
        if (std::string(type) == "video" && video < 0)
            video = index;
        if (std::string(type) == "audio" && audio < 0)
            audio = index;
        p += used;
        while (*p == '\n')
            ++p;
    }
}

// An audio decoder that keeps every packet it is given and accepts a set number of them.
class C_recording_decoder : public C_audio_decoder {
public:
    void Mix(int16_t *, uint32_t, uint32_t) override {}
    void Stop() override { ++stops; }
    void Start() override { ++starts; }
    uint32_t GetPosition() override { return 0; }
    void Decode(uint32_t) override {}
    bool CanAcceptPacket() override { return accept > 0; }
    void PushPacket(const void *data, uint32_t length) override
    {
        const uint8_t *b = static_cast<const uint8_t *>(data);
        packets.emplace_back(b, b + length);
        --accept;
    }
    bool PushPacketFromStream(C_file &file, uint32_t length) override
    {
        std::vector<uint8_t> b(length);
        if (length && !file.Read(b.data(), length))
            return false;
        packets.push_back(b);
        --accept;
        return true;
    }
    int32_t GetQueuedCount() override { return 0; }
    void SetVolume(C_fixed) override {}
    void EndStream() override
    {
        if (ended_at < 0)
            ended_at = int(packets.size());
    }

    std::vector<std::vector<uint8_t>> packets;
    int accept = 1 << 30;
    int starts = 0, stops = 0;
    int ended_at = -1;   // the packets it had when told that the stream ended; -1 not told
};

// A screen whose file is open at 0 (not yet parsed).
inline std::unique_ptr<C_avi_screen> OpenScreen(const std::string &host_path)
{
    std::unique_ptr<C_avi_screen> screen(new C_avi_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr));
    std::u16string device;
    EXPECT_TRUE(cehost::DevicePath(host_path, device)) << host_path;
    EXPECT_TRUE(screen->file.Open(device.c_str(), nullptr)) << host_path;
    return screen;
}

// Opened and parsed; null (with a test failure) when the container refuses it.
inline std::unique_ptr<C_avi_screen> ParseScreen(const std::string &host_path)
{
    std::unique_ptr<C_avi_screen> screen = OpenScreen(host_path);
    if (!screen->file.IsOpen() || !ParseAviContainer(*screen)) {
        ADD_FAILURE() << "refused: " << host_path;
        return nullptr;
    }
    return screen;
}

inline std::vector<uint8_t> HostFile(const std::string &path) { return wav_reader::FileBytes(path); }

inline void WriteHostFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

}    // namespace avi_test
