/*
 * Reads an AVI file in two phases that share the file position and the screen's AVI state.
 * ParseAviHeaders walks the RIFF chunks through the mutually recursive ParseChunkIn and ParseList,
 * filling the main header, the audio stream list, the video FourCC and decoder header, the OpenDML
 * pages and the idx1 position, and it stops once it reaches the movi list, leaving the file at
 * movi start. ParseAviContainer then checks the result, picks audio stream 0 and measures the A/V
 * offset from the first chunks of movi. After that, each ReadAviPacket call consumes one chunk or
 * one run of audio chunks, and leaves the file at the next chunk or back at the same one when the
 * receiver is full.
 */
#include "avi_container.h"

#include <cstring>

#include "mem_alloc.h"
#include "media_time.h"

namespace {

const uint32_t ID_RIFF = FourCc("RIFF"), ID_AVI = FourCc("AVI "), ID_LIST = FourCc("LIST");
const uint32_t ID_HDRL = FourCc("hdrl"), ID_STRL = FourCc("strl"), ID_MOVI = FourCc("movi");
const uint32_t ID_REC = FourCc("rec "), ID_AVIH = FourCc("avih"), ID_STRH = FourCc("strh");
const uint32_t ID_STRF = FourCc("strf"), ID_STRN = FourCc("strn"), ID_INDX = FourCc("indx");
const uint32_t ID_IDX1 = FourCc("idx1"), ID_VIDS = FourCc("vids"), ID_AUDS = FourCc("auds");

// hdrl and strl lists are parsed by nested calls; deeper nesting is passed over.
const int32_t MAX_LIST_DEPTH = 4;
// Directly consecutive audio chunks become one packet of at most this many bytes.
const uint64_t MAX_MERGED_AUDIO = 256 * 1024;

// Builds the value byte by byte, so it is little-endian on any host.
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t *p) { return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16; }

uint64_t Position(C_file &f) { return f.GetStream()->GetPosition(); }
uint64_t Size(C_file &f) { return f.GetStream()->GetSize(); }
// A position beyond the file's size is refused before the stream's 32-bit Seek is called.
bool SeekTo(C_file &f, uint64_t position) { return position <= Size(f) && f.GetStream()->Seek(uint32_t(position)); }

// Saturates rather than wraps: 5000000000 becomes 4294967295.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

// Moves to the next chunk of movi; one beyond the list's end stops at the end.
int32_t MoveTo(C_avi_screen &screen, uint64_t next)
{
    // Leaving the file at movi_end makes the next ReadAviPacket see fewer than 8 bytes left and
    // report the end.
    if (next > screen.movi_end)
        next = screen.movi_end;
    return SeekTo(screen.file, next) ? PACKET_READ : PACKET_ERROR;
}


// The header walk's state that is not kept in the screen.
struct S_walk {
    // Nesting of ParseList calls, compared with MAX_LIST_DEPTH before an hdrl or strl list is
    // entered.
    int32_t depth = 0;
    int32_t strl_count = 0;        // strl lists seen; the current one is strl_count - 1
    int32_t video_strl = -1;       // the first video stream's strl
    int32_t audio_strl = -1;       // the first audio stream's strl (the chosen one)
    uint64_t limit = 0;            // end of the enclosing list
};

// Declared ahead because ParseList and ParseChunkIn call each other.
bool ParseChunkIn(C_avi_screen &screen, uint32_t *stream_type, S_walk &walk);

// Chunks of a list until its end; false when one stops the walk.
bool ParseList(C_avi_screen &screen, uint32_t *stream_type, S_walk &walk, uint64_t end)
{
    // The enclosing limit is restored afterwards, so the chunks that follow the list are bounded
    // by the outer list again.
    uint64_t outer = walk.limit;
    walk.limit = end;
    ++walk.depth;
    bool go_on = true;
    // A chunk header needs 8 bytes; fewer left before end are not read.
    while (go_on && Position(screen.file) + 8 <= end)
        go_on = ParseChunkIn(screen, stream_type, walk);
    --walk.depth;
    walk.limit = outer;
    return go_on;
}

