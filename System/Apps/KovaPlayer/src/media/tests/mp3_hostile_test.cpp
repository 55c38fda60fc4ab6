// Hostile MP3 data for the decoder object (a bounded mutation run, repeated in the sanitizer
// build): random bytes, truncated frames, mutated headers and payloads, empty packets and a
// packet larger than the ring. Nothing may crash, and what comes out is never louder than the
// material the packets were made from.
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
// Cut-off frames and headers with damaged rates are skipped and the sound resumes from
// silence: what libmad makes of the frames around them stays near the material's level. A
// flipped channel-mode bit leaves the frame's length as it was and cannot be told from the
// stream's own choice: such frames are decoded, and what they give above the material's peak
// stays within two frames in all.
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
            EXPECT_LE(Peak(Decode(cut, channels)), 1.25 * loudest);
            t_packets headers = clean;
            MutateHeaders(random, headers);
            size_t over = 0;
            for (int16_t v : Decode(headers, channels))
                over += std::abs(int(v)) > loudest;
            EXPECT_LE(over, 2 * 576 * channels);
        }
        // A sync word with a valid header and a second one where the first says can still occur
        // in random bytes: rarely.
        EXPECT_LE(huge_loud, 1);
    }
}

}  // namespace
