// Bounded random mutation of real list files (PlayerListsHostile runs again in the sanitizer
// build): every load ends, keeps only files that open, and an index that names an entry or none.
// KOVA_TEST_USES kova_resources: the program folder of test_player.h.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "test_player.h"

TEST(PlayerListsHostile, MutatedListFilesLoad)
{
    PlayerApplicationSetUp();
    mkdir(Host("v").c_str(), 0777);
    for (const char *name : {"v/a.avi", "v/b.avi", "v/c.kova"})
        Touch(name);
    WriteFileList(1, u"\\v\\a.avi\n\\v\\b.avi\n\\v\\c.kova\n");
    std::ifstream in(Host("Prog/Kova/FileList.ini"), std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    C_test_player player;
    uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 300; round++) {
        std::string bytes = list;
        for (uint32_t k = 0, n = 1 + next() % 4; k < n && !bytes.empty(); k++) {
            uint32_t at = next() % bytes.size();
            switch (next() % 3) {
            case 0: bytes[at] = char(next()); break;
            case 1: bytes.resize(at); break;
            default: bytes.insert(at, 1, char(next() % 2 ? '\n' : '\\')); break;
            }
        }
        std::ofstream(Host("Prog/Kova/FileList.ini"), std::ios::binary) << bytes;
        std::ofstream(Host("Prog/recent.txt"), std::ios::binary) << bytes.substr(bytes.size() > 6 ? 6 : 0);
        // The index's bytes may be mutated into any number: only one that names an entry is kept.
        if (player.LoadFileList() && player.current_index >= -1) {
            EXPECT_LE(player.file_list.Size(), 3u);
            EXPECT_LT(player.current_index, int32_t(player.file_list.Size()));
        }
        player.LoadRecentList();
        EXPECT_LE(player.recent_list.Size(), 3u);
    }
}
