// The player's settings: "config.txt" through the descriptor chain, and "config.bin".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cehost.h"
#include "file.h"
#include "player_settings.h"
#include "run_python.h"
#include "str_utils.h"
#include "settings_files.h"

TEST(PlayerSettings, DefaultsWrittenInChainOrder)
{
    S_player_settings s = Defaults();
    EXPECT_EQ(s.media.app.version, 14);
    EXPECT_EQ(s.media.app.size, 1396);
    Remove("config.txt");
    ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &s));
    EXPECT_EQ(Get("config.txt"), DEFAULT_FILE);
    Cstr_w path;
    GetSettingsPath(u"Kova\\", path);
    EXPECT_EQ(std::u16string(path.Chars()), u"Kova\\config.txt");
}

TEST(PlayerSettings, RoundTripKeepsEveryValue)
{
    S_player_settings s = Defaults();
    S_app_settings &app = s.media.app;
    s.show_thumbnails = 0, s.start_in_fullscreen = 1, s.play_mode = 2;
    // The ranged numbers at the ends of their ranges; other numbers at the ends of theirs.
    s.media.volume = 30, s.media.brightness = 20, s.media.contrast = 300;
    s.media.saturation = 299, s.media.audio_preroll = -2400;
    s.media.time_remaining = 0, s.media.always_show_time = 255, s.media.play_rotation = -1;
    s.media.always_show_seek = 0, s.media.zoom_to_fullscreen = 0;
    app.flags = 0x6081, app.ui_font_index = 65535, app.last_scrn_px_cm = 47;
    app.viewer_font_index = 0, app.last_auto_update = 123456789, app.img_ratio = -2147483647 - 1;
    StrCopy(app.app_language, "Deutsch with 31 characters long");
    ASSERT_EQ(StrLen(app.app_language), 31u);
    StrCopyW(app.last_browser_path, u"\\Speicherkarte\\Fil\u00E9s \u0416\u20AC\uFFFD=x\\");
    app.color_theme = 2147483647;
    std::u16string iap(127, u'\u4E2D');   // the longest name, three UTF-8 bytes a unit
    StrCopyW(app.iap_name, iap.c_str());
    app.total_data_sent = -1, app.total_data_received = 1 << 30, app.connection_time_out = 5;
    ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &s));

    S_player_settings back = Defaults();
    ASSERT_TRUE(ReadSettingsFile(CONFIG_TXT, player_setting_table, &back));
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    EXPECT_NE(Get("config.txt").find("play_rotation=255\n"), std::string::npos);

    // The longest browser path with three UTF-8 bytes a unit survives too.
    std::u16string longest(255, u'\u6587');
    StrCopyW(app.last_browser_path, longest.c_str());
    ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &s));
    back = Defaults();
    ASSERT_TRUE(ReadSettingsFile(CONFIG_TXT, player_setting_table, &back));
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
}

