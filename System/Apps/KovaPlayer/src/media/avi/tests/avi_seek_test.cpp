// Seeking through the idx1 and OpenDML indexes to many times, with and without audio: the walk
// lands on the last key frame before the resume point, the picture decoded by the decoder
// library equals ffmpeg's decode of the same frame (PSNR as in the decoder's tests), reading
// resumes with the next frame at its time, and the audio restarts at the chunk whose time is the
// clock. KOVA_TEST_BOTH_CPUS: the decoder library generates its routines at InitCodec.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES Codec_Kova_PPC
#include <gtest/gtest.h>

#include <cmath>

#include "avi_index.h"
#include "avi_seek.h"
#include "avi_test_support.h"
#include "build_product.h"

using namespace avi_test;

namespace {

// The engine's side of a seek: the real decoder binding and a recording audio decoder.
class C_test_host : public C_avi_seek_host {
public:
    void DecodeVideoPacket(C_media_screen &screen, S_packet &packet, S_video_frame &frame, bool skip_b) override
    {
        ++screen.decode_counter;
        frame.ready = DecodeVideoFrame(screen.video_decoder, packet.data.Data(), int32_t(packet.data.Count() - 8),
                                       &frame, skip_b);
        ++decodes;
    }
    void CreateAudioDecoder(C_media_screen &screen) override
    {
        audio_position = screen.file.GetStream()->GetPosition();
        C_recording_decoder *d = new C_recording_decoder;
        screen.audio_decoder = d;
        d->Release();
        ++audio_decoders;
    }
    void OnSeekDone(C_media_screen &) override { ++done; }
    void SetPaused(C_media_screen &screen, bool paused, bool, int32_t caption) override
    {
        screen.paused = paused;
        last_caption = caption;
    }
    int decodes = 0, audio_decoders = 0, done = 0, last_caption = 0;
    uint32_t audio_position = 0;
};

void InstallLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    run_command::RunCommand("cp '" KOVA_PRODUCT(Codec_Kova_PPC) "' '" + Root() + "/'");
}

// ffmpeg's pictures of the file, one per frame interval (empty chunks repeat the picture).
std::vector<uint8_t> Reference(const std::string &avi)
{
    std::string yuv = avi + ".yuv";
    if (!Exists(yuv))
        run_command::RunCommand("ffmpeg -nostdin -v error -y -i '" + avi + "' -vsync cfr -f rawvideo -pix_fmt yuv420p '" +
                                yuv + "'");
    return HostFile(yuv);
}

double Psnr(const S_video_frame &frame, const uint8_t *ref, int w, int h)
{
    double se = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double d = double(frame.y[y * frame.stride + x]) - ref[y * w + x];
            se += d * d;
        }
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) {
            double du = double(frame.u[y * frame.stride / 2 + x]) - ref[w * h + y * w / 2 + x];
            double dv = double(frame.v[y * frame.stride / 2 + x]) - ref[w * h * 5 / 4 + y * w / 2 + x];
            se += du * du + dv * dv;
        }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(w) * h * 1.5 / se);
}

// The video walk of the file's own index.
std::unique_ptr<C_avi_index> VideoWalk(C_avi_screen &screen)
{
    if (GetAviIndexKind(screen) == 2)
        return std::unique_ptr<C_avi_index>(new C_odml_index(screen.file, screen.video_index_pages));
    return std::unique_ptr<C_avi_index>(
        new C_idx1_index(screen.file, screen.movi_start, screen.idx1_position, screen.video_stream_number));
}

struct S_video_entry {
    uint32_t offset;
    bool key;
};

std::vector<S_video_entry> VideoEntries(C_avi_screen &screen)
{
    std::vector<S_video_entry> out;
    std::unique_ptr<C_avi_index> v = VideoWalk(screen);
    for (; !v->AtEnd(); v->Next())
        out.push_back({v->GetOffset(), v->IsKeyFrame()});
    return out;
}

