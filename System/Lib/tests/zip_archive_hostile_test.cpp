// Hostile input: damaged copies of a small archive must be refused or read safely.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive_file.h"
#include "zip_archive.h"
#include "zip_fixtures.h"

namespace {

// Only crashes, hangs or failed listing checks matter here: read and seek results are ignored, and
// a refused archive ends the call at once.
void Exercise(const std::u16string &path, std::mt19937 &rnd)
{
    C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
    if (!archive)
        return;
    const char16_t *name;
    uint32_t size;
    std::vector<std::u16string> names;
    // Every entry the directory walk yields must be counted by GetCount, so a damaged directory
    // cannot list more or fewer names than it reports.
    for (const void *e = archive->FindFirst(name, size); e; e = archive->FindNext(e, name, size))
        names.push_back(name);
    EXPECT_EQ(int32_t(names.size()), archive->GetCount());
    char buffer[5000];
    for (const std::u16string &n : names) {
        C_archive_file file;
        if (!file.Open(n.c_str(), archive))
            continue;
        C_file_stream &s = *file.GetStream();
        // Reads at most four 5000-byte blocks, stopping at the first short read.
        for (int i = 0; i < 4 && s.Read(buffer, sizeof buffer); ++i) {
        }
        // Seeks land in 0..size with the end included, capped below 40000; for a 100-byte member
        // limit is 101.
        uint32_t limit = s.GetSize() < 40000 ? s.GetSize() + 1 : 40000;
        for (int i = 0; i < 3; ++i) {
            if (s.Seek(rnd() % limit))
                s.Read(buffer, rnd() % sizeof buffer);
            uint8_t b;
            s.ReadByte(b);
            s.AtEnd();
        }
    }
    // Each C_archive_file is gone by here, since each was scoped to one loop pass.
    archive->Release();
}

TEST(ZipArchiveHostile, EveryTruncation)
{
    ASSERT_FALSE(Fixtures().members.empty());
    std::string seed = ReadHostFile(Root() + "/zip/hostile_seed.zip");
    ASSERT_GT(seed.size(), 1000u);
    std::mt19937 rnd(7);
    std::string path = Root() + "/zip/truncated.zip";
    // every length through the directory and end record, sparser through the member data
    size_t directory = seed.rfind("PK\x01\x02") - 200;
    // With directory at 5000, the loop tries 0, 397, ... 4764, 5161, then every length up to and
    // including the whole file.
    for (size_t n = 0; n <= seed.size(); n += n < directory ? 397 : 1) {
        WriteHostFile(path, seed.substr(0, n));
        Exercise(u"\\zip\\truncated.zip", rnd);
    }
}

TEST(ZipArchiveHostile, RandomMutations)
{
    ASSERT_FALSE(Fixtures().members.empty());
    std::string seed = ReadHostFile(Root() + "/zip/hostile_seed.zip");
    ASSERT_GT(seed.size(), 1000u);
    std::mt19937 rnd(12345);
    std::string path = Root() + "/zip/mutated.zip";
    size_t directory = seed.rfind("PK\x01\x02") - 180;
    const uint8_t interesting[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE, 0x08};
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::string data = seed;
        int changes = 1 + rnd() % 6;
        for (int k = 0; k < changes; ++k) {
            // most changes hit the headers near the end, where the lengths and offsets are
            size_t at = rnd() % 4 ? directory + rnd() % (data.size() - directory) : rnd() % data.size();
            switch (rnd() % 3) {
            case 0: data[at] = char(rnd()); break;
            case 1: data[at] = char(uint8_t(data[at]) ^ (1u << (rnd() % 8))); break;
            default: data[at] = char(interesting[rnd() % sizeof interesting]); break;
            }
        }
        WriteHostFile(path, data);
        // The probe only counts how often the damaged copy still opens; Exercise opens it again
        // and draws further numbers from the same seeded generator, so every round is
        // reproducible.
        C_zip_archive *probe = C_zip_archive::OpenFile(u"\\zip\\mutated.zip");
        if (probe) {
            ++opened;
            probe->Release();
        }
        Exercise(u"\\zip\\mutated.zip", rnd);
    }
    // the mutations are not all refused: the members' reading is exercised too
    EXPECT_GT(opened, 100);
}

}  // namespace
