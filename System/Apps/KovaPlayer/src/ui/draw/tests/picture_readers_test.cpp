// The picture readers: PNG variants (made by a small encoder, decoded by Pillow for the expected
// pixels) and PCX pictures in 1 and 3 planes arrive as Pillow's pixels in B, G, R, A order;
// the whole-file PCX decoder, LoadPcxPixels and C_bitmap; refused and damaged files.
// KOVA_TEST_USES kova_resources: the font sheets of the player's archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive_file.h"
#include "bitmap.h"
#include "build_product.h"
#include "file.h"
#include "image_reader.h"
#include "mem_alloc.h"
#include "memory_display.h"
#include "pcx_decoder.h"
#include "picture_fixtures.h"
#include "zip_archive.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_picture_readers");

// The reader that accepts the file, as C_image::Load finds it.
struct S_opened {
    std::unique_ptr<C_file> file;
    std::unique_ptr<C_image_reader> reader;
};

S_opened OpenWithReaders(const std::u16string &path)
{
    S_opened out;
    out.file.reset(new C_file);
    if (!out.file->Open(path.c_str(), FILE_READ))
        return out;
    uint32_t first4 = 0;
    if (!out.file->ReadDword(first4))
        return out;
    for (const T_image_reader_factory *f = IMAGE_READER_FACTORIES; *f; ++f) {
        out.file->GetStream()->Seek(0);
        std::unique_ptr<C_image_reader> reader((*f)(out.file.get()));
        if (reader && reader->Open(first4)) {
            out.reader = std::move(reader);
            break;
        }
    }
    return out;
}

void WriteDeviceFile(const std::string &name, const std::vector<uint8_t> &bytes)
{
    PictureFixtures();   // makes the folder
    WriteHostBytes(g_root + "/pictures/" + name, bytes);
}

TEST(PictureReaders, EveryVariantDecodesToPillowsPixels)
{
    const std::vector<std::string> &names = PictureFixtures();
    ASSERT_GE(names.size(), 17u);
    for (const std::string &name : names) {
        S_opened opened = OpenWithReaders(FixturePath(name));
        ASSERT_TRUE(opened.reader) << name;
        const S_wanted_picture want = WantedPicture(name);
        C_image_reader &reader = *opened.reader;
        ASSERT_EQ(reader.GetWidth(), want.width) << name;
        ASSERT_EQ(reader.GetHeight(), want.height) << name;
        EXPECT_EQ(reader.HasAlpha(), want.has_alpha) << name;
        EXPECT_FALSE(reader.IsBottomUp());
        EXPECT_FALSE(reader.KeepOpen());
        std::vector<uint8_t> row(size_t(want.width) * 4);
        for (int32_t y = 0; y < want.height; ++y) {
            ASSERT_EQ(reader.ReadRow(row.data()), 1) << name << " row " << y;
            for (int32_t x = 0; x < want.width * 4; ++x)
                ASSERT_EQ(row[x], want.bgra[size_t(y) * want.width * 4 + x])
                    << name << ": pixel " << x / 4 << "," << y << " byte " << x % 4;
        }
        EXPECT_EQ(reader.ReadRow(row.data()), 0) << name << ": a row past the end";
    }
}

std::vector<uint8_t> Fixture(const std::string &name)
{
    PictureFixtures();
    return ReadHostBytes(g_root + "/pictures/" + name);
}

