// The colour converter: the documented values, then every depth, source kind and flag against the
// Python reference in pixel_formulas.py.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pixel_converter.h"

namespace {

// Builds the target format from a bit depth through InitPixelFormat, then marks it as a palette
// target when asked.
S_pixel_format Format(uint32_t bits, bool palette = false)
{
    S_pixel_format f;
    InitPixelFormat(f, bits);
    if (palette)
        f.flags |= PIXEL_FORMAT_PALETTE;
    return f;
}

// A fixed-seed generator so every run builds the same random cases; each byte is bits 16 to 23 of
// the new state.
struct Lcg {
    uint32_t state;
    uint8_t Byte()
    {
        state = state * 1103515245u + 12345u;
        return uint8_t(state >> 16);
    }
};

// Appends v as four little-endian bytes, the integer form of the reference files: 0x01020304 gives
// 04 03 02 01, and −1 gives four 0xFF bytes.
void PutInt(std::vector<uint8_t> &out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

int32_t GetInt(const std::vector<uint8_t> &in, size_t pos)
{
    // The top byte is widened to unsigned before the 24-bit shift, since shifting 0x80 or more
    // into bit 31 of an int would overflow.
    return int32_t(in[pos] | in[pos + 1] << 8 | in[pos + 2] << 16 | uint32_t(in[pos + 3]) << 24);
}

// One check: kind −1 marks a colour case, whose src holds ARGB words and whose dst receives the
// pixels; otherwise the fields are the ConvertRows arguments, and a dst stride of 0 means rows
// packed at width × bytes per pixel.
struct Case {
    uint32_t bits;
    bool palette_target;
    int32_t kind, flags, width, height, src_stride, dst_stride;
    std::vector<uint8_t> src, palette, dst;   // dst: initial bytes, then our result
    int result;
};

std::string Describe(const Case &c)
{
    // 160 bytes leave room for every description these cases produce; snprintf would cut a longer
    // one.
    char text[160];
    std::snprintf(text, sizeof text, "%u bits%s, kind %d, flags %d, %dx%d, strides %d/%d",
                  c.bits, c.palette_target ? " (palette)" : "", c.kind, c.flags, c.width, c.height,
                  c.src_stride, c.dst_stride);
    return text;
}

// Runs the reference over all cases; false when it could not run.
bool RunReference(const std::vector<Case> &cases, std::vector<std::pair<int, std::vector<uint8_t>>> &out)
{
    // One pair of files per process: the runs for both CPUs go at the same time.
    std::string base = std::string(KOVA_BUILD_DIR) + "/pixel_converter_" + std::to_string(getpid());
    std::string in_path = base + "_cases.bin", out_path = base + "_ref.bin";
    std::vector<uint8_t> data;
    // Each case goes out as ten little-endian integers, then its source, palette and destination
    // bytes; no palette length is written, and every case built here carries a 1024-byte palette.
    for (const Case &c : cases) {
        for (int32_t v : {int32_t(c.bits), int32_t(c.palette_target), c.kind, c.flags, c.width,
                          c.height, c.src_stride, c.dst_stride, int32_t(c.src.size()),
                          int32_t(c.dst.size())})
            PutInt(data, v);
        data.insert(data.end(), c.src.begin(), c.src.end());
        data.insert(data.end(), c.palette.begin(), c.palette.end());
        data.insert(data.end(), c.dst.begin(), c.dst.end());
    }
    FILE *f = std::fopen(in_path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::string script = std::string(KOVA_SOURCE_DIR) +
                         "/System/Platform/tests/pixel_formulas.py";
    std::string command = "/usr/bin/python3 " + script + " " + in_path + " " + out_path;
    // A nonzero status from python3, or a missing output file, fails the whole comparison through
    // the caller's ASSERT.
    if (std::system(command.c_str()) != 0)
        return false;
    f = std::fopen(out_path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> result;
    uint8_t buffer[4096];
    // Reads the whole output in 4 KiB pieces until fread returns 0.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, f))
        result.insert(result.end(), buffer, buffer + n);
    std::fclose(f);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    // Per case the output holds a result integer, a length and that many destination bytes; a
    // trailing piece shorter than 8 bytes is ignored, and the count check catches a reference that
    // stopped early.
    for (size_t pos = 0; pos + 8 <= result.size();) {
        int r = GetInt(result, pos);
        int32_t len = GetInt(result, pos + 4);
        pos += 8;
        out.push_back({r, std::vector<uint8_t>(result.begin() + pos, result.begin() + pos + len)});
        pos += size_t(len);
    }
    return out.size() == cases.size();
}

}  // namespace

TEST(PixelConverter, ColoursToPixelsAsDocumented)
{
    // At 16 bits, 0xFF808080 gives red 0x80 >> 3 = 0x10 at bit 11, green 0x80 >> 2 = 0x20 at bit 5
    // and blue 0x10, so 0x8000 | 0x0400 | 0x0010 = 0x8410; at 32 bits the alpha byte is dropped.
    struct {
        uint32_t bits;
        uint32_t argb, pixel;
    } cases[] = {
        {16, 0xFFFF0000, 0xF800}, {16, 0xFF00FF00, 0x07E0}, {16, 0xFF0000FF, 0x001F},
        {16, 0xFF808080, 0x8410}, {12, 0xFFFFFFFF, 0x0FFF}, {32, 0x80123456, 0x00123456},
        {15, 0xFFFFFFFF, 0x7FFF}, {24, 0x00ABCDEF, 0xABCDEF},
    };
    for (const auto &c : cases) {
        C_pixel_converter conv;
        conv.Setup(Format(c.bits), nullptr);
        EXPECT_EQ(conv.ColourToPixel(c.argb), c.pixel) << c.bits << " " << std::hex << c.argb;
    }
    C_pixel_converter palette;
    palette.Setup(Format(8, true), nullptr);
    EXPECT_EQ(palette.ColourToPixel(0xFFFFFFFF), 0u) << "palette targets have no direct colours";
}

TEST(PixelConverter, ChannelShifts)
{
    C_pixel_converter conv;
    conv.Setup(Format(16), nullptr);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_RED), 8);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_GREEN), 3);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_BLUE), 29);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_ALPHA), 24) << "a zero mask";
    // On a 16-bit target the blue table maps a full 0xFF to the five-bit 0x1F, and the alpha
    // table, having no mask, maps it to 0.
    ASSERT_NE(conv.GetTable(PIXEL_CHANNEL_BLUE), nullptr);
    EXPECT_EQ(conv.GetTable(PIXEL_CHANNEL_BLUE)[0xFF], 0x1F);
    EXPECT_EQ(conv.GetTable(PIXEL_CHANNEL_ALPHA)[0xFF], 0);
    conv.Setup(Format(32), nullptr);   // again: the tables go
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_RED), 16);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_GREEN), 8);
    EXPECT_EQ(conv.GetShift(PIXEL_CHANNEL_BLUE), 0);
    // In the 32-bit layout red sits in byte 2 and alpha in byte 3, and no red table is kept.
    EXPECT_EQ(conv.GetBytePosition(PIXEL_CHANNEL_RED), 2);
    EXPECT_EQ(conv.GetBytePosition(PIXEL_CHANNEL_ALPHA), 3);
    EXPECT_EQ(conv.GetTable(PIXEL_CHANNEL_RED), nullptr);
}

