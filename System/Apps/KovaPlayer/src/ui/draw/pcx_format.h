// The PCX file as the player reads it: 8 bits per plane, run-length encoded, 1 plane with a
// 256-colour palette at the end or 3 planes (red, green, blue).
#pragma once

#include <cstdint>

class C_file_stream;

// Manufacturer 0x0A, version 5, run-length encoding, 8 bits per pixel and plane.
const uint32_t PCX_SIGNATURE = 0x0801050A;
const uint32_t PCX_HEADER_BYTES = 128;
const uint32_t PCX_PALETTE_BYTES = 768;
const uint8_t PCX_PALETTE_MARKER = 12;

struct S_pcx_header {
    int32_t width;    // bytes per line
    int32_t height;   // YMax + 1
    int32_t planes;   // 1 or 3
};

// From the picture's start (the stream's position): the header; the stream is left at the run
// data. False on a short stream or a plane count other than 1 and 3.
bool ReadPcxHeader(C_file_stream &stream, S_pcx_header &header);

// Run-length values of one row: a byte below 192 is one value, 192 + n a run of n copies of the
// next byte (192 itself an empty run). Runs never pass the end of a row.
class C_pcx_run_reader {
public:
    explicit C_pcx_run_reader(C_file_stream &stream) : stream_(stream) {}
    // count values into out, each at out + i x step; false on a read error.
    bool ReadValues(uint8_t *out, int32_t count, int32_t step, int32_t &run, uint8_t &value);
    // One row of planes: plane p's values go to byte first_byte - p of each pixel of
    // pixel_bytes bytes (a run carries over from one plane to the next).
    bool ReadRow(uint8_t *row, int32_t width, int32_t planes, int32_t pixel_bytes, int32_t first_byte);

private:
    C_file_stream &stream_;
};
