// What the framework's test applications share: the player's data folder and resource archive
// "QMT.dta", the settings file "config.txt" read and written through the table they were made
// with, and the player's colour scheme with a light menu panel.
#pragma once

#include <cstdint>

#include "app_host.h"
#include "fatal_error.h"
#include "settings.h"
#include "ui_application.h"
#include "zip_archive.h"

class C_demo_application_base : public C_ui_application {
public:
    // record: the final class's record (its first member the S_app_settings); table: its
    // descriptor chain.
    explicit C_demo_application_base(S_app_settings *record, const S_setting_desc *table = app_setting_table)
        : C_ui_application(record, u"Kova\\", table)
    {
    }

    bool LoadSettings() override
    {
        Cstr_w path;
        GetSettingsPath(path);
        return ReadSettingsFile(path.Chars(), settings_table, settings);
    }
    void SaveSettings() override
    {
        Cstr_w path;
        GetSettingsPath(path);
        WriteSettingsFile(path.Chars(), settings_table, settings);
    }
    C_archive *OpenResourceArchive() override { return C_zip_archive::OpenFile(u"QMT.dta"); }
    uint32_t GetColour(uint32_t id) override
    {
        static const uint32_t colours[] = {0xff80b0d0, 0xff4040ff, 0, 0xffffffff, 0xff78a8c0, 0xffd8e4f0};
        if (id >= sizeof colours / sizeof colours[0] || !colours[id])
            return C_ui_application::GetColour(id);
        return colours[id];
    }

protected:
    // Display, settings, texts and fonts from the resource archive; without it the program ends.
    void StartDemoUi()
    {
        C_smart_ptr<C_archive> archive;
        GetResourceArchive(archive);
        if (archive.IsNull())
            FatalError("cannot open data file");
        StartUi(archive.Get(), 0, true);
    }
};
