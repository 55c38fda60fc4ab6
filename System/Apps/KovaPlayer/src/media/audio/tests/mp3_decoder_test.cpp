// The MP3 decoder object on an output that only records: channel mapping, volume and clipping,
// frames split across packets, rate conversion, registration and the packet queue. The streams
// are made by ffmpeg with libmp3lame; ffmpeg's own decode is the oracle.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "cehost.h"
#include "file.h"
#include "mp3_test_support.h"
#include "rate_converter.h"

namespace {

using namespace mp3_test;

const std::string &g_root = cehost::UseFreshDevice("media_mp3_decoder");

const char TONE[] = "0.5*sin(2*PI*440*t)";
const char TONE_BOTH[] = "0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)";

struct S_decoded {
    std::vector<int16_t> pcm;
    uint32_t frames;
};

// Decodes the file's packets on an output of rate and channels.
S_decoded DecodeFile(const std::string &avi, uint32_t rate, uint32_t channels, C_fixed volume = C_fixed(1))
{
    C_fake_audio_out out(rate, channels);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    decoder->SetVolume(volume);
    S_decoded d{DecodeAll(decoder, ReadAudio(avi).chunks), 0};
    d.frames = decoder->GetDecodedFrames();
    decoder->Release();
    return d;
}

// A tone on one channel of a stereo stream reaches that channel of a stereo output and, on a
// mono output (which keeps the left channel), only the left one.
TEST(Mp3Decoder, ToneReachesTheRightChannel)
{
    struct S_case {
        const char *signal;
        uint32_t out_channels;
        bool left_loud, right_loud;
    } cases[] = {
        {"0.5*sin(2*PI*440*t)|0", 2, true, false},
        {"0|0.5*sin(2*PI*440*t)", 2, false, true},
        {"0.5*sin(2*PI*440*t)|0", 1, true, false},
        {"0|0.5*sin(2*PI*440*t)", 1, false, false},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " on " + std::to_string(c.out_channels) + " channels");
        std::string avi = MakeAvi("side", {22050, STEREO, 64, c.signal, 1});
        std::vector<int16_t> ref = ReferenceDecode(avi);
        const double loud = std::max(Rms(ref, 0, 2), Rms(ref, 1, 2));
        ASSERT_GT(loud, 8000);
        S_decoded d = DecodeFile(avi, 22050, c.out_channels);
        ASSERT_GT(d.pcm.size(), 10000u);
        EXPECT_NEAR(Rms(d.pcm, 0, c.out_channels), c.left_loud ? loud : 0, loud * 0.03);
        if (c.out_channels == 2) {
            EXPECT_NEAR(Rms(d.pcm, 1, 2), c.right_loud ? loud : 0, loud * 0.03);
        }
    }
}

// A mono stream on a stereo output and the first of two dual channels on either output: the
// same samples in both output channels, and those are ffmpeg's (left) channel.
TEST(Mp3Decoder, MonoAndDualChannelOnBothOutputs)
{
    struct S_case {
        E_mode mode;
        uint32_t out_channels;
    } cases[] = {{MONO, 2}, {DUAL, 2}, {DUAL, 1}, {MONO, 1}, {STEREO, 1}};
    for (const S_case &c : cases) {
        SCOPED_TRACE(std::string(ModeName(c.mode)) + " on " + std::to_string(c.out_channels));
        std::string avi = MakeAvi("map", {22050, c.mode, 64, "0.5*sin(2*PI*440*t)|0.3*sin(2*PI*700*t)", 1});
        std::vector<int16_t> ref = ReferenceDecode(avi);
        size_t ref_channels = c.mode == MONO ? 1 : 2;
        S_decoded d = DecodeFile(avi, 22050, c.out_channels);
        size_t frames = d.pcm.size() / c.out_channels;
        ASSERT_GT(frames, 20000u);
        std::vector<int16_t> left, want;
        for (size_t i = 0; i < frames; i++) {
            left.push_back(d.pcm[i * c.out_channels]);
            want.push_back(ref[i * ref_channels]);
            if (c.out_channels == 2) {
                ASSERT_EQ(d.pcm[2 * i], d.pcm[2 * i + 1]) << i;
            }
        }
        EXPECT_GT(Snr(left.data(), want.data(), frames), 60);
    }
}

