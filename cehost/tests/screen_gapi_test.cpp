// GAPI over the emulated panel: what it reports, when it gives the frame, and its landscape form.
#include <gtest/gtest.h>
#include "ce_gapi.h"
#include "ce_screen.h"

using namespace cehost;

namespace {
// Each test starts headless, with GAPI present and not in landscape form, on a 16-bit mode whose
// other fields keep their defaults; TearDown restores that GAPI setting because some tests change
// it.
class ScreenGapi : public testing::Test {
protected:
    void SetUp() override
    {
        SetScreenHeadless(true);
        SetGapiMode(true, false);
        ScreenMode m;
        m.bits = 16;
        ASSERT_TRUE(SetScreenMode(m));
    }
    void TearDown() override { SetGapiMode(true, false); }
};
}  // namespace

TEST_F(ScreenGapi, PropertiesDescribeThePanel)
{
    for (int bits : {12, 16, 32}) {
        ScreenMode m;
        m.width = 480;
        m.height = 640;
        m.bits = bits;
        ASSERT_TRUE(SetScreenMode(m));
        GXDisplayProperties p = GXGetDisplayProperties();
        EXPECT_EQ(p.cxWidth, 480u);
        EXPECT_EQ(p.cyHeight, 640u);
        EXPECT_EQ(p.cBPP, bits);
        // Both 12-bit and 16-bit pixels take 2 bytes and 32-bit pixels take 4, so a 480-pixel row
        // is 960 or 1920 bytes.
        EXPECT_EQ(p.cbxPitch, bits == 32 ? 4 : 2);
        EXPECT_EQ(p.cbyPitch, 480 * (bits == 32 ? 4 : 2));
        DWORD kind = bits == 16 ? kfDirect565 : bits == 12 ? kfDirect444 : kfDirect888;
        EXPECT_EQ(p.ffFormat, DWORD(kfDirect | kind));
    }
}

// While the screen is turned, GAPI's frame is the screen in the system's orientation, copied onto
// the panel at GXEndDraw.
TEST_F(ScreenGapi, TurnedScreenGetsAFrameOfItsOwn)
{
    ScreenMode m;
    m.rotation = 90;
    ASSERT_TRUE(SetScreenMode(m));
    GXDisplayProperties p = GXGetDisplayProperties();
    // The default portrait panel turned by 90 degrees is 320 pixels wide, with rows of 320 × 2 =
    // 640 bytes.
    EXPECT_EQ(p.cxWidth, 320u);
    EXPECT_EQ(p.cyHeight, 240u);
    EXPECT_EQ(p.cbxPitch, 2);
    EXPECT_EQ(p.cbyPitch, 640);
    SetScreenPixel(5, 6, 0x1234);
    ASSERT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 1);
    uint8_t *frame = static_cast<uint8_t *>(GXBeginDraw());
    ASSERT_NE(frame, nullptr);
    // Screen pixel (5, 6) is bytes 6 × 640 + 5 × 2 = 3850 and 3851, low byte first.
    EXPECT_EQ(frame[6 * 640 + 10] | frame[6 * 640 + 11] << 8, 0x1234) << "the frame starts as the screen";
    frame[7 * 640 + 8] = 0x21;
    frame[7 * 640 + 9] = 0x43;
    // The frame is separate from the screen here, so the write shows only once GXEndDraw copies it
    // across.
    EXPECT_EQ(GetScreenPixel(4, 7), 0u) << "not before GXEndDraw";
    GXEndDraw();
    EXPECT_EQ(GetScreenPixel(4, 7), 0x4321u);
    EXPECT_EQ(GetScreenPixel(5, 6), 0x1234u);
    GXCloseDisplay();
}

TEST_F(ScreenGapi, FrameOnlyWhileOpenAndNotSuspended)
{
    EXPECT_EQ(GXBeginDraw(), nullptr) << "not open";
    ASSERT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 1);
    EXPECT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0) << "open already";
    // The viewport call succeeds, and the state records its height, 320.
    EXPECT_EQ(GXSetViewport(0, 320, 0, 0), 1);
    EXPECT_EQ(GetGapiState().viewport_height, 320u);
    // When the screen is not turned, the frame is the panel's own memory.
    EXPECT_EQ(GXBeginDraw(), GetPanelGeometry().origin);
    GXEndDraw();
    GXSuspend();
    EXPECT_EQ(GXBeginDraw(), nullptr) << "suspended";
    GXResume();
    EXPECT_NE(GXBeginDraw(), nullptr);
    GXEndDraw();
    // Only the two draws that got a frame are counted.
    EXPECT_EQ(GetGapiState().draws, 2);
    EXPECT_EQ(GXCloseDisplay(), 1);
    EXPECT_EQ(GXCloseDisplay(), 0);
    EXPECT_EQ(GXBeginDraw(), nullptr);
}

TEST_F(ScreenGapi, DeviceWithoutGapi)
{
    SetGapiMode(false, false);
    GXDisplayProperties p = GXGetDisplayProperties();
    // Without GAPI, the properties are zero and opening the display fails.
    EXPECT_EQ(p.cxWidth, 0u);
    EXPECT_EQ(p.cBPP, 0);
    EXPECT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
    EXPECT_EQ(GXBeginDraw(), nullptr);
}

// The landscape form describes the same panel turned: frame pixel (fx, fy) is panel pixel
// (width - 1 - fy, fx).
TEST_F(ScreenGapi, LandscapeFrameIsThePanelTurned)
{
    SetGapiMode(true, true);
    GXDisplayProperties p = GXGetDisplayProperties();
    EXPECT_EQ(p.cxWidth, 320u);
    EXPECT_EQ(p.cyHeight, 240u);
    EXPECT_TRUE(p.ffFormat & kfLandscape);
    ASSERT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 1);
    uint8_t *frame = static_cast<uint8_t *>(GXBeginDraw());
    ASSERT_NE(frame, nullptr);
    for (int fy = 0; fy < 240; fy += 7)
        for (int fx = 0; fx < 320; fx += 5) {
            // For fx 5 and fy 7 the value is 1208, and it must appear at panel pixel (232, 5); the
            // +1 keeps the value at (0, 0) off zero.
            uint16_t v = uint16_t(fx * 240 + fy + 1);
            uint8_t *a = frame + fx * p.cbxPitch + fy * p.cbyPitch;
            a[0] = uint8_t(v);
            a[1] = uint8_t(v >> 8);
            // This is checked before GXEndDraw: unlike the turned screen's frame, the landscape
            // frame is written straight onto the panel.
            EXPECT_EQ(GetPanelPixel(239 - fy, fx), v) << fx << "," << fy;
        }
    GXEndDraw();
    GXCloseDisplay();
}
