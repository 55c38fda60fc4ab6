// Bounded random mutation of real pictures (the pictures and a font sheet of QMT.dta, and the
// PNG and PCX fixtures): flipped bits, random bytes, cut files, damaged size fields. Every load
// must end as a load or a failed load, never a crash or a stop of the program, and never touch
// memory outside its buffers (the sanitizer build checks that); an intact picture still loads
// afterwards.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES kova_resources: pictures and a font sheet of the player's archive.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive_file.h"
#include "bitmap.h"
#include "build_product.h"
#include "file.h"
#include "image.h"
#include "memory_display.h"
#include "pcx_decoder.h"
#include "picture_fixtures.h"
#include "zip_archive.h"

#ifdef __SANITIZE_ADDRESS__
// A damaged header may ask for a very large picture block; the program expects the allocator
// to answer null then, as the device's does, instead of the sanitizer stopping the run. Blocks
// above 64 MB are refused so: this 32-bit program under qemu-user has little address space the
// sanitizer can shadow, and a large block would land where it has none. Freed blocks wait in a
// 16 MB quarantine (256 MB by default, which the run's many picture blocks exhaust the same way).
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64:quarantine_size_mb=16"; }
#endif

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_hostile_pictures");

struct S_original {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<S_original> Originals()
{
    std::vector<S_original> out;
    for (const char *name : {"rgba8.png", "rgba8_interlaced.png", "palette4.png", "grey2.png", "palette.pcx", "rgb.pcx"})
        out.push_back({name, ReadHostBytes((PictureFixtures(), g_root + "/pictures/" + name))});
    if (!InstallResourceArchive(KOVA_PRODUCT(kova_resources))) {
        ADD_FAILURE() << "no " KOVA_PRODUCT(kova_resources);
        return out;
    }
    C_zip_archive *archive = C_zip_archive::OpenFile(u"\\QMT.dta");
    if (!archive)
        return out;
    for (const char16_t *member : {u"Buttons.png", u"logo_mini.png", u"slider.png", u"Font\\06x08.pcx"}) {
        C_archive_file file;
        if (!file.Open(member, archive))
            continue;
        std::vector<uint8_t> bytes(file.GetSize());
        if (file.Read(bytes.data(), uint32_t(bytes.size())))
            out.push_back({cehost::Utf8(member), bytes});
    }
    archive->Release();
    return out;
}

// One damage of a kind chosen by the generator.
std::vector<uint8_t> Mutate(const std::vector<uint8_t> &in, std::mt19937 &random)
{
    std::vector<uint8_t> out = in;
    auto pick = [&](size_t n) { return size_t(random() % (n ? n : 1)); };
    switch (random() % 6) {
    case 0:   // flipped bits
        for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
            out[pick(out.size())] ^= uint8_t(1u << (random() % 8));
        break;
    case 1:   // random bytes
        for (int i = 0, n = 1 + int(random() % 16); i < n; ++i)
            out[pick(out.size())] = uint8_t(random());
        break;
    case 2:   // cut
        out.resize(pick(out.size()));
        break;
    case 3:   // the header's size fields (PNG: IHDR width and height; PCX: YMax and bytes per line)
        for (size_t at : {size_t(16), size_t(18), size_t(20), size_t(22), size_t(10), size_t(66), size_t(65)})
            if (at < out.size() && random() % 2)
                out[at] = uint8_t(random() % 2 ? 0xFF : random());
        break;
    case 4:   // a run of garbage after the first bytes
        for (size_t i = 8 + pick(64); i < out.size() && i < 400; ++i)
            out[i] = uint8_t(random());
        break;
    default:  // a stretch repeated
        if (out.size() > 64) {
            const size_t from = pick(out.size() - 32);
            out.insert(out.begin() + pick(out.size()), out.begin() + from, out.begin() + from + 32);
        }
        break;
    }
    return out;
}

void LoadEveryWay(const std::u16string &path, bool pcx)
{
    for (uint32_t bits : {16u, 32u}) {
        C_memory_display display(48, 40, bits);
        C_image *image = CreateImage(&display);
        for (int32_t box : {0, 20}) {
            const int32_t result = LoadImageFile(*image, path.c_str(), box, box, nullptr);
            ASSERT_GE(result, IMAGE_LOADED);
            ASSERT_LE(result, IMAGE_BAD_MAXIMUM);
            if (result == IMAGE_LOADED && image->GetWidth() > 0) {
                ASSERT_NE(image->GetPixels(), nullptr);
                image->Draw(-3, 5, 1);
            } else if (result != IMAGE_LOADED) {
                ASSERT_EQ(image->GetPixels(), nullptr);
            }
        }
        image->Release();
        if (pcx && bits == 16) {
            C_bitmap *bitmap = CreateBitmap(&display);
            if (bitmap->Load(path.c_str(), PCX_LOAD_DITHER, nullptr, nullptr, nullptr))
                bitmap->Draw(2, 2);
            bitmap->Release();
        }
    }
}

TEST(PicturesHostile, MutatedPicturesAreLoadsOrFailedLoads)
{
    const std::vector<S_original> originals = Originals();
    ASSERT_GE(originals.size(), 6u);
    std::mt19937 random(20261215);
    const int rounds = 150;
    for (const S_original &original : originals) {
        const bool pcx = original.name.find(".pcx") != std::string::npos;
        const std::string file = std::string("mutant") + (pcx ? ".pcx" : ".png");
        for (int round = 0; round < rounds; ++round) {
            WriteHostBytes(g_root + "/pictures/" + file, Mutate(original.bytes, random));
            SCOPED_TRACE(original.name + " round " + std::to_string(round));
            LoadEveryWay(FixturePath(file), pcx);
            if (HasFatalFailure())
                return;
        }
        // The program goes on: the intact picture still loads.
        WriteHostBytes(g_root + "/pictures/" + file, original.bytes);
        C_memory_display display(48, 40, 16);
        C_image *image = CreateImage(&display);
        EXPECT_EQ(LoadImageFile(*image, FixturePath(file).c_str(), 0, 0, nullptr), IMAGE_LOADED) << original.name;
        EXPECT_GT(image->GetWidth(), 0);
        image->Release();
    }
}

// Declared sizes whose block does not fit 32 bits. 21846 bytes a line x 65536 rows x 3 planes
// is 2^32 + 131072: wrapped, it would be a block of 128 KB that the rows (a long run of data
// follows the header) overrun. 65535 x 65536 x 1 is 4 GB less a little, more than a picture
// block may be. Both are failed loads.
TEST(PicturesHostile, PcxSizesBeyond32BitsAreRefused)
{
    const struct {
        const char *fixture;
        uint16_t bytes_per_line;
    } cases[] = {{"rgb.pcx", 21846}, {"palette.pcx", 0xFFFF}};
    for (const auto &c : cases) {
        std::vector<uint8_t> file = ReadHostBytes((PictureFixtures(), g_root + "/pictures/" + c.fixture));
        file.resize(128);
        file[10] = file[11] = 0xFF;
        file[66] = uint8_t(c.bytes_per_line);
        file[67] = uint8_t(c.bytes_per_line >> 8);
        for (int i = 0; i < 6000; ++i) {
            file.push_back(0xFF);   // runs of 63
            file.push_back(uint8_t(i));
        }
        file.push_back(12);
        file.resize(file.size() + 768, 0x55);
        WriteHostBytes(g_root + "/pictures/huge.pcx", file);
        uint8_t *pixels = reinterpret_cast<uint8_t *>(1);
        int32_t w = 0, h = 0;
        EXPECT_EQ(LoadPcxPixels(FixturePath("huge.pcx").c_str(), pixels, w, h, 16, nullptr, nullptr, 0), 0) << c.fixture;
        EXPECT_EQ(pixels, nullptr);
        C_memory_display display(8, 8, 16);
        C_image *image = CreateImage(&display);
        EXPECT_NE(LoadImageFile(*image, FixturePath("huge.pcx").c_str(), 0, 0, nullptr), IMAGE_LOADED) << c.fixture;
        image->Release();
    }
}

}  // namespace
