// The AVI container against ffprobe: real ffmpeg files (mpeg4 and libxvid, MP3 audio, several
// sizes, 25 and 29.97 fps, with and without B frames, two audio streams, video after audio,
// a global header) and their rewritten layouts (absolute idx1, no idx1, OpenDML, rec lists,
// JUNK and strn, video first, MP3 formats without a bit rate or too short). The packets the
// reader hands out (stream, size, position) and the index walks (position, size, key flag)
// equal ffprobe's list; the header fields, A/V offset and index kind follow the file.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>

#include <cstring>

#include "avi_index.h"
#include "avi_test_support.h"

using namespace avi_test;

namespace {

struct S_read {
    bool video;
    uint32_t size;
    uint64_t pos;
    int32_t time;
};

// Everything ReadPacket hands out, in order, until the end of movi.
std::vector<S_read> ReadAll(C_avi_screen &screen, C_recording_decoder *decoder, int32_t &result)
{
    std::vector<S_read> out;
    for (int guard = 0; guard < 100000; ++guard) {
        uint64_t at = screen.file.GetStream()->GetPosition();
        int32_t before_ring = screen.packet_ring.count;
        size_t before_audio = decoder ? decoder->packets.size() : 0;
        result = ReadAviPacket(screen, 0);
        if (result != PACKET_READ)
            return out;
        if (screen.packet_ring.count > before_ring) {
            S_packet &p = screen.packet_ring.At(screen.packet_ring.count - 1);
            out.push_back({true, p.data.Count() - 8, at + 8, p.time});
            screen.packet_ring.PopOldest();
        } else if (decoder && decoder->packets.size() > before_audio) {
            out.push_back({false, uint32_t(decoder->packets.back().size()), at + 8, 0});
        }
    }
    ADD_FAILURE() << "no end";
    return out;
}

// ffprobe's packets as the reader hands them out: the video stream's and the chosen audio
// stream's, empty video chunks left out (ffprobe lists none), directly consecutive audio chunks
// as one packet.
std::vector<S_read> Expected(const std::vector<S_probe_packet> &probe, int video, int audio)
{
    std::vector<S_read> out;
    uint64_t audio_end = 0;
    for (const S_probe_packet &p : probe) {
        if (p.stream == video) {
            out.push_back({true, p.size, p.pos, 0});
        } else if (p.stream == audio) {
            if (!out.empty() && !out.back().video && p.pos == audio_end + 8)
                out.back().size += p.size;
            else
                out.push_back({false, p.size, p.pos, 0});
            audio_end = p.pos + p.size + (p.size & 1);
        }
    }
    return out;
}

void ExpectSameReads(const std::vector<S_read> &got, const std::vector<S_read> &want, const std::string &name)
{
    std::vector<S_read> filtered;
    for (const S_read &r : got)
        if (!(r.video && r.size == 0))
            filtered.push_back(r);
    ASSERT_EQ(filtered.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(filtered[i].video, want[i].video) << name << " packet " << i;
        EXPECT_EQ(filtered[i].size, want[i].size) << name << " packet " << i;
        ASSERT_EQ(filtered[i].pos, want[i].pos) << name << " packet " << i;
    }
}

// The index walk of one stream as (body position, size, key), empty chunks left out.
std::vector<S_probe_packet> Walk(C_avi_index &index, int stream)
{
    std::vector<S_probe_packet> out;
    int32_t number = 0;
    uint32_t total = 0;
    for (; !index.AtEnd(); index.Next()) {
        EXPECT_EQ(index.entry_number, number++);
        EXPECT_EQ(index.running_total, total);
        total += index.GetSize();
        if (index.GetSize())
            out.push_back({stream, index.GetSize(), uint64_t(index.GetOffset()) + 8, index.IsKeyFrame()});
    }
    return out;
}

void ExpectSameWalk(C_avi_index &index, const std::vector<S_probe_packet> &probe, int probe_stream,
                    const std::string &name)
{
    std::vector<S_probe_packet> want;
    for (const S_probe_packet &p : probe)
        if (p.stream == probe_stream)
            want.push_back(p);
    std::vector<S_probe_packet> got = Walk(index, probe_stream);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].pos, want[i].pos) << name << " entry " << i;
        EXPECT_EQ(got[i].size, want[i].size) << name << " entry " << i;
        // ffprobe's parser marks the placeholder chunks of packed B frames (a few bytes
        // behind a key frame) by their picture type; the index does not.
        if (got[i].size > 8) {
            EXPECT_EQ(got[i].key, want[i].key) << name << " entry " << i;
        }
    }
    // Back from the end to the first entry, the totals falling back to 0.
    int steps = 0;
    while (!index.AtFirst() && steps < 100000) {
        index.Previous();
        ++steps;
    }
    EXPECT_EQ(index.entry_number, 0) << name;
    EXPECT_EQ(index.running_total, 0u) << name;
}

