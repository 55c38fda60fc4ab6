// The character map against two transcriptions made apart from it: the table rows kept as test
// data (tests/data/glyph_map.txt), and the resource script's map that the archive's checks use.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "glyph_map.h"
#include "run_python.h"

namespace {

// The glyph and accent kind expected for one unit, where accent 0 means none.
struct S_expected {
    uint32_t glyph;
    int32_t accent;
};

// Units "0093-0094, 00AB" into the map.
void AddUnits(const std::string &list, uint32_t glyph, int32_t accent, std::map<uint32_t, S_expected> &out)
{
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        unsigned first = 0, last = 0;
        // One hex unit sets n to 1, and a range like "0093-0094" sets n to 2 and is inclusive at
        // both ends.
        int n = std::sscanf(item.c_str(), " %x-%x", &first, &last);
        // Inside this void helper, a failed ASSERT returns only from this function.
        ASSERT_GE(n, 1) << item;
        if (n == 1)
            last = first;
        for (unsigned u = first; u <= last; ++u) {
            // Each unit may appear in at most one row of the transcription.
            EXPECT_EQ(out.count(u), 0u) << "unit listed twice: " << std::hex << u;
            out[u] = S_expected{glyph, accent};
        }
    }
}

std::map<uint32_t, S_expected> Transcription()
{
    std::map<uint32_t, S_expected> out;
    std::ifstream in(KOVA_SOURCE_DIR "/System/Apps/KovaPlayer/src/ui/tests/data/glyph_map.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Rows read "kind | number | rest". For "plain" rows, the number is the glyph, and rest
        // lists units.
        size_t a = line.find(" | "), b = line.find(" | ", a + 3);
        std::string kind = line.substr(0, a), number = line.substr(a + 3, b - a - 3), rest = line.substr(b + 3);
        if (kind == "plain") {
            AddUnits(rest, uint32_t(std::stoul(number)), 0, out);
            continue;
        }
        // "65: 0102; 67: 010C; ..." with the accent kind as the number.
        std::stringstream groups(rest);
        std::string group;
        // Each other row's rest is split into "glyph: units" groups, so "65: 0102" maps unit 0102
        // to glyph 65 with the row's accent kind.
        while (std::getline(groups, group, ';')) {
            size_t colon = group.find(':');
            AddUnits(group.substr(colon + 1), uint32_t(std::stoul(group.substr(0, colon))),
                     int32_t(std::stoi(number)), out);
        }
    }
    return out;
}

S_expected Expected(const std::map<uint32_t, S_expected> &table, uint32_t u)
{
    // Printable ASCII maps to itself without an accent whether or not the table lists it. Any
    // other unit the table lacks gives '?'.
    if (u >= 0x20 && u <= 0x7e)
        return S_expected{u, 0};
    auto it = table.find(u);
    return it == table.end() ? S_expected{'?', 0} : it->second;
}

TEST(GlyphMap, EveryUnitAsTheTranscribedTable)
{
    std::map<uint32_t, S_expected> table = Transcription();
    // Stops an unreadable or truncated data file from passing with an empty table.
    ASSERT_GT(table.size(), 300u);
    int wrong = 0;
    for (uint32_t u = 0; u <= 0xffff; ++u) {
        // Preset to -1, so MapCharToGlyph must write the accent for the comparison to hold.
        int32_t accent = -1;
        uint32_t glyph = MapCharToGlyph(char16_t(u), accent);
        S_expected e = Expected(table, u);
        if (glyph != e.glyph || accent != e.accent) {
            // Every mismatch is counted, but only the first 19 are reported.
            if (++wrong < 20)
                ADD_FAILURE() << std::hex << "U+" << u << std::dec << ": " << glyph << "/" << accent
                              << ", table " << e.glyph << "/" << e.accent;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GlyphMap, AgreesWithTheResourceScriptsMap)
{
    // map_char returns a (glyph, accent) pair for each unit, printed as space-separated
    // "glyph,accent" items.
    std::string out = run_python::RunPython(
        "import sys\n"
        "sys.path.insert(0, '" KOVA_SOURCE_DIR "/System/Apps/KovaPlayer/res')\n"
        "import qmt_glyphmap as g\n"
        "print(' '.join('%d,%d' % g.map_char(u) for u in range(0x10000)))\n");
    std::stringstream values(out);
    int wrong = 0;
    for (uint32_t u = 0; u <= 0xffff; ++u) {
        unsigned glyph = 0;
        int accent = 0;
        std::string item;
        // Fewer than 65536 items from the script fails here.
        ASSERT_TRUE(bool(values >> item));
        ASSERT_EQ(std::sscanf(item.c_str(), "%u,%d", &glyph, &accent), 2);
        int32_t mine = -1;
        uint32_t g = MapCharToGlyph(char16_t(u), mine);
        if ((g != glyph || mine != accent) && ++wrong < 20)
            ADD_FAILURE() << std::hex << "U+" << u << std::dec << ": " << g << "/" << mine;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GlyphMap, Examples)
{
    // Control units and 0x7F give 63 ('?') with no accent, 0x0410 shares glyph 65 with 'A', and
    // 0x00e9 is glyph 101 with accent kind 2.
    const struct {
        char16_t unit;
        uint32_t glyph;
        int32_t accent;
    } cases[] = {
        {0x00e9, 101, 2}, {0x0142, 171, 0}, {0x03c9, 313, 0}, {0x0416, 198, 0}, {0x0410, 65, 0},
        {0x008a, 63, 0},  {0x0654, 63, 0},  {0x0000, 63, 0},  {0x001f, 63, 0},  {0x007f, 63, 0},
        {0x0020, 32, 0},  {0x007e, 126, 0}, {0x00c7, 67, 10}, {0xffff, 191, 0}, {0x2026, 191, 0},
    };
    for (const auto &c : cases) {
        int32_t accent = -1;
        EXPECT_EQ(MapCharToGlyph(c.unit, accent), c.glyph) << std::hex << unsigned(c.unit);
        EXPECT_EQ(accent, c.accent) << std::hex << unsigned(c.unit);
    }
}

}  // namespace