// Files that no reader may accept, and files that open but fail on a row: both are failures
// the caller sees, never a stop of the program.
TEST(PictureReaders, DamagedFilesAreRefusedOrFailOnARow)
{
    const std::vector<uint8_t> png = Fixture("rgb8.png"), pcx = Fixture("palette.pcx"), rgb_pcx = Fixture("rgb.pcx");
    std::vector<uint8_t> garbage_after_signature(png.begin(), png.begin() + 8);
    for (int i = 0; i < 200; ++i)
        garbage_after_signature.push_back(uint8_t(i * 73 + 5));
    std::vector<uint8_t> half_signature = png;
    half_signature[6] ^= 0xFF;   // the first 4 bytes right, the rest of the signature wrong
    std::vector<uint8_t> bad_crc = png;
    bad_crc[20] ^= 1;            // inside IHDR
    std::vector<uint8_t> pcx_two_planes = rgb_pcx, pcx_five_planes = rgb_pcx;
    pcx_two_planes[65] = 2;
    pcx_five_planes[65] = 5;
    std::vector<uint8_t> pcx_no_marker = pcx;
    pcx_no_marker[pcx.size() - 769] = 11;
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"short.png", std::vector<uint8_t>(png.begin(), png.begin() + 30)},
        {"garbage.png", garbage_after_signature},
        {"half_signature.png", half_signature},
        {"bad_crc.png", bad_crc},
        {"two_planes.pcx", pcx_two_planes},
        {"five_planes.pcx", pcx_five_planes},
        {"no_marker.pcx", pcx_no_marker},
        {"short.pcx", std::vector<uint8_t>(pcx.begin(), pcx.begin() + 60)},
        {"header_only.pcx", std::vector<uint8_t>(rgb_pcx.begin(), rgb_pcx.begin() + 100)},
    };
    for (const auto &c : refused) {
        WriteDeviceFile(c.name, c.bytes);
        EXPECT_FALSE(OpenWithReaders(FixturePath(c.name)).reader) << c.name;
    }
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } failing_rows[] = {
        {"cut_data.png", std::vector<uint8_t>(png.begin(), png.end() - 40)},
        {"cut_data.pcx", std::vector<uint8_t>(rgb_pcx.begin(), rgb_pcx.begin() + 200)},
    };
    for (const auto &c : failing_rows) {
        WriteDeviceFile(c.name, c.bytes);
        S_opened opened = OpenWithReaders(FixturePath(c.name));
        ASSERT_TRUE(opened.reader) << c.name;
        std::vector<uint8_t> row(size_t(opened.reader->GetWidth()) * 4);
        int32_t rows = 0;
        while (rows <= opened.reader->GetHeight() && opened.reader->ReadRow(row.data()))
            ++rows;
        EXPECT_LT(rows, opened.reader->GetHeight()) << c.name;
    }
}

// Run-length details: a run of 0 (0xC0) writes nothing and takes the next byte; a run passing
// the end of a row is cut there; 3 planes carry a run over within the row.
TEST(PictureReaders, PcxRunsAreCutAtTheRowAndEmptyRunsSkipAByte)
{
    std::vector<uint8_t> file(128, 0);
    const uint8_t header[] = {0x0A, 5, 1, 8};
    std::copy(header, header + 4, file.begin());
    file[10] = 1;                  // YMax 1: two rows
    file[65] = 3;
    file[66] = 2;                  // two pixels a row
    // row 0: red 0xC0-run (empty, eats 0x99) then a run of 5 x 7: red 7 7, green 7 7, blue 7
    // (one left over, cut at the end of the row)... blue's second value is 9.
    const uint8_t data[] = {0xC0, 0x99, 0xC5, 7, 9,
                            // row 1: a run of 9 covers all six values and is cut at the row
                            0xC9, 0x30};
    file.insert(file.end(), data, data + sizeof data);
    WriteDeviceFile("runs.pcx", file);
    S_opened opened = OpenWithReaders(FixturePath("runs.pcx"));
    ASSERT_TRUE(opened.reader);
    uint8_t row[8];
    ASSERT_EQ(opened.reader->ReadRow(row), 1);
    const uint8_t want0[] = {7, 7, 7, 255, 9, 7, 7, 255};
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), std::vector<uint8_t>(want0, want0 + 8));
    ASSERT_EQ(opened.reader->ReadRow(row), 1);
    const uint8_t want1[] = {0x30, 0x30, 0x30, 255, 0x30, 0x30, 0x30, 255};
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8), std::vector<uint8_t>(want1, want1 + 8));
}