TEST(PixelConverter, GreyFromPalette)
{
    // Two four-byte entries: entry 0 has 255 in its first three bytes and entry 1 has 255 only in
    // its first byte; the rest of the palette is zero.
    uint8_t palette[1024] = {255, 255, 255, 0, 255, 0, 0, 0};
    uint8_t src[2] = {0, 1}, dst[2] = {};
    C_pixel_converter conv;
    conv.Setup(Format(8), nullptr);
    // An 8-bit target without the palette flag takes grey values, 255 for entry 0 and 76 for entry
    // 1; the arguments are width 2, height 1, source stride 2 and destination stride 0.
    ASSERT_EQ(conv.ConvertRows(src, dst, 2, 1, 2, 0, PIXEL_SOURCE_PALETTE, palette, 0), 1);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 76);
    C_pixel_converter with_palette;
    with_palette.Setup(Format(8, true), palette);
    // A palette-flagged target refuses palette sources and returns 0.
    EXPECT_EQ(with_palette.ConvertRows(src, dst, 2, 1, 2, 0, PIXEL_SOURCE_PALETTE, palette, 0), 0);
}

TEST(PixelConverter, DitheringCarriesTheErrorRightAndDown)
{
    // A 3×3 BGR picture, 9 bytes per row, with every pixel at red 132.
    uint8_t src[3 * 3 * 3];
    for (int i = 0; i < 9; ++i) {
        src[i * 3] = 0;       // blue
        src[i * 3 + 1] = 0;   // green
        src[i * 3 + 2] = 132; // red
    }
    uint16_t dst[9];
    C_pixel_converter conv;
    conv.Setup(Format(16), nullptr);
    ASSERT_EQ(conv.ConvertRows(src, reinterpret_cast<uint8_t *>(dst), 3, 3, 9, 0, PIXEL_SOURCE_BGR,
                               nullptr, PIXEL_CONVERT_DITHER), 1);
    // Five-bit red steps by 8, so 132 rounds to 128 leaving an error of 4; carried right and down,
    // the error builds until the centre, the pixel right of it and the bottom middle reach 136.
    const int red[9] = {128, 128, 128, 128, 136, 136, 128, 136, 128};
    // 136 << 8 is 0x8800 and 128 << 8 is 0x8000; the mask keeps only the red field.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(dst[i], red[i] << 8 & 0xF800) << "pixel " << i;
}