// The decoder's volume gives the table's gains; at the top steps a loud passage clips at the
// limits instead of wrapping into the other sign.
TEST(Mp3Decoder, VolumeStepsGiveTheTableGains)
{
    static const int32_t gains[31] = {0,      1311,   2687,   4129,   5636,   7274,   9175,   10748,
                                      12714,  14746,  17039,  19464,  22151,  25035,  28312,  31982,
                                      36241,  41222,  47317,  54985,  65536,  78643,  91750,  104858,
                                      117965, 131072, 144179, 157286, 170394, 183501, 196608};
    std::string avi = MakeAvi("quiet", {22050, MONO, 64, "0.3*sin(2*PI*440*t)", 1});
    std::vector<int16_t> unity = DecodeFile(avi, 22050, 1).pcm;
    double unity_rms = Rms(unity, 0, 1);
    ASSERT_GT(unity_rms, 5000);
    for (int32_t g : gains) {
        SCOPED_TRACE(g);
        std::vector<int16_t> pcm = DecodeFile(avi, 22050, 1, C_fixed::FromRaw(g)).pcm;
        ASSERT_EQ(pcm.size(), unity.size());
        EXPECT_NEAR(Rms(pcm, 0, 1) / unity_rms, g / 65536.0, 0.002);
    }
}

TEST(Mp3Decoder, LoudPassagesClipAtTheTopSteps)
{
    // Coded from floating point, the stream holds peaks near twice full scale.
    std::string avi = MakeAvi("loud", {22050, MONO, 128, "1.9*sin(2*PI*440*t)", 1});
    std::string raw = avi + ".f32";
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + avi + "' -f f32le '" + raw + "' 2>&1"), "");
    std::vector<uint8_t> bytes = wav_reader::FileBytes(raw);
    std::vector<float> ref(bytes.size() / 4);
    std::memcpy(ref.data(), bytes.data(), ref.size() * 4);
    ASSERT_GT(*std::max_element(ref.begin(), ref.end()), 1.8f);
    for (int32_t g : {65536, 131072, 170394, 196608}) {
        SCOPED_TRACE(g);
        std::vector<int16_t> pcm = DecodeFile(avi, 22050, 1, C_fixed::FromRaw(g)).pcm;
        ASSERT_GT(pcm.size(), 20000u);
        int clipped = 0;
        for (size_t i = 0; i < pcm.size() && i < ref.size(); i++) {
            double want = ref[i] * 32768.0 * g / 65536;
            if (want > 32800) {
                ASSERT_EQ(pcm[i], 32767) << i;
                clipped++;
            } else if (want < -32800) {
                ASSERT_EQ(pcm[i], -32768) << i;
                clipped++;
            } else {
                ASSERT_NEAR(pcm[i], want, 64) << i;
            }
        }
        EXPECT_GT(clipped, 1000);
    }
}

// A frame whose bytes come in several packets (cut anywhere, through its header too, with empty
// packets between) decodes exactly as from one packet of the whole stream.
TEST(Mp3Decoder, FrameSplitAcrossPacketsDecodesAsWhole)
{
    std::string avi = MakeAvi("split", {44100, JOINT, 128, "0.5*sin(2*PI*440*t)|0.4*sin(2*PI*550*t)", 1});
    S_avi_audio audio = ReadAudio(avi);
    std::vector<uint8_t> whole;
    for (const std::vector<uint8_t> &chunk : audio.chunks)
        whole.insert(whole.end(), chunk.begin(), chunk.end());
    auto decode = [](const std::vector<std::vector<uint8_t>> &packets) {
        C_fake_audio_out out(22050, 2);
        C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
        std::vector<int16_t> pcm = DecodeAll(decoder, packets, 100, 1);
        decoder->Release();
        return pcm;
    };
    std::vector<int16_t> from_whole = decode({whole});
    ASSERT_GT(from_whole.size(), 30000u);
    std::mt19937 random(17);
    for (int round = 0; round < 4; round++) {
        std::vector<std::vector<uint8_t>> pieces;
        for (size_t at = 0; at < whole.size();) {
            size_t n = std::min(whole.size() - at, size_t(random() % (round == 0 ? 5 : 700)));
            pieces.emplace_back(whole.begin() + long(at), whole.begin() + long(at + n));
            at += n;
        }
        SCOPED_TRACE(pieces.size());
        EXPECT_EQ(decode(pieces), from_whole);
    }
}