TEST(PcxDecoder, WholePicturesAndTheirFormats)
{
    PictureFixtures();
    for (const char *name : {"palette.pcx", "rgb.pcx"}) {
        C_file file;
        ASSERT_TRUE(file.Open(FixturePath(name).c_str(), FILE_READ));
        uint8_t first[4];
        ASSERT_TRUE(file.Read(first, 4));
        file.GetStream()->Seek(0);
        C_pcx_decoder decoder;
        uint8_t *pixels = nullptr, *palette = nullptr;
        int32_t w = 0, h = 0, planes = 0;
        ASSERT_EQ(decoder.Decode(file, first, 4, pixels, palette, w, h, planes), PCX_OK);
        const S_wanted_picture want = WantedPicture(name);
        ASSERT_EQ(w, want.width);
        ASSERT_EQ(h, want.height);
        for (int32_t i = 0; i < w * h; ++i) {
            const uint8_t *b = &want.bgra[size_t(i) * 4];
            if (planes == 1) {
                const uint8_t *entry = palette + 4 * pixels[i];
                ASSERT_EQ(entry[0], b[2]) << name << " " << i;
                ASSERT_EQ(entry[1], b[1]);
                ASSERT_EQ(entry[2], b[0]);
                ASSERT_EQ(entry[3], 255);
            } else {
                ASSERT_EQ(planes, 3);
                ASSERT_EQ(pixels[i * 3], b[0]) << name << " " << i;
                ASSERT_EQ(pixels[i * 3 + 1], b[1]);
                ASSERT_EQ(pixels[i * 3 + 2], b[2]);
            }
        }
        free(pixels);
        MemFree(palette);
    }
    C_file file;
    ASSERT_TRUE(file.Open(FixturePath("rgb8.png").c_str(), FILE_READ));
    const uint8_t not_pcx[4] = {0x89, 'P', 'N', 'G'};
    int32_t w, h;
    S_pixel_format format;
    EXPECT_EQ(C_pcx_decoder().ReadHeader(file, not_pcx, 4, w, h, format), PCX_NOT_PCX);
    EXPECT_EQ(C_pcx_decoder().ReadHeader(file, not_pcx, 3, w, h, format), PCX_NOT_PCX);
}

