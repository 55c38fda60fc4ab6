// The emulated panel: modes, the geometry the raw frame-buffer query reports, orientation, colour
// values and PNG snapshots (read back with Pillow).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <zlib.h>
#include <cstdio>
#include <string>
#include "ce_screen.h"
#include "run_command.h"

using namespace cehost;

namespace {

using run_command::RunCommand;

// Builds a mode from the given fields; every other field keeps the ScreenMode default.
ScreenMode Mode(int w, int h, int bits, int rotation, bool columns = false)
{
    ScreenMode m;
    m.width = w;
    m.height = h;
    m.bits = bits;
    m.rotation = rotation;
    m.column_layout = columns;
    return m;
}

}  // namespace

TEST(ScreenMode, SizesThatParse)
{
    struct Case {
        const char *text;
        bool ok;
        int w, h, bits;
    } cases[] = {
        {"240x320", true, 240, 320, 16},   {"480x640x32", true, 480, 640, 32},
        {"320x240x12", true, 320, 240, 12}, {"240x320x24", false, 0, 0, 0},
        {"240x320x16x", false, 0, 0, 0},    {"8x8", false, 0, 0, 0},
        {"240", false, 0, 0, 0},            {"abc", false, 0, 0, 0},
        {"4000x320", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        ScreenMode m;
        EXPECT_EQ(ParseScreenSize(c.text, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m.width, c.w) << c.text;
            EXPECT_EQ(m.height, c.h) << c.text;
            EXPECT_EQ(m.bits, c.bits) << c.text;
        } else {
            EXPECT_EQ(m.width, 240) << c.text << ": a bad size leaves the mode";
        }
    }
}

TEST(ScreenMode, RejectsWhatThePanelCannotBe)
{
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 0)));
    // A refused mode or rotation leaves the current one in place: 24 bits, a 45-degree turn and a
    // 30-degree turn are all turned down.
    EXPECT_FALSE(SetScreenMode(Mode(240, 320, 24, 0)));
    EXPECT_FALSE(SetScreenMode(Mode(240, 320, 16, 45)));
    EXPECT_FALSE(SetScreenRotation(30));
    EXPECT_EQ(GetScreenMode().bits, 16);
    EXPECT_EQ(GetScreenMode().rotation, 0);
}

// Every rotation and both memory layouts: the screen pixel (x, y) lies where the raw frame-buffer
// geometry says the display must put it: origin P, strides SX, SY, size W x H of the panel, and
// for a turned screen the mapping the display uses (90: P + SY (H - 1) - SY x + SX y;
// 270: P + SX (W - 1) + SY x - SX y; 180: both directions reversed).
TEST(ScreenGeometry, ScreenPixelsLandWhereTheFrameBufferSays)
{
    // 16 combinations on a 24x32 panel: both pixel sizes, row and column layouts and four
    // rotations. A turned screen swaps the sizes and is 32 wide and 24 high.
    for (int bits : {16, 32})
        for (bool columns : {false, true})
            for (int rotation : {0, 90, 180, 270}) {
                ASSERT_TRUE(SetScreenMode(Mode(24, 32, bits, rotation, columns)));
                PanelGeometry g = GetPanelGeometry();
                EXPECT_EQ(g.width, 24);
                EXPECT_EQ(g.height, 32);
                EXPECT_EQ(g.bytes_per_pixel, bits / 8);
                bool turned = rotation == 90 || rotation == 270;
                EXPECT_EQ(ScreenWidth(), turned ? 32 : 24);
                EXPECT_EQ(ScreenHeight(), turned ? 24 : 32);
                uint8_t *start = g.origin;
                int dx = g.x_pitch, dy = g.y_pitch;
                // At 90 degrees, screen pixel (0, 0) is at the panel's last row (P + SY * 31
                // here). A step right on the screen moves back one panel row, and a step down
                // moves one panel column forward.
                if (rotation == 90) {
                    start += g.y_pitch * (g.height - 1);
                    dx = -g.y_pitch;
                    dy = g.x_pitch;
                } else if (rotation == 270) {
                    start += g.x_pitch * (g.width - 1);
                    dx = g.y_pitch;
                    dy = -g.x_pitch;
                } else if (rotation == 180) {
                    start += g.x_pitch * (g.width - 1) + g.y_pitch * (g.height - 1);
                    dx = -g.x_pitch;
                    dy = -g.y_pitch;
                }
                for (int y = 0; y < ScreenHeight(); ++y)
                    for (int x = 0; x < ScreenWidth(); ++x)
                        SetScreenPixel(x, y, uint32_t(y * 64 + x + 1));
                int wrong = 0;
                for (int y = 0; y < ScreenHeight(); ++y)
                    for (int x = 0; x < ScreenWidth(); ++x) {
                        uint8_t *a = start + x * dx + y * dy;
                        uint32_t v = 0;
                        // Pixels are read back low byte first, as SetScreenPixel's value must lie
                        // in the frame buffer.
                        if (bits == 16)
                            v = uint32_t(a[0] | a[1] << 8);
                        else
                            v = uint32_t(a[0] | a[1] << 8 | a[2] << 16 | uint32_t(a[3]) << 24);
                        wrong += v != uint32_t(y * 64 + x + 1);
                    }
                EXPECT_EQ(wrong, 0) << bits << " bits, rotation " << rotation
                                    << (columns ? ", columns" : ", rows");
            }
}

