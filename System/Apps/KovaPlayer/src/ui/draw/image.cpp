// C_image: loading, creating, copying, turning and freeing.
#include "image.h"

#include <cstdlib>

#include "archive_file.h"
#include "bit_ops.h"
#include "display.h"
#include "file.h"
#include "image_reader.h"
#include "mem_alloc.h"
#include "rect_ops.h"

namespace {

const int32_t MAX_SIDE = 32767;               // a maximum of 0 means this
// Load refuses any pixel block above this many bytes before it calls malloc.
const uint64_t MAX_PICTURE_BYTES = 0x7FFFFFFF;

// Stream and reader of one load, released together on every way out.
struct S_load_parts {
    C_file *stream = nullptr;
    C_image_reader *reader = nullptr;
    // The reader is deleted first, then the stream it reads; both start null, so an early return
    // deletes only what was set, including a stream the caller passed in.
    ~S_load_parts()
    {
        delete reader;
        delete stream;
    }
};

}  // namespace

C_image *CreateImage(C_display *display)
{
    return new C_image(display);
}

int32_t LoadImageFile(C_image_base &image, const char16_t *path, int32_t max_width, int32_t max_height,
                      C_archive *archive)
{
    return image.Load(path, max_width, max_height, C_fixed(1), nullptr, nullptr, archive, 0, nullptr);
}

C_image::C_image(C_display *display)
    : display_(display), pixels_(nullptr), alpha_(nullptr), width_(0), height_(0), source_width_(0),
      source_height_(0), has_alpha_(0), x_scale_(1), y_scale_(1), channel_tables_(nullptr),
      kept_reader_(nullptr), pixels_from_mem_alloc_(0)
{
}

C_image::~C_image()
{
    Free();
}

uint32_t C_image::BytesPerPixel() const
{
    // Every size the image computes follows the bound display's current format, so display_ must
    // be set.
    return display_->GetPixelFormat().bytes_per_pixel;
}

void C_image::Free()
{
    // The flag picks the allocator that made both blocks, so each block is freed by its own kind.
    if (pixels_from_mem_alloc_) {
        MemFree(pixels_);
        MemFree(alpha_);
    } else {
        free(pixels_);
        free(alpha_);
    }
    MemFree(channel_tables_);
    delete kept_reader_;
    pixels_ = alpha_ = nullptr;
    channel_tables_ = nullptr;
    kept_reader_ = nullptr;
    pixels_from_mem_alloc_ = 0;
    width_ = height_ = source_width_ = source_height_ = 0;
    has_alpha_ = 0;
}

void C_image::BuildChannelTables()
{
    const S_pixel_format &format = display_->GetPixelFormat();
    const uint32_t masks[3] = {format.red_mask, format.green_mask, format.blue_mask};
    // Three 256-entry tables, one per channel, each map an 8-bit level to its bits in the
    // display's mask.
    channel_tables_ = static_cast<int32_t *>(MemAlloc(3 * 256 * sizeof(int32_t)));
    for (int c = 0; c < 3; ++c) {
        // The rotate count is taken modulo 32, so a negative difference wraps round; the mask
        // keeps only the bits that fall in the channel's field.
        const uint32_t shift = uint32_t(HighestBit(masks[c]) - 7) & 31;
        for (uint32_t i = 0; i < 256; ++i)
            channel_tables_[c * 256 + i] = int32_t(masks[c] & RotateLeft(i, shift));
    }
}

int32_t C_image::Load(const char16_t *path, int32_t max_width, int32_t max_height, C_fixed pre_scale,
                      T_image_progress progress, void *argument, C_archive *archive, uint32_t offset,
                      C_file *stream)
{
    // Any earlier picture is gone even when this load fails.
    Free();
    S_load_parts parts;
    parts.stream = stream ? stream : OpenReadFile(path, archive);
    if (!parts.stream)
        return IMAGE_NO_FILE;
    uint32_t first4 = 0;
    // The first 4 bytes at offset are what each reader's Open judges the data by.
    if (!parts.stream->GetStream()->Seek(offset) || !parts.stream->ReadDword(first4))
        return IMAGE_NO_FILE;
    // This is checked after opening, so a missing file reports IMAGE_NO_FILE even with a bad
    // maximum.
    if (max_width < 0 || max_height < 0)
        return IMAGE_BAD_MAXIMUM;
    // Factories are tried up to a null entry; the stream goes back to offset before each Open,
    // since an earlier try may have read on, and a refusing reader is deleted.
    for (const T_image_reader_factory *factory = IMAGE_READER_FACTORIES; *factory && !parts.reader; ++factory) {
        C_image_reader *reader = (*factory)(parts.stream);
        if (!reader)
            continue;
        if (parts.stream->GetStream()->Seek(offset) && reader->Open(first4))
            parts.reader = reader;
        else
            delete reader;
    }
    if (!parts.reader)
        return IMAGE_NO_READER;
    C_image_reader &reader = *parts.reader;
    int32_t w = source_width_ = reader.GetWidth(), h = source_height_ = reader.GetHeight();
    FitImageSize(w, h, max_width ? max_width : MAX_SIDE, max_height ? max_height : MAX_SIDE, pre_scale, x_scale_,
                 y_scale_);
    // A box too small for any pixel is a successful load of an empty image.
    if (w == 0 || h == 0)
        return IMAGE_LOADED;
    // A product beyond 32 bits (or beyond any block a load may ask for) is refused, not wrapped.
    const uint64_t count = uint64_t(uint32_t(w)) * uint32_t(h);
    // 32767 x 32767 pixels at 4 bytes is about 4.29 x 10^9 bytes, over the limit, so it is
    // refused.
    if (count * BytesPerPixel() > MAX_PICTURE_BYTES) {
        Free();
        return IMAGE_NO_MEMORY;
    }
    pixels_ = static_cast<uint8_t *>(malloc(size_t(count * BytesPerPixel())));
    // Only 2-byte formats get the separate alpha plane, which calloc zeroes; 4-byte pixels carry
    // alpha in their top byte.
    if (pixels_ && reader.HasAlpha()) {
        has_alpha_ = 1;
        if (BytesPerPixel() == 2)
            alpha_ = static_cast<uint8_t *>(calloc(1, size_t(count)));
    }
    if (!pixels_ || (has_alpha_ && BytesPerPixel() == 2 && !alpha_)) {
        Free();
        return IMAGE_NO_MEMORY;
    }
    // The decoder takes the image with its size and scales already set, so they come first.
    width_ = w;
    height_ = h;
    BuildChannelTables();
    const bool decoded = DecodeImageRows(*this, reader, progress, argument);
    // The tables serve only decoding and are freed whatever it returns.
    MemFree(channel_tables_);
    channel_tables_ = nullptr;
    if (!decoded) {
        // A damaged picture is a failed load: no half-decoded pixels are kept.
        Free();
        return IMAGE_NO_READER;
    }
    return IMAGE_LOADED;
}

