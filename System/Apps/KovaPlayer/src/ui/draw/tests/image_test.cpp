// Images: fitting into a box, loading through the readers (every variant, at 32 bits exactly as
// Pillow decodes it), scaled loads on a gradient and a flat picture, every picture of the real
// QMT.dta, drawing with alpha and in quarter turns, turning, copies of the screen, and the
// failures a load reports.
// KOVA_TEST_USES kova_resources: the pictures of the player's archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_product.h"
#include "file.h"
#include "image.h"
#include "memory_display.h"
#include "picture_fixtures.h"
#include "tick.h"
#include "zip_archive.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_image");

const int32_t ONE = 0x10000;

struct S_loaded {
    explicit S_loaded(uint32_t bits, int32_t w = 64, int32_t h = 48) : display(w, h, bits), image(CreateImage(&display)) {}
    ~S_loaded() { image->Release(); }
    C_memory_display display;
    C_image *image;
};

uint32_t PixelAt(const C_image &image, int32_t x, int32_t y, uint32_t bytes)
{
    const uint8_t *p = image.GetPixels() + (size_t(y) * image.GetWidth() + x) * bytes;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

TEST(ImageFit, TheListedBoxes)
{
    struct S_case {
        int32_t w, h, max_w, max_h, pre;
        int32_t want_w, want_h, want_xs, want_ys;
    } cases[] = {
        {100, 50, 40, 40, ONE, 40, 20, 0x28000, 0x28000},    // rx 2.5 is the larger ratio
        {100, 50, 200, 200, ONE, 100, 50, ONE, ONE},         // fits: scales 1.0
        {100, 50, 0, 40, ONE, 0, 0, ONE, ONE},               // a maximum of 0 fits nothing
        {100, 50, 200, 200, ONE / 2, 50, 25, 2 * ONE, 2 * ONE},
        {50, 100, 40, 40, ONE, 20, 40, 0x28000, 0x28000},
        {40000, 100, 400, 400, ONE, 400, 1, 100 * ONE, 100 * ONE},   // sides of 32768 and more
        {33000, 33000, 32767, 32767, ONE, 32767, 32767, 0x101D2, 0x101D2},
        {3, 1, 2, 2, ONE, 2, 1, 0x18000, ONE},
    };
    for (const S_case &c : cases) {
        int32_t w = c.w, h = c.h;
        C_fixed xs, ys;
        FitImageSize(w, h, c.max_w, c.max_h, C_fixed::FromRaw(c.pre), xs, ys);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << " into " << c.max_w << "x" << c.max_h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
        if (c.want_w) {
            EXPECT_EQ(xs.Raw(), c.want_xs) << c.w << "x" << c.h;
            EXPECT_EQ(ys.Raw(), c.want_ys) << c.w << "x" << c.h;
        }
    }
}

// At 32 bits every channel keeps its 8 bits: a picture that fits arrives exactly as decoded.
TEST(Image, EveryVariantLoadsAt32BitsAsPillowDecodesIt)
{
    for (const std::string &name : PictureFixtures()) {
        S_loaded l(32);
        ASSERT_EQ(LoadImageFile(*l.image, FixturePath(name).c_str(), 0, 0, nullptr), IMAGE_LOADED) << name;
        const S_wanted_picture want = WantedPicture(name);
        ASSERT_EQ(l.image->GetWidth(), want.width);
        ASSERT_EQ(l.image->GetHeight(), want.height);
        EXPECT_EQ(l.image->HasAlpha(), want.has_alpha) << name;
        EXPECT_EQ(l.image->GetAlpha(), nullptr);
        for (int32_t y = 0; y < want.height; ++y)
            for (int32_t x = 0; x < want.width; ++x) {
                const uint8_t *b = &want.bgra[(size_t(y) * want.width + x) * 4];
                const uint32_t argb = uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
                ASSERT_EQ(PixelAt(*l.image, x, y, 4), argb) << name << " " << x << "," << y;
            }
    }
}

TEST(Image, SixteenBitsKeepAlphaInAPlaneAndDitherTheColours)
{
    S_loaded l(16);
    ASSERT_EQ(LoadImageFile(*l.image, FixturePath("rgba8.png").c_str(), 0, 0, nullptr), IMAGE_LOADED);
    const S_wanted_picture want = WantedPicture("rgba8.png");
    ASSERT_NE(l.image->GetAlpha(), nullptr);
    EXPECT_EQ(l.image->GetStride(), want.width * 2);
    for (int32_t i = 0; i < want.width * want.height; ++i) {
        ASSERT_EQ(l.image->GetAlpha()[i], want.bgra[size_t(i) * 4 + 3]) << i;
        // Error diffusion moves a channel at most one step of its 5 or 6 bits from the truncated value.
        const uint32_t p = PixelAt(*l.image, i % want.width, i / want.width, 2);
        const int32_t red = int32_t(p >> 11) << 3, green = int32_t((p >> 5) & 0x3F) << 2;
        EXPECT_LE(std::abs(red - int32_t(want.bgra[size_t(i) * 4 + 2] & 0xF8)), 8) << i;
        EXPECT_LE(std::abs(green - int32_t(want.bgra[size_t(i) * 4 + 1] & 0xFC)), 4) << i;
    }
    S_loaded flat(16);
    ASSERT_EQ(LoadImageFile(*flat.image, FixturePath("flat.png").c_str(), 0, 0, nullptr), IMAGE_LOADED);
    EXPECT_EQ(flat.image->GetAlpha(), nullptr);
    EXPECT_FALSE(flat.image->HasAlpha());
}

// Reduced pictures: a gradient stays monotonic across and down, a flat picture stays flat, at
// sizes that take the box levels and the interpolation.
TEST(Image, ScaledLoadsStayMonotonicOnAGradientAndFlatOnAFlatPicture)
{
    const struct {
        int32_t max_w, max_h, pre;
    } boxes[] = {{40, 40, ONE}, {100, 100, ONE}, {77, 33, ONE}, {299, 119, ONE}, {150, 60, ONE},
                 {0, 0, ONE / 3}, {13, 200, ONE}, {300, 120, ONE * 3 / 4}};
    for (const auto &box : boxes) {
        S_loaded g(32);
        ASSERT_EQ(g.image->Load(FixturePath("gradient.png").c_str(), box.max_w, box.max_h, C_fixed::FromRaw(box.pre),
                                nullptr, nullptr, nullptr, 0, nullptr),
                  IMAGE_LOADED);
        const int32_t w = g.image->GetWidth(), h = g.image->GetHeight();
        ASSERT_GT(w, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = PixelAt(*g.image, x, y, 4);
                if (x > 0) {
                    const uint32_t left = PixelAt(*g.image, x - 1, y, 4);
                    ASSERT_GE((p >> 16) & 0xFF, (left >> 16) & 0xFF) << box.max_w << "x" << box.max_h << " " << x << "," << y;
                    ASSERT_LE(p & 0xFF, left & 0xFF) << x << "," << y;
                }
                if (y > 0) {
                    const uint32_t up = PixelAt(*g.image, x, y - 1, 4);
                    ASSERT_GE((p >> 8) & 0xFF, (up >> 8) & 0xFF) << box.max_w << "x" << box.max_h << " " << x << "," << y;
                    ASSERT_GE(p >> 24, up >> 24) << x << "," << y;
                }
            }
        S_loaded f(32);
        ASSERT_EQ(f.image->Load(FixturePath("flat.png").c_str(), box.max_w, box.max_h, C_fixed::FromRaw(box.pre),
                                nullptr, nullptr, nullptr, 0, nullptr),
                  IMAGE_LOADED);
        for (int32_t y = 0; y < f.image->GetHeight(); ++y)
            for (int32_t x = 0; x < f.image->GetWidth(); ++x)
                ASSERT_EQ(PixelAt(*f.image, x, y, 4), 0xFFC86432u) << box.max_w << " " << x << "," << y;
    }
    // A tall picture into a short box: many rows fold into few, the colour stays.
    S_loaded t(32);
    ASSERT_EQ(LoadImageFile(*t.image, FixturePath("tall.png").c_str(), 40, 40, nullptr), IMAGE_LOADED);
    EXPECT_EQ(t.image->GetHeight(), 40);
    EXPECT_EQ(t.image->GetWidth(), 1);
    for (int32_t y = 0; y < 40; ++y)
        ASSERT_EQ(PixelAt(*t.image, 0, y, 4), 0xFF0A141Eu) << y;
}

// A picture that fits is copied row for row: a scaled load at scale 1 equals a plain load.
TEST(Image, APictureThatFitsIsCopiedRowForRow)
{
    S_loaded a(32);
    ASSERT_EQ(LoadImageFile(*a.image, FixturePath("gradient.png").c_str(), 300, 120, nullptr), IMAGE_LOADED);
    EXPECT_EQ(a.image->GetXScale().Raw(), ONE);
    EXPECT_EQ(a.image->GetYScale().Raw(), ONE);
    // The first row is the picture's first and the last its last, not a repeat of the one above.
    EXPECT_EQ((PixelAt(*a.image, 10, 0, 4) >> 8) & 0xFF, 0u);
    EXPECT_EQ(PixelAt(*a.image, 10, 0, 4) >> 24, 64u);
    const uint32_t last = PixelAt(*a.image, 10, 119, 4), above = PixelAt(*a.image, 10, 118, 4);
    EXPECT_NE(last, above);
    EXPECT_EQ((last >> 8) & 0xFF, 255u);
    EXPECT_EQ(last >> 24, uint32_t(64 + 119));
}

TEST(Image, EveryPictureOfTheResourceArchiveLoads)
{
    ASSERT_TRUE(InstallResourceArchive(KOVA_PRODUCT(kova_resources))) << KOVA_PRODUCT(kova_resources);
    C_zip_archive *archive = C_zip_archive::OpenFile(u"\\QMT.dta");
    ASSERT_NE(archive, nullptr);
    int pictures = 0;
    const char16_t *name = nullptr;
    uint32_t size = 0;
    for (const void *e = archive->FindFirst(name, size); e; e = archive->FindNext(e, name, size)) {
        const std::string n = cehost::Utf8(name);
        if (n.size() < 4 || (n.substr(n.size() - 4) != ".png" && n.substr(n.size() - 4) != ".pcx"))
            continue;
        for (uint32_t bits : {16u, 32u}) {
            S_loaded l(bits);
            ASSERT_EQ(LoadImageFile(*l.image, name, 0, 0, archive), IMAGE_LOADED) << n;
            EXPECT_GT(l.image->GetWidth(), 0) << n;
            EXPECT_GT(l.image->GetHeight(), 0) << n;
            S_loaded small(bits);
            ASSERT_EQ(LoadImageFile(*small.image, name, 24, 24, archive), IMAGE_LOADED) << n;
            EXPECT_LE(small.image->GetWidth(), 24);
            EXPECT_LE(small.image->GetHeight(), 24);
        }
        ++pictures;
    }
    EXPECT_GE(pictures, 10);
    archive->Release();
}

TEST(Image, LoadFailuresAndTheirCodes)
{
    PictureFixtures();
    WriteHostBytes(g_root + "/pictures/three.bin", {1, 2, 3});
    WriteHostBytes(g_root + "/pictures/four.bin", {1, 2, 3, 4});
    std::vector<uint8_t> cut = ReadHostBytes(g_root + "/pictures/rgb8.png");
    cut.resize(cut.size() - 30);
    WriteHostBytes(g_root + "/pictures/cut.png", cut);
    const struct {
        const char16_t *path;
        int32_t max;
        int32_t result;
    } cases[] = {
        {u"\\pictures\\missing.png", 0, IMAGE_NO_FILE}, {u"\\pictures\\three.bin", 0, IMAGE_NO_FILE},
        {u"\\pictures\\four.bin", 0, IMAGE_NO_READER},  {u"\\pictures\\rgb8.png", -1, IMAGE_BAD_MAXIMUM},
        {u"\\pictures\\cut.png", 0, IMAGE_NO_READER},
    };
    for (const auto &c : cases) {
        S_loaded l(16);
        ASSERT_EQ(LoadImageFile(*l.image, FixturePath("rgb8.png").c_str(), 0, 0, nullptr), IMAGE_LOADED);
        EXPECT_EQ(LoadImageFile(*l.image, c.path, c.max, c.max, nullptr), c.result) << cehost::Utf8(c.path);
        EXPECT_EQ(l.image->GetPixels(), nullptr);
        EXPECT_EQ(l.image->GetWidth(), 0);
    }
    // An open stream is taken (and closed) by the load, at its offset.
    S_loaded l(32);
    std::vector<uint8_t> padded(7, 0xEE);
    const std::vector<uint8_t> png = ReadHostBytes(g_root + "/pictures/palette4.png");
    padded.insert(padded.end(), png.begin(), png.end());
    WriteHostBytes(g_root + "/pictures/padded.bin", padded);
    C_file *stream = new C_file;
    ASSERT_TRUE(stream->Open(u"\\pictures\\padded.bin", FILE_READ));
    EXPECT_EQ(l.image->Load(nullptr, 0, 0, C_fixed(1), nullptr, nullptr, nullptr, 7, stream), IMAGE_LOADED);
    EXPECT_EQ(l.image->GetWidth(), 21);
}

// A header whose size product does not fit 32 bits is a failed load, not a wrapped allocation.
TEST(Image, AHugeDeclaredSizeIsAFailedLoad)
{
    std::vector<uint8_t> png = ReadHostBytes((PictureFixtures(), g_root + "/pictures/rgb8.png"));
    // IHDR width and height 70000 x 70000, CRC fixed by Python.
    WriteHostBytes(g_root + "/pictures/huge_in.png", png);
    int status = 0;
    run_command::RunCommand("/usr/bin/python3 -c \"import struct, zlib, sys; d = bytearray(open(sys.argv[1], 'rb').read()); "
                            "d[16:24] = struct.pack('>II', 70000, 70000); "
                            "d[29:33] = struct.pack('>I', zlib.crc32(bytes(d[12:29])) & 0xFFFFFFFF); "
                            "open(sys.argv[2], 'wb').write(d)\" " +
                                g_root + "/pictures/huge_in.png " + g_root + "/pictures/huge.png",
                            &status);
    ASSERT_EQ(status, 0);
    S_loaded l(32);
    EXPECT_EQ(LoadImageFile(*l.image, u"\\pictures\\huge.png", 0, 0, nullptr), IMAGE_NO_MEMORY);
    EXPECT_EQ(l.image->GetPixels(), nullptr);
    // Into a small box it fits, and then its missing rows make it a failed load.
    EXPECT_EQ(LoadImageFile(*l.image, u"\\pictures\\huge.png", 30, 30, nullptr), IMAGE_NO_READER);
}

void RecordProgress(int32_t percent, void *argument)
{
    static_cast<std::vector<int32_t> *>(argument)->push_back(percent);
}

// Progress of a large picture: reports between 0 and 100 that never fall, at most one per 50 ms.
TEST(Image, ProgressOfALargePicture)
{
    PictureFixtures();
    int status = 0;
    run_command::RunCommand("/usr/bin/python3 -c \"from PIL import Image; "
                            "Image.new('RGB', (1500, 2000), (9, 99, 199)).save('" + g_root + "/pictures/large.png')\"",
                            &status);
    ASSERT_EQ(status, 0);
    S_loaded l(16);
    std::vector<int32_t> reports;
    const uint32_t start = GetTickMs();
    ASSERT_EQ(l.image->Load(u"\\pictures\\large.png", 60, 80, C_fixed(1), RecordProgress, &reports, nullptr, 0,
                            nullptr),
              IMAGE_LOADED);
    EXPECT_EQ(l.image->GetWidth(), 60);
    EXPECT_EQ(l.image->GetHeight(), 80);
    // A decode that took 100 ms or more has passed 50 ms since a report at least once.
    if (GetTickMs() - start >= 100) {
        EXPECT_FALSE(reports.empty());
    }
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], 0);
        EXPECT_LE(reports[i], 100);
        if (i > 0) {
            EXPECT_GE(reports[i], reports[i - 1]);
        }
    }
}