const S_make BASE = {"m4v_176x144_25", "176x144", "25", 3, "-c:v mpeg4 -g 12 -bf 0 -c:a libmp3lame -b:a 64k"};

const S_make REAL_FILES[] = {
    BASE,
    {"m4v_320x240_2997_b", "320x240", "30000/1001", 3, "-c:v mpeg4 -g 15 -bf 2 -c:a libmp3lame -b:a 96k"},
    {"xvid_240x176_25_b", "240x176", "25", 3, "-c:v libxvid -g 12 -bf 1 -c:a libmp3lame -b:a 64k"},
    {"xvid_352x288_2997", "352x288", "30000/1001", 2, "-c:v libxvid -g 15 -bf 0 -c:a libmp3lame -b:a 128k -ac 2"},
    {"two_audio", "176x144", "25", 2, "-map 0:v -map 1:a -map 1:a -c:v mpeg4 -c:a libmp3lame -b:a 64k"},
    {"video_second", "176x144", "25", 2, "-map 1:a -map 0:v -c:v mpeg4 -c:a libmp3lame -b:a 64k"},
    {"global_header", "176x144", "25", 2, "-c:v mpeg4 -flags +global_header -c:a libmp3lame -b:a 64k"},
};

// Reads a file whole and checks its packets and index walks against ffprobe.
void CheckAgainstProbe(const std::string &path, const std::string &name, int32_t index_kind)
{
    std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
    ASSERT_TRUE(screen) << name;
    int video, audio;
    ProbeStreams(path, video, audio);
    std::vector<S_probe_packet> probe = Probe(path);
    ASSERT_FALSE(probe.empty()) << name;
    C_recording_decoder *decoder = nullptr;
    if (screen->chosen_audio >= 0) {
        decoder = new C_recording_decoder;
        screen->audio_decoder = decoder;
        decoder->Release();
    }
    EXPECT_EQ(screen->video_stream_number, video) << name;
    int32_t result;
    std::vector<S_read> got = ReadAll(*screen, decoder, result);
    EXPECT_EQ(result, PACKET_END) << name;
    // The end of movi ends the audio stream, behind its last packet.
    if (decoder) {
        EXPECT_EQ(decoder->ended_at, int(decoder->packets.size())) << name;
    }
    // The first video packet carries the stream's global header in front of the chunk.
    for (S_read &r : got) {
        if (r.video) {
            r.size -= screen->video_header.Count();
            break;
        }
    }
    ExpectSameReads(got, Expected(probe, video, screen->chosen_audio >= 0 ? audio : -1), name);

    EXPECT_EQ(GetAviIndexKind(*screen), index_kind) << name;
    if (index_kind == 0)
        return;
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 1 && screen->chosen_audio < 0)
            break;
        int stream = kind == 0 ? screen->video_stream_number : screen->audio_stream_number;
        std::unique_ptr<C_avi_index> walk;
        if (index_kind == 1)
            walk.reset(new C_idx1_index(screen->file, screen->movi_start, screen->idx1_position, stream));
        else
            walk.reset(new C_odml_index(screen->file, kind ? screen->audio_index_pages : screen->video_index_pages));
        ExpectSameWalk(*walk, probe, kind == 0 ? video : audio, name + (kind ? " audio" : " video"));
    }
}

}    // namespace

TEST(AviContainer, RealFilesReadAsFfprobeListsThem)
{
    for (const S_make &m : REAL_FILES) {
        std::string path = Make(m);
        CheckAgainstProbe(path, m.name, 1);
        std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
        ASSERT_TRUE(screen);
        int w, h;
        sscanf(m.size, "%dx%d", &w, &h);
        EXPECT_EQ(screen->frame_width, w) << m.name;
        EXPECT_EQ(screen->frame_height, h) << m.name;
        EXPECT_EQ(screen->fourcc, FourCc("XVID")) << m.name;
        const uint32_t frame_time = std::string(m.rate) == "25" ? 640 : 534;
        EXPECT_EQ(screen->frame_time, frame_time) << m.name;
        EXPECT_NEAR(double(screen->duration), m.seconds * 1000, 100) << m.name;
        ASSERT_GE(screen->chosen_audio, 0) << m.name;
        const S_audio_stream_info &a = screen->audio_streams[0];
        EXPECT_EQ(a.format_tag, AUDIO_FORMAT_MP3) << m.name;
        EXPECT_EQ(a.sample_rate, 22050) << m.name;
        EXPECT_GT(a.bit_rate, 0u) << m.name;
        EXPECT_EQ(screen->audio_streams.Count(), std::string(m.name) == "two_audio" ? 2u : 1u) << m.name;
        EXPECT_EQ(screen->video_header.Count() != 0, std::string(m.name) == "global_header") << m.name;
    }
}