// The OpenDML super index of a stream: the page positions, and for audio the duration from
// the sizes of all its entries.
bool ReadSuperIndex(C_avi_screen &screen, S_walk &walk, uint64_t end)
{
    C_file &f = screen.file;
    uint8_t header[24];
    // The entry count is taken from offset 4 of the header and the indexed chunk id from offset 8;
    // each entry is 16 bytes.
    if (end - Position(f) < 24 || !f.Read(header, 24))
        return false;
    uint32_t entries = Le32(header + 4);
    uint32_t chunk_id = Le32(header + 8);
    // Only the entries the chunk holds.
    uint64_t room = (end - Position(f)) / 16;
    if (entries > room)
        entries = uint32_t(room);
    const int32_t strl = walk.strl_count - 1;
    C_buffer<uint32_t> *pages = nullptr;
    // The strl being walked is number strl_count - 1; only the first video stream's and the chosen
    // audio stream's indexes are kept.
    if (IsAudioChunkId(chunk_id) && strl == walk.audio_strl)
        pages = &screen.audio_index_pages;
    else if (IsVideoChunkId(chunk_id) && strl == walk.video_strl)
        pages = &screen.video_index_pages;
    if (!pages)
        return true;    // another stream's index
    C_buffer<uint32_t> offsets;
    offsets.Resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[16];
        if (!f.Read(e, 16))
            return false;
        // Only the low 32 bits of each entry's page offset are used.
        offsets[i] = Le32(e);
    }
    if (pages == &screen.audio_index_pages) {
        uint64_t total = 0;
        for (uint32_t i = 0; i < entries; ++i) {
            uint8_t h[32];
            if (!SeekTo(f, offsets[i]) || !f.Read(h, 32))
                return false;
            // Each page has a 32-byte header with its entry count at +12, followed by 8-byte
            // entries whose second word holds the chunk size (its top bit masked off).
            uint64_t count = Le32(h + 12);
            // A count that cannot fit in the rest of the file fails the walk instead of reading
            // on.
            uint64_t fits = (Size(f) - Position(f)) / 8;
            if (count > fits)
                return false;
            for (uint64_t k = 0; k < count; ++k) {
                uint8_t e[8];
                if (!f.Read(e, 8))
                    return false;
                total += Le32(e + 4) & 0x7FFFFFFF;
            }
        }
        // Set here so that AudioBytesToMs sees the first audio stream; ParseAviContainer sets
        // chosen_audio again later.
        screen.chosen_audio = 0;
        if (HasAudioBitRate(screen))
            screen.duration = AudioBytesToMs(screen, total);
    }
    // Pages are stored only after every read has succeeded, so a failure leaves the earlier pages
    // in place.
    pages->Resize(entries);
    for (uint32_t i = 0; i < entries; ++i)
        (*pages)[i] = offsets[i];
    return true;
}

// An "auds" strf into a new entry of the stream list.
bool ReadAudioFormat(C_avi_screen &screen, S_walk &walk, uint32_t size)
{
    C_file &f = screen.file;
    uint32_t n = screen.audio_streams.Count();
    // The slot is added before reading, so audio_streams follows the order of the auds strf
    // chunks, and the first one marks audio_strl.
    screen.audio_streams.Resize(n + 1);
    if (n == 0)
        walk.audio_strl = walk.strl_count - 1;
    S_audio_stream_info info;
    uint8_t b[16];
    if (!f.Read(b, 16))
        return false;
    uint16_t tag = Le16(b), channels = Le16(b + 2);
    // The byte rate at +8 becomes bits: 16000 bytes/s gives a bit rate of 128000.
    uint32_t rate = Le32(b + 4), bit_rate = Clamp32(uint64_t(Le32(b + 8)) * 8);
    uint16_t block_align = Le16(b + 12);
    uint8_t more[24];
    if (tag == AUDIO_FORMAT_MP3 && size == 30) {
        if (!f.Read(more, 16))
            return false;
        uint16_t id = Le16(more + 2);
        // For a 30-byte MP3 format, the bit rate is kept only when the word at more+2 is 1 or 256;
        // otherwise the stream has no bit rate, and its bytes give no time.
        if (id == 1 || id == 256)
            info.bit_rate = bit_rate;
        info.channels = channels;
    } else if (tag == AUDIO_FORMAT_MP3 && size == 40) {
        if (!f.Read(more, 24))
            return false;
        if (Le16(more + 2) == 4)
            info.bit_rate = bit_rate;
        info.channels = channels;
    } else if (tag == AUDIO_FORMAT_MS_ADPCM && size == 50) {
        if (!f.Read(more, 6))
            return false;
        info.bit_rate = bit_rate;
        info.channels = channels;
        info.samples_per_block = Le16(more + 2);
        info.block_align = block_align;
    }
    // Any other tag or size leaves channels at 0, and the entry is reset; ParseAviContainer then
    // leaves the stream unchosen.
    if (info.channels) {
        info.format_tag = tag;
        info.sample_rate = uint16_t(rate);
    } else {
        info = S_audio_stream_info();
    }
    screen.audio_streams[n] = info;
    return true;
}