TEST(PlayerSettings, ReadingLines)
{
    const S_player_settings defaults = Defaults();
    struct S_case {
        const char *content;
        void (*expect)(S_player_settings &);   // the defaults changed as the content says
    };
    const S_case cases[] = {
        {"volume=20\n", [](S_player_settings &s) { s.media.volume = 20; }},
        {"volume=20", [](S_player_settings &s) { s.media.volume = 20; }},   // no last line end
        {"volume=20\r\nplay_mode=1\r\n",
         [](S_player_settings &s) { s.media.volume = 20, s.play_mode = 1; }},
        {"volume=abc\n", [](S_player_settings &s) { s.media.volume = 0; }},
        {"play_mode=abc\nui_font_index=x\n", [](S_player_settings &) {}},
        {"play_rotation=-1\n", [](S_player_settings &s) { s.media.play_rotation = -1; }},
        {"ui_font_index=65537\nlast_scrn_px_cm=258\n",
         [](S_player_settings &s) { s.media.app.ui_font_index = 1, s.media.app.last_scrn_px_cm = 2; }},
        {"volume= 7 apples\n", [](S_player_settings &s) { s.media.volume = 7; }},
        // Any order; unknown keys, lines without '=', empty keys and other letter case are skipped.
        {"zoom_to_fullscreen=0\nnonsense=1\njust text\n=5\nVolume=3\nshow_thumbnails=0\n"
         "vol\tume=9\n\n\x01=2\nflags=1\n",
         [](S_player_settings &s) {
             s.media.zoom_to_fullscreen = 0, s.show_thumbnails = 0, s.media.app.flags = 1;
         }},
        // Text fields: too long for the array is ignored; the value is not trimmed.
        {"app_language=0123456789012345678901234567890\n",
         [](S_player_settings &s) {
             StrCopy(s.media.app.app_language, "0123456789012345678901234567890");
         }},
        {"app_language=01234567890123456789012345678901\n", [](S_player_settings &) {}},
        {"app_language= Polski\n",
         [](S_player_settings &s) { StrCopy(s.media.app.app_language, " Polski"); }},
        {"app_language=\n", [](S_player_settings &s) { s.media.app.app_language[0] = 0; }},
        {"last_browser_path=\\Karte\\\xC3\xA9\n",
         [](S_player_settings &s) { StrCopyW(s.media.app.last_browser_path, u"\\Karte\\\u00E9"); }},
        {"iap_name=a=b\n", [](S_player_settings &s) { StrCopyW(s.media.app.iap_name, u"a=b"); }},
        // Numbers that index tables or step settings are clamped into their ranges.
        {"volume=31\nbrightness=19\ncontrast=301\nsaturation=-2147483648\naudio_preroll=2401\n",
         [](S_player_settings &s) {
             s.media.volume = 30, s.media.brightness = 20, s.media.contrast = 300;
             s.media.saturation = 20, s.media.audio_preroll = 2400;
         }},
        {"volume=-1\nbrightness=abc\nsaturation=99999999\naudio_preroll=-9999\n",
         [](S_player_settings &s) {
             s.media.volume = 0, s.media.brightness = 20, s.media.saturation = 300;
             s.media.audio_preroll = -2400;
         }},
        {"viewer_font_index=2\n", [](S_player_settings &s) { s.media.app.viewer_font_index = 1; }},
        {"viewer_font_index=-1\n", [](S_player_settings &s) { s.media.app.viewer_font_index = 1; }},
        {"viewer_font_index=0\nbrightness=300\ncontrast=20\naudio_preroll=-2400\n",
         [](S_player_settings &s) {
             s.media.app.viewer_font_index = 0, s.media.brightness = 300, s.media.contrast = 20;
             s.media.audio_preroll = -2400;
         }},
    };
    for (const S_case &c : cases) {
        S_player_settings expected = defaults;
        c.expect(expected);
        S_player_settings got = ReadFrom(c.content);
        EXPECT_EQ(memcmp(&got, &expected, sizeof got), 0) << c.content;
    }
    S_player_settings s = Defaults();
    Remove("config.txt");
    EXPECT_FALSE(ReadSettingsFile(CONFIG_TXT, player_setting_table, &s));
    EXPECT_EQ(memcmp(&s, &defaults, sizeof s), 0);
}