TEST(AviContainer, RewrittenLayoutsReadAndIndexAsFfprobeListsThem)
{
    const std::string base = Make(BASE);
    struct S_case {
        const char *modes;
        int32_t index_kind;
    } cases[] = {
        {"absolute", 1}, {"noidx1", 0}, {"odml", 2}, {"odml:7", 2}, {"rec", 1}, {"rec,odml:5", 2},
        {"junk", 1}, {"videofirst", 1}, {"rec,absolute", 1}, {"junk,odml:3", 2},
    };
    for (const S_case &c : cases) {
        std::string name = std::string("base_") + c.modes;
        for (char &ch : name)
            if (ch == ',' || ch == ':')
                ch = '_';
        CheckAgainstProbe(Rewrite(base, name, c.modes), name, c.index_kind);
    }
    // OpenDML indexes of a third stream or of a video stream that is not stream 0: each stream's
    // pages are its own.
    CheckAgainstProbe(Rewrite(Make(REAL_FILES[4]), "two_audio_odml", "odml:5"), "two_audio_odml", 2);
    CheckAgainstProbe(Rewrite(Make(REAL_FILES[5]), "video_second_odml", "odml"), "video_second_odml", 2);
}

TEST(AviContainer, OpenDmlNeedsTheAudioPagesWhenThereIsAudio)
{
    std::unique_ptr<C_avi_screen> screen = ParseScreen(Rewrite(Make(BASE), "base_odml_7", "odml:7"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetAviIndexKind(*screen), 2);
    screen->audio_index_pages.Resize(0);
    EXPECT_EQ(GetAviIndexKind(*screen), 0);
    screen->chosen_audio = -1;
    EXPECT_EQ(GetAviIndexKind(*screen), 2);
}

TEST(AviContainer, OpenDmlWindowOf4096Entries)
{
    // One page of 5000 entries: entry i at offset 16 i, size i, every 10th a key frame.
    std::vector<uint8_t> d(32 + 5000 * 8);
    auto put = [&](size_t at, uint32_t v) { memcpy(&d[at], &v, 4); };
    put(0, FourCc("ix00"));
    put(4, uint32_t(d.size() - 8));
    put(8, 2 | 1 << 24);
    put(12, 5000);
    put(16, FourCc("00dc"));
    put(20, 1000);    // base offset
    for (uint32_t i = 0; i < 5000; ++i) {
        put(32 + 8 * i, 16 * i);
        put(36 + 8 * i, i | (i % 10 ? 0x80000000u : 0));
    }
    std::string path = Root() + "/odml_5000.bin";
    WriteHostFile(path, d);
    std::unique_ptr<C_avi_screen> screen = OpenScreen(path);
    C_buffer<uint32_t> pages;
    pages.Resize(1);
    pages[0] = 0;
    C_odml_index index(screen->file, pages);
    EXPECT_EQ(index.WindowStart(), 0);
    EXPECT_EQ(index.WindowCount(), 4096);
    for (int i = 0; i < 4096; ++i)
        index.Next();
    EXPECT_EQ(index.WindowStart(), 4096);
    EXPECT_EQ(index.WindowCount(), 904);
    EXPECT_EQ(index.GetOffset(), 16u * 4096 + 1000 - 8);
    EXPECT_EQ(index.GetSize(), 4096u);
    EXPECT_FALSE(index.IsKeyFrame());
    EXPECT_EQ(index.Previous(), 4095u);
    EXPECT_EQ(index.WindowStart(), 0);
    EXPECT_EQ(index.WindowCount(), 4096);
    EXPECT_EQ(index.entry_number, 4095);
    while (index.entry_number > 4090)
        index.Previous();
    EXPECT_TRUE(index.IsKeyFrame());
    for (int i = 0; i < 910; ++i)
        index.Next();
    EXPECT_TRUE(index.AtEnd());
}

TEST(AviContainer, Idx1OffsetsRelativeOrAbsolute)
{
    const std::string base = Make(BASE);
    for (const char *modes : {"rec", "absolute"}) {
        std::unique_ptr<C_avi_screen> screen = ParseScreen(Rewrite(base, std::string("base_") + modes, modes));
        ASSERT_TRUE(screen);
        C_idx1_index index(screen->file, screen->movi_start, screen->idx1_position, 0);
        EXPECT_EQ(index.IsRelative(screen->movi_start), std::string(modes) == "rec") << modes;
    }
}

TEST(AviContainer, AvOffsetFromTheFirstChunks)
{
    const std::string base = Make(BASE);
    // ffmpeg writes audio first: 250 ms less the audio before the first video chunk.
    std::unique_ptr<C_avi_screen> screen = ParseScreen(base);
    ASSERT_TRUE(screen);
    int video, audio;
    ProbeStreams(base, video, audio);
    uint64_t before = 0;
    for (const S_probe_packet &p : Probe(base)) {
        if (p.stream == video)
            break;
        before += p.size;
    }
    ASSERT_GT(before, 0u);
    EXPECT_EQ(screen->av_offset, 250 - int32_t(before * 8000 / screen->audio_streams[0].bit_rate));
    // One video chunk before the first audio chunk: one frame time more.
    screen = ParseScreen(Rewrite(base, "base_videofirst", "videofirst"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->av_offset, 40 + 250);
}

TEST(AviContainer, Mp3FormatsWithoutBitRateOrTooShort)
{
    const std::string base = Make(BASE);
    // wID 2: the channels are known, the bit rate is not; the audio plays, time is the video's.
    std::unique_ptr<C_avi_screen> screen = ParseScreen(Rewrite(base, "base_mp3wid", "mp3wid"));
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->chosen_audio, 0);
    EXPECT_EQ(screen->audio_streams[0].bit_rate, 0u);
    EXPECT_EQ(screen->audio_streams[0].channels, 1);
    EXPECT_EQ(AudioBytesToMs(*screen, 100000), 0u);
    EXPECT_EQ(screen->av_offset, 250);
    C_recording_decoder *decoder = new C_recording_decoder;
    screen->audio_decoder = decoder;
    decoder->Release();
    int32_t result;
    std::vector<S_read> reads = ReadAll(*screen, decoder, result);
    EXPECT_EQ(result, PACKET_END);
    EXPECT_FALSE(decoder->packets.empty());
    // Video times keep the frame rate (no correction from audio bytes without a bit rate).
    int n = 0;
    for (const S_read &r : reads) {
        if (r.video) {
            EXPECT_EQ(r.time, std::min(n * 40 + 250, int32_t(screen->duration))) << n;
            ++n;
        }
    }

    // 28 bytes: the stream is not recognised and the file plays silently.
    screen = ParseScreen(Rewrite(base, "base_strf28", "strf28"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->chosen_audio, -1);
    EXPECT_EQ(screen->audio_streams.Count(), 1u);
    EXPECT_EQ(screen->audio_streams[0].channels, 0);
    EXPECT_EQ(screen->audio_streams[0].format_tag, 0u);
}

TEST(AviContainer, FullRingOrDecoderLeavesTheChunkForTheNextCall)
{
    std::unique_ptr<C_avi_screen> screen = ParseScreen(Make(BASE));
    ASSERT_TRUE(screen);
    C_recording_decoder *decoder = new C_recording_decoder;
    screen->audio_decoder = decoder;
    decoder->Release();
    decoder->accept = 0;
    // The first chunk is audio: refused while the decoder takes nothing, and read once it does.
    uint32_t at = screen->file.GetStream()->GetPosition();
    EXPECT_EQ(ReadAviPacket(*screen, 0), PACKET_FULL);
    EXPECT_EQ(screen->file.GetStream()->GetPosition(), at);
    decoder->accept = 1 << 30;
    // 48 video packets fill the ring; the 49th waits.
    int32_t result = PACKET_READ;
    for (int guard = 0; guard < 1000 && !screen->packet_ring.IsFull(); ++guard)
        ASSERT_EQ(result = ReadAviPacket(*screen, 0), PACKET_READ);
    ASSERT_TRUE(screen->packet_ring.IsFull());
    for (int guard = 0; guard < 100; ++guard) {
        at = screen->file.GetStream()->GetPosition();
        result = ReadAviPacket(*screen, 0);
        if (result != PACKET_READ)
            break;
    }
    EXPECT_EQ(result, PACKET_FULL);
    EXPECT_EQ(screen->file.GetStream()->GetPosition(), at);
    EXPECT_EQ(decoder->ended_at, -1) << "a full ring ended the audio stream";
    int32_t newest = screen->packet_ring.At(47).time;
    screen->packet_ring.PopOldest();
    EXPECT_EQ(ReadAviPacket(*screen, 0), PACKET_READ);
    EXPECT_GT(screen->packet_ring.At(47).time, newest);
    screen->packet_ring.Clear();
    EXPECT_EQ(screen->packet_ring.count, 0);
}

// A file cut off inside movi ends where its last whole chunk does, and so does its audio
// stream: the decoder is told behind the last packet, wherever the cut falls.
TEST(AviContainer, ACutOffFileEndsTheAudioStream)
{
    const std::vector<uint8_t> whole = HostFile(Make(BASE));
    const size_t movi = size_t(std::search(whole.begin(), whole.end(), "movi", "movi" + 4) - whole.begin()) + 4;
    for (size_t cut : {movi + 4, movi + 20000, movi + 20001, whole.size() / 2}) {
        SCOPED_TRACE(cut);
        std::string path = Root() + "/cut_off.avi";
        WriteHostFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
        std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
        ASSERT_TRUE(screen);
        ASSERT_GE(screen->chosen_audio, 0);
        C_recording_decoder *decoder = new C_recording_decoder;
        screen->audio_decoder = decoder;
        decoder->Release();
        int32_t result;
        ReadAll(*screen, decoder, result);
        EXPECT_EQ(result, PACKET_END);
        EXPECT_EQ(decoder->ended_at, int(decoder->packets.size()));
    }
}

TEST(AviContainer, GlobalHeaderGoesAheadOfTheFirstChunk)
{
    std::string path = Make(REAL_FILES[6]);
    std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
    ASSERT_TRUE(screen);
    ASSERT_GT(screen->video_header.Count(), 4u);
    // The stream's layer header starts with a start code.
    EXPECT_EQ(screen->video_header[0], 0);
    EXPECT_EQ(screen->video_header[1], 0);
    EXPECT_EQ(screen->video_header[2], 1);
    int32_t result;
    for (int guard = 0; guard < 100 && screen->packet_ring.count < 2; ++guard)
        ASSERT_EQ(result = ReadAviPacket(*screen, 0), PACKET_READ);
    const uint32_t header = screen->video_header.Count();
    S_packet &first = screen->packet_ring.At(0);
    ASSERT_GT(first.data.Count(), header + 8);
    EXPECT_EQ(memcmp(first.data.Data(), screen->video_header.Data(), header), 0);
    // Only the first packet carries it.
    S_packet &second = screen->packet_ring.At(1);
    EXPECT_NE(memcmp(second.data.Data(), screen->video_header.Data(), 4), 0);
}

TEST(AviContainer, FilesThatAreRefused)
{
    std::vector<uint8_t> good = HostFile(Make(BASE));
    ASSERT_GT(good.size(), 1000u);
    auto at = [&](const char *id) { return size_t(std::search(good.begin(), good.end(), id, id + 4) - good.begin()); };
    struct S_case {
        const char *name;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"not RIFF", 0, FourCc("RIFX")},
        {"not AVI", 8, FourCc("WAVE")},
        {"no movi list", at("movi"), FourCc("mova")},
        {"width 0", at("avih") + 8 + 32, 0},
        {"height 0", at("avih") + 8 + 36, 0},
    };
    for (const S_case &c : cases) {
        std::vector<uint8_t> bad = good;
        memcpy(&bad[c.offset], &c.value, 4);
        std::string path = Root() + "/refused.avi";
        WriteHostFile(path, bad);
        std::unique_ptr<C_avi_screen> screen = OpenScreen(path);
        EXPECT_FALSE(ParseAviContainer(*screen)) << c.name;
    }
    // No frames, and the video strh gives no length: the duration is 0.
    std::vector<uint8_t> bad = good;
    memset(&bad[at("avih") + 8 + 16], 0, 4);
    size_t strh = at("strh");
    memset(&bad[strh + 8 + 32], 0, 4);
    WriteHostFile(Root() + "/refused.avi", bad);
    std::unique_ptr<C_avi_screen> screen = OpenScreen(Root() + "/refused.avi");
    EXPECT_FALSE(ParseAviContainer(*screen)) << "duration 0";
}