// A "vids" strf: the FourCC when the strh gave none, and a decoder header behind the bitmap
// header (the stream's global header) for the decoder.
bool ReadVideoFormat(C_avi_screen &screen, S_walk &walk, uint32_t size)
{
    C_file &f = screen.file;
    // A format shorter than a bitmap header is not read here; ParseChunkIn then seeks past it.
    if (size < 40)
        return true;
    uint8_t b[44];
    if (!f.Read(b, 44))
        return false;
    // The bitmap header's compression FourCC at +16 is used only when the strh gave none.
    if (screen.fourcc == 0)
        screen.fourcc = Le32(b + 16);
    // The decoder header is kept once, and only for the first video stream.
    if (walk.strl_count - 1 != walk.video_strl || size <= 40 || screen.video_header.Count())
        return true;
    screen.video_header.Resize(size - 40);
    // The first up to 4 bytes come from the 44 bytes already read; for a size of 50, 4 are copied
    // and the other 6 are read.
    memcpy(screen.video_header.Data(), b + 40, size - 40 < 4 ? size - 40 : 4);
    if (size - 40 > 4 && !f.Read(screen.video_header.Data() + 4, size - 44))
        return false;
    // The next ReadVideoPacket puts this header in front of the chunk.
    screen.video_header_pending = 1;
    return true;
}