TEST(Image, DrawWithAlphaOn565)
{
    S_loaded l(16, 40, 30);
    ASSERT_EQ(LoadImageFile(*l.image, FixturePath("rgba8.png").c_str(), 0, 0, nullptr), IMAGE_LOADED);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            l.display.SetPixel(x, y, 0x1234);
    l.image->Draw(3, 4, 0);
    const uint8_t *alpha = l.image->GetAlpha();
    int transparent = 0, opaque = 0;
    for (int32_t y = 0; y < l.image->GetHeight(); ++y)
        for (int32_t x = 0; x < l.image->GetWidth(); ++x) {
            const uint8_t a = alpha[y * l.image->GetWidth() + x];
            const uint32_t screen = l.display.Pixel(x + 3, y + 4), pixel = PixelAt(*l.image, x, y, 2);
            if (a == 0) {
                EXPECT_EQ(screen, 0x1234u) << x << "," << y;
                ++transparent;
            } else if (a == 255) {
                EXPECT_EQ(screen, pixel) << x << "," << y;
                ++opaque;
            }
        }
    EXPECT_GT(transparent, 10);
    EXPECT_GT(opaque, 10);
    EXPECT_EQ(l.display.Pixel(0, 0), 0x1234u);
}

// Drawing in a quarter turn equals drawing upright the image turned by Rotate; both stay in the
// display's clip.
TEST(Image, RotateAndTurnedDrawingAgree)
{
    for (uint32_t bits : {16u, 32u}) {
        const uint32_t bytes = bits == 32 ? 4 : 2;
        S_loaded l(bits, 40, 40);
        ASSERT_EQ(l.image->Create(3, 2), 1);
        for (int32_t i = 0; i < 6; ++i)
            for (uint32_t b = 0; b < bytes; ++b)
                l.image->GetPixels()[i * bytes + b] = uint8_t(0x10 * (i + 1) + b);
        C_image *turned = CreateImage(&l.display);
        turned->Rotate(*l.image, 1);
        ASSERT_EQ(turned->GetWidth(), 2);
        ASSERT_EQ(turned->GetHeight(), 3);
        EXPECT_EQ(PixelAt(*turned, 0, 0, bytes), PixelAt(*l.image, 2, 0, bytes));   // the source's top-right
        for (int32_t turns = 1; turns < 4; ++turns) {
            turned->Rotate(*l.image, turns);
            C_memory_display a(40, 40, bits), b(40, 40, bits);
            a.SetClip(S_rect{0, 0, 40, 11});
            b.SetClip(S_rect{0, 0, 40, 11});
            C_image *on_a = CreateImage(&a), *on_b = CreateImage(&b);
            on_a->Rotate(*l.image, 0);   // a copy bound to a
            on_b->Rotate(*turned, 0);
            on_a->Draw(5, 9, uint32_t(turns));
            on_b->Draw(5, 9, 0);
            EXPECT_EQ(a.AllPixels(), b.AllPixels()) << bits << " bits, turns " << turns;
            EXPECT_NE(a.Pixel(5, 9), 0u);
            EXPECT_EQ(a.Pixel(5, 11), 0u);   // outside the clip
            on_a->Release();
            on_b->Release();
        }
        turned->Release();
    }
}

TEST(Image, CopyFromDisplay)
{
    S_loaded l(32, 10, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
            l.display.SetPixel(x, y, uint32_t(x * 16 + y));
    ASSERT_EQ(l.image->CopyFromDisplay(S_rect{2, 3, 5, 4}), 1);
    EXPECT_EQ(l.image->GetWidth(), 5);
    EXPECT_EQ(PixelAt(*l.image, 0, 0, 4), uint32_t(2 * 16 + 3));
    EXPECT_EQ(PixelAt(*l.image, 4, 3, 4), uint32_t(6 * 16 + 6));
    EXPECT_EQ(l.image->CopyFromDisplay(S_rect{8, 3, 5, 4}), 0);   // not on the screen
    l.image->Free();
    EXPECT_EQ(l.image->GetPixels(), nullptr);
    int32_t w = 1, h = 1;
    l.image->GetSourceSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(l.image->HasKeptReader());
    EXPECT_EQ(l.image->Reload(), 0);
}

}  // namespace
