// Damaged "config.txt" files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "settings_files.h"

// Bounded random damage to a real file: lines are read or skipped, never past the record.
TEST(PlayerSettingsHostile, DamagedFiles)
{
    std::mt19937 rng(102);
    const std::string base = DEFAULT_FILE;
    for (int round = 0; round < 150; ++round) {
        std::string content = base;
        int edits = 1 + int(rng() % 12);
        for (int i = 0; i < edits; ++i) {
            size_t at = rng() % (content.size() + 1);
            switch (rng() % 4) {
            case 0: if (at < content.size()) content[at] = char(rng()); break;
            case 1: content.insert(at, std::string(1 + rng() % 900, char('!' + rng() % 90))); break;
            case 2: content.erase(at, rng() % 40); break;
            case 3: content.insert(at, "\xF0\x9F\x98"); break;
            }
        }
        S_player_settings s = ReadFrom(content);
        // The text fields still end within their arrays.
        EXPECT_LT(strnlen(s.media.app.app_language, 32), 32u);
        EXPECT_LT(std::u16string(s.media.app.last_browser_path, 256).find(u'\0'), 256u);
        EXPECT_LT(std::u16string(s.media.app.iap_name, 128).find(u'\0'), 128u);
        ASSERT_TRUE(WriteSettingsFile(CONFIG_TXT, player_setting_table, &s));
    }
}
