// GDI text drawn from origins off the emulated screen's surfaces.
#include <gtest/gtest.h>

#include <cstring>

#include "ce.h"
#include "ce_gdi.h"
#include "ce_screen.h"
#include "dib_section.h"

using namespace cehost;

// Text whose origin lies left of or above the drawable area, at every quarter turn: the part
// that shows is the same text moved by whole pixels (and the sanitizer build finds no undefined
// arithmetic on the way).
TEST(HostileGdiText, TextStartingLeftOfAndAboveTheSurface)
{
    SetScreenHeadless(true);
    const int size = 128, origin = 64;
    const struct {
        int dx, dy;
    } moves[] = {{-80, 0}, {0, -80}, {-70, -70}, {-66, 10}, {10, -66}, {-100000, -3000}};
    int shown = 0;
    for (int turn = 0; turn < 4; ++turn) {
        LOGFONTW lf = Font(u"NewTimes", 24, FW_BOLD, turn * 900, NONANTIALIASED_QUALITY);
        HFONT font = CreateFontIndirectW(&lf);
        auto draw = [&](Dib &d, int x, int y) {
            HGDIOBJ old = SelectObject(d.dc, font);
            SetTextColor(d.dc, RGB(255, 255, 255));
            RECT clip{0, 0, size, size};
            EXPECT_TRUE(ExtTextOutW(d.dc, x, y, ETO_CLIPPED, &clip, u"Kova", 4, nullptr));
            SelectObject(d.dc, old);
        };
        auto at = [&](const Dib &d, int x, int y) {
            uint32_t v;
            std::memcpy(&v, d.bits + y * d.stride + x * 4, 4);
            return v;
        };
        Dib upright(size, size, 32);
        draw(upright, origin, origin);
        for (const auto &m : moves) {
            Dib moved(size, size, 32);
            draw(moved, origin + m.dx, origin + m.dy);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int ux = x - m.dx, uy = y - m.dy;
                    const bool inside = ux >= 0 && uy >= 0 && ux < size && uy < size;
                    const uint32_t want = inside ? at(upright, ux, uy) : 0;
                    ASSERT_EQ(at(moved, x, y), want) << "turn " << turn << " moved " << m.dx << "," << m.dy
                                                     << " at " << x << "," << y;
                    shown += want != 0;
                }
        }
        DeleteObject(font);
    }
    // Turned half round, text from an origin off the surface lies wholly off it; the other turns
    // show a part.
    EXPECT_GT(shown, 100);
}