TEST(ScreenGeometry, TopLeftOfATurnedScreenIsThePanelsBottomLeft)
{
    // The 240x320 panel turned by 90 is a 320x240 screen. Panel x is screen y and panel y is 319
    // minus screen x, so (0, 0) maps to (0, 319) and (319, 239) maps to (239, 0).
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 90)));
    int px, py;
    ScreenToPanel(0, 0, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 319);
    ScreenToPanel(319, 239, px, py);
    EXPECT_EQ(px, 239);
    EXPECT_EQ(py, 0);
}

TEST(ScreenColour, NativeValuesAndRgb)
{
    struct Case {
        int bits;
        uint32_t native, rgb;
    } cases[] = {
        {16, 0xF800, 0xFF0000}, {16, 0x07E0, 0x00FF00}, {16, 0x001F, 0x0000FF},
        {16, 0x8410, 0x848284}, {16, 0xFFFF, 0xFFFFFF}, {16, 0x0000, 0x000000},
        {12, 0x0FFF, 0xFFFFFF}, {12, 0x0A50, 0xAA5500}, {32, 0x123456, 0x123456},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NativeToRgb(c.native, c.bits), c.rgb) << c.bits << " " << std::hex << c.native;
        EXPECT_EQ(RgbToNative(c.rgb, c.bits), c.native) << c.bits << " " << std::hex << c.rgb;
    }
    EXPECT_EQ(NativeToRgb(0xFF123456, 32), 0x123456u) << "the unused byte is not colour";
}

TEST(ScreenSnapshot, PngHoldsWhatTheUserSees)
{
    for (int rotation : {0, 90}) {
        ASSERT_TRUE(SetScreenMode(Mode(40, 30, 16, rotation)));
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x)
                SetScreenPixel(x, y, RgbToNative(uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40, 16));
        std::vector<uint32_t> rgb;
        int w, h;
        ReadScreenRgb(rgb, w, h);
        std::vector<uint8_t> bytes;
        for (uint32_t c : rgb) {
            bytes.push_back(uint8_t(c >> 16));
            bytes.push_back(uint8_t(c >> 8));
            bytes.push_back(uint8_t(c));
        }
        // zlib's crc32 over R, G, B bytes in row order is what Python's zlib.crc32 gives for
        // Pillow's tobytes of an RGB image, so mode, size and checksum compare as one line of
        // text.
        unsigned long crc = crc32(0, bytes.data(), uInt(bytes.size()));
        std::string path = std::string(KOVA_BUILD_DIR) + "/screen_snapshot_test_" +
                           std::to_string(rotation) + ".png";
        ASSERT_TRUE(SnapshotScreen(path));
        std::string out = RunCommand(
            "/usr/bin/python3 -c \"import sys, zlib; from PIL import Image; "
            "im = Image.open(sys.argv[1]); print(im.mode, im.size[0], im.size[1], "
            "zlib.crc32(im.tobytes()))\" " + path);
        char expected[128];
        std::snprintf(expected, sizeof expected, "RGB %d %d %lu\n", w, h, crc);
        EXPECT_EQ(out, expected) << "rotation " << rotation;
        // The snapshot has the size the user sees, not the panel's: 30 wide once the screen is
        // turned by 90.
        EXPECT_EQ(w, rotation ? 30 : 40);
    }
}

TEST(ScreenSnapshot, UnwritablePathFails)
{
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 0)));
    // A path whose folder does not exist makes SnapshotScreen return false.
    EXPECT_FALSE(SnapshotScreen("/nonexistent-folder/x.png"));
}

TEST(ScreenGeometry, GuardBandsCatchWritesBesideThePanel)
{
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 0)));
    EXPECT_TRUE(PanelGuardsIntact());
    PanelGeometry g = GetPanelGeometry();
    // The guard bands are the bytes just before the origin and just past the 240 * 320 * 2 bytes
    // of the panel; a write to either one is caught. Setting the mode again restores the guards,
    // which is why it comes before each new write.
    g.origin[240 * 320 * 2] = 0;   // the first byte after the panel
    EXPECT_FALSE(PanelGuardsIntact());
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 0)));
    g = GetPanelGeometry();
    g.origin[-1] = 0;
    EXPECT_FALSE(PanelGuardsIntact());
    ASSERT_TRUE(SetScreenMode(Mode(240, 320, 16, 0)));
    EXPECT_TRUE(PanelGuardsIntact());
}