// The Layer III frames of a file's MP3 stream, each whole.
std::vector<std::vector<uint8_t>> StreamFrames(const std::string &avi)
{
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t> &chunk : ReadAudio(avi).chunks)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + 4 <= stream.size();) {
        uint32_t n = FrameBytes(&stream[at]);
        if (n == 0 || at + n > stream.size())
            break;
        frames.emplace_back(stream.begin() + long(at), stream.begin() + long(at + n));
        at += n;
    }
    return frames;
}

// Every whole frame plays once the stream has ended, the last one too: the sound is ffmpeg's
// decode of the same frames to the end, the last frame's stretch as well. Until the end the last
// frame waits for the bytes behind it, so that a stream whose reading pauses plays as one read
// in one go; a last frame cut short does not play.
TEST(Mp3Decoder, EveryWholeFramePlaysOnceTheStreamEnds)
{
    struct S_case {
        const char *name;
        S_media media;
        size_t frames;        // the stream's first frames (0: all of them)
        uint32_t cut;         // bytes cut off the last frame
        bool one_packet;      // the frames in one packet, else one a packet
        bool in_two_parts;    // the first half decoded before the rest is pushed
    } cases[] = {
        {"all", {22050, STEREO, 64, TONE_BOTH, 1}, 0, 0, false, false},
        {"all in one packet", {22050, STEREO, 64, TONE_BOTH, 1}, 0, 0, true, false},
        {"all, mono", {22050, MONO, 0, TONE, 1}, 0, 0, false, false},
        {"all, 44.1 kHz", {44100, JOINT, 128, TONE_BOTH, 1}, 0, 0, false, false},
        {"first 20", {22050, STEREO, 64, TONE_BOTH, 1}, 20, 0, false, false},
        {"first 20, 44.1 kHz", {44100, JOINT, 128, TONE_BOTH, 1}, 20, 0, true, false},
        {"the first alone", {22050, STEREO, 64, TONE_BOTH, 1}, 1, 0, false, false},
        {"first 20, the last cut short", {22050, STEREO, 64, TONE_BOTH, 1}, 20, 10, false, false},
        {"first 20, the last cut to its header", {22050, STEREO, 64, TONE_BOTH, 1}, 20, 0xFFFF, true, false},
        {"first 20 in two parts", {22050, STEREO, 64, TONE_BOTH, 1}, 20, 0, false, true},
        {"all in two parts", {44100, JOINT, 128, TONE_BOTH, 1}, 0, 0, false, true},
    };
    for (const S_case &c : cases) {
        SCOPED_TRACE(c.name);
        const S_media &m = c.media;
        std::string avi = MakeAvi("ends", m);
        std::vector<std::vector<uint8_t>> frames = StreamFrames(avi);
        const size_t n = c.frames ? c.frames : frames.size();
        ASSERT_GE(frames.size(), n);
        ASSERT_GT(n, 0u);
        frames.resize(n);
        if (c.cut)
            frames.back().resize(c.cut < frames.back().size() ? frames.back().size() - c.cut : 4);
        const size_t whole = c.cut ? n - 1 : n;
        const uint32_t channels = m.mode == MONO ? 1 : 2, per_frame = m.rate >= 32000 ? 1152 : 576;
        const size_t values = whole * per_frame * channels;
        std::vector<int16_t> ref = ReferenceDecode(avi);
        ASSERT_GE(ref.size(), values);
        ref.resize(values);

        std::vector<std::vector<uint8_t>> packets;
        for (const std::vector<uint8_t> &f : frames) {
            if (packets.empty() || !c.one_packet)
                packets.emplace_back();
            packets.back().insert(packets.back().end(), f.begin(), f.end());
        }
        C_fake_audio_out out(m.rate, channels);
        C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
        std::vector<int16_t> pcm;
        if (c.in_two_parts) {
            // Reading pauses: the first part's last frame waits for the bytes that follow.
            const size_t half = packets.size() / 2;
            using t_packets = std::vector<std::vector<uint8_t>>;
            pcm = DecodeAll(decoder, t_packets(packets.begin(), packets.begin() + long(half)), 100,
                            C_mp3_decoder::QUEUE_SIZE, false);
            EXPECT_EQ(decoder->GetDecodedFrames(), uint32_t(half - 1));
            std::vector<int16_t> rest = DecodeAll(decoder, t_packets(packets.begin() + long(half), packets.end()));
            pcm.insert(pcm.end(), rest.begin(), rest.end());
        } else {
            pcm = DecodeAll(decoder, packets);
        }
        EXPECT_EQ(decoder->GetDecodedFrames(), uint32_t(whole));
        decoder->Release();
        ASSERT_EQ(pcm.size(), values);
        EXPECT_GE(Snr(pcm.data(), ref.data(), values), 60);
        // The last frame's stretch on its own.
        const size_t last = (whole - 1) * per_frame * channels;
        printf("%s: %zu frames, the last frame's stretch at %.1f dB\n", c.name, whole,
               Snr(pcm.data() + last, ref.data() + last, values - last));
        EXPECT_GE(Snr(pcm.data() + last, ref.data() + last, values - last), 40);
    }
}

