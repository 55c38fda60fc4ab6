// Hostile AVI files: sizes that wrap when 8 is added, positions that would run backwards, lists
// that would loop, truncated chunks, index entries and pages past the file, huge entry counts, a
// zero bit rate, runs of audio chunks that would merge without bound, an index without the
// stream's entries; then a bounded random mutation run over the fixtures. Every file is parsed,
// read to its end, its indexes walked and sought: no crash, no hang, no read outside a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <unistd.h>

#include "avi_index.h"
#include "avi_seek.h"
#include "avi_test_support.h"

using namespace avi_test;

namespace {

class C_null_host : public C_avi_seek_host {
public:
    void DecodeVideoPacket(C_media_screen &screen, S_packet &, S_video_frame &, bool) override
    {
        ++screen.decode_counter;
        ++decodes;
    }
    void CreateAudioDecoder(C_media_screen &screen) override
    {
        C_recording_decoder *d = new C_recording_decoder;
        screen.audio_decoder = d;
        d->Release();
    }
    void OnSeekDone(C_media_screen &) override {}
    void SetPaused(C_media_screen &screen, bool paused, bool, int32_t) override { screen.paused = paused; }
    int decodes = 0;
};

struct S_outcome {
    bool opened = false;
    int32_t last_result = -1;
    size_t audio_bytes = 0, largest_audio = 0;
    int32_t index_kind = 0;
    int32_t av_offset = 0;
};

// Everything the player does with a file, each loop bounded by what the file can hold.
S_outcome Exercise(const std::string &path)
{
    S_outcome o;
    std::unique_ptr<C_avi_screen> screen = OpenScreen(path);
    if (!screen->file.IsOpen() || !ParseAviContainer(*screen))
        return o;
    o.opened = true;
    o.av_offset = screen->av_offset;
    const uint32_t size = screen->file.GetSize();
    C_null_host host;
    if (screen->chosen_audio >= 0)
        host.CreateAudioDecoder(*screen);
    const uint64_t bound = uint64_t(size) / 8 + 16;
    uint64_t steps = 0;
    for (; steps < bound; ++steps) {
        o.last_result = ReadAviPacket(*screen, 0);
        if (o.last_result != PACKET_READ)
            break;
        while (screen->packet_ring.count)
            screen->packet_ring.PopOldest();
    }
    EXPECT_LT(steps, bound) << path << ": the movi list did not end";
    if (C_recording_decoder *d = static_cast<C_recording_decoder *>(screen->audio_decoder.Get())) {
        for (const std::vector<uint8_t> &p : d->packets) {
            o.audio_bytes += p.size();
            o.largest_audio = std::max(o.largest_audio, p.size());
        }
    }
    o.index_kind = GetAviIndexKind(*screen);
    // Walks of both streams both ways.
    for (int audio = 0; audio < 2 && o.index_kind; ++audio) {
        std::unique_ptr<C_avi_index> walk;
        if (o.index_kind == 1)
            walk.reset(new C_idx1_index(screen->file, screen->movi_start, screen->idx1_position,
                                        audio ? screen->audio_stream_number : screen->video_stream_number));
        else
            walk.reset(new C_odml_index(screen->file, audio ? screen->audio_index_pages : screen->video_index_pages));
        uint64_t n = 0;
        for (; !walk->AtEnd() && n <= bound; ++n)
            walk->Next();
        EXPECT_LE(n, bound) << path;
        for (n = 0; !walk->AtFirst() && n <= bound; ++n)
            walk->Previous();
        EXPECT_LE(n, bound + 1) << path;
    }
    for (uint32_t target : {0u, screen->duration / 2, screen->duration + 1000}) {
        S_video_frame frame = S_video_frame();
        host.decodes = 0;
        SeekAviTo(*screen, target, frame, host);
        EXPECT_LE(uint64_t(host.decodes), bound) << path;
        for (steps = 0; steps < 200 && ReadAviPacket(*screen, 0) == PACKET_READ; ++steps)
            screen->packet_ring.Clear();
    }
    return o;
}

size_t Find(const std::vector<uint8_t> &d, const char *id, size_t from = 0)
{
    auto it = std::search(d.begin() + long(from), d.end(), id, id + 4);
    return it == d.end() ? std::string::npos : size_t(it - d.begin());
}

void Put32(std::vector<uint8_t> &d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

const S_make BASE = {"m4v_176x144_25", "176x144", "25", 3, "-c:v mpeg4 -g 12 -bf 0 -c:a libmp3lame -b:a 64k"};

}    // namespace

TEST(AviHostile, NamedDamage)
{
    const std::string base = Make(BASE);
    const std::vector<uint8_t> good = HostFile(base);
    const std::vector<uint8_t> odml = HostFile(Rewrite(base, "base_odml_7", "odml:7"));
    const size_t movi = Find(good, "movi") + 4;   // first chunk inside movi
    const size_t idx1 = Find(good, "idx1");
    const size_t hdrl = Find(good, "hdrl");
    const size_t indx = Find(odml, "indx");
    const size_t ix00 = Find(odml, "ix00");
    ASSERT_NE(indx, std::string::npos);
    struct S_case {
        const char *name;
        const std::vector<uint8_t> *source;
        std::function<void(std::vector<uint8_t> &)> damage;
        bool opens;
    } cases[] = {
        {"movi chunk size wraps with 8 added", &good, [&](std::vector<uint8_t> &d) { Put32(d, movi + 4, 0xFFFFFFF8); }, true},
        {"movi chunk size all ones", &good, [&](std::vector<uint8_t> &d) { Put32(d, movi + 4, 0xFFFFFFFF); }, true},
        {"hdrl size wraps", &good, [&](std::vector<uint8_t> &d) { Put32(d, hdrl - 4, 0xFFFFFFFC); }, true},
        {"strl list of size 0", &good, [&](std::vector<uint8_t> &d) { Put32(d, Find(d, "strl") - 4, 0); }, false},
        {"movi list size wraps", &good, [&](std::vector<uint8_t> &d) { Put32(d, movi - 8, 0xFFFFFFFE); }, true},
        {"rec list of size 0", &good, [&](std::vector<uint8_t> &d) {
             memcpy(&d[movi], "LIST", 4);
             Put32(d, movi + 4, 0);
         }, true},
        {"truncated in movi", &good, [&](std::vector<uint8_t> &d) { d.resize(movi + 20000); }, true},
        {"truncated in a chunk header", &good, [&](std::vector<uint8_t> &d) { d.resize(movi + 4); }, true},
        {"truncated in hdrl", &good, [&](std::vector<uint8_t> &d) { d.resize(hdrl + 300); }, false},
        {"idx1 entries past the file", &good, [&](std::vector<uint8_t> &d) {
             for (size_t e = idx1 + 8; e + 16 <= d.size(); e += 16)
                 Put32(d, e + 8, 0xFFFFFF00u - uint32_t(e));
         }, true},
        {"idx1 size beyond the file", &good, [&](std::vector<uint8_t> &d) { Put32(d, idx1 + 4, 0xFFFFFFF0); }, true},
        {"idx1 without the audio stream's entries", &good, [&](std::vector<uint8_t> &d) {
             for (size_t e = idx1 + 8; e + 16 <= d.size(); e += 16)
                 if (d[e + 1] == '1')
                     d[e + 1] = '7';
         }, true},
        {"idx1 without any entry of the streams", &good, [&](std::vector<uint8_t> &d) {
             for (size_t e = idx1 + 8; e + 16 <= d.size(); e += 16)
                 d[e] = 'x';
         }, true},
        {"super index count huge", &odml, [&](std::vector<uint8_t> &d) { Put32(d, indx + 12, 0x7FFFFFFF); }, true},
        {"super index page past the file", &odml, [&](std::vector<uint8_t> &d) { Put32(d, indx + 8 + 24, 0xFFFFFF00); }, true},
        {"standard index count huge", &odml, [&](std::vector<uint8_t> &d) { Put32(d, ix00 + 8 + 4, 0x40000000); }, true},
        {"standard index entries past the file", &odml, [&](std::vector<uint8_t> &d) {
             for (size_t e = ix00 + 32; e < ix00 + 32 + 8 * 7; e += 8)
                 Put32(d, e, 0xFFFFF000);
         }, true},
    };
    for (const S_case &c : cases) {
        std::vector<uint8_t> bad = *c.source;
        c.damage(bad);
        std::string path = Root() + "/named_damage.avi";
        WriteHostFile(path, bad);
        S_outcome o = Exercise(path);
        EXPECT_EQ(o.opened, c.opens) << c.name;
        if (o.opened) {
            EXPECT_NE(o.last_result, PACKET_READ) << c.name;
        }
    }
}

TEST(AviHostile, ZeroBitRateSeeksWithoutDividing)
{
    S_outcome o = Exercise(Rewrite(Make(BASE), "base_mp3wid", "mp3wid"));
    EXPECT_TRUE(o.opened);
    EXPECT_EQ(o.index_kind, 1);
    EXPECT_GT(o.audio_bytes, 0u);
}

TEST(AviHostile, ConsecutiveAudioChunksMergeWithinABound)
{
    // 3000 directly consecutive audio chunks of 200 bytes in movi.
    std::vector<uint8_t> d = HostFile(Make(BASE));
    const size_t movi = Find(d, "movi") + 4;
    d.resize(movi);
    std::vector<uint8_t> chunk(208, 0xFF);
    memcpy(chunk.data(), "01wb", 4);
    Put32(chunk, 4, 200);
    for (int i = 0; i < 3000; ++i)
        d.insert(d.end(), chunk.begin(), chunk.end());
    Put32(d, movi - 8, uint32_t(d.size() - movi + 4));
    Put32(d, 4, uint32_t(d.size() - 8));
    std::string path = Root() + "/audio_run.avi";
    WriteHostFile(path, d);
    S_outcome o = Exercise(path);
    ASSERT_TRUE(o.opened);
    EXPECT_EQ(o.audio_bytes, 3000u * 200);
    EXPECT_LE(o.largest_audio, 256u * 1024);
    // Audio but no video chunk in movi.
    EXPECT_EQ(o.av_offset, 249);
}

// The base file's headers with a movi list of the given chunks (id and body size, bodies of a
// running byte pattern); returns its path.
struct S_movi_chunk {
    const char *id;
    uint32_t size;
};
std::string WithMovi(const std::string &name, const std::vector<S_movi_chunk> &chunks)
{
    std::vector<uint8_t> d = HostFile(Make(BASE));
    const size_t movi = Find(d, "movi") + 4;
    d.resize(movi);
    for (const S_movi_chunk &c : chunks) {
        size_t at = d.size();
        d.resize(at + 8 + c.size + (c.size & 1));
        memcpy(&d[at], c.id, 4);
        Put32(d, at + 4, c.size);
        for (uint32_t i = 0; i < c.size; ++i)
            d[at + 8 + i] = uint8_t(at + i);
    }
    Put32(d, movi - 8, uint32_t(d.size() - movi + 4));
    Put32(d, 4, uint32_t(d.size() - 8));
    std::string path = Root() + "/" + name + ".avi";
    WriteHostFile(path, d);
    return path;
}

// A run of directly consecutive audio chunks is read as one packet. Cut short under the reader
// (a storage card pulled while the file plays), the run's read fails: the reader says so and
// queues nothing, so the decoder never gets bytes that were not read. A run of empty chunks
// reads nothing and queues one empty packet (the sanitizer build saw a null pointer reach the
// copy there).
TEST(AviHostile, MergedAudioChunksThatCannotBeRead)
{
    std::vector<S_movi_chunk> run(20, S_movi_chunk{"01wb", 3000});
    const std::string cut = WithMovi("audio_run_cut", run);
    std::unique_ptr<C_avi_screen> screen = ParseScreen(cut);
    ASSERT_TRUE(screen);
    C_null_host host;
    host.CreateAudioDecoder(*screen);
    C_recording_decoder *decoder = static_cast<C_recording_decoder *>(screen->audio_decoder.Get());
    // The file now ends half-way through the eleventh chunk's body.
    const size_t movi = Find(HostFile(cut), "movi") + 4;
    ASSERT_EQ(truncate(cut.c_str(), off_t(movi + 10 * 3008 + 8 + 1500)), 0);
    EXPECT_EQ(ReadAviPacket(*screen, 0), PACKET_ERROR);
    EXPECT_TRUE(decoder->packets.empty());

    std::vector<S_movi_chunk> empty(4, S_movi_chunk{"01wb", 0});
    empty.push_back({"00dc", 16});
    empty.push_back({"01wb", 200});
    screen = ParseScreen(WithMovi("audio_run_empty", empty));
    ASSERT_TRUE(screen);
    host.CreateAudioDecoder(*screen);
    decoder = static_cast<C_recording_decoder *>(screen->audio_decoder.Get());
    for (int i = 0; i < 8 && ReadAviPacket(*screen, 0) == PACKET_READ; ++i)
        screen->packet_ring.Clear();
    ASSERT_EQ(decoder->packets.size(), 2u);
    EXPECT_EQ(decoder->packets[0].size(), 0u);
    EXPECT_EQ(decoder->packets[1].size(), 200u);
}

// OpenDML standard index pages, some of them empty: walked forward to the end and back to the
// first entry, the walk stands at the same entries with the same numbers and totals both ways,
// and a step back from the first entry stays there (an empty first page once took it to that
// page, with the entry's position from the wrong page and the numbers out of step).
TEST(AviHostile, OpenDmlEmptyPagesWalkedBothWays)
{
    const std::vector<std::vector<uint32_t>> layouts = {{0, 3, 2}, {3, 0, 2}, {0, 0, 4}, {2, 0, 0}, {0, 1}, {0, 0}};
    for (size_t l = 0; l < layouts.size(); ++l) {
        SCOPED_TRACE(l);
        std::vector<uint8_t> d;
        C_buffer<uint32_t> pages;
        pages.Resize(uint32_t(layouts[l].size()));
        uint32_t entry = 0;
        for (size_t p = 0; p < layouts[l].size(); ++p) {
            pages[uint32_t(p)] = uint32_t(d.size());
            size_t at = d.size();
            d.resize(at + 32 + 8 * layouts[l][p]);
            Put32(d, at, FourCc("ix00"));
            Put32(d, at + 4, uint32_t(24 + 8 * layouts[l][p]));
            Put32(d, at + 8, 2 | 1 << 24);
            Put32(d, at + 12, layouts[l][p]);
            Put32(d, at + 16, FourCc("00dc"));
            Put32(d, at + 20, 1000 * uint32_t(p + 1));   // each page its own base offset
            for (uint32_t i = 0; i < layouts[l][p]; ++i, ++entry) {
                Put32(d, at + 32 + 8 * i, 16 * entry);
                Put32(d, at + 36 + 8 * i, 10 + entry);
            }
        }
        const std::string path = Root() + "/odml_pages.bin";
        WriteHostFile(path, d);
        std::unique_ptr<C_avi_screen> screen = OpenScreen(path);
        C_odml_index walk(screen->file, pages);
        struct S_step {
            uint32_t offset, size, total;
            int32_t number;
            bool operator==(const S_step &o) const
            {
                return offset == o.offset && size == o.size && total == o.total && number == o.number;
            }
        };
        auto here = [&] { return S_step{walk.GetOffset(), walk.GetSize(), walk.running_total, walk.entry_number}; };
        std::vector<S_step> forward;
        for (; !walk.AtEnd() && forward.size() <= entry; walk.Next())
            forward.push_back(here());
        ASSERT_EQ(forward.size(), entry);
        for (size_t i = forward.size(); i-- > 0;) {
            ASSERT_FALSE(walk.AtFirst()) << i;
            EXPECT_EQ(walk.Previous(), forward[i].size);
            EXPECT_TRUE(here() == forward[i]) << i;
        }
        EXPECT_TRUE(walk.AtFirst());
        if (entry == 0)
            continue;
        EXPECT_EQ(walk.Previous(), 0u);
        EXPECT_TRUE(here() == forward[0]);
        walk.Next();
        if (entry > 1)
            EXPECT_TRUE(here() == forward[1]);
        else
            EXPECT_TRUE(walk.AtEnd());
    }
}

TEST(AviHostile, MutationRunOverTheFixtures)
{
    const std::string base = Make(BASE);
    const std::vector<std::string> fixtures = {
        base,
        Rewrite(base, "base_odml_7", "odml:7"),
        Rewrite(base, "base_rec", "rec"),
        Rewrite(base, "base_absolute", "absolute"),
        Rewrite(Make({"two_audio", "176x144", "25", 2, "-map 0:v -map 1:a -map 1:a -c:v mpeg4 -c:a libmp3lame -b:a 64k"}),
                "two_audio_odml", "odml:5"),
    };
    std::mt19937 random(19);
    int opened = 0, runs = 0;
    for (const std::string &fixture : fixtures) {
        const std::vector<uint8_t> clean = HostFile(fixture);
        ASSERT_GT(clean.size(), 4096u);
        const size_t movi = Find(clean, "movi");
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> d = clean;
            int edits = 1 + int(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // Mostly the headers and the indexes, where sizes and positions live.
                size_t at;
                switch (random() % 3) {
                case 0: at = random() % movi; break;
                case 1: at = d.size() - 1 - random() % std::min<size_t>(d.size(), 4096); break;
                default: at = random() % d.size(); break;
                }
                if (random() % 2)
                    d[at] = uint8_t(random());
                else if (at + 4 <= d.size())
                    Put32(d, at, random() % 2 ? uint32_t(random()) : 0xFFFFFFF8u + (random() % 8));
            }
            if (random() % 8 == 0)
                d.resize(random() % d.size());
            std::string path = Root() + "/mutated.avi";
            WriteHostFile(path, d);
            opened += Exercise(path).opened;
            ++runs;
        }
    }
    EXPECT_GT(opened, runs / 4);
}