bool ParseChunkIn(C_avi_screen &screen, uint32_t *stream_type, S_walk &walk)
{
    C_file &f = screen.file;
    uint32_t id, size;
    if (!f.ReadDword(id) || !f.ReadDword(size))
        return false;
    // Sizes are bounded by the enclosing list and the file, in 64 bits, so that no size wraps
    // and the walk never goes back.
    const uint64_t start = Position(f);
    uint64_t end = start + size;
    // A chunk of size 1000 in a list that ends 200 bytes after start gets end = start + 200.
    if (end > walk.limit)
        end = walk.limit;
    const uint32_t body = uint32_t(end - start);
    if (id == ID_LIST) {
        uint32_t type;
        if (body < 4 || !f.ReadDword(type))
            return false;
        if (type == ID_MOVI) {
            screen.movi_start = uint32_t(Position(f));
            // The list's size counts the 4-byte type word that has already been read.
            uint64_t list_end = uint64_t(screen.movi_start) + size - 4;
            uint64_t file_size = Size(f);
            // idx1 is looked for only when the main header's flags announce an index and the file
            // extends more than 8 bytes past movi.
            if ((screen.main_header.flags & AVIF_HAS_INDEX) && file_size > list_end + 8) {
                uint32_t next;
                if (!SeekTo(f, list_end) || !f.ReadDword(next))
                    return false;
                if (next == ID_IDX1)
                    screen.idx1_position = uint32_t(Position(f));
            }
            // A cut-off file ends movi at the file's end.
            screen.movi_end = uint32_t(list_end < file_size ? list_end : file_size);
            SeekTo(f, screen.movi_start);
            // Reaching movi ends the walk successfully, with the file back at movi start.
            return false;
        }
        // Other lists, and hdrl or strl lists nested deeper than MAX_LIST_DEPTH, are skipped by
        // the seek to end below.
        if ((type == ID_HDRL || type == ID_STRL) && walk.depth < MAX_LIST_DEPTH) {
            // One value per strl, so the type from its strh reaches its strf.
            uint32_t strl_type = 0;
            if (type == ID_STRL)
                ++walk.strl_count;
            if (!ParseList(screen, type == ID_STRL ? &strl_type : nullptr, walk, end))
                return false;
        }
    } else if (id == ID_AVIH) {
        uint32_t words[14];
        if (!f.Read(words, 56))
            return false;
        uint8_t *p = reinterpret_cast<uint8_t *>(words);
        // The 14 words are written in order from microseconds_per_frame on, so main_header's
        // fields are taken as consecutive uint32_t values.
        uint32_t *h = &screen.main_header.microseconds_per_frame;
        for (int i = 0; i < 14; ++i)
            h[i] = Le32(p + 4 * i);
        screen.frame_time = Clamp32(MicrosecondsToSixteenths(screen.main_header.microseconds_per_frame));
        // Duration from the header is total_frames x frame_time; a later strh or audio super index
        // can replace it.
        screen.duration = Clamp32(SixteenthsToMs(uint64_t(screen.main_header.total_frames) * screen.frame_time));
    } else if (id == ID_STRH) {
        uint8_t b[56];
        if (!f.Read(b, 56))
            return false;
        uint32_t type = Le32(b);
        if (stream_type)
            *stream_type = type;
        // Only the first video strh marks video_strl; its length (at +32) replaces the duration
        // when its scale (at +20) is 1.
        if (type == ID_VIDS && walk.video_strl < 0) {
            walk.video_strl = walk.strl_count - 1;
            screen.fourcc = Le32(b + 4);
            uint32_t scale = Le32(b + 20), length = Le32(b + 32);
            if (length && scale == 1)
                screen.duration = Clamp32(SixteenthsToMs(uint64_t(length) * screen.frame_time));
        }
    } else if (id == ID_STRF && stream_type) {
        // body is the size clamped to the enclosing list.
        if (*stream_type == ID_VIDS && !ReadVideoFormat(screen, walk, body))
            return false;
        if (*stream_type == ID_AUDS && !ReadAudioFormat(screen, walk, body))
            return false;
    } else if (id == ID_STRN) {
        // The name is not used; passed over below.
    } else if (id == ID_INDX) {
        if (!ReadSuperIndex(screen, walk, end))
            return false;
    }
    // Any part of the body that was not read is skipped by seeking to the clamped end.
    if (!SeekTo(f, end))
        return false;
    uint8_t pad;
    // The pad byte after an odd-sized chunk is read only when it still lies inside the enclosing
    // list.
    if ((end & 1) && end < walk.limit && !f.ReadByte(pad))
        return false;
    return true;
}

// The movi list's next chunk header at pos: its id, size and body start. rec lists are
// entered (their chunks are read as if they stood in movi itself).
struct S_chunk {
    uint32_t id, size;
    uint64_t body, next;
};

bool ReadChunkHeader(C_avi_screen &screen, S_chunk &c)
{
    C_file &f = screen.file;
    if (!f.ReadDword(c.id) || !f.ReadDword(c.size))
        return false;
    c.body = Position(f);
    // The next header is on an even position: a size of 5 gives next = body + 6.
    c.next = c.body + c.size + (c.size & 1);
    return true;
}

