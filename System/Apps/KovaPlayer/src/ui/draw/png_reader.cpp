// C_png_reader: PNG pictures through libpng. Every error inside the library (a bad signature,
// CRC and data errors, short reads) comes back here through its long jump and makes the open or
// the row fail: a damaged picture is a failed load, and the program goes on.
//
// The frames that set the jump point hold no object with a destructor, so the jump skips none.
#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "file.h"
#include "image_reader.h"
#include "mem_alloc.h"

namespace {

const uint32_t PNG_SIGNATURE_BYTES = 8;

class C_png_reader : public C_image_reader {
public:
    explicit C_png_reader(C_file *stream)
        : C_image_reader(stream), bytes_per_pixel_(0), png_(nullptr), info_(nullptr), buffer_(nullptr),
          next_row_(0)
    {
    }
    ~C_png_reader() override
    {
        if (png_)
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        free(buffer_);
    }

    bool HasAlpha() const override { return bytes_per_pixel_ == 4; }

    bool Open(uint32_t first4) override
    {
        (void)first4;   // all 8 signature bytes are checked below
        uint8_t signature[PNG_SIGNATURE_BYTES];
        if (!stream_->Read(signature, PNG_SIGNATURE_BYTES) || png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0)
            return false;
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        if (!png_)
            return false;
        info_ = png_create_info_struct(png_);
        if (!info_)
            return false;
        return OpenInLibrary();
    }

    int32_t ReadRow(uint8_t *row) override
    {
        if (next_row_ >= uint32_t(height_))
            return 0;
        const bool interlaced = buffer_ != nullptr;
        if (interlaced) {
            MemCopy(row, buffer_ + size_t(next_row_) * uint32_t(width_) * bytes_per_pixel_,
                    uint32_t(width_) * bytes_per_pixel_);
        } else if (!ReadRowInLibrary(row)) {
            return 0;
        }
        ++next_row_;
        if (bytes_per_pixel_ == 4) {
            // Fully transparent pixels carry no colour (rows of interlaced files stay as decoded).
            for (int32_t i = 0; !interlaced && i < width_; ++i)
                if (row[4 * i + 3] == 0)
                    row[4 * i] = row[4 * i + 1] = row[4 * i + 2] = 0;
        } else {
            for (int32_t i = width_; i-- > 0;) {
                row[4 * i + 3] = 255;
                row[4 * i + 2] = row[3 * i + 2];
                row[4 * i + 1] = row[3 * i + 1];
                row[4 * i] = row[3 * i];
            }
        }
        return 1;
    }

private:
    static void OnError(png_structp png, png_const_charp message)
    {
        (void)message;
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp png, png_const_charp message) { (void)png, (void)message; }

    static void OnRead(png_structp png, png_bytep data, png_size_t length)
    {
        C_png_reader *self = static_cast<C_png_reader *>(png_get_io_ptr(png));
        if (length > 0xFFFFFFFFu || !self->stream_->Read(data, uint32_t(length)))
            png_error(png, "short read");
    }

    bool OpenInLibrary()
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_read_fn(png_, this, OnRead);
        png_set_sig_bytes(png_, PNG_SIGNATURE_BYTES);
        png_read_info(png_, info_);
        png_set_bgr(png_);
        // Palettes to RGB, grey below 8 bits to 8 bits, palette transparency to an alpha channel.
        png_set_expand(png_);
        png_set_gray_to_rgb(png_);
        // 16-bit channels keep their high byte.
        png_set_strip_16(png_);
        const int passes = png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        width_ = int32_t(png_get_image_width(png_, info_));
        height_ = int32_t(png_get_image_height(png_, info_));
        bytes_per_pixel_ = png_get_channels(png_, info_);
        if (width_ <= 0 || height_ <= 0 || (bytes_per_pixel_ != 3 && bytes_per_pixel_ != 4) ||
            png_get_rowbytes(png_, info_) > size_t(width_) * 4)
            return false;
        if (passes > 1)
            return DecodeInterlaced(passes);
        return true;
    }

    // Interlaced files: the whole picture now, every pass row by row.
    bool DecodeInterlaced(int passes)
    {
        const uint64_t row_bytes = uint64_t(uint32_t(width_)) * bytes_per_pixel_;
        const uint64_t bytes = row_bytes * uint32_t(height_);
        if (bytes > 0x7FFFFFFF)
            return false;
        buffer_ = static_cast<uint8_t *>(calloc(1, size_t(bytes)));
        if (!buffer_)
            return false;
        for (int pass = 0; pass < passes; ++pass)
            for (int32_t y = 0; y < height_; ++y)
                png_read_row(png_, buffer_ + size_t(y) * size_t(row_bytes), nullptr);
        return true;
    }

    bool ReadRowInLibrary(uint8_t *row)
    {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_row(png_, row, nullptr);
        return true;
    }

    uint32_t bytes_per_pixel_;
    png_structp png_;
    png_infop info_;
    uint8_t *buffer_;       // interlaced files: the whole decoded picture
    uint32_t next_row_;
};

}  // namespace

C_image_reader *CreatePngReader(C_file *stream)
{
    return new C_png_reader(stream);
}
