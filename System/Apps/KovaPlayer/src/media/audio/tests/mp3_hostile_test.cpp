// Hostile MP3 data for the decoder object (a bounded mutation run, repeated in the sanitizer
// build): random bytes, truncated frames, mutated headers and payloads, empty packets and a
// packet larger than the ring. Nothing may crash, and what comes out is never louder than the
// material the packets were made from.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cehost.h"
#include "mp3_test_support.h"

namespace {

using namespace mp3_test;

const std::string &g_root = cehost::UseFreshDevice("media_mp3_hostile");

typedef std::vector<std::vector<uint8_t>> t_packets;

int Peak(const std::vector<int16_t> &pcm)
{
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

size_t ValuesAbove(const std::vector<int16_t> &pcm, int level)
{
    size_t n = 0;
    for (int16_t v : pcm)
        n += std::abs(int(v)) > level;
    return n;
}

// Whether a frame is read as mid/side stereo: joint stereo with the mode extension's bit.
bool IsMidSide(const std::vector<uint8_t> &frame) { return frame.size() >= 4 && (frame[3] & 0xE0) == 0x60; }

bool ChangesMidSide(const std::vector<uint8_t> &clean, const std::vector<uint8_t> &damaged)
{
    return IsMidSide(clean) != IsMidSide(damaged);
}

std::vector<int16_t> Decode(const t_packets &packets, uint32_t channels)
{
    C_fake_audio_out out(22050, channels);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    std::vector<int16_t> pcm = DecodeAll(decoder, packets);
    decoder->Release();
    return pcm;
}

std::vector<uint8_t> RandomBytes(std::mt19937 &random, size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t &b : bytes)
        b = uint8_t(random());
    return bytes;
}

// One kind of damage done to a stream's packets.
typedef void (*t_mutation)(std::mt19937 &random, t_packets &packets);

void RandomPackets(std::mt19937 &random, t_packets &packets)
{
    for (std::vector<uint8_t> &p : packets)
        p = RandomBytes(random, random() % 1500);
}

void TruncateFrames(std::mt19937 &random, t_packets &packets)
{
    for (std::vector<uint8_t> &p : packets)
        if (random() % 3 == 0)
            p.resize(random() % (p.size() + 1));
}

void MutateHeaders(std::mt19937 &random, t_packets &packets)
{
    for (std::vector<uint8_t> &p : packets)
        if (p.size() >= 4 && random() % 2 == 0)
            p[random() % 4] ^= uint8_t(1u << (random() % 8));
}

void MutatePayloads(std::mt19937 &random, t_packets &packets)
{
    for (std::vector<uint8_t> &p : packets)
        for (int n = int(random() % 4); n > 0 && !p.empty(); n--)
            p[random() % p.size()] = uint8_t(random());
}

void EmptyPackets(std::mt19937 &random, t_packets &packets)
{
    t_packets out;
    for (std::vector<uint8_t> &p : packets) {
        if (random() % 2 == 0)
            out.emplace_back();
        out.push_back(std::move(p));
    }
    out.emplace_back();
    packets.swap(out);
}

// Everything in one packet of more than twice the ring, random bytes ahead of the frames.
void OneHugePacket(std::mt19937 &random, t_packets &packets)
{
    std::vector<uint8_t> all = RandomBytes(random, C_mp3_decoder::RING_BYTES + random() % 4096);
    for (const std::vector<uint8_t> &p : packets)
        all.insert(all.end(), p.begin(), p.end());
    packets.assign(1, all);
}

struct S_stream {
    const char *name;
    S_media media;
};

const S_stream STREAMS[] = {
    {"h44", {44100, JOINT, 128, "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)", 1.5}},
    {"h22", {22050, MONO, 0, "0.5*sin(2*PI*440*t)", 1.5}},
    {"h8", {8000, STEREO, 24, "0.5*sin(2*PI*300*t)|0.5*sin(2*PI*500*t)", 1.5}},
};
const int ROUNDS = 8;

// Every kind of damage, on every stream: no crash, no hang, never more values than the material
// gives plus one frame's worth for each packet.
TEST(Mp3Hostile, DamagedStreamsDecodeWithoutCrashing)
{
    const t_mutation mutations[] = {RandomPackets, TruncateFrames, MutateHeaders, MutatePayloads, EmptyPackets,
                                    OneHugePacket};
    for (const S_stream &s : STREAMS) {
        t_packets clean = ReadAudio(MakeAvi(s.name, s.media)).chunks;
        uint32_t channels = s.media.mode == MONO ? 1 : 2;
        size_t material = Decode(clean, channels).size();
        for (size_t m = 0; m < sizeof mutations / sizeof *mutations; m++) {
            for (int round = 0; round < ROUNDS; round++) {
                std::mt19937 random(uint32_t(m * 1000 + round));
                t_packets packets = clean;
                mutations[m](random, packets);
                std::vector<int16_t> pcm = Decode(packets, channels);
                EXPECT_LE(pcm.size(), material + packets.size() * 1152 * 2) << s.name << " " << m << " " << round;
            }
        }
    }
}

// Random bytes find no frame at all; empty packets between (and after) the frames change
// nothing; a packet far larger than the ring, frames behind random bytes, plays the frames.
// Cut-off frames and damaged headers are skipped and the sound resumes from silence, never
// louder than the material; only a flip of mid/side coding (see below) gives up to two frames'
// worth above it.
TEST(Mp3Hostile, DamageIsNeverMuchLouderThanTheMaterial)
{
    for (const S_stream &s : STREAMS) {
        SCOPED_TRACE(s.name);
        t_packets clean = ReadAudio(MakeAvi(s.name, s.media)).chunks;
        uint32_t channels = s.media.mode == MONO ? 1 : 2;
        std::vector<int16_t> material = Decode(clean, channels);
        const double loudest = Peak(material);
        ASSERT_GT(loudest, 10000);
        int huge_loud = 0;
        for (int round = 0; round < ROUNDS; round++) {
            SCOPED_TRACE(round);
            std::mt19937 random(uint32_t(round) + 1);
            t_packets noise = clean;
            RandomPackets(random, noise);
            EXPECT_EQ(Peak(Decode(noise, channels)), 0);
            t_packets empty = clean;
            EmptyPackets(random, empty);
            EXPECT_EQ(Decode(empty, channels), material);
            t_packets huge = clean;
            OneHugePacket(random, huge);
            std::vector<int16_t> pcm = Decode(huge, channels);
            EXPECT_GE(pcm.size(), material.size() - 2 * 1152 * channels);
            huge_loud += Peak(pcm) > loudest;
            t_packets cut = clean;
            TruncateFrames(random, cut);
            EXPECT_LE(Peak(Decode(cut, channels)), loudest);
            t_packets headers = clean;
            MutateHeaders(random, headers);
            size_t mid_side_changes = 0;
            for (size_t i = 0; i < clean.size(); i++)
                mid_side_changes += ChangesMidSide(clean[i], headers[i]);
            EXPECT_LE(ValuesAbove(Decode(headers, channels), loudest), mid_side_changes * 2 * 576 * channels);
        }
        // A sync word with a valid header and a second one where the first says can still occur
        // in random bytes: rarely.
        EXPECT_LE(huge_loud, 1);
    }
}

// Every field of one frame's header flipped, one bit at a time, in a few frames of each stream:
// the frame is lost or decoded, but nothing comes out louder than the material. The one flip
// that cannot be told without a checksum is the one that turns mid/side coding on or off (the
// mode extension's bit, or joint stereo against plain stereo under it): the frame stays a valid
// frame of the stream with the same length and layout, and its two channels are read as sum and
// difference, or the other way round. Its sound is bounded to two frames' worth above the peak.
struct S_header_bit {
    const char *field;
    int bit;   // of the 32-bit header, 0 the last
};
const S_header_bit HEADER_BITS[] = {
    {"version", 19},        {"version", 20},     {"layer", 17},       {"layer", 18},         {"protection", 16},
    {"bit-rate index", 12}, {"bit-rate index", 13}, {"bit-rate index", 14}, {"bit-rate index", 15},
    {"sample-rate index", 10}, {"sample-rate index", 11}, {"padding", 9}, {"channel mode", 6},
    {"channel mode", 7},    {"mode extension", 4}, {"mode extension", 5}, {"emphasis", 0}, {"emphasis", 1},
};

TEST(Mp3Hostile, EachHeaderFieldFlippedInOneFrame)
{
    const S_stream streams[] = {
        STREAMS[0], STREAMS[1], STREAMS[2],
        {"hs44", {44100, STEREO, 128, "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)", 1.5}},
        {"hd32", {32000, DUAL, 96, "0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t)", 1.5}},
    };
    for (const S_stream &s : streams) {
        SCOPED_TRACE(s.name);
        t_packets clean = ReadAudio(MakeAvi(s.name, s.media)).chunks;
        ASSERT_GT(clean.size(), 16u);
        uint32_t channels = s.media.mode == MONO ? 1 : 2;
        std::vector<int16_t> material = Decode(clean, channels);
        const int loudest = Peak(material);
        for (const S_header_bit &h : HEADER_BITS) {
            for (size_t frame : {clean.size() / 4, clean.size() / 2, clean.size() * 3 / 4}) {
                t_packets packets = clean;
                ASSERT_GT(FrameBytes(packets[frame].data()), 0u) << "a chunk is one frame";
                packets[frame][3 - h.bit / 8] ^= uint8_t(1u << (h.bit % 8));
                std::vector<int16_t> pcm = Decode(packets, channels);
                if (ChangesMidSide(clean[frame], packets[frame]))
                    EXPECT_LE(ValuesAbove(pcm, loudest), 2 * 576 * channels) << h.field << " bit " << h.bit;
                else
                    EXPECT_LE(Peak(pcm), loudest) << h.field << " bit " << h.bit << " frame " << frame;
            }
        }
    }
}

}  // namespace