// The stream the A/V offset is measured against: the bytes of audio before the first video
// chunk, or the video frames before the first audio chunk.
void MeasureAvOffset(C_avi_screen &screen)
{
    C_file &f = screen.file;
    int64_t v = -1, a = -1;
    // The scan stops once both a video chunk and a chosen-stream audio chunk have been seen; v
    // counts sixteenths, a counts bytes.
    while (Position(f) + 8 <= screen.movi_end && (v < 0 || a < 0)) {
        S_chunk c;
        if (!ReadChunkHeader(screen, c))
            break;
        if (c.id == ID_LIST) {
            // Any LIST is entered, not only rec.
            c.next = c.body + 4;    // into the list: a rec list holds the chunks
        } else if (IsVideoChunkId(c.id)) {
            // Whichever stream comes first counts: video first starts v at one frame and adds a
            // frame per chunk until audio appears; audio seen first makes v 0.
            if (v < 0)
                v = a < 0 ? screen.frame_time : 0;
            else
                v += screen.frame_time;
        } else if (IsAudioChunkId(c.id) && ChunkStreamNumber(c.id) == screen.audio_stream_number) {
            if (a < 0)
                a = v < 0 ? c.size : 0;
            else
                a += c.size;
        }
        if (!SeekTo(f, c.next))
            break;
    }
    SeekTo(f, screen.movi_start);
    // Video first gives +v in ms; audio first gives minus its bytes as ms (8000 bytes at 128000
    // bit/s give -500, so av_offset is -250).
    int64_t offset = v != 0 ? SixteenthsToMs(v) : -int64_t(AudioBytesToMs(screen, uint64_t(a < 0 ? 0 : a)));
    screen.av_offset = int32_t(offset + 250);
}

}    // namespace

bool IsVideoChunkId(uint32_t id)
{
    uint32_t tail = id >> 16;
    // id >> 16 holds the id's third and fourth characters, since the FourCC's first character is
    // its low byte.
    return tail == ('d' | 'c' << 8) || tail == ('d' | 'b' << 8);
}

bool IsAudioChunkId(uint32_t id) { return id >> 16 == ('w' | 'b' << 8); }

int32_t ChunkStreamNumber(uint32_t id)
{
    // "01wb" gives hi 0 and lo 1, so stream 1.
    int32_t hi = int32_t(id & 0xFF) - '0', lo = int32_t(id >> 8 & 0xFF) - '0';
    if (hi < 0 || hi > 9 || lo < 0 || lo > 9)
        return -1;
    return hi * 10 + lo;
}

bool HasAudioBitRate(const C_media_screen &screen)
{
    return screen.chosen_audio >= 0 && uint32_t(screen.chosen_audio) < screen.audio_streams.Count() &&
           screen.audio_streams[uint32_t(screen.chosen_audio)].bit_rate != 0;
}

uint32_t AudioBytesToMs(const C_media_screen &screen, uint64_t bytes)
{
    if (screen.chosen_audio < 0 || uint32_t(screen.chosen_audio) >= screen.audio_streams.Count())
        return 0;
    uint32_t bit_rate = screen.audio_streams[uint32_t(screen.chosen_audio)].bit_rate;
    return bit_rate ? Clamp32(bytes * 8000 / bit_rate) : 0;
}

bool ParseAviChunk(C_avi_screen &screen, uint32_t *stream_type)
{
    S_walk walk;
    // A fresh walk: the limit is the file's size and no strl has been counted, so indexes are
    // matched as if no stream had been seen.
    walk.limit = Size(screen.file);
    return ParseChunkIn(screen, stream_type, walk);
}

bool ParseAviHeaders(C_avi_screen &screen)
{
    C_file &f = screen.file;
    uint32_t riff, riff_size, form;
    // riff_size is read but not used; the walk's limit is the file's size.
    if (!f.ReadDword(riff) || riff != ID_RIFF || !f.ReadDword(riff_size) || !f.ReadDword(form) || form != ID_AVI)
        return false;
    S_walk walk;
    walk.limit = Size(f);
    while (!f.AtEnd() && ParseChunkIn(screen, nullptr, walk)) {
    }
    // Stream numbers are strl ordinals, matching the digits in chunk ids.
    if (walk.video_strl >= 0)
        screen.video_stream_number = walk.video_strl;
    if (walk.audio_strl >= 0)
        screen.audio_stream_number = walk.audio_strl;
    return true;
}