// Conversion: 48 kHz is synthesized at 24 kHz and converted to 22050 Hz, 32 kHz converted
// directly; the output holds as many samples as the rates say.
TEST(Mp3Decoder, RatesAreConvertedToTheOutputs)
{
    struct S_case {
        uint32_t in, out;
    } cases[] = {{48000, 22050}, {32000, 22050}, {16000, 22050}, {44100, 22050}, {8000, 11025}};
    for (const S_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        std::string avi = MakeAvi("rate", {c.in, STEREO, c.in >= 32000 ? 128 : 32, TONE_BOTH, 1});
        double ref_rms = Rms(ReferenceDecode(avi), 0, 2);
        S_decoded d = DecodeFile(avi, c.out, 2);
        uint32_t per_frame = c.in >= 32000 ? 1152 : 576;
        double want = double(d.frames) * per_frame * c.out / c.in;
        EXPECT_NEAR(double(d.pcm.size() / 2), want, 2);
        EXPECT_NEAR(Rms(d.pcm, 0, 2), ref_rms, ref_rms * 0.03);
    }
}

TEST(Mp3Decoder, RateConverterSteps)
{
    struct S_case {
        uint32_t in, out;
        int32_t step;
    } cases[] = {{24000, 22050, 71331}, {44100, 22050, 0x20000}, {8000, 22050, 23777},
                 {48000, 48000, 0x10000}, {44100, 0, 0x10000}, {0, 22050, 0x10000}};
    for (const S_case &c : cases) {
        S_rate_converter r;
        r.SetRates(c.in, c.out);
        EXPECT_EQ(r.step, c.step) << c.in << " -> " << c.out;
        EXPECT_EQ(r.position, 0);
    }
    // Blocks of any length continue one another's phase: block by block is all at once.
    std::vector<int32_t> input(5000);
    for (size_t i = 0; i < input.size(); i++)
        input[i] = int32_t(i);
    for (uint32_t in : {24000u, 8000u, 32000u}) {
        S_rate_converter whole, blocks;
        whole.SetRates(in, 22050);
        blocks.SetRates(in, 22050);
        std::vector<int32_t> a(20000), b;
        a.resize(whole.Convert(uint32_t(input.size()), input.data(), a.data(), 20000));
        for (size_t at = 0, n = 1; at < input.size(); at += n, n = n * 3 % 577 + 1) {
            n = std::min(n, input.size() - at);
            int32_t out[2000];
            uint32_t made = blocks.Convert(uint32_t(n), input.data() + at, out, 2000);
            b.insert(b.end(), out, out + made);
        }
        EXPECT_EQ(a, b) << in;
        // Nearest sample below k x in / out, give or take the step's rounding.
        for (size_t k = 0; k < a.size(); k += 97)
            EXPECT_NEAR(a[k], double(k) * in / 22050, 2.0) << k;
    }
}

// An output without a rate (a stream header that gave 0) decodes nothing and divides by nothing.
TEST(Mp3Decoder, OutputRateZero)
{
    std::string avi = MakeAvi("zero", {22050, STEREO, 64, TONE, 1});
    for (uint32_t channels : {1u, 2u}) {
        C_fake_audio_out out(0, channels);
        C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
        std::vector<int16_t> pcm = DecodeAll(decoder, ReadAudio(avi).chunks);
        EXPECT_TRUE(pcm.empty());
        EXPECT_LE(decoder->GetPosition(), 1000u);
        int16_t buffer[64] = {1};
        decoder->Mix(buffer, 64, C_audio_out::MIX_GAIN);
        EXPECT_EQ(std::count(buffer, buffer + 64, 0), 64);
        decoder->Release();
    }
}

