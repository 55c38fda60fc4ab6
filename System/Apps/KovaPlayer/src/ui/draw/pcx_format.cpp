#include "pcx_format.h"

#include "file.h"

bool ReadPcxHeader(C_file_stream &stream, S_pcx_header &header)
{
    const uint32_t start = stream.GetPosition();
    uint16_t y_max = 0, bytes_per_line = 0;
    uint8_t planes = 0;
    if (!stream.Seek(start + 10) || !stream.ReadWord(y_max) || !stream.Seek(start + 65) ||
        !stream.ReadByte(planes) || !stream.ReadWord(bytes_per_line) || !stream.Seek(start + PCX_HEADER_BYTES))
        return false;
    header.width = bytes_per_line;
    header.height = int32_t(y_max) + 1;
    header.planes = planes;
    // Only palette pictures and RGB pictures exist in this format; a 2- or 5-plane file would
    // be read as something it is not.
    return planes == 1 || planes == 3;
}

bool C_pcx_run_reader::ReadValues(uint8_t *out, int32_t count, int32_t step, int32_t &run, uint8_t &value)
{
    for (int32_t i = 0; i < count; ++i) {
        while (run == 0) {
            uint8_t c;
            if (!stream_.ReadByte(c))
                return false;
            if (c < 192) {
                run = 1;
                value = c;
            } else {
                run = c - 192;
                if (!stream_.ReadByte(value))
                    return false;
            }
        }
        out[i * step] = value;
        --run;
    }
    return true;
}

bool C_pcx_run_reader::ReadRow(uint8_t *row, int32_t width, int32_t planes, int32_t pixel_bytes, int32_t first_byte)
{
    int32_t run = 0;
    uint8_t value = 0;
    for (int32_t p = 0; p < planes; ++p)
        if (!ReadValues(row + first_byte - p, width, pixel_bytes, run, value))
            return false;
    return true;   // what is left of a run ends with the row
}