int32_t C_image::Create(int32_t width, int32_t height)
{
    Free();
    // Negative sizes become 0; the block comes from MemAlloc, which the flag records for Free.
    const uint32_t w = width > 0 ? uint32_t(width) : 0, h = height > 0 ? uint32_t(height) : 0;
    pixels_ = static_cast<uint8_t *>(MemAlloc(BlockBytes(BlockBytes(w, h), BytesPerPixel())));
    pixels_from_mem_alloc_ = 1;
    width_ = source_width_ = int32_t(w);
    height_ = source_height_ = int32_t(h);
    return 1;
}

int32_t C_image::CopyFromDisplay(const S_rect &rect)
{
    const uint8_t *back = static_cast<const uint8_t *>(display_->GetBackBuffer());
    S_rect on_screen;
    IntersectRect(on_screen, rect, MakeRect(0, 0, display_->GetWidth(), display_->GetHeight()));
    // The rectangle must lie wholly on the screen: on a display 240 wide, x 200 with width 50
    // clips to width 40 and is refused, leaving the image as it was.
    if (!back || rect.IsEmpty() || on_screen.x != rect.x || on_screen.y != rect.y ||
        on_screen.width != rect.width || on_screen.height != rect.height)
        return 0;
    if (!Create(rect.width, rect.height))
        return 0;
    const uint32_t bytes = BytesPerPixel(), row = uint32_t(rect.width) * bytes;
    const size_t screen_stride = size_t(display_->GetWidth()) * bytes;
    // Rows are copied one by one, because screen rows are display width x bytes long and image
    // rows only the rectangle's width.
    for (int32_t y = 0; y < rect.height; ++y)
        MemCopy(pixels_ + size_t(y) * row, back + size_t(rect.y + y) * screen_stride + size_t(rect.x) * bytes, row);
    return 1;
}

void C_image::Rotate(const C_image &source, int32_t turns)
{
    // Any count works: -1 becomes 3, 5 becomes 1, and 0 copies the image unturned.
    turns &= 3;
    const int32_t sw = source.width_, sh = source.height_;
    const bool swap = turns & 1;
    const uint32_t bytes = BytesPerPixel();
    uint8_t *pixels = static_cast<uint8_t *>(MemAlloc(BlockBytes(BlockBytes(uint32_t(sw), uint32_t(sh)), bytes)));
    uint8_t *alpha = source.alpha_ ? static_cast<uint8_t *>(MemAlloc(BlockBytes(uint32_t(sw), uint32_t(sh)))) : nullptr;
    const int32_t dw = swap ? sh : sw;
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) {
            int32_t dx = x, dy = y;
            switch (turns) {
            case 1: dx = y, dy = sw - 1 - x; break;
            case 2: dx = sw - 1 - x, dy = sh - 1 - y; break;
            case 3: dx = sh - 1 - y, dy = x; break;
            default: break;
            }
            // Destination rows are dw long: with sw 4, sh 2 and one turn, source (3, 0) goes to
            // (0, 0) and (0, 1) goes to (1, 3).
            const size_t to = size_t(dy) * dw + dx, from = size_t(y) * sw + x;
            MemCopy(pixels + to * bytes, source.pixels_ + from * bytes, bytes);
            if (alpha)
                alpha[to] = source.alpha_[from];
        }
    // This is read before Free, which would clear it when source is this image itself; the new
    // blocks were also filled before Free for the same reason.
    const uint8_t has_alpha = source.has_alpha_;
    Free();
    pixels_ = pixels;
    alpha_ = alpha;
    pixels_from_mem_alloc_ = 1;
    has_alpha_ = has_alpha;
    width_ = source_width_ = dw;
    height_ = source_height_ = swap ? sw : sh;
}
