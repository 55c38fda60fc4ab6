/*
 * Decodes a whole PCX file into memory and converts it into a requested pixel format. ReadHeader
 * checks the first four bytes against the signature and reads the header, leaving the stream at
 * the run data. Decode allocates width x height x planes bytes, fills them row by row through
 * C_pcx_run_reader, and for one plane reads the palette that follows the data. LoadPcxPixels opens
 * the stream, seeks back to its start, calls Decode, then runs C_pixel_converter over the result
 * into a fresh block.
 */
#include "pcx_decoder.h"

#include <cstdlib>

#include "file.h"
#include "mem_alloc.h"
#include "pcx_format.h"
#include "pixel_converter.h"

namespace {

// The largest picture block a load asks for: beyond it (or beyond 32 bits) the picture is refused
// instead of asking the allocator for a block it cannot give.
const uint64_t MAX_PICTURE_BYTES = 0x7FFFFFFF;

}  // namespace

int32_t C_pcx_decoder::ReadHeader(C_file &stream, const uint8_t *first, uint32_t count, int32_t &width,
                                  int32_t &height, S_pixel_format &format)
{
    // The four bytes are assembled little-endian before the compare, so the check does not depend
    // on the machine's byte order.
    if (count < 4 || uint32_t(first[0] | first[1] << 8 | first[2] << 16 | uint32_t(first[3]) << 24) != PCX_SIGNATURE)
        return PCX_NOT_PCX;
    S_pcx_header header;
    if (!ReadPcxHeader(*stream.GetStream(), header))
        return PCX_READ_ERROR;
    width = header.width;
    height = header.height;
    format = S_pixel_format();
    if (header.planes == 1) {
        format.bytes_per_pixel = 1;
        format.flags = PIXEL_FORMAT_PALETTE;
    } else {
        // Three planes become 3-byte pixels, with masks that put red in the top byte.
        format.bytes_per_pixel = uint32_t(header.planes);
        format.red_mask = 0xFF0000;
        format.green_mask = 0xFF00;
        format.blue_mask = 0xFF;
    }
    format.bits_per_pixel = format.bytes_per_pixel * 8;
    return PCX_OK;
}

int32_t C_pcx_decoder::Decode(C_file &stream, const uint8_t *first, uint32_t count, uint8_t *&pixels,
                              uint8_t *&palette, int32_t &width, int32_t &height, int32_t &planes)
{
    pixels = palette = nullptr;
    S_pixel_format format;
    const int32_t result = ReadHeader(stream, first, count, width, height, format);
    if (result != PCX_OK)
        return result;
    planes = int32_t(format.bytes_per_pixel);
    // Sizes are worked out in 64 bits. For example, 40000 x 40000 x 3 is 4.8 billion bytes, which
    // is past MAX_PICTURE_BYTES and is refused before malloc.
    const uint64_t row_bytes = uint64_t(uint32_t(width)) * uint32_t(planes);
    const uint64_t bytes = row_bytes * uint32_t(height);
    if (bytes == 0 || bytes > MAX_PICTURE_BYTES)
        return PCX_READ_ERROR;
    pixels = static_cast<uint8_t *>(malloc(size_t(bytes)));
    if (!pixels)
        return PCX_READ_ERROR;
    C_pcx_run_reader runs(*stream.GetStream());
    bool ok = true;
    for (int32_t y = 0; ok && y < height; ++y)
        ok = runs.ReadRow(pixels + size_t(y) * size_t(row_bytes), width, planes, planes, planes - 1);
    if (ok && planes == 1) {
        uint8_t marker, rgb[PCX_PALETTE_BYTES];
        // The palette is read directly after the last row's data, behind one marker byte.
        ok = stream.ReadByte(marker) && stream.Read(rgb, PCX_PALETTE_BYTES);
        if (ok) {
            palette = static_cast<uint8_t *>(MemAlloc(256 * 4));
            for (int i = 0; i < 256; ++i) {
                // Palette entries keep the file's R, G, B order and get 255 as their fourth byte.
                MemCopy(palette + 4 * i, rgb + 3 * i, 3);
                palette[4 * i + 3] = 255;
            }
        }
    }
    // On failure the pixel block is freed and the caller gets null.
    if (!ok) {
        free(pixels);
        pixels = nullptr;
        return PCX_READ_ERROR;
    }
    return PCX_OK;
}

int32_t LoadPcxPixels(const char16_t *path, uint8_t *&pixels, int32_t &width, int32_t &height,
                      uint32_t bits_per_pixel, T_stream_opener opener, void *argument, uint32_t flags)
{
    pixels = nullptr;
    C_file *stream = nullptr;
    if (opener) {
        stream = opener(path, argument);
    } else {
        stream = new C_file;
        if (!stream->Open(path, FILE_READ)) {
            delete stream;
            stream = nullptr;
        }
    }
    if (!stream)
        return 0;
    uint8_t first[4];
    uint8_t *decoded = nullptr, *palette = nullptr;
    int32_t planes = 0;
    C_pcx_decoder decoder;
    // The first four bytes are read for the signature check. The stream is then set back to the
    // start, because ReadPcxHeader counts its offsets from the stream's position.
    const bool read = stream->Read(first, 4) && stream->GetStream()->Seek(0) &&
                      decoder.Decode(*stream, first, 4, decoded, palette, width, height, planes) == PCX_OK;
    // The stream is deleted here whether it came from the opener or from disk.
    delete stream;
    if (!read)
        return 0;
    S_pixel_format target;
    InitPixelFormat(target, bits_per_pixel);
    int32_t converted = 0;
    // RGB pictures convert into 2-byte formats only; elsewhere the converter writes nothing, and
    // a block of unset pixels is no picture.
    const bool convertible = planes == 1 || target.bytes_per_pixel == 2;
    // The output uses whole bytes per pixel of the requested depth; for example, 15 bits gives 2
    // bytes.
    const uint64_t bytes = uint64_t(uint32_t(width)) * uint32_t(height) * ((bits_per_pixel + 7) / 8);
    uint8_t *out = convertible && bytes <= MAX_PICTURE_BYTES ? static_cast<uint8_t *>(malloc(size_t(bytes))) : nullptr;
    if (out) {
        C_pixel_converter *converter = new C_pixel_converter;
        converter->Setup(target, palette);
        converted = converter->ConvertRows(decoded, out, width, height, planes * width,
                                           width * int32_t(target.bytes_per_pixel), planes, palette,
                                           (flags & PCX_LOAD_DITHER) ? PIXEL_CONVERT_DITHER : 0);
        converter->Release();
    }
    free(decoded);
    MemFree(palette);
    // A zero result from the converter, or no output block at all, counts as failure and leaves
    // pixels null.
    if (!converted) {
        free(out);
        return 0;
    }
    pixels = out;
    return 1;
}