// Seeks one file to each target and checks where it landed.
void CheckSeeks(const std::string &path, const std::string &name, bool with_audio)
{
    InstallLibrary();
    std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->chosen_audio >= 0, with_audio) << name;
    const int w = screen->frame_width, h = screen->frame_height;
    const size_t picture = size_t(w) * h * 3 / 2;
    std::vector<uint8_t> reference = Reference(path);
    const std::vector<S_video_entry> entries = VideoEntries(*screen);
    ASSERT_GT(entries.size(), 20u);
    screen->video_decoder = CreateCodecBinding(u"Codec_Kova_PPC.dll", w, h, screen->fourcc);
    ASSERT_NE(screen->video_decoder, nullptr);
    C_test_host host;
    if (with_audio)
        host.CreateAudioDecoder(*screen);
    const uint32_t frame_ms = screen->frame_time >> 4;
    for (uint32_t target : {1000u, 960u, 0u, 2500u, 480u, 1720u, 40u, 99999u, 1234u}) {
        SCOPED_TRACE(name + " target " + std::to_string(target));
        S_video_frame frame = S_video_frame();
        host.decodes = 0;
        SeekAviTo(*screen, target, frame, host);
        EXPECT_EQ(screen->paused, 0);
        EXPECT_EQ(host.last_caption, 4);
        const int32_t last = int32_t(screen->decode_counter) - 1;    // the last decoded entry
        const int32_t key = last + 1 - host.decodes;
        ASSERT_GE(key, 0);
        ASSERT_LT(last, int32_t(entries.size()));
        // Decoding began at a key frame and passed no later key frame.
        EXPECT_TRUE(entries[size_t(key)].key) << "entry " << key;
        for (int32_t e = key + 1; e <= last; ++e)
            EXPECT_FALSE(entries[size_t(e)].key) << "entry " << e;
        // The picture is ffmpeg's picture of the last decoded frame.
        ASSERT_EQ(frame.ready, 1);
        ASSERT_LE(picture * size_t(last + 1), reference.size());
        EXPECT_GE(Psnr(frame, reference.data() + picture * size_t(last), w, h), 45) << "frame " << last;
        const uint32_t clock = screen->video_clock / 16;
        // The next video packet read is the frame after the last decoded one.
        uint32_t first_audio = 0, video_at = 0;
        bool audio_first = false;
        int32_t result = PACKET_READ;
        for (int guard = 0; guard < 200 && screen->packet_ring.count == 0 && result == PACKET_READ; ++guard) {
            uint32_t at = screen->file.GetStream()->GetPosition();
            size_t before = with_audio ? static_cast<C_recording_decoder *>(screen->audio_decoder.Get())->packets.size() : 0;
            result = ReadAviPacket(*screen, 0);
            if (screen->packet_ring.count == 1)
                video_at = at;
            if (with_audio && !first_audio &&
                static_cast<C_recording_decoder *>(screen->audio_decoder.Get())->packets.size() > before) {
                first_audio = at;
                audio_first = screen->packet_ring.count == 0;
            }
        }
        // A key frame that stands behind the audio where reading resumes was decoded for the
        // picture alone and is read again.
        const int32_t next = with_audio && first_audio && first_audio < entries[size_t(last)].offset ? last : last + 1;
        if (uint32_t(next) < entries.size()) {
            ASSERT_EQ(screen->packet_ring.count, 1) << "last " << last << " of " << entries.size() << " result " << result
                                                    << " audio at " << first_audio << " next at " << entries[size_t(next)].offset
                                                    << " movi end " << screen->movi_end << " clock " << clock;
            uint32_t next_at = entries[size_t(next)].offset;
            EXPECT_EQ(video_at, next_at);
            if (next == last) {
                EXPECT_TRUE(host.decodes == 1 && entries[size_t(last)].key);
            }
            if (!with_audio) {
                // Resumes at the due frame: the clock is its time.
                EXPECT_EQ(clock, uint32_t(last + 1) * frame_ms);
                EXPECT_GE(clock + (target >= screen->duration ? 0 : frame_ms), std::min(target, screen->duration));
                EXPECT_LT(clock, std::min(target, screen->duration) + frame_ms + 1);
            } else {
                // The audio restarts where the seek put it, before the next frame, at the clock.
                EXPECT_TRUE(audio_first);
                EXPECT_EQ(first_audio, host.audio_position);
                EXPECT_LT(first_audio, next_at);
                if (next > last) {
                    EXPECT_GT(first_audio, entries[size_t(last)].offset);
                }
                EXPECT_EQ(uint32_t(screen->audio_start_time), clock);
                EXPECT_LE(clock, std::min(target, screen->duration) + 60);
                // Sound and picture agree: the next frame's own time is near the clock.
                EXPECT_NEAR(double(next) * frame_ms, double(clock), 3.0 * frame_ms);
                // The sound goes on from the seek: its new decoder's stream has not ended.
                EXPECT_EQ(static_cast<C_recording_decoder *>(screen->audio_decoder.Get())->ended_at, -1);
            }
        }
        screen->packet_ring.Clear();
    }
    EXPECT_EQ(host.done, 9);
}