namespace {

// A "config.bin" made by Python at the record's documented offsets (not from our structures).
void MakeLegacyFile(const std::string &extra_python)
{
    MakeDataFolder();
    RunPython(
        "import struct\n"
        "b = bytearray(1396)\n"
        "struct.pack_into('<HH', b, 0, 14, 1396)\n"
        "struct.pack_into('<iHBBii', b, 4, 0x2081, 2, 38, 0, 1111, 65536)\n"
        "b[20:20 + 8] = b'Deutsch\\0'\n"
        "p = '\\\\Karte\\\\\\u00e9'.encode('utf-16-le') + b'\\0\\0'\n"
        "b[52:52 + len(p)] = p\n"
        "struct.pack_into('<i', b, 564, 3)\n"
        "n = 'My ISP'.encode('utf-16-le') + b'\\0\\0'\n"
        "b[568:568 + len(n)] = n\n"
        "struct.pack_into('<iii', b, 828, 1000, 2000, 30)\n"
        "struct.pack_into('<iBBbBB', b, 840, 22, 0, 1, -1, 0, 1)\n"
        "struct.pack_into('<iiii', b, 852, 110, 90, 80, 500)\n"
        "b[868] = 2\n"
        "b[912] = 1\n"
        "b[913] = 0\n" +
        extra_python +
        "open('" + Host("config.bin") + "', 'wb').write(b)\n");
}

// StartUi's order: "config.txt", else once "config.bin", saved, and the old file removed.
void StartSettings(S_player_settings &s)
{
    s.Init();
    if (ReadSettingsFile(CONFIG_TXT, player_setting_table, &s))
        return;
    ReadLegacySettings(DATA_FOLDER, player_setting_table, &s, sizeof s);
    WriteSettingsFile(CONFIG_TXT, player_setting_table, &s);
    DeleteLegacySettings(DATA_FOLDER, CONFIG_TXT);
}

}  // namespace

TEST(PlayerSettings, LegacyFileConvertedOnce)
{
    Remove("config.txt");
    MakeLegacyFile("");
    S_player_settings s;
    StartSettings(s);
    const S_app_settings &app = s.media.app;
    EXPECT_EQ(app.flags, 0x2081);
    EXPECT_EQ(app.ui_font_index, 2);
    EXPECT_EQ(app.last_scrn_px_cm, 38);
    EXPECT_EQ(app.viewer_font_index, 0);
    EXPECT_EQ(app.last_auto_update, 1111);
    EXPECT_EQ(app.img_ratio, 65536);
    EXPECT_STREQ(app.app_language, "Deutsch");
    EXPECT_EQ(std::u16string(app.last_browser_path), u"\\Karte\\\u00E9");
    EXPECT_EQ(app.color_theme, 3);
    EXPECT_EQ(std::u16string(app.iap_name), u"My ISP");
    EXPECT_EQ(app.total_data_sent, 1000);
    EXPECT_EQ(app.total_data_received, 2000);
    EXPECT_EQ(app.connection_time_out, 30);
    EXPECT_EQ(s.media.volume, 22);
    EXPECT_EQ(s.media.time_remaining, 0);
    EXPECT_EQ(s.media.always_show_time, 1);
    EXPECT_EQ(s.media.play_rotation, -1);
    EXPECT_EQ(s.media.always_show_seek, 0);
    EXPECT_EQ(s.media.zoom_to_fullscreen, 1);
    EXPECT_EQ(s.media.brightness, 110);
    EXPECT_EQ(s.media.contrast, 90);
    EXPECT_EQ(s.media.saturation, 80);
    EXPECT_EQ(s.media.audio_preroll, 500);
    EXPECT_EQ(s.play_mode, 2);
    EXPECT_EQ(s.start_in_fullscreen, 1);
    EXPECT_EQ(s.show_thumbnails, 0);
    EXPECT_FALSE(Exists("config.bin"));
    ASSERT_TRUE(Exists("config.txt"));

    // The next start reads "config.txt" and finds the same values.
    S_player_settings again;
    StartSettings(again);
    EXPECT_EQ(memcmp(&again, &s, sizeof s), 0);
}

TEST(PlayerSettings, LegacyFileOfOtherSizeOrVersion)
{
    struct S_case {
        const char *python;
    };
    const S_case cases[] = {
        {"b = b + b'\\0'\n"},                       // 1397 bytes
        {"b = b[:1395]\n"},
        {"struct.pack_into('<H', b, 0, 13)\n"},     // version 13
    };
    for (const S_case &c : cases) {
        Remove("config.txt");
        MakeLegacyFile(c.python);
        S_player_settings s;
        StartSettings(s);
        const S_player_settings defaults = Defaults();
        EXPECT_EQ(memcmp(&s, &defaults, sizeof s), 0) << c.python;
        EXPECT_FALSE(Exists("config.bin")) << c.python;   // ignored, and removed
        EXPECT_EQ(Get("config.txt"), DEFAULT_FILE);
    }
}

