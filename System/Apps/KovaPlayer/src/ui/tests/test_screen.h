// What the test screens on the emulated device share: a 240 x 320 window of 32-bit pixels sized
// by its client area, the resource archive "\QMT.dta", and a whole new picture when the screen is
// shown and whenever the display changes (size, depth or turn).
#pragma once

#include "app_host.h"
#include "application.h"
#include "display.h"
#include "zip_archive.h"

class C_test_screen : public C_application {
public:
    ~C_test_screen() override
    {
        if (archive_)
            archive_->Release();
    }

    bool Init() override
    {
        display = CreateDisplay(this, 240, 320, DISPLAY_RAW_32 | 0x20 | DISPLAY_CLIENT_SIZE);
        if (!display)
            return false;
        archive_ = C_zip_archive::OpenFile(u"\\QMT.dta");
        Setup();
        return true;
    }
    void OnTimer(C_timer *, void *, uint32_t) override {}
    void Activate(bool active) override
    {
        if (active)
            Paint();
    }
    void OnDisplayChanged() override
    {
        Setup();
        Paint();
    }

protected:
    // Fits the screen's state to the display as it is now.
    virtual void Setup() = 0;
    virtual void Paint() = 0;

    C_archive *archive_ = nullptr;
};
