// A video's thumbnail: the key frame in the first half whose size times its closeness to a
// quarter of the playing time is largest, decoded in a temporary screen that is never shown,
// converted into the back buffer at the thumbnail's size and copied out as an image.
#include <memory>

#include "avi_container.h"
#include "avi_seek.h"
#include "display.h"
#include "frame_blit.h"
#include "media_screen.h"
#include "media_time.h"
#include "player_application.h"
#include "video_setup.h"

namespace {

// Sources whose header width or height reaches these limits are not thumbnailed, since
// MakeThumbnail compares with a strict less-than.
const uint32_t MAX_THUMBNAIL_SOURCE_WIDTH = 1200, MAX_THUMBNAIL_SOURCE_HEIGHT = 720;

}  // namespace

// Walks the index from its current entry until frame times reach half the duration, scoring each
// key frame as size × (d − distance) / d. For example, with 8000 ms, d is 2000, and a 3000-byte
// key frame at 1500 ms scores 3000 × 1500 / 2000 = 2250. It returns the best offset, or the
// starting offset if nothing scores above zero.
uint32_t ChooseThumbnailFrame(C_avi_index &index, uint32_t duration_ms, uint32_t frame_time)
{
    const uint32_t d = duration_ms / 4;
    uint32_t best = index.GetOffset();
    uint64_t best_score = 0;
    for (; !index.AtEnd(); index.Next()) {
        // The entry number times frame_time is in sixteenths, multiplied in 64 bits before it is
        // converted to milliseconds.
        uint32_t t = uint32_t(SixteenthsToMs(uint64_t(uint32_t(index.entry_number)) * frame_time));
        // When d is 0 this breaks at once, so the division below never sees a zero d.
        if (uint64_t(t) >= 2 * uint64_t(d))
            break;
        if (!index.IsKeyFrame())
            continue;
        // Because t is below 2d here, distance never exceeds d, and d − distance cannot wrap.
        uint32_t distance = t > d ? t - d : d - t;
        uint64_t score = uint64_t(index.GetSize()) * (d - distance) / d;
        // A strict comparison means a tie keeps the earlier frame.
        if (score > best_score) {
            best_score = score;
            best = index.GetOffset();
        }
    }
    return best;
}

// The chosen key frame decoded and converted into the thumbnail image; null when there is none.
C_image *C_player_application::ThumbnailOfScreen(C_playback_screen &screen, int32_t width, int32_t height)
{
    int32_t kind = GetIndexKind(screen);
    if (kind == INDEX_NONE)
        return nullptr;
    std::unique_ptr<C_avi_index> index = MakeIndexWalk(screen, kind, false);
    uint32_t offset = ChooseThumbnailFrame(*index, screen.duration, screen.frame_time);
    index.reset();

    uint32_t id = 0, size = 0;
    // The offset names a chunk whose id and size dwords come first; a size larger than the whole
    // file is refused.
    if (!screen.file.GetStream()->Seek(offset) || !screen.file.ReadDword(id) || !screen.file.ReadDword(size) ||
        size > screen.file.GetSize())
        return nullptr;
    S_packet packet;
    if (!ReadVideoPacket(screen, size, packet))
        return nullptr;
    S_video_frame frame = S_video_frame();
    DecodeVideoPacket(screen, packet, frame, true);
    C_display *main_display = C_application::display;
    if (!frame.ready || !main_display || !main_display->GetBackBuffer())
        return nullptr;

    // Converting into the main display's back buffer overwrites whatever it held.
    S_video_canvas canvas = {main_display->GetPixelFormat(), main_display->GetWidth(), main_display->GetHeight(),
                             static_cast<uint8_t *>(main_display->GetBackBuffer())};
    S_video_output out;
    out.rotation = 0;
    out.area = {8, 8, width, height};   // not at 0, 0: the set-up keeps this rectangle
    out.frame_width = screen.frame_width;
    out.frame_height = screen.frame_height;
    out.has_wmmx = wireless_mmx;
    BuildColourTables(out, *media_settings, canvas.format);
    if (!SetUpVideoOutput(out, canvas, *media_settings, nullptr, nullptr, 0))
        return nullptr;
    S_frame_view view = {frame.y, frame.u, frame.v, frame.stride, screen.frame_width, screen.frame_height, 1, 1};
    S_frame_drop drop = {0, 0};
    if (!BlitFrame(out, canvas, view, drop))
        return nullptr;
    C_image *image = CreateImage(main_display);
    // The copied rectangle is the one the set-up chose, which can differ from the requested area;
    // on failure the image is released.
    if (!image->CopyFromDisplay({out.dst_x, out.dst_y, out.dst_width, out.dst_height})) {
        image->Release();
        return nullptr;
    }
    return image;
}

C_image *C_player_application::MakeThumbnail(const char16_t *path, int32_t width, int32_t height, int32_t &seconds)
{
    // top_window is put back at the end, whatever opening the media did to it.
    C_smart_ptr<C_window> held = top_window;
    C_image *image = nullptr;
    {
        C_playback_screen *screen = new C_playback_screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
        C_smart_ptr<C_window> hold(screen);
        // Once hold has its own reference, the creation's reference is dropped, so the screen's
        // life ends with this block.
        screen->Release();
        screen->video_area = {8, 8, width, height};
        if (OpenMedia(*screen, path, nullptr, 0, true) && screen->main_header.width < MAX_THUMBNAIL_SOURCE_WIDTH &&
            screen->main_header.height < MAX_THUMBNAIL_SOURCE_HEIGHT) {
            screen->rotation = 0;
            image = ThumbnailOfScreen(*screen, width, height);
            // Seconds are rounded to the nearest, so 2500 ms gives 3, and they are set only when
            // an image was made.
            if (image)
                seconds = int32_t((screen->duration + 500) / 1000);
        }
    }
    top_window = held;
    return image;
}