TEST(PlayerSettings, LegacyFileKeptUntilConfigTextWritten)
{
    // "config.txt" cannot be created (a folder stands in its place): "config.bin" must stay.
    Remove("config.txt");
    MakeLegacyFile("");
    mkdir(Host("config.txt").c_str(), 0777);
    S_player_settings s;
    StartSettings(s);
    EXPECT_EQ(s.media.volume, 22);            // the old values are used meanwhile
    EXPECT_TRUE(Exists("config.bin"));
    rmdir(Host("config.txt").c_str());
    S_player_settings later;
    StartSettings(later);                      // converted at the next start
    EXPECT_EQ(later.media.volume, 22);
    EXPECT_FALSE(Exists("config.bin"));
}

TEST(PlayerSettings, LegacyFileCannotOverrunTheRecord)
{
    // Text fields without terminators and a wrong size field in the old record.
    Remove("config.txt");
    MakeLegacyFile(
        "b[20:52] = b'L' * 32\n"
        "b[52:564] = 'P'.encode('utf-16-le') * 256\n"
        "b[568:824] = 'N'.encode('utf-16-le') * 128\n"
        "struct.pack_into('<H', b, 2, 0xFFFF)\n");
    S_player_settings s;
    StartSettings(s);
    const S_app_settings &app = s.media.app;
    EXPECT_EQ(app.size, 1396);
    EXPECT_EQ(StrLen(app.app_language), 31u);
    EXPECT_EQ(StrLenW(app.last_browser_path), 255u);
    EXPECT_EQ(StrLenW(app.iap_name), 127u);
    std::string text = Get("config.txt");
    EXPECT_NE(text.find("\napp_language=" + std::string(31, 'L') + "\n"), std::string::npos);
    EXPECT_NE(text.find("\niap_name=" + std::string(127, 'N') + "\n"), std::string::npos);
    EXPECT_FALSE(Exists("config.bin"));
}

// The old record's numbers are clamped like those of "config.txt".
TEST(PlayerSettings, LegacyFileNumbersClamped)
{
    Remove("config.txt");
    MakeLegacyFile(
        "b[11] = 200\n"
        "struct.pack_into('<i', b, 840, 1000)\n"
        "struct.pack_into('<iiii', b, 852, -7, 100000, 0, -100000)\n");
    S_player_settings s;
    StartSettings(s);
    EXPECT_EQ(s.media.app.viewer_font_index, 1);
    EXPECT_EQ(s.media.volume, 30);
    EXPECT_EQ(s.media.brightness, 20);
    EXPECT_EQ(s.media.contrast, 300);
    EXPECT_EQ(s.media.saturation, 20);
    EXPECT_EQ(s.media.audio_preroll, -2400);
}

// The old record goes only into a record of its own size: given the framework's part alone,
// nothing behind it is written and the file is not taken over.
TEST(PlayerSettings, LegacyFileOnlyIntoARecordOfItsSize)
{
    Remove("config.txt");
    MakeLegacyFile("");
    struct {
        S_app_settings app;
        uint8_t behind[600];
    } part;
    part.app.Init(PLAYER_SETTINGS_VERSION, 1396);
    memset(part.behind, 0x5A, sizeof part.behind);
    S_app_settings before = part.app;
    EXPECT_FALSE(ReadLegacySettings(DATA_FOLDER, app_setting_table, &part.app, sizeof part.app));
    EXPECT_EQ(std::string((const char *)part.behind, sizeof part.behind), std::string(600, '\x5A'));
    EXPECT_EQ(memcmp(&part.app, &before, sizeof before), 0);
    S_player_settings whole;
    whole.Init();
    EXPECT_TRUE(ReadLegacySettings(DATA_FOLDER, player_setting_table, &whole, sizeof whole));
    EXPECT_EQ(whole.media.volume, 22);
    Remove("config.bin");
}

