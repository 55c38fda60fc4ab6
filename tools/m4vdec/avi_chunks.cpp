#include "avi_chunks.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool Is(const uint8_t *p, const char *id) { return memcmp(p, id, 4) == 0; }

struct S_parser {
    const std::vector<uint8_t> &file;
    S_avi_video &video;
    int stream = -1;          // index of the video stream
    int streams_seen = 0;
    bool in_video_strl = false;

    // Walks the chunks of [begin, end); lists are entered.
    void Walk(size_t begin, size_t end, bool movi)
    {
        size_t at = begin;
        while (at + 8 <= end) {
            const uint8_t *h = file.data() + at;
            uint32_t size = Le32(h + 4);
            size_t body = at + 8;
            size_t body_end = size > end - body ? end : body + size;
            if (Is(h, "LIST") || Is(h, "RIFF")) {
                if (body + 4 <= body_end) {
                    const uint8_t *type = file.data() + body;
                    if (Is(type, "strl")) {
                        in_video_strl = false;
                        ++streams_seen;
                    }
                    Walk(body + 4, body_end, movi || Is(type, "movi"));
                }
            } else if (Is(h, "strh") && size >= 8) {
                if (Is(file.data() + body, "vids") && stream < 0) {
                    stream = streams_seen - 1;
                    in_video_strl = true;
                }
            } else if (Is(h, "strf") && in_video_strl && size >= 20) {
                const uint8_t *b = file.data() + body;
                video.width = int32_t(Le32(b + 4));
                int32_t height = int32_t(Le32(b + 8));
                video.height = height < 0 ? -height : height;
                video.fourcc = Le32(b + 16);
                in_video_strl = false;
            } else if (movi && stream >= 0 && h[0] == '0' + stream / 10 && h[1] == '0' + stream % 10 &&
                       (h[2] == 'd') && (h[3] == 'c' || h[3] == 'b')) {
                video.chunks.emplace_back(file.begin() + long(body), file.begin() + long(body_end));
            }
            at = body + size + (size & 1);
            if (at < body)    // overflow of a hostile size
                break;
        }
    }
};

}    // namespace

bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        file.insert(file.end(), buffer, buffer + n);
    fclose(f);
    if (file.size() < 12 || !Is(file.data(), "RIFF") || !Is(file.data() + 8, "AVI ")) {
        error = path + " is not an AVI file";
        return false;
    }
    video = S_avi_video();
    S_parser p{file, video};
    p.Walk(0, file.size(), false);
    if (p.stream < 0 || video.width <= 0) {
        error = path + " has no video stream";
        return false;
    }
    return true;
}