// Created playing and registered; Stop and Start leave and rejoin the output and pause and
// resume it; the last release leaves it.
TEST(Mp3Decoder, StartStopAndRelease)
{
    C_fake_audio_out out(22050, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    EXPECT_EQ(out.sources, 1);
    EXPECT_TRUE(out.running);
    decoder->Stop();
    decoder->Stop();
    EXPECT_EQ(out.sources, 0);
    EXPECT_FALSE(out.running);
    decoder->Start();
    decoder->Start();
    EXPECT_EQ(out.sources, 1);
    EXPECT_TRUE(out.running);
    decoder->Release();
    EXPECT_EQ(out.sources, 0);
}

// The queue holds 32 packets; a push past that (a caller that did not ask) is dropped. Packets
// from a file take its bytes; a short read queues nothing and says so.
TEST(Mp3Decoder, PacketQueue)
{
    C_fake_audio_out out(22050, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    uint8_t byte = 0;
    for (int i = 0; i < 32; i++) {
        EXPECT_TRUE(decoder->CanAcceptPacket());
        decoder->PushPacket(&byte, 1);
    }
    EXPECT_FALSE(decoder->CanAcceptPacket());
    EXPECT_EQ(decoder->GetQueuedCount(), 32);
    decoder->PushPacket(&byte, 1);
    EXPECT_EQ(decoder->GetQueuedCount(), 32);
    decoder->Release();

    std::string avi = MakeAvi("file", {22050, STEREO, 64, TONE, 1});
    S_avi_audio audio = ReadAudio(avi);
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t> &chunk : audio.chunks)
        stream.insert(stream.end(), chunk.begin(), chunk.end());
    WriteFile(g_root + "/stream.mp3", stream);
    C_file file;
    ASSERT_TRUE(file.Open(u"\\stream.mp3", FILE_READ));
    C_mp3_decoder *from_file = CreateMp3Decoder(&out, 0);
    EXPECT_TRUE(from_file->PushPacketFromStream(file, uint32_t(stream.size()) - 10));
    EXPECT_FALSE(from_file->PushPacketFromStream(file, 11));
    EXPECT_EQ(from_file->GetQueuedCount(), 1);
    std::vector<int16_t> pcm = DecodeAll(from_file, {});
    from_file->Release();
    C_mp3_decoder *from_memory = CreateMp3Decoder(&out, 0);
    std::vector<int16_t> want = DecodeAll(from_memory, {std::vector<uint8_t>(stream.begin(), stream.end() - 10)});
    from_memory->Release();
    EXPECT_GT(pcm.size(), 10000u);
    EXPECT_EQ(pcm, want);
}

}  // namespace

namespace {

// The sound decoded but not yet taken by the output, in ms: it grows with Decode and falls to 0
// as Mix takes it (the end of a file waits for it).
TEST(Mp3Decoder, UnplayedSoundIsCountedUntilMixed)
{
    C_fake_audio_out out(22050, 2);
    C_mp3_decoder *decoder = CreateMp3Decoder(&out, 0);
    EXPECT_EQ(decoder->GetUnplayedMs(), 0u);
    S_avi_audio audio = ReadAudio(MakeAvi("unplayed", {22050, STEREO, 64, TONE, 1}));
    for (size_t i = 0; i < audio.chunks.size() && decoder->CanAcceptPacket(); i++)
        decoder->PushPacket(audio.chunks[i].data(), uint32_t(audio.chunks[i].size()));
    decoder->Decode(100);
    uint32_t bytes = decoder->GetWrittenBytes();
    ASSERT_GT(bytes, 0u);
    // The ring's sound, and a frame that waits for room in it.
    const double in_ring = bytes * 1000.0 / (22050 * 4);
    EXPECT_GE(double(decoder->GetUnplayedMs()), in_ring);
    EXPECT_LE(double(decoder->GetUnplayedMs()), in_ring + 1152 * 1000.0 / 22050 + 1);
    std::vector<int16_t> pcm(bytes / 2);
    decoder->Mix(pcm.data(), uint32_t(pcm.size()), C_audio_out::MIX_GAIN);
    EXPECT_LE(decoder->GetUnplayedMs(), 1152 * 1000 / 22050 + 1);
    decoder->Decode(0);   // the waiting frame goes into the ring, nothing more is decoded
    uint32_t more = decoder->GetWrittenBytes() - bytes;
    pcm.resize(more / 2);
    decoder->Mix(pcm.data(), uint32_t(pcm.size()), C_audio_out::MIX_GAIN);
    EXPECT_EQ(decoder->GetUnplayedMs(), 0u);
    decoder->Release();
}

}  // namespace