// A text with a line end in it is written up to the line end: what follows cannot read back
// as another setting.
TEST(PlayerSettings, LineEndsInValuesStayInTheirSetting)
{
    S_player_settings s = Defaults();
    StrCopy(s.media.app.app_language, "Dansk\nvolume=2");
    StrCopyW(s.media.app.last_browser_path, u"\\A\rflags=0\nplay_mode=2");
    StrCopyW(s.media.app.iap_name, u"Net\r\nshow_thumbnails=0");
    ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &s));
    S_player_settings back = Defaults();
    ASSERT_TRUE(ReadSettingsFile(CONFIG_TXT, player_setting_table, &back));
    S_player_settings expected = Defaults();
    StrCopy(expected.media.app.app_language, "Dansk");
    StrCopyW(expected.media.app.last_browser_path, u"\\A");
    StrCopyW(expected.media.app.iap_name, u"Net");
    EXPECT_EQ(memcmp(&back, &expected, sizeof back), 0) << Get("config.txt");
}

// A read that fails ends the reading (it must not come back empty for ever); the file opened,
// so the defaults stay for every key.
TEST(PlayerSettings, ReadingStopsWhenALineBringsNoProgress)
{
    Put("config.txt", DEFAULT_FILE);
    EXPECT_EXIT(
        {
            alarm(20);   // a reader that loops is ended by the alarm, and the test fails
            cehost::SetFault("read-fails", "");
            S_player_settings s = Defaults();
            bool opened = ReadSettingsFile(CONFIG_TXT, player_setting_table, &s);
            S_player_settings defaults = Defaults();
            _exit(opened && memcmp(&s, &defaults, sizeof s) == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Saving on a full disk, in a process of its own (the write error ends it).
void SaveOnAFullDisk(S_player_settings &s)
{
    EXPECT_EXIT(
        {
            cehost::SetFault("disk-full", "");
            WriteSettingsFile(CONFIG_TXT, player_setting_table, &s);
        },
        ::testing::ExitedWithCode(1), "Fatal error\\] Write error");
}

}  // namespace

// Saving on a full disk ends the program with the write error; the old "config.txt" is whole
// byte for byte, no temporary file is left, and the next start reads the old values.
TEST(PlayerSettings, FullDiskKeepsTheOldSettings)
{
    S_player_settings old = Defaults();
    old.media.volume = 27;
    StrCopyW(old.media.app.last_browser_path, u"\\Storage Card\\Films\\");
    ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &old));
    const std::string old_file = Get("config.txt");
    S_player_settings changed = old;
    changed.media.volume = 3;
    SaveOnAFullDisk(changed);
    EXPECT_EQ(Get("config.txt"), old_file);
    EXPECT_FALSE(Exists("config.txt.tmp"));
    S_player_settings next;
    StartSettings(next);
    EXPECT_EQ(memcmp(&next, &old, sizeof next), 0);
}

// A "config.bin" taken over stays until a "config.txt" was written: a full disk at that first
// save leaves both as they were, and the next start takes the old record over again.
TEST(PlayerSettings, FullDiskKeepsTheLegacyFile)
{
    Remove("config.txt");
    MakeLegacyFile("");
    const std::string legacy = Get("config.bin");
    EXPECT_EXIT(
        {
            cehost::SetFault("disk-full", "");
            S_player_settings s;
            StartSettings(s);
        },
        ::testing::ExitedWithCode(1), "Fatal error\\] Write error");
    EXPECT_EQ(Get("config.bin"), legacy);
    EXPECT_FALSE(Exists("config.txt"));
    EXPECT_FALSE(Exists("config.txt.tmp"));
    S_player_settings s;
    StartSettings(s);
    EXPECT_EQ(s.media.volume, 22);
    EXPECT_FALSE(Exists("config.bin"));
    EXPECT_TRUE(Exists("config.txt"));
}