TEST(PixelConverter, WhatIsNotConverted)
{
    uint8_t src[16] = {1, 2, 3, 4}, dst[16];
    uint8_t palette[1024] = {};
    C_pixel_converter conv;
    EXPECT_EQ(conv.ConvertRows(src, dst, 1, 1, 4, 0, PIXEL_SOURCE_BGR, nullptr, 0), 0) << "not set up";
    conv.Setup(Format(32), nullptr);
    std::memset(dst, 0x5A, sizeof dst);
    EXPECT_EQ(conv.ConvertRows(src, dst, 2, 1, 6, 0, PIXEL_SOURCE_BGR, nullptr, 0), 1);
    for (uint8_t b : dst)
        EXPECT_EQ(b, 0x5A) << "RGB into 4 bytes writes nothing";
    // Kind 2 is refused here, and the sweep below also runs it, so the reference must return 0 for
    // it too.
    EXPECT_EQ(conv.ConvertRows(src, dst, 1, 1, 4, 0, 2, palette, 0), 0) << "unknown kind";
    EXPECT_EQ(conv.ConvertRows(src, dst, 1, 1, 4, 0, PIXEL_SOURCE_PALETTE, nullptr, 0), 0)
        << "a palette picture without its palette";
}

TEST(PixelConverter, EveryDepthKindAndFlagMatchesTheReference)
{
    struct Target {
        uint32_t bits;
        bool palette;
    } targets[] = {{8, false}, {8, true}, {12, false}, {15, false}, {16, false}, {24, false}, {32, false}};
    struct Shape {
        int32_t width, height, src_pad, dst_pad;
    } shapes[] = {{13, 7, 3, 0}, {8, 5, 0, 5}, {1, 1, 0, 0}};
    // The fixed seed keeps the 343 cases the same between runs: per target, one colour case plus 4
    // kinds × 4 flag sets × 3 shapes, where flag set 10 is 2 and 8 together.
    Lcg rng{20240601};
    std::vector<Case> cases;
    for (const Target &t : targets) {
        // Colours first.
        Case colours{t.bits, t.palette, -1, 0, 0, 0, 0, 0, {}, std::vector<uint8_t>(1024), {}, 0};
        for (int i = 0; i < 300 * 4; ++i)
            colours.src.push_back(rng.Byte());
        cases.push_back(colours);
        for (int32_t kind : {1, 3, 4, 2})
            for (int32_t flags : {0, 2, 8, 10})
                for (const Shape &s : shapes) {
                    // Kind 1 reads one source byte per pixel and the others as many bytes as the
                    // kind; for shape 13×7 with pad 3 and kind 3 the source stride is 42, and for
                    // 8×5 with pad 5 at 32 bits the destination stride is 37.
                    int32_t src_bytes = kind == 1 ? 1 : kind;
                    int32_t bpp = t.bits == 8 ? 1 : t.bits <= 16 ? 2 : t.bits / 8;
                    Case c{t.bits, t.palette, kind, flags, s.width, s.height,
                           s.width * src_bytes + s.src_pad,
                           s.dst_pad ? s.width * bpp + s.dst_pad : 0, {}, {}, {}, 0};
                    c.src.resize(size_t(c.src_stride) * c.height);
                    for (uint8_t &b : c.src)
                        b = rng.Byte();
                    c.palette.resize(1024);
                    for (uint8_t &b : c.palette)
                        b = rng.Byte();
                    int32_t rows = c.dst_stride ? c.dst_stride : c.width * bpp;
                    // Eight spare bytes after the last row, all 0xA5, expose any write past the
                    // picture on either side.
                    c.dst.assign(size_t(rows) * c.height + 8, 0xA5);
                    cases.push_back(c);
                }
    }
    // Ours.
    for (Case &c : cases) {
        C_pixel_converter conv;
        conv.Setup(Format(c.bits, c.palette_target), c.palette.data());
        // A colour case replaces dst with each ColourToPixel result as a little-endian integer and
        // counts as result 1.
        if (c.kind == -1) {
            c.dst.clear();
            for (size_t i = 0; i + 4 <= c.src.size(); i += 4) {
                uint32_t argb = uint32_t(c.src[i] | c.src[i + 1] << 8 | c.src[i + 2] << 16 |
                                         uint32_t(c.src[i + 3]) << 24);
                PutInt(c.dst, int32_t(conv.ColourToPixel(argb)));
            }
            c.result = 1;
            continue;
        }
        c.result = conv.ConvertRows(c.src.data(), c.dst.data(), c.width, c.height, c.src_stride,
                                    c.dst_stride, c.kind, c.palette.data(), uint32_t(c.flags));
    }
    // The reference starts from the same initial destinations.
    std::vector<Case> initial = cases;
    // Conversion cases get their 0xA5 fill back at the same size; colour cases go to the reference
    // with our results as their dst.
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].kind != -1)
            std::fill(initial[i].dst.begin(), initial[i].dst.end(), 0xA5);
    std::vector<std::pair<int, std::vector<uint8_t>>> ref;
    // Fails when python3 could not run or returned a different number of cases than were sent.
    ASSERT_TRUE(RunReference(initial, ref));
    int mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        if (c.result != ref[i].first || c.dst != ref[i].second) {
            // Every mismatch is counted, but only the first ten are reported in detail.
            if (++mismatches <= 10)
                ADD_FAILURE() << Describe(c) << ": result " << c.result << " (reference "
                              << ref[i].first << ")" << (c.dst != ref[i].second ? ", pixels differ" : "");
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases.size() << " cases";
}
