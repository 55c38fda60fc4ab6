// Shared by the tests that draw through the real display onto the emulated screen (headless).
#pragma once

#include <gtest/gtest.h>

#include "application.h"
#include "ce_screen.h"
#include "display.h"
#include "ui_canvas.h"

class C_quiet_application : public C_application {
public:
    bool Init() override { return true; }
    void OnTimer(C_timer *, void *, uint32_t) override {}
};

// The emulated screen in a mode, the display on it and a canvas attached to it.
struct S_screen_display {
    S_screen_display(int width, int height, int bits)
    {
        cehost::SetScreenHeadless(true);
        cehost::ScreenMode m;
        m.width = width;
        m.height = height;
        m.bits = bits;
        EXPECT_TRUE(cehost::SetScreenMode(m));
        display = CreateDisplay(&application, width, height, 0x30 | 0x40);
        application.display = display;
        if (display)
            canvas.AttachDisplay(display);
    }
    ~S_screen_display()
    {
        canvas.GetSystemFont().Reset();
        application.display = nullptr;
        delete display;
    }
    // The back buffer onto the screen.
    void Show()
    {
        canvas.InvalidateAll();
        canvas.Flush();
        display->Present(nullptr, 0);
    }

    C_quiet_application application;
    C_display *display = nullptr;
    C_ui_canvas canvas;   // (tests have RTTI, the system code not: no subclass here)
};
