// The player application's tests' player over fakes and its program folder on the emulated device:
// the program, the real resource archive, a data folder and a temporary folder (a test that
// includes it names "KOVA_TEST_USES kova_resources").
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "build_product.h"
#include "cehost.h"
#include "empty_device.h"
#include "player_application.h"
#include "framework_fakes.h"
#include "memory_display.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("media_player_application");

// A display with a real back buffer, so that windows paint.
class C_turnable_display : public C_memory_display {
public:
    C_turnable_display() : C_memory_display(240, 320, 16) {}
    HWND GetWindow() override { return nullptr; }
    int32_t GetRotation() override { return rotation; }
    int32_t rotation = 0;
};

// The player over fakes; the program folder is "\Prog\".
class C_test_player : public C_player_application {
public:
    C_test_player()
    {
        host = &fake_host;
        display = fake_display = new C_turnable_display;
        AttachDisplay(display);
        fakes::SetTestFontMetrics(*this);
        // The texts of the real archive (the program folder has it): boxes and soft keys show them.
        C_smart_ptr<C_archive> archive;
        GetResourceArchive(archive);
        LoadTexts(texts, *settings, archive.Get());
    }
    ~C_test_player() override { top_window = nullptr; }
    void SaveSettings() override
    {
        settings_saves++;
        C_player_application::SaveSettings();
    }

    void SetTopWindow(C_window *window) { top_window = window; }

    int32_t settings_saves = 0;

    fakes::C_fake_host fake_host;
    C_turnable_display *fake_display;
};

inline std::string Host(const std::string &device_path)
{
    return g_root + "/" + device_path;
}

inline void Touch(const std::string &device_path)
{
    std::ofstream(Host(device_path)) << "x";
}

inline bool Exists(const std::string &device_path)
{
    return access(Host(device_path).c_str(), F_OK) == 0;
}

// The program folder "\Prog\" with the program, the archive, a data folder and a temporary folder,
// on an empty device: the files of the case before (videos, state files) would change what this
// one scans and loads.
inline void PlayerApplicationSetUp()
{
    empty_device::EmptyDevice();
    std::u16string folder = u"\\Prog\\";
    std::copy(folder.begin(), folder.end() + 1, g_program_folder);
    mkdir(Host("Prog").c_str(), 0777);
    mkdir(Host("Prog/Kova").c_str(), 0777);
    mkdir(Host("Prog/Kova/tmp").c_str(), 0777);
    Touch("Prog/KovaPlayer.exe");
    Touch("Prog/Kova/keep.txt");
    Touch("Prog/Kova/tmp/a.bin");
    Touch("Prog/Kova/tmp/b.bin");
    Touch("top.txt");
    std::ifstream in(KOVA_PRODUCT(kova_resources), std::ios::binary);
    std::ofstream(Host("Prog/QMT.dta"), std::ios::binary) << in.rdbuf();
}

inline void WriteFileList(int32_t index, const std::u16string &lines)
{
    std::string bytes = "\xff\xfe";
    for (int i = 0; i < 4; i++)
        bytes += char(uint32_t(index) >> (8 * i) & 0xFF);
    for (char16_t c : lines)
        bytes += std::string{char(c & 0xFF), char(c >> 8)};
    std::ofstream(Host("Prog/Kova/FileList.ini"), std::ios::binary) << bytes;
}

}  // namespace