TEST(PcxDecoder, LoadPcxPixelsReportsWhatTheConversionDid)
{
    PictureFixtures();
    uint8_t *pixels = nullptr;
    int32_t w = 0, h = 0;
    // A palette picture into 16 bits and into 8-bit grey; an RGB picture into 16 bits.
    ASSERT_EQ(LoadPcxPixels(FixturePath("palette.pcx").c_str(), pixels, w, h, 16, nullptr, nullptr, 0), 1);
    const S_wanted_picture want = WantedPicture("palette.pcx");
    for (int32_t i = 0; i < w * h; ++i) {
        const uint8_t *b = &want.bgra[size_t(i) * 4];
        const uint32_t p = pixels[i * 2] | pixels[i * 2 + 1] << 8;
        ASSERT_EQ(p, uint32_t(b[2] >> 3) << 11 | uint32_t(b[1] >> 2) << 5 | b[0] >> 3) << i;
    }
    free(pixels);
    ASSERT_EQ(LoadPcxPixels(FixturePath("palette.pcx").c_str(), pixels, w, h, 8, nullptr, nullptr, 0), 1);
    EXPECT_EQ(pixels[0], (77 * want.bgra[2] + 153 * want.bgra[1] + 26 * want.bgra[0]) >> 8);
    free(pixels);
    ASSERT_EQ(LoadPcxPixels(FixturePath("rgb.pcx").c_str(), pixels, w, h, 16, nullptr, nullptr, PCX_LOAD_DITHER), 1);
    free(pixels);
    // RGB into 32 bits: the converter writes nothing there, so there is no picture to report.
    EXPECT_EQ(LoadPcxPixels(FixturePath("rgb.pcx").c_str(), pixels, w, h, 32, nullptr, nullptr, 0), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(LoadPcxPixels(u"\\pictures\\missing.pcx", pixels, w, h, 16, nullptr, nullptr, 0), 0);
    EXPECT_EQ(LoadPcxPixels(FixturePath("rgb8.png").c_str(), pixels, w, h, 16, nullptr, nullptr, 0), 0);
}

C_file *OpenThroughTest(const char16_t *name, void *argument)
{
    ++*static_cast<int *>(argument);
    C_file *file = new C_file;
    if (file->Open(name, FILE_READ))
        return file;
    delete file;
    return nullptr;
}

TEST(Bitmap, LoadWithMaskDrawClippedAndFail)
{
    PictureFixtures();
    C_memory_display display(30, 20, 16);
    C_bitmap *bitmap = CreateBitmap(&display);
    int opened = 0;
    ASSERT_TRUE(bitmap->Load(FixturePath("palette.pcx").c_str(), 0, FixturePath("palette.pcx").c_str(),
                             OpenThroughTest, &opened));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(bitmap->GetWidth(), 22);
    EXPECT_EQ(bitmap->GetHeight(), 9);
    EXPECT_EQ(bitmap->GetStride(), 44);
    ASSERT_NE(bitmap->GetMask(), nullptr);
    display.SetClip(S_rect{10, 5, 15, 100});
    bitmap->Draw(4, 2);
    const uint8_t *pixels = bitmap->GetPixels();
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const bool inside = x >= 10 && x < 25 && y >= 5 && y < 11;
            const int32_t i = (y - 2) * 22 + (x - 4);
            const uint32_t want = inside ? uint32_t(pixels[i * 2] | pixels[i * 2 + 1] << 8) : 0;
            ASSERT_EQ(display.Pixel(x, y), want) << x << "," << y;
        }
    EXPECT_FALSE(bitmap->Load(u"\\pictures\\missing.pcx", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(bitmap->GetPixels(), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    // A mask that is no grey picture (RGB into 8 bits) fails the load.
    EXPECT_FALSE(bitmap->Load(FixturePath("palette.pcx").c_str(), 0, FixturePath("rgb.pcx").c_str(), nullptr,
                              nullptr));
    EXPECT_EQ(bitmap->GetMask(), nullptr);
    EXPECT_TRUE(bitmap->Create(5, 4));
    EXPECT_EQ(bitmap->GetStride(), 10);
    EXPECT_FALSE(bitmap->Create(0x10000, 0x10000));
    bitmap->Release();
}

}  // namespace

namespace {

// The font sheets load as bitmaps through the archive's opener, as the fonts do.
TEST(Bitmap, FontSheetsOfTheResourceArchive)
{
    ASSERT_TRUE(InstallResourceArchive(KOVA_PRODUCT(kova_resources))) << KOVA_PRODUCT(kova_resources);
    C_zip_archive *archive = C_zip_archive::OpenFile(u"\\QMT.dta");
    ASSERT_NE(archive, nullptr);
    for (const char16_t *sheet : {u"Font\\06x08.pcx", u"Font\\09x12.pcx", u"Font\\16x21.pcx"})
        for (uint32_t bits : {16u, 32u}) {
            C_memory_display display(20, 20, bits);
            C_bitmap *bitmap = CreateBitmap(&display);
            EXPECT_TRUE(bitmap->Load(sheet, 0, sheet, OpenArchiveFile, archive)) << cehost::Utf8(sheet) << " " << bits;
            EXPECT_GT(bitmap->GetWidth(), 0);
            EXPECT_NE(bitmap->GetMask(), nullptr);
            bitmap->Release();
        }
    archive->Release();
}

}  // namespace
