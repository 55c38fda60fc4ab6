// Stand-ins for the platform under the framework's tests: a display that counts what it is asked,
// timers that only record whether they run, and a host that counts quits.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app_host.h"
#include "display.h"
#include "memory_display.h"
#include "timer.h"
#include "archive.h"
#include "run_command.h"
#include "ui_application.h"
#include "zip_archive.h"

namespace fakes {

// What happened, in order, across the fakes of one test.
inline std::vector<std::string> &Log()
{
    static std::vector<std::string> log;
    return log;
}

// A memory display that also counts what it is asked.
class C_fake_display : public C_memory_display {
public:
    C_fake_display(int32_t w = 240, int32_t h = 320) : C_memory_display(w, h, 16) {}
    ~C_fake_display() override { Log().push_back("display deleted"); }
    void Clear(uint32_t argb) override
    {
        clears.push_back(argb);
        C_memory_display::FillRect({0, 0, GetWidth(), GetHeight()}, argb | 0xff000000u);
    }
    void Present(const S_rect *rects, uint32_t count) override
    {
        presents_counted.push_back(count);
        C_memory_display::Present(rects, count);
    }
    void FillRect(const S_rect &r, uint32_t argb) override
    {
        fills++;
        C_memory_display::FillRect(r, argb);
    }

    std::vector<uint32_t> clears;
    std::vector<uint32_t> presents_counted;
    int32_t fills = 0;
};

class C_fake_timer : public C_timer {
public:
    C_fake_timer(std::vector<C_fake_timer *> &all, int32_t p, void *u) : all_(all), period(p), user(u)
    {
        all_.push_back(this);
    }
    ~C_fake_timer() override { all_.erase(std::find(all_.begin(), all_.end(), this)); }
    void Stop() override { running = false; }
    void Start() override
    {
        running = true;
        starts++;
    }

    std::vector<C_fake_timer *> &all_;
    int32_t period;
    void *user;
    bool running = true;
    int32_t starts = 0;
};

class C_fake_host : public C_app_host {
public:
    void Quit() override { quits++; }
    C_timer *CreateTimer(int32_t period_ms, void *user) override { return new C_fake_timer(timers, period_ms, user); }

    int32_t quits = 0;
    std::vector<C_fake_timer *> timers;
};

// The metrics of fonts 0 and 1 that the tests' screens are laid out with.
inline void SetTestFontMetrics(C_ui_canvas &canvas)
{
    canvas.SetMetrics(0, {7, 10, 3, 5, 13, 0, 1, 2, 1, 0, {}});
    canvas.SetMetrics(1, {9, 12, 4, 7, 15, 0, 1, 2, 1, 0, {}});
}

// A framework application over the fakes, with its paints and saves counted.
class C_test_app : public C_ui_application {
public:
    C_test_app() : C_ui_application(&record, u"Kova\\")
    {
        record.Init(1, sizeof(record));
        host = &fake_host;
        display = fake_display = new C_fake_display;
        AttachDisplay(display);
        SetTestFontMetrics(*this);
        LayoutSoftKeys();
    }
    // The fakes go before the framework's part: the windows (and their timers) go first.
    ~C_test_app() override { top_window = nullptr; }
    bool Init() override { return true; }
    bool LoadSettings() override { return true; }
    void SaveSettings() override { saves++; }
    C_archive *OpenResourceArchive() override
    {
        if (!archive.IsNull())
            archive->AddRef();
        return archive.Get();
    }

    // The shipped archive (built: the test's KOVA_PRODUCT(kova_resources)) copied into the device
    // folder root, its texts and its fonts at size index 1, and the soft keys laid out for them.
    void LoadShippedResources(const std::string &root, const std::string &built)
    {
        run_command::RunCommand("cp '" + built + "' '" + root + "/QMT.dta'");
        C_zip_archive *zip = C_zip_archive::OpenFile(u"\\QMT.dta");
        archive = zip;
        if (zip)
            zip->Release();
        LoadTexts(texts, record, archive.Get());
        LoadBitmapFonts(archive.Get(), 1);
        LayoutSoftKeys();
    }

    S_app_settings record;
    C_fake_host fake_host;
    C_fake_display *fake_display;
    C_smart_ptr<C_archive> archive;   // none unless a test gives one
    int32_t saves = 0;
};

}  // namespace fakes
