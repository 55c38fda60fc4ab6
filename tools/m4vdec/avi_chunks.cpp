#include "avi_chunks.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Le16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t *p) { return Le16(p) | Le16(p + 2) << 16; }
bool Is(const uint8_t *p, const char *id) { return memcmp(p, id, 4) == 0; }

// The first stream of each kind: its number and, when its strf was read, its format.
struct S_parser {
    std::vector<uint8_t> file;
    S_avi_video video = S_avi_video();
    S_avi_audio audio = S_avi_audio();
    int video_stream = -1;
    int audio_stream = -1;
    int streams_seen = 0;
    enum { OTHER, VIDEO, AUDIO } strl = OTHER;   // the strl list being read, when it is a first one

    bool Ours(const uint8_t *h, int stream, char c2, char c3a, char c3b) const
    {
        return stream >= 0 && h[0] == '0' + stream / 10 && h[1] == '0' + stream % 10 && h[2] == c2 &&
               (h[3] == c3a || h[3] == c3b);
    }

    // Walks the chunks of [begin, end); lists are entered.
    void Walk(size_t begin, size_t end, bool movi)
    {
        size_t at = begin;
        while (at + 8 <= end) {
            const uint8_t *h = file.data() + at;
            uint32_t size = Le32(h + 4);
            size_t body = at + 8;
            size_t body_end = size > end - body ? end : body + size;
            const uint8_t *b = file.data() + body;
            if (Is(h, "LIST") || Is(h, "RIFF")) {
                if (body + 4 <= body_end) {
                    if (Is(b, "strl")) {
                        strl = OTHER;
                        ++streams_seen;
                    }
                    Walk(body + 4, body_end, movi || Is(b, "movi"));
                }
            } else if (Is(h, "strh") && body_end - body >= 8) {
                if (Is(b, "vids") && video_stream < 0) {
                    video_stream = streams_seen - 1;
                    strl = VIDEO;
                } else if (Is(b, "auds") && audio_stream < 0) {
                    audio_stream = streams_seen - 1;
                    strl = AUDIO;
                }
            } else if (Is(h, "strf") && strl == VIDEO && body_end - body >= 20) {
                video.width = int32_t(Le32(b + 4));
                int32_t height = int32_t(Le32(b + 8));
                video.height = height < 0 ? -height : height;
                video.fourcc = Le32(b + 16);
                strl = OTHER;
            } else if (Is(h, "strf") && strl == AUDIO && body_end - body >= 12) {
                audio.format_tag = uint16_t(Le16(b));
                audio.channels = uint16_t(Le16(b + 2));
                audio.sample_rate = Le32(b + 4);
                audio.bytes_per_second = Le32(b + 8);
                strl = OTHER;
            } else if (movi && Ours(h, video_stream, 'd', 'c', 'b')) {
                video.chunks.emplace_back(file.begin() + long(body), file.begin() + long(body_end));
            } else if (movi && Ours(h, audio_stream, 'w', 'b', 'b')) {
                audio.chunks.emplace_back(file.begin() + long(body), file.begin() + long(body_end));
            }
            at = body + size + (size & 1);
            if (at < body)    // overflow of a hostile size
                break;
        }
    }
};

bool ReadAvi(const std::string &path, S_parser &p, std::string &error)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> &file = p.file;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        file.insert(file.end(), buffer, buffer + n);
    fclose(f);
    if (file.size() < 12 || !Is(file.data(), "RIFF") || !Is(file.data() + 8, "AVI ")) {
        error = path + " is not an AVI file";
        return false;
    }
    p.Walk(0, file.size(), false);
    return true;
}

}    // namespace

bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error)
{
    S_parser p;
    if (!ReadAvi(path, p, error))
        return false;
    if (p.video_stream < 0 || p.video.width <= 0) {
        error = path + " has no video stream";
        return false;
    }
    video = std::move(p.video);
    return true;
}

bool ReadAviAudio(const std::string &path, S_avi_audio &audio, std::string &error)
{
    S_parser p;
    if (!ReadAvi(path, p, error))
        return false;
    if (p.audio_stream < 0) {
        error = path + " has no audio stream";
        return false;
    }
    audio = std::move(p.audio);
    return true;
}
