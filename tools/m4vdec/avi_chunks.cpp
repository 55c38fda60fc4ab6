/*
 * Reads AVI files for the tools through the player's AVI layer. Both readers call Open, which
 * builds a full-screen playback screen and opens the file on the device, through a temporary link
 * when the host file lies outside the device. ReadAviVideo parses the whole container and drains
 * packets one by one. ReadAviAudio parses only the headers and walks the movi chunks itself.
 */
#include "avi_chunks.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "avi_container.h"
#include "cehost.h"

namespace {

// A screen on the host file: opened by its device path, or through a link in the device root
// when the file lies outside it (the link goes once the file is open).
std::unique_ptr<C_avi_screen> Open(const std::string &path, std::string &error)
{
    std::unique_ptr<C_avi_screen> screen(new C_avi_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr));
    char resolved[PATH_MAX];
    // realpath makes the path absolute, so the link made below points at the same file wherever
    // the link lies.
    if (!realpath(path.c_str(), resolved)) {
        error = "cannot open " + path;
        return nullptr;
    }
    std::u16string device;
    std::string link;
    if (!cehost::DevicePath(resolved, device)) {
        std::string root;
        static int links = 0;
        if (!cehost::HostPath(u"\\", root)) {
            error = "no device";
            return nullptr;
        }
        // The process id and the running count of links keep each link name distinct.
        std::string name = "avi_input_" + std::to_string(getpid()) + "_" + std::to_string(links++) + ".avi";
        link = root + "/" + name;
        // A leftover link with the same name is removed first, since symlink fails when the name
        // exists.
        unlink(link.c_str());
        if (symlink(resolved, link.c_str()) != 0 || !cehost::DevicePath(link, device)) {
            error = "cannot open " + path;
            return nullptr;
        }
    }
    bool opened = screen->file.Open(device.c_str(), nullptr);
    // The link is removed as soon as the open has been tried, whether it succeeded or not.
    if (!link.empty())
        unlink(link.c_str());
    if (!opened) {
        error = "cannot open " + path;
        return nullptr;
    }
    return screen;
}

}    // namespace

bool ReadAviVideo(const std::string &path, S_avi_video &video, std::string &error)
{
    std::unique_ptr<C_avi_screen> screen = Open(path, error);
    if (!screen)
        return false;
    if (!ParseAviContainer(*screen)) {
        error = path + " is not an AVI file the player plays";
        return false;
    }
    video = S_avi_video();
    video.width = screen->frame_width;
    video.height = screen->frame_height;
    video.fourcc = screen->fourcc;
    screen->chosen_audio = -1;
    for (;;) {
        int32_t result = ReadAviPacket(*screen, 0);
        if (result == PACKET_END)
            return true;
        if (result != PACKET_READ) {
            error = path + ": read error";
            return false;
        }
        // A successful read may leave no packet in the ring, and the loop then reads on.
        if (screen->packet_ring.count) {
            S_packet &p = screen->packet_ring.At(0);
            // The chunk is the packet's data without its last 8 bytes.
            video.chunks.emplace_back(p.data.Data(), p.data.Data() + p.data.Count() - 8);
            screen->packet_ring.PopOldest();
        }
    }
}

bool ReadAviAudio(const std::string &path, S_avi_audio &audio, std::string &error)
{
    std::unique_ptr<C_avi_screen> screen = Open(path, error);
    if (!screen)
        return false;
    if (!ParseAviHeaders(*screen) || !screen->movi_start) {
        error = path + " is not an AVI file";
        return false;
    }
    // A stream in a format the player does not recognise comes back with format tag 0.
    if (!screen->audio_streams.Count()) {
        error = path + " has no audio stream";
        return false;
    }
    const S_audio_stream_info &info = screen->audio_streams[0];
    audio = S_avi_audio();
    audio.format_tag = uint16_t(info.format_tag);
    audio.channels = info.channels;
    audio.sample_rate = info.sample_rate;
    // bit_rate counts bits, so dividing by 8 turns 128000 into 16000 bytes per second.
    audio.bytes_per_second = info.bit_rate / 8;
    C_file &f = screen->file;
    uint32_t id, size;
    while (NextMoviChunk(*screen, id, size)) {
        // body is the offset of the chunk's data. The seek below starts from it, so it reaches the
        // next chunk whether or not this one was read.
        uint32_t body = f.GetStream()->GetPosition();
        if (IsAudioChunkId(id) && ChunkStreamNumber(id) == screen->audio_stream_number) {
            std::vector<uint8_t> chunk(size);
            if (size && !f.Read(chunk.data(), size)) {
                error = path + ": read error";
                return false;
            }
            audio.chunks.push_back(chunk);
        }
        // Chunks are padded to an even size, so a 7-byte chunk at body 100 moves on to 108. A
        // failed seek ends the walk and keeps the chunks read so far.
        if (!f.GetStream()->Seek(body + size + (size & 1)))
            break;
    }
    return true;
}