const S_make NO_AUDIO = {"seek_m4v_noaudio", "176x144", "25", 3, "-an -c:v mpeg4 -g 12 -bf 0"};
const S_make WITH_AUDIO = {"seek_m4v_audio", "176x144", "25", 3, "-c:v mpeg4 -g 12 -bf 0 -c:a libmp3lame -b:a 64k"};
const S_make XVID_AUDIO = {"seek_xvid_audio", "240x176", "30000/1001", 3,
                           "-c:v libxvid -g 15 -bf 0 -c:a libmp3lame -b:a 96k"};

}    // namespace

TEST(AviSeek, WithoutAudioLandsOnTheKeyFrameBeforeTheTarget)
{
    CheckSeeks(Make(NO_AUDIO), "no audio idx1", false);
    CheckSeeks(Rewrite(Make(NO_AUDIO), "seek_noaudio_odml", "odml:10"), "no audio OpenDML", false);
}

TEST(AviSeek, WithAudioDecodesUpToTheResumePointAndRestartsTheAudio)
{
    CheckSeeks(Make(WITH_AUDIO), "mpeg4 idx1", true);
    CheckSeeks(Rewrite(Make(WITH_AUDIO), "seek_audio_odml", "odml:9"), "mpeg4 OpenDML", true);
    CheckSeeks(Rewrite(Make(WITH_AUDIO), "seek_audio_rec_abs", "rec,absolute"), "mpeg4 rec absolute", true);
    CheckSeeks(Make(XVID_AUDIO), "xvid idx1", true);
    // The decoder sees the stream's global header in front of the first key frame it decodes.
    CheckSeeks(Make({"seek_global_header", "176x144", "25", 3,
                     "-c:v mpeg4 -g 12 -bf 0 -flags +global_header -c:a libmp3lame -b:a 64k"}),
               "global header", true);
}

TEST(AviSeek, TheNoAudioCasesOfTheWalk)
{
    // 25 fps, key frames every 12: 1000 ms decodes entry 24 only, 960 ms entries 12 to 23.
    InstallLibrary();
    std::unique_ptr<C_avi_screen> screen = ParseScreen(Make(NO_AUDIO));
    ASSERT_TRUE(screen);
    std::vector<S_video_entry> entries = VideoEntries(*screen);
    ASSERT_TRUE(entries[12].key && entries[24].key);
    screen->video_decoder = CreateCodecBinding(u"Codec_Kova_PPC.dll", 176, 144, screen->fourcc);
    ASSERT_NE(screen->video_decoder, nullptr);
    C_test_host host;
    struct S_case {
        uint32_t target, decodes, counter, clock;
    } cases[] = {{1000, 1, 25, 1000}, {960, 12, 24, 960}};
    for (const S_case &c : cases) {
        S_video_frame frame = S_video_frame();
        host.decodes = 0;
        SeekAviTo(*screen, c.target, frame, host);
        EXPECT_EQ(uint32_t(host.decodes), c.decodes) << c.target;
        EXPECT_EQ(screen->decode_counter, c.counter) << c.target;
        EXPECT_EQ(screen->video_clock / 16, c.clock) << c.target;
    }
}

