// C_image_reader: a picture file read row by row, each row width 4-byte pixels B, G, R, A
// (A = 255 for pictures without alpha). C_image::Load tries the factories of
// IMAGE_READER_FACTORIES in turn; a reader that does not accept the data, or fails on a row,
// makes a failed load, never a stop of the program.
#pragma once

#include <cstdint>

class C_file;

class C_image_reader {
public:
    // The reader reads the open stream; it deletes it with itself only when it owns it.
    explicit C_image_reader(C_file *stream) : stream_(stream), owns_stream_(0), width_(0), height_(0) {}
    virtual ~C_image_reader();

    virtual bool HasAlpha() const { return false; }
    virtual bool IsBottomUp() const { return false; }
    // first4: the first 4 bytes of the picture as a little-endian u32; the stream stands at the
    // picture's start. True when accepted (width and height are known then).
    virtual bool Open(uint32_t first4) = 0;
    // The next row into row (width x 4 bytes): 1, or 0 on a read or data error.
    virtual int32_t ReadRow(uint8_t *row) = 0;
    // Whether the image keeps the reader for a later Reload.
    virtual bool KeepOpen() const { return false; }
    virtual bool Restart(int32_t width, int32_t height)
    {
        (void)width, (void)height;
        return false;
    }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }

    C_image_reader(const C_image_reader &) = delete;
    C_image_reader &operator=(const C_image_reader &) = delete;

protected:
    C_file *stream_;
    uint8_t owns_stream_;
    int32_t width_, height_;
};

// A new reader on the open stream (owning nothing), or null.
typedef C_image_reader *(*T_image_reader_factory)(C_file *stream);
// PNG, then PCX; ended by null.
extern const T_image_reader_factory IMAGE_READER_FACTORIES[];

C_image_reader *CreatePngReader(C_file *stream);
C_image_reader *CreatePcxReader(C_file *stream);
