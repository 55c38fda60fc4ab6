// The playback screen's state in one place: queued video packets (S_packet, the 48-entry
// S_packet_ring), the media state every playback screen has (C_media_screen) and the AVI state
// of the file it reads (C_avi_screen). The playback engine, the AVI reader and its indexes, the
// renderer and the screens all work on these fields.
#pragma once

#include <cstdint>

#include "audio_decoder.h"
#include "audio_out.h"
#include "buffer.h"
#include "archive_file.h"
#include "codec_binding.h"
#include "cstr.h"
#include "display_rect.h"
#include "fps_meter.h"
#include "frame_blit.h"
#include "overlay_painter.h"
#include "smart_ptr.h"
#include "window.h"

#include "image.h"

// The zero bytes behind a video packet's body: the decoder may read that far ahead of the end.
const uint32_t VIDEO_PACKET_PADDING = 8;

// One queued video chunk: its body followed by VIDEO_PACKET_PADDING zero bytes, and its
// presentation time.
struct S_packet {
    C_buffer<uint8_t> data;
    int32_t time = 0;    // ms
};

const int32_t PACKET_RING_SIZE = 48;

struct S_packet_ring {
    S_packet packets[PACKET_RING_SIZE];
    int32_t write_position = 0;    // 0 to 47
    int32_t count = 0;             // 0 to 48

    bool IsFull() const { return count >= PACKET_RING_SIZE; }
    // The i-th queued packet counted from the oldest.
    S_packet &At(int32_t i) { return packets[(write_position - count + i + 2 * PACKET_RING_SIZE) % PACKET_RING_SIZE]; }
    // The entry at the write position becomes the newest queued packet.
    S_packet &PushNew()
    {
        S_packet &p = packets[write_position];
        write_position = (write_position + 1) % PACKET_RING_SIZE;
        ++count;
        return p;
    }
    void PopOldest()
    {
        At(0).data.Resize(0);
        --count;
    }
    void Clear()
    {
        for (S_packet &p : packets)
            p.data.Resize(0);
        write_position = 0;
        count = 0;
    }
};

// One audio stream of the file, in strl order; an entry with 0 channels cannot be played.
struct S_audio_stream_info {
    uint32_t format_tag = 0;         // 85 MPEG Layer 3, 2 MS ADPCM; 0 not recognised
    uint32_t bit_rate = 0;           // bits per second; 0 when the strf did not give it
    uint16_t channels = 0;
    uint16_t sample_rate = 0;
    uint16_t samples_per_block = 0;  // MS ADPCM only
    uint16_t block_align = 0;        // MS ADPCM only
};

const uint32_t AUDIO_FORMAT_MP3 = 85;
const uint32_t AUDIO_FORMAT_MS_ADPCM = 2;

// Frame intervals the frame-rate display averages over.
const int32_t FPS_WINDOW = 64;

// Held-key seek state and the overlay timers are counted in ms.
class C_media_screen : public C_window {
public:
    C_media_screen(C_window *parent_window, int32_t window_kind, T_input input_cb, T_tick tick_cb)
        : C_window(parent_window, nullptr, nullptr, std::move(input_cb), nullptr, std::move(tick_cb))
    {
        kind = window_kind;
        fps_meter.Init(FPS_WINDOW);
    }
    ~C_media_screen() override
    {
        if (video_decoder)
            CloseVideoDecoder(video_decoder);
        packet_ring.Clear();
        fps_meter.Free();
        audio_decoder = nullptr;
        audio_out = nullptr;
    }
    // The framework stops and restarts the periodic timer while the screen is covered.
    int32_t OnActivate(C_window *) override { return 0; }

