// The settings tests' data folder on the emulated device, its files as the host sees them, and
// the default "config.txt".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "cehost.h"
#include "file.h"
#include "player_settings.h"
#include "run_python.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("media_player_settings");

// The data folder and the files in it, as the device and as the host sees them.
const char16_t DATA_FOLDER[] = u"\\Prog\\Kova\\";
const char16_t CONFIG_TXT[] = u"\\Prog\\Kova\\config.txt";
inline std::string Host(const std::string &name) { return g_root + "/Prog/Kova/" + name; }

inline void MakeDataFolder()
{
    mkdir((g_root + "/Prog").c_str(), 0777);
    mkdir((g_root + "/Prog/Kova").c_str(), 0777);
}

inline void Put(const std::string &name, const std::string &content)
{
    MakeDataFolder();
    std::ofstream(Host(name), std::ios::binary) << content;
}

inline std::string Get(const std::string &name)
{
    std::ifstream in(Host(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string &name)
{
    struct stat st;
    return stat(Host(name).c_str(), &st) == 0;
}

inline void Remove(const std::string &name) { remove(Host(name).c_str()); }

inline S_player_settings Defaults()
{
    S_player_settings s;
    memset(&s, 0xA5, sizeof s);   // Init must set every byte it defines
    s.Init();
    return s;
}

// A settings record read from content (the whole record compared bytewise by the callers).
inline S_player_settings ReadFrom(const std::string &content)
{
    Put("config.txt", content);
    S_player_settings s = Defaults();
    EXPECT_TRUE(ReadSettingsFile(CONFIG_TXT, player_setting_table, &s));
    return s;
}

using run_python::RunPython;

const char DEFAULT_FILE[] =
    "show_thumbnails=1\nstart_in_fullscreen=0\nplay_mode=0\nvolume=15\nbrightness=100\n"
    "contrast=100\nsaturation=100\naudio_preroll=0\ntime_remaining=1\nalways_show_time=1\n"
    "play_rotation=1\nalways_show_seek=1\nzoom_to_fullscreen=1\nflags=129\nui_font_index=0\n"
    "last_scrn_px_cm=0\nviewer_font_index=1\nlast_auto_update=-1\nimg_ratio=39322\n"
    "app_language=English\nlast_browser_path=\ncolor_theme=0\niap_name=\ntotal_data_sent=0\n"
    "total_data_received=0\nconnection_time_out=60\n";

}  // namespace
