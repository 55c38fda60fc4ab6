// Shared by the MP3 decoder's tests: MP3-in-AVI media made by ffmpeg with libmp3lame at test
// time, ffmpeg's own decode of them, an audio output that only records what is asked of it, and
// a decoder run that collects every sample the object produces.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio_out.h"
#include "avi_chunks.h"
#include "fake_audio_out.h"
#include "mp3_decoder.h"
#include "run_command.h"
#include "wav_reader.h"

namespace mp3_test {

using run_command::RunCommand;

enum E_mode { MONO, STEREO, JOINT, DUAL };

// How a test stream is made: a lavfi audio expression (one per channel, '|' between them).
struct S_media {
    uint32_t rate;
    E_mode mode;
    int kbit;              // CBR rate; 0: VBR (-q:a 4)
    const char *signal;    // aevalsrc expression
    double seconds;
};

inline const char *ModeName(E_mode mode)
{
    static const char *const names[] = {"mono", "stereo", "joint", "dual"};
    return names[mode];
}

// Test names show a stream as "44100 Hz joint 128".
inline void PrintTo(const S_media &m, std::ostream *out)
{
    *out << m.rate << " Hz " << ModeName(m.mode) << " " << (m.kbit ? std::to_string(m.kbit) : std::string("VBR"));
}

// A folder of the build tree for this process's media, removed at exit.
inline const std::string &MediaFolder()
{
    struct S_folder {
        std::string path;
        S_folder() : path(std::string(KOVA_BUILD_DIR) + "/mp3_test_" + std::to_string(getpid()))
        {
            RunCommand("mkdir -p '" + path + "'");
        }
        ~S_folder() { RunCommand("rm -rf '" + path + "'"); }
    };
    static S_folder folder;
    return folder.path;
}

inline uint32_t Be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Bytes of the Layer III frame whose header is at p (0: not a frame header).
inline uint32_t FrameBytes(const uint8_t *p)
{
    static const int kbit[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const uint32_t rates[3] = {44100, 48000, 32000};
    uint32_t h = Be32(p);
    uint32_t version = h >> 19 & 3;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    if ((h >> 21) != 0x7FF || version == 1 || (h >> 17 & 3) != 1 || (h >> 12 & 15) == 15 || (h >> 10 & 3) == 3)
        return 0;
    uint32_t rate = rates[h >> 10 & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    uint32_t bits = uint32_t(kbit[version != 3][h >> 12 & 15]) * 1000;
    return (version == 3 ? 144 : 72) * bits / rate + (h >> 9 & 1);
}

// The channel mode of every frame of an elementary stream (0 stereo, 1 joint, 2 dual, 3 mono);
// with dual set, stereo frames are marked dual channel (the two channels are coded alike).
inline std::vector<int> FrameModes(std::vector<uint8_t> &stream, bool to_dual)
{
    std::vector<int> modes;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        uint32_t n = FrameBytes(&stream[at]);
        if (n == 0)
            break;
        if (to_dual && (stream[at + 3] >> 6) == 0)
            stream[at + 3] = uint8_t((stream[at + 3] & 0x3F) | 0x80);
        modes.push_back(stream[at + 3] >> 6);
        at += n;
    }
    return modes;
}

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Makes NAME.avi (MP3 in AVI, audio only) in the media folder and returns its path. The stream
// is checked to be coded in the asked-for channel mode.
inline std::string MakeAvi(const std::string &name, const S_media &m)
{
    std::string base = MediaFolder() + "/" + name;
    char args[512];
    std::snprintf(args, sizeof args,
                  "ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=%s:s=%u:d=%g' -ac %d -c:a libmp3lame %s "
                  "-joint_stereo %d -write_xing 0 -id3v2_version 0 '%s.mp3' 2>&1",
                  m.signal, m.rate, m.seconds, m.mode == MONO ? 1 : 2,
                  m.kbit ? ("-b:a " + std::to_string(m.kbit) + "k").c_str() : "-q:a 4", m.mode == JOINT ? 1 : 0,
                  base.c_str());
    std::string out = RunCommand(args);
    EXPECT_EQ(out, "") << args;
    std::vector<uint8_t> stream = wav_reader::FileBytes(base + ".mp3");
    std::vector<int> modes = FrameModes(stream, m.mode == DUAL);
    EXPECT_GT(modes.size(), 10u) << name;
    const int wanted[] = {3, 0, 1, 2};
    int matching = 0;
    for (int mode : modes)
        matching += mode == wanted[m.mode];
    // The joint-stereo coder may code a frame as plain stereo; every other mode is the asked one.
    if (m.mode == JOINT)
        EXPECT_GT(matching, 0) << name;
    else
        EXPECT_EQ(matching, int(modes.size())) << name;
    if (m.mode == DUAL)
        WriteFile(base + ".mp3", stream);
    out = RunCommand("ffmpeg -nostdin -v error -y -i '" + base + ".mp3' -c:a copy '" + base + ".avi' 2>&1");
    EXPECT_EQ(out, "");
    return base + ".avi";
}

inline S_avi_audio ReadAudio(const std::string &avi)
{
    S_avi_audio audio;
    std::string error;
    EXPECT_TRUE(ReadAviAudio(avi, audio, error)) << error;
    return audio;
}

// ffmpeg's decode of the file's audio, interleaved 16-bit at the stream's own rate and channels.
inline std::vector<int16_t> ReferenceDecode(const std::string &avi)
{
    std::string raw = avi + ".s16";
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + avi + "' -f s16le '" + raw + "' 2>&1"), "");
    std::vector<uint8_t> bytes = wav_reader::FileBytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Signal-to-noise ratio in dB of got against want over count values from their starts.
inline double Snr(const int16_t *got, const int16_t *want, size_t count)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; i++) {
        double d = double(got[i]) - want[i];
        signal += double(want[i]) * want[i];
        noise += d * d;
    }
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

inline double Rms(const std::vector<int16_t> &pcm, size_t channel, size_t channels)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = channel; i < pcm.size(); i += channels, n++)
        sum += double(pcm[i]) * pcm[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Feeds the packets to the decoder (at most max_queued waiting at a time) and pulls every value
// it writes, until nothing more comes out. Decode is given elapsed_ms per round. With ends, the
// packets end the stream (told once the last is pushed), as the end of a file does; without,
// the stream goes on with packets pushed later.
inline std::vector<int16_t> DecodeAll(C_mp3_decoder *decoder, const std::vector<std::vector<uint8_t>> &packets,
                                      uint32_t elapsed_ms = 100, int max_queued = C_mp3_decoder::QUEUE_SIZE,
                                      bool ends = true)
{
    std::vector<int16_t> pcm;
    size_t next = 0;
    uint32_t taken = decoder->GetWrittenBytes();   // a run before this one took its values
    for (int idle = 0; idle < 3;) {
        bool pushed = false;
        while (next < packets.size() && decoder->CanAcceptPacket() && decoder->GetQueuedCount() < max_queued) {
            decoder->PushPacket(packets[next].data(), uint32_t(packets[next].size()));
            next++;
            pushed = true;
        }
        if (ends && next == packets.size())
            decoder->EndStream();
        decoder->Decode(elapsed_ms);
        uint32_t values = (decoder->GetWrittenBytes() - taken) / 2;
        if (values > 0) {
            size_t at = pcm.size();
            pcm.resize(at + values);
            decoder->Mix(pcm.data() + at, values, C_audio_out::MIX_GAIN);
            taken += values * 2;
            idle = 0;
        } else if (!pushed) {
            idle++;
        }
    }
    return pcm;
}

}  // namespace mp3_test