bool NextMoviChunk(C_avi_screen &screen, uint32_t &id, uint32_t &size)
{
    C_file &f = screen.file;
    for (;;) {
        S_chunk c;
        // A chunk whose body runs past movi_end ends the walk, the same as the end of movi.
        if (Position(f) + 8 > screen.movi_end || !ReadChunkHeader(screen, c) || c.body + c.size > screen.movi_end)
            return false;
        uint32_t type;
        if (c.id != ID_LIST) {
            id = c.id;
            size = c.size;
            return true;
        }
        // For a rec list the file stays after its type word, so the loop reads its first chunk;
        // any other list is skipped whole.
        if (!f.ReadDword(type) || (type != ID_REC && !SeekTo(f, c.next)))
            return false;
    }
}

bool ParseAviContainer(C_avi_screen &screen)
{
    if (!ParseAviHeaders(screen))
        return false;
    // A file with no movi, no frame size or no duration is refused.
    if (!screen.movi_start || !screen.main_header.width || !screen.main_header.height || !screen.duration)
        return false;
    screen.chosen_audio = screen.audio_streams.Count() ? 0 : -1;
    // A first audio stream whose format was not taken (channels 0) leaves the file without audio.
    if (screen.chosen_audio == 0 && screen.audio_streams[0].channels == 0)
        screen.chosen_audio = -1;
    screen.frame_width = int32_t(screen.main_header.width);
    screen.frame_height = int32_t(screen.main_header.height);
    // Without chosen audio, the A/V offset stays 0.
    screen.av_offset = 0;
    if (screen.chosen_audio < 0)
        return true;
    MeasureAvOffset(screen);
    return true;
}

bool ReadVideoPacket(C_avi_screen &screen, uint32_t size, S_packet &packet)
{
    // The header goes in front only while it is pending.
    const uint32_t header = screen.video_header_pending ? screen.video_header.Count() : 0;
    packet.data.Resize(header + size + VIDEO_PACKET_PADDING);
    if (header)
        memcpy(packet.data.Data(), screen.video_header.Data(), header);
    if (!screen.file.Read(packet.data.Data() + header, size))
        return false;
    // The padding is zeroed after the body, whether or not a header was prepended.
    memset(packet.data.Data() + header + size, 0, VIDEO_PACKET_PADDING);
    return true;
}

namespace {

// The end of movi (or of a cut-off file) is the end of the audio stream: its decoder is told, so
// that it decodes the last frame too.
int32_t EndOfMovi(C_avi_screen &screen)
{
    // EndStream is called only when an audio decoder is set.
    if (C_audio_decoder *decoder = screen.audio_decoder.Get())
        decoder->EndStream();
    return PACKET_END;
}

}    // namespace

