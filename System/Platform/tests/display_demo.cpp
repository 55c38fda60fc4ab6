// A small device program for the display's run under Xvfb (display_xvfb_test.sh): it draws a
// known picture through the display, marks every key and pen input on it, and logs each OnInput
// call to the host file named by env KOVA_DEMO_LOG (a file with ".ready" appended appears once
// the first picture is shown).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application.h"
#include "display_keys.h"
#include "display_window.h"
#include "pixel_converter.h"

namespace {

// Colour of the known picture at (x, y) of a w x h surface.
uint32_t PictureColour(int32_t x, int32_t y, int32_t w, int32_t h)
{
    uint32_t r = uint32_t(x * 255 / (w > 1 ? w - 1 : 1)), g = uint32_t(y * 255 / (h > 1 ? h - 1 : 1));
    uint32_t b = uint32_t(x ^ y) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

class C_demo_application : public C_application {
public:
    bool Init() override
    {
        display = CreateDisplay(this, 240, 320, 0x30 | 0x40);
        if (!display)
            return false;
        DrawPicture();
        display->Present(nullptr, 0);
        if (const char *log = std::getenv("KOVA_DEMO_LOG")) {
            log_ = std::fopen(log, "w");
            if (FILE *ready = std::fopen((std::string(log) + ".ready").c_str(), "w"))
                std::fclose(ready);
        }
        return true;
    }
    ~C_demo_application() override
    {
        if (log_)
            std::fclose(log_);
    }
    void OnTimer(C_timer *, void *, uint32_t) override {}
    void OnDisplayChanged() override
    {
        DrawPicture();
        display->Present(nullptr, 0);
    }
    void OnInput(int32_t key, bool repeat, uint32_t state, int32_t x, int32_t y, uint32_t flags) override
    {
        if (log_) {
            std::fprintf(log_, "%d %d 0x%x %d %d 0x%x\n", key, repeat ? 1 : 0, state, x, y, flags);
            std::fflush(log_);
        }
        if (key) {
            // A square in the top-left corner whose colour tells the key.
            S_rect corner = {0, 0, 20, 20};
            display->FillRect(corner, 0xFF000000u | uint32_t(key) * 0x030507u);
        } else if (flags & (POINTER_DOWN | POINTER_MOVE)) {
            S_rect dot = {x - 2, y - 2, 5, 5};
            display->FillRect(dot, 0xFFFFFFFF);
        }
        display->Present(nullptr, 0);
    }

private:
    void DrawPicture()
    {
        const int32_t w = display->GetWidth(), h = display->GetHeight();
        C_pixel_converter *conv = display->GetConverter();
        const uint32_t bpp = display->GetPixelFormat().bytes_per_pixel;
        uint8_t *p = static_cast<uint8_t *>(display->GetBackBuffer());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t v = conv->ColourToPixel(PictureColour(x, y, w, h));
                for (uint32_t i = 0; i < bpp; ++i)
                    *p++ = uint8_t(v >> (8 * i));
            }
        display->DrawText(u"Kova Player", w / 2, 60, 0xFFFFFFFF, 20 | DISPLAY_TEXT_BOLD | DISPLAY_TEXT_CENTRE);
    }

    FILE *log_ = nullptr;
};

}  // namespace

C_application *CreateApplication()
{
    return new C_demo_application;
}