TEST(AviSeek, AFileWithoutIndexIsNotMoved)
{
    std::unique_ptr<C_avi_screen> screen = ParseScreen(Rewrite(Make(WITH_AUDIO), "seek_audio_noidx1", "noidx1"));
    ASSERT_TRUE(screen);
    ASSERT_EQ(GetAviIndexKind(*screen), 0);
    ASSERT_EQ(ReadAviPacket(*screen, 0), PACKET_READ);
    uint32_t at = screen->file.GetStream()->GetPosition();
    C_test_host host;
    S_video_frame frame = S_video_frame();
    SeekAviTo(*screen, 1000, frame, host);
    EXPECT_EQ(screen->file.GetStream()->GetPosition(), at);
    EXPECT_EQ(host.done, 0);
    EXPECT_EQ(screen->paused, 0);
}

namespace {

// The frame of ffmpeg's decode within frames first .. last that the picture is closest to, and
// how close (PSNR).
std::pair<int32_t, double> ClosestFrame(const S_video_frame &frame, const std::vector<uint8_t> &reference, int w,
                                        int h, int32_t first, int32_t last)
{
    const size_t picture = size_t(w) * h * 3 / 2;
    std::pair<int32_t, double> best(-1, 0);
    for (int32_t i = first < 0 ? 0 : first; i <= last && size_t(i + 1) * picture <= reference.size(); ++i) {
        double p = Psnr(frame, reference.data() + size_t(i) * picture, w, h);
        if (p > best.second)
            best = {i, p};
    }
    return best;
}

}    // namespace

// B frames (-bf 2, open GOPs). At 840, 1320 and 2280 ms the first video chunk behind the sound
// where reading resumes is the key frame that the seek decoded: it is read and decoded again,
// and the two B frames behind it must not be predicted from its first decode (they were, and
// showed wrong pictures). Every picture shown while playing on is ffmpeg's.
TEST(AviSeek, PlaysOnFromASeekInAStreamWithBFrames)
{
    InstallLibrary();
    const std::string path = Make({"seek_bframes_audio", "176x144", "25", 3,
                                   "-c:v mpeg4 -g 12 -bf 2 -c:a libmp3lame -b:a 64k"});
    std::unique_ptr<C_avi_screen> screen = ParseScreen(path);
    ASSERT_TRUE(screen);
    const int w = screen->frame_width, h = screen->frame_height;
    const std::vector<uint8_t> reference = Reference(path);
    screen->video_decoder = CreateCodecBinding(u"Codec_Kova_PPC.dll", w, h, screen->fourcc);
    ASSERT_NE(screen->video_decoder, nullptr);
    C_test_host host;
    host.CreateAudioDecoder(*screen);
    for (uint32_t target : {400u, 840u, 1000u, 1320u, 2280u}) {
        SCOPED_TRACE("target " + std::to_string(target));
        S_video_frame frame = S_video_frame();
        SeekAviTo(*screen, target, frame, host);
        const int32_t due = int32_t(target / 40);
        // Playing on, each packet decoded alone (the player keeping up).
        int32_t shown = 0;
        for (int guard = 0; shown < 8 && guard < 400; ++guard) {
            if (ReadAviPacket(*screen, 0) != PACKET_READ)
                break;
            if (screen->packet_ring.count == 0)
                continue;
            S_video_frame next = S_video_frame();
            host.DecodeVideoPacket(*screen, screen->packet_ring.At(0), next, false);
            screen->packet_ring.PopOldest();
            if (next.ready != 1)
                continue;
            std::pair<int32_t, double> closest = ClosestFrame(next, reference, w, h, due - 12, due + 12);
            EXPECT_GE(closest.second, 45) << "picture " << shown << " after the seek (closest: frame " << closest.first
                                          << ")";
            ++shown;
        }
        EXPECT_EQ(shown, 8);
        screen->packet_ring.Clear();
    }
}