int32_t ReadAviPacket(C_avi_screen &screen, int32_t audio_preroll)
{
    C_file &f = screen.file;
    const uint64_t here = Position(f);
    // Fewer than 8 bytes left cannot hold a chunk header, so movi has ended.
    if (here + 8 > screen.movi_end)
        return EndOfMovi(screen);
    S_chunk c;
    if (!ReadChunkHeader(screen, c))
        return PACKET_ERROR;
    // A chunk that runs past the movi list (a cut-off file) ends it.
    if (c.id != ID_LIST && c.body + c.size > screen.movi_end)
        return EndOfMovi(screen);
    if (c.id == ID_LIST) {
        uint32_t type;
        if (!f.ReadDword(type))
            return PACKET_ERROR;
        if (type != ID_REC)
            return MoveTo(screen, c.next);
        return PACKET_READ;    // the rec list's chunks follow
    }
    if (IsVideoChunkId(c.id)) {
        // With the ring full, the file goes back to this chunk's header so that the next call
        // reads the same chunk again.
        if (screen.packet_ring.IsFull()) {
            SeekTo(f, here);
            return PACKET_FULL;
        }
        S_packet &p = screen.packet_ring.PushNew();
        const bool read = ReadVideoPacket(screen, c.size, p);
        // The pending header is cleared even when the read fails.
        screen.video_header_pending = 0;
        if (!read)
            return PACKET_ERROR;
        // When audio is being decoded, the time is shifted by the preroll and the A/V offset, then
        // clamped to between 0 and duration.
        int64_t t = SixteenthsToMs(screen.video_clock);
        if (!screen.audio_decoder.IsNull())
            t += int64_t(audio_preroll) + screen.av_offset;
        if (t > int64_t(screen.duration))
            t = screen.duration;
        p.time = int32_t(t < 0 ? 0 : t);
        screen.video_clock += screen.frame_time;
        return MoveTo(screen, c.next);
    }
    C_audio_decoder *decoder = screen.audio_decoder.Get();
    if (IsAudioChunkId(c.id) && screen.chosen_audio >= 0 && decoder &&
        ChunkStreamNumber(c.id) == screen.audio_stream_number) {
        // As with a full ring, the chunk is read again on the next call.
        if (!decoder->CanAcceptPacket()) {
            SeekTo(f, here);
            return PACKET_FULL;
        }
        // The chosen stream's chunks that follow directly, up to the end of movi.
        uint64_t total = c.size, last_next = c.next;
        int32_t merged = 0;
        // Three directly following 4096-byte chunks of this id give total 12288 and merged 2.
        while (last_next + 8 <= screen.movi_end && SeekTo(f, last_next)) {
            S_chunk d;
            if (!ReadChunkHeader(screen, d) || d.id != c.id || d.body + d.size > screen.movi_end ||
                total + d.size > MAX_MERGED_AUDIO)
                break;
            total += d.size;
            last_next = d.next;
            ++merged;
        }
        if (!merged) {
            // The merge loop moved the file, so it returns to the body before the decoder reads
            // from the stream.
            if (!SeekTo(f, c.body) || !decoder->PushPacketFromStream(f, c.size))
                return PACKET_ERROR;
        } else if (total == 0) {
            decoder->PushPacket(nullptr, 0);   // empty chunks only: nothing to read
            c.next = last_next;
        } else {
            uint8_t *all = static_cast<uint8_t *>(MemAlloc(uint32_t(total)));
            uint64_t at = 0, pos = here;
            bool read = true;
            // Each of the merged + 1 chunks is found again from its header, starting at here.
            for (int32_t i = 0; i <= merged && read; ++i) {
                S_chunk d;
                read = SeekTo(f, pos) && ReadChunkHeader(screen, d) && at + d.size <= total &&
                       f.Read(all + at, d.size);
                at += d.size;
                pos = d.next;
            }
            // A failed read queues nothing, as for a single chunk: the decoder never gets bytes
            // that were not read.
            if (read)
                decoder->PushPacket(all, uint32_t(total));
            MemFree(all);
            if (!read)
                return PACKET_ERROR;
            c.next = last_next;
        }
        if (HasAudioBitRate(screen)) {
            // Audio time is the start plus the bytes sent before this packet; video_clock moves
            // toward it by at most 50 ms (1030 ms of audio against 1000 ms of video adds 30 ms;
            // 1200 ms adds only 50).
            int64_t d = int64_t(screen.audio_start_time) + AudioBytesToMs(screen, screen.audio_byte_count) -
                        int64_t(SixteenthsToMs(screen.video_clock));
            d = d < -50 ? -50 : d > 50 ? 50 : d;
            int64_t clock = int64_t(screen.video_clock) + MsToSixteenths(d);
            screen.video_clock = uint32_t(clock < 0 ? 0 : clock);
        }
        // Counted after the correction, so the correction uses only the earlier bytes.
        screen.audio_byte_count += uint32_t(total);
        return MoveTo(screen, c.next);
    }
    // Chunks of other streams, and audio with no decoder, are skipped.
    return MoveTo(screen, c.next);
}

int32_t GetAviIndexKind(const C_avi_screen &screen)
{
    if (screen.idx1_position)
        return INDEX_IDX1;
    // OpenDML counts only when there are video pages, and also audio pages when an audio stream is
    // chosen.
    if (screen.video_index_pages.Count() && (screen.chosen_audio < 0 || screen.audio_index_pages.Count()))
        return INDEX_OPENDML;
    return INDEX_NONE;
}
