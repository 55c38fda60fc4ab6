// C_sound_clip: a short sound held in memory, from a mono WAV file (8 or 16 bits) or from the
// compact ISND format of 4-bit differences. C_sound_voice plays it through an audio output.
#pragma once

#include <cstdint>

#include "ref_object.h"

class C_file;

// Opens a stream for (path, user value), or null; such as OpenArchiveFile (archive_file.h).
typedef C_file *(*T_file_opener)(const char16_t *path, void *user);

class C_sound_clip : public C_ref_object {
public:
    enum E_format {
        FORMAT_ISND = 0,    // 4-bit codes, two a byte, the low nibble first
        FORMAT_8BIT = 1,    // signed
        FORMAT_16BIT = 2,   // signed
    };
    // The step that each 4-bit code adds to the running value (an 8-bit scale).
    static const int8_t ISND_STEPS[16];

    C_sound_clip() : data_(nullptr), sample_count_(0), format_(FORMAT_ISND), sample_rate_(0) {}
    ~C_sound_clip() override { Free(); }

    // Through opener (the stream it gives is deleted afterwards), or without one from the file
    // path. Earlier data is dropped first; a failure leaves the clip empty.
    virtual bool Load(const char16_t *path, T_file_opener opener, void *user);
    // 0 for an empty clip.
    virtual uint32_t GetLengthMs();

    const uint8_t *GetData() const { return data_; }
    uint32_t GetSampleCount() const { return sample_count_; }
    E_format GetFormat() const { return format_; }
    uint32_t GetSampleRate() const { return sample_rate_; }

private:
    void Free();
    bool Read(C_file &file);
    bool ReadWav(C_file &file, uint32_t size);
    bool ReadIsnd(C_file &file, uint32_t size);

    uint8_t *data_;
    uint32_t sample_count_;
    E_format format_;
    uint32_t sample_rate_;
};