    // The overlays' pictures and geometry: overlay_painter (below); the video output state
    // belongs to the video output.
    int32_t rotation = 0;               // quarter turns: -1, 0, 1 or 2
    S_rect video_area = S_rect();
    uint8_t in_window = 0;
    Cstr_w path;
    int32_t frame_width = 0;
    int32_t frame_height = 0;
    uint32_t fourcc = 0;
    C_buffer<S_audio_stream_info> audio_streams;
    int32_t chosen_audio = -1;          // index into audio_streams; -1 no audio
    int32_t av_offset = 0;              // ms
    C_archive_file file;
    C_smart_ptr<C_audio_out> audio_out;
    C_smart_ptr<C_audio_decoder> audio_decoder;
    S_codec_library *video_decoder = nullptr;
    uint8_t paused = 0;
    uint32_t duration = 0;              // ms
    uint32_t decode_counter = 0;
    // Video packets with a body the playback may still decode without any picture before the
    // decoder is taken to give none of this stream; 0: not watched (a picture came, or a
    // picture-only open).
    int32_t picture_watch = 0;
    uint32_t clock = 0;                 // ms, used without an audio decoder
    int32_t audio_start_time = 0;       // ms, added to the audio decoder's position
    uint32_t frame_time = 0;            // 1/16 ms
    S_packet_ring packet_ring;
    // The stylus seek and volume drags (0 none, 1 seek, 2 volume) and the pen's last position.
    int32_t drag_state = 0;
    int32_t pen_x = 0, pen_y = 0;
    // Where the pen went down and the volume then (a volume drag counts from there).
    int32_t drag_origin_x = 0, drag_origin_y = 0;
    int32_t drag_volume = 0;
    // The frame-rate display, toggled by the pen or by '#' with '0' held.
    uint8_t fps_shown = 0;
    S_fps_meter fps_meter = {nullptr, 0, 0, 0, 0};
    int32_t seek_repeat_time = 0;
    uint32_t held_keys = 0;
    int32_t seek_target = 0;
    int32_t seek_step = 0;
    int32_t volume_overlay_time = 0;
    int32_t info_overlay_time = 4000;
    int32_t brightness_overlay_time = 0;
    int32_t last_frame_tick = 0;
    // The playback engine's watch: how long the decoder has held no more sound at the end of the
    // file, how long the clock has stood while playing, and where it stood.
    uint32_t end_drained_ms = 0;
    uint32_t end_stalled_ms = 0;
    uint32_t end_last_clock = 0;
    // The picture shown last; its planes stay valid until the next decode, so a paused screen
    // shows it again when it becomes active (instead of stepping on).
    S_video_frame shown_frame = S_video_frame();
    // The renderer's output (playback_render.cpp) and what it was set up for.
    S_video_output video_output;
    // The frame-drop level and lateness counter: they choose the faster conversion while
    // pictures come late, and start again at 0 after a seek or a paused picture.
    S_frame_drop frame_drop = {0, 0};
    uint8_t output_ready = 0;
    // The overlays' pictures and geometry, laid out with the video output.
    C_overlay_painter overlay_painter;
    uint8_t output_zoom_setting = 0;
    int32_t output_canvas_width = 0, output_canvas_height = 0;
    const uint8_t *output_back_buffer = nullptr;
};

// The 56-byte body of "avih", in file order.
struct S_avi_main_header {
    uint32_t microseconds_per_frame;
    uint32_t max_bytes_per_second;
    uint32_t padding_granularity;
    uint32_t flags;                     // AVIF_HAS_INDEX: the file has an idx1
    uint32_t total_frames;
    uint32_t initial_frames;
    uint32_t streams;
    uint32_t suggested_buffer_size;
    uint32_t width;
    uint32_t height;
    uint32_t reserved[4];
};

const uint32_t AVIF_HAS_INDEX = 0x10;

class C_avi_screen : public C_media_screen {
public:
    using C_media_screen::C_media_screen;

    S_avi_main_header main_header = S_avi_main_header();
    uint32_t video_clock = 0;           // 1/16 ms, time of the next video chunk
    uint32_t audio_byte_count = 0;      // chosen stream's bytes given to the decoder since open or seek
    uint32_t idx1_position = 0;         // at the idx1 chunk's size field; 0 no usable idx1
    uint32_t movi_start = 0;            // first chunk inside movi; 0 no movi list
    uint32_t movi_end = 0;
    C_buffer<uint32_t> video_index_pages;
    C_buffer<uint32_t> audio_index_pages;
    // The strl numbers of the video stream and of the chosen audio stream, as their chunk ids
    // carry them ("00dc", "01wb" in the usual layout; other layouts exist).
    int32_t video_stream_number = 0;
    int32_t audio_stream_number = 1;
    // The video stream's decoder header when it stands only in the stream format (global
    // header): handed to the decoder in front of the first chunk it decodes.
    C_buffer<uint8_t> video_header;
    uint8_t video_header_pending = 0;
};

// The full-screen playback screen (kind 4), also the screen a player window shows. The bitmap
// subtitles add their fields here when they are built.
class C_playback_screen : public C_avi_screen {
public:
    using C_avi_screen::C_avi_screen;
};
