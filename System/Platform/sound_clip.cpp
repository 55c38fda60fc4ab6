// Loading sound clips. Sizes and rates come from the file, so each is checked against the
// stream before anything is allocated or divided by.
#include "sound_clip.h"

#include <cstdlib>

#include "file.h"
#include "mem_alloc.h"

// Mix in sound_voice.cpp indexes this table with each 4-bit code and adds the entry to the voice's
// int32_t running value, then scales that value the way it scales an 8-bit sample.
const int8_t C_sound_clip::ISND_STEPS[16] = {-33, -25, -19, -13, -9, -5, -3, -1, 0, 1, 3, 5, 9, 13, 19, 25};

namespace {

// Little-endian reads; p[3] goes through uint32_t so that a top byte of 0x80 or more does not
// shift into an int's sign bit.
uint32_t Le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
bool Tag(const uint8_t *p, const char *tag) { return MemCompare(p, tag, 4) == 0; }

}  // namespace

void C_sound_clip::Free()
{
    MemFree(data_);   // both allocators hand out malloc blocks
    data_ = nullptr;
    sample_count_ = 0;
}

// Free runs first so a failed load never keeps the old samples; a stream from the opener is
// deleted whether Read succeeds or not.
bool C_sound_clip::Load(const char16_t *path, T_file_opener opener, void *user)
{
    Free();
    bool ok;
    if (opener) {
        C_file *file = opener(path, user);
        if (!file)
            return false;
        ok = Read(*file);
        delete file;
    } else {
        C_file file;
        ok = file.Open(path, FILE_READ) && Read(file);
    }
    if (!ok)
        Free();
    return ok;
}

bool C_sound_clip::Read(C_file &file)
{
    uint32_t size = file.GetSize();
    uint8_t magic[4];
    // A file of 3 bytes or fewer cannot hold the 4-byte tag.
    if (size <= 3 || !file.Read(magic, 4))
        return false;
    if (Tag(magic, "RIFF"))
        return ReadWav(file, size);
    if (Tag(magic, "ISND"))
        return ReadIsnd(file, size);
    return false;
}

// "RIFF" size "WAVE" "fmt " size, the format, and directly after it "data" size and the samples.
bool C_sound_clip::ReadWav(C_file &file, uint32_t size)
{
    uint8_t h[32];
    // h stands for the first 32 bytes of the file and the magic is already read, so offsets into h
    // equal file offsets: format tag 12, channels 22, rate 24, byte rate 28.
    if (!file.Read(h + 4, sizeof h - 4) || !Tag(h + 8, "WAVE") || !Tag(h + 12, "fmt "))
        return false;
    uint32_t channels = Le16(h + 22), rate = Le32(h + 24), bytes_per_second = Le32(h + 28);
    if (channels != 1 || rate == 0)
        return false;
    // The sample width comes from the byte rate: 22050 Hz mono 16-bit gives 44100 / 22050 = 2.
    uint32_t width = bytes_per_second / rate;
    if (width != 1 && width != 2)
        return false;
    // The fmt chunk's body starts at 20, so a fmt size of 16 puts "data" at 36; 64-bit so a huge
    // size cannot wrap.
    uint64_t data_at = 20 + uint64_t(Le32(h + 16));
    uint8_t chunk[8];
    if (data_at + 8 > size || !file.GetStream()->Seek(uint32_t(data_at)) || !file.Read(chunk, 8) ||
        !Tag(chunk, "data"))
        return false;
    uint32_t data_bytes = Le32(chunk + 4);
    if (data_at + 8 + data_bytes > size)
        return false;
    // With 16-bit samples an odd byte count drops its last byte: 9 bytes give 4 samples and 8
    // bytes read.
    uint32_t count = data_bytes / width;
    uint32_t bytes = count * width;
    uint8_t *data = static_cast<uint8_t *>(MemAlloc(bytes));
    if (bytes && !file.Read(data, bytes)) {
        MemFree(data);
        return false;
    }
    if (width == 1) {
        // Flipping the top bit maps 0..255 onto -128..127, so 0x80 becomes 0.
        for (uint32_t i = 0; i < bytes; i++)
            data[i] ^= 0x80;   // unsigned to signed
    }
    // Members are set only once every check has passed, so a failure leaves the clip as Free left
    // it.
    data_ = data;
    sample_count_ = count;
    format_ = width == 1 ? FORMAT_8BIT : FORMAT_16BIT;
    sample_rate_ = rate;
    return true;
}

// "ISND", rate, sample count, 4 unused bytes, then the codes.
bool C_sound_clip::ReadIsnd(C_file &file, uint32_t size)
{
    uint8_t h[16];
    if (!file.Read(h + 4, sizeof h - 4))
        return false;
    // The count is made even because two codes share a byte: 7 becomes 6, read as 3 bytes.
    uint32_t rate = Le32(h + 4), count = Le32(h + 8) & ~1u;
    uint32_t bytes = count / 2;
    if (rate == 0 || 16 + uint64_t(bytes) > size)
        return false;
    uint8_t *data = nullptr;
    // A zero count keeps data null; Mix then ends the voice at once, since sample 0 is not below 0
    // samples.
    if (bytes) {
        data = static_cast<uint8_t *>(malloc(bytes));
        if (!data)
            return false;
        if (!file.Read(data, bytes)) {
            free(data);
            return false;
        }
    }
    data_ = data;
    sample_count_ = count;
    format_ = FORMAT_ISND;
    sample_rate_ = rate;
    return true;
}

uint32_t C_sound_clip::GetLengthMs()
{
    // 0x80000 samples at 8000 Hz give 524288000 / 8000 = 65536 ms; the 64-bit product keeps long
    // clips from wrapping.
    return sample_rate_ ? uint32_t(uint64_t(sample_count_) * 1000 / sample_rate_) : 0;
}
