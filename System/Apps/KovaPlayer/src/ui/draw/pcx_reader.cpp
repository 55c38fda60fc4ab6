// C_pcx_reader: PCX pictures row by row (1 plane through the palette, or 3 planes).
#include "file.h"
#include "image_reader.h"
#include "mem_alloc.h"
#include "pcx_format.h"

namespace {

class C_pcx_reader : public C_image_reader {
public:
    explicit C_pcx_reader(C_file *stream) : C_image_reader(stream), planes_(0), next_row_(0), palette_() {}

    bool Open(uint32_t first4) override
    {
        C_file_stream &s = *stream_->GetStream();
        const uint32_t size = s.GetSize();
        // Files shorter than 64 bytes are refused before any header is read.
        if (first4 != PCX_SIGNATURE || size < 64)
            return false;
        // start is the picture's start; the header offsets and the final seek to the run data are
        // counted from it.
        const uint32_t start = s.GetPosition();
        S_pcx_header header;
        if (!ReadPcxHeader(s, header))
            return false;
        width_ = header.width;
        height_ = header.height;
        planes_ = header.planes;
        if (planes_ == 1) {
            uint8_t marker = 0, rgb[PCX_PALETTE_BYTES];
            // The palette sits in the file's last 769 bytes: a marker byte equal to
            // PCX_PALETTE_MARKER, then 256 R, G, B triples.
            if (size <= PCX_PALETTE_BYTES || !s.Seek(size - PCX_PALETTE_BYTES - 1) || !s.ReadByte(marker) ||
                marker != PCX_PALETTE_MARKER || !s.Read(rgb, PCX_PALETTE_BYTES))
                return false;
            for (int i = 0; i < 256; ++i) {
                // Entries are reordered to B, G, R, 255 so that a row can take each pixel with one
                // 4-byte copy.
                palette_[i * 4] = rgb[i * 3 + 2];
                palette_[i * 4 + 1] = rgb[i * 3 + 1];
                palette_[i * 4 + 2] = rgb[i * 3];
                palette_[i * 4 + 3] = 255;
            }
        }
        return s.Seek(start + PCX_HEADER_BYTES);
    }

    int32_t ReadRow(uint8_t *row) override
    {
        // Past the last row, ReadRow fails instead of reading beyond the run data.
        if (next_row_ >= height_)
            return 0;
        ++next_row_;
        // A new run reader for each row is enough, because runs end with the row.
        C_pcx_run_reader runs(*stream_->GetStream());
        if (planes_ == 1) {
            // The indices go to the row's last quarter and are widened forwards: pixel i never
            // reaches index i + 1.
            uint8_t *indices = row + 3 * width_;
            if (!runs.ReadRow(indices, width_, 1, 1, 0))
                return 0;
            for (int32_t i = 0; i < width_; ++i)
                MemCopy(row + 4 * i, palette_ + 4 * indices[i], 4);
            return 1;
        }
        // Three planes go straight into 4-byte pixels at bytes 2, 1 and 0, giving B, G, R; byte 3
        // is then set to opaque.
        if (!runs.ReadRow(row, width_, 3, 4, 2))
            return 0;
        for (int32_t i = 0; i < width_; ++i)
            row[4 * i + 3] = 255;
        return 1;
    }

private:
    int32_t planes_;
    int32_t next_row_;
    uint8_t palette_[256 * 4];   // B, G, R, 255
};

}  // namespace

// The reader does not own the stream; owns_stream_ stays 0.
C_image_reader *CreatePcxReader(C_file *stream)
{
    return new C_pcx_reader(stream);
}
