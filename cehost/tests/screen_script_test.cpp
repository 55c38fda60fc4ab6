// The text of input scripts: times, events, key names, and the errors a script author sees.
#include <gtest/gtest.h>
#include "ce_input.h"

using namespace cehost;

TEST(ScreenScript, EventsAndTimes)
{
    const char *text =
        "# a demo\n"
        "\n"
        "@100 key press SOFT1\n"
        "+50 pen down 10 20   # tap\n"
        "pen move 11 -3\n"
        "+5 pen up 12 22\n"
        "@1000 key down hash\n"
        "key up 0x87\n"
        "+10 snapshot /tmp/a#1.png\n"
        "wait-file done\n"
        "wait-idle\n"
        "wait-sound 2500\n"
        "+1 deactivate\n"
        "activate\n"
        "+1 quit\n";
    std::vector<ScriptEvent> e;
    std::string error;
    // The error text is streamed into the failure message, so a parse failure shows which line was
    // refused and why.
    ASSERT_TRUE(ParseInputScript(text, e, error)) << error;
    struct Want {
        ScriptEvent::Kind kind;
        uint32_t at;
        UINT vk;
        int x, y;
        const char *path;
        int line;
    } want[] = {
        {ScriptEvent::KEY_DOWN, 100, VK_F1, 0, 0, "", 3},
        {ScriptEvent::KEY_UP, 100, VK_F1, 0, 0, "", 3},
        {ScriptEvent::PEN_DOWN, 150, 0, 10, 20, "", 4},
        {ScriptEvent::PEN_MOVE, 150, 0, 11, -3, "", 5},
        {ScriptEvent::PEN_UP, 155, 0, 12, 22, "", 6},
        {ScriptEvent::KEY_DOWN, 1000, VK_F9, 0, 0, "", 7},
        {ScriptEvent::KEY_UP, 1000, VK_F24, 0, 0, "", 8},
        {ScriptEvent::SNAPSHOT, 1010, 0, 0, 0, "/tmp/a#1.png", 9},
        {ScriptEvent::WAIT_FILE, 1010, 0, 0, 0, "done", 10},
        {ScriptEvent::WAIT_IDLE, 1010, 0, 0, 0, "", 11},
        {ScriptEvent::WAIT_SOUND, 1010, 0, 0, 0, "", 12},
        {ScriptEvent::DEACTIVATE, 1011, 0, 0, 0, "", 13},
        {ScriptEvent::ACTIVATE, 1011, 0, 0, 0, "", 14},
        {ScriptEvent::QUIT, 1012, 0, 0, 0, "", 15},
    };
    // The count is checked first, so the loop below can index want for every parsed event.
    ASSERT_EQ(e.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].kind, want[i].kind) << i;
        EXPECT_EQ(e[i].at_ms, want[i].at) << i;
        EXPECT_EQ(e[i].vk, want[i].vk) << i;
        EXPECT_EQ(e[i].x, want[i].x) << i;
        EXPECT_EQ(e[i].y, want[i].y) << i;
        EXPECT_EQ(e[i].path, want[i].path) << i;
        EXPECT_EQ(e[i].line, want[i].line) << i;
    }
    // Index 10 is the WAIT_SOUND entry, and its argument lands in sound_ms rather than in any
    // field the table checks.
    EXPECT_EQ(e[10].sound_ms, 2500u);
}

TEST(ScreenScript, ErrorsNameTheLine)
{
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"key down NOKEY\n", "line 1: unknown key 'NOKEY'"},
        {"\nkey hold A\n", "line 2: key wants down, up or press, not 'hold'"},
        {"key down\n", "line 1: key wants down|up|press and a key"},
        {"pen down 1\n", "line 1: pen wants down|move|up and two coordinates"},
        {"pen tap 1 2\n", "line 1: pen wants down, move or up, not 'tap'"},
        {"pen down 1 2x\n", "line 1: pen wants down|move|up and two coordinates"},
        {"@500 quit\n@100 quit\n", "line 2: time goes back"},
        {"+x quit\n", "line 1: bad time '+x'"},
        {"+-5 quit\n", "line 1: bad time '+-5'"},
        {"+5\n", "line 1: time without an event"},
        {"snapshot\n", "line 1: snapshot wants one path"},
        {"quit now\n", "line 1: quit takes nothing"},
        {"wait-idle 5\n", "line 1: wait-idle takes nothing"},
        {"wait-sound\n", "line 1: wait-sound wants the ms of sound played"},
        {"wait-sound 2s\n", "line 1: wait-sound wants the ms of sound played"},
        {"deactivate 5\n", "line 1: deactivate takes nothing"},
        {"jump\n", "line 1: unknown event 'jump'"},
    };
    for (const Case &c : cases) {
        // A fresh vector and error string for each case, so nothing from the case before can make
        // a check pass.
        std::vector<ScriptEvent> e;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, e, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ScreenScript, KeyNames)
{
    struct Case {
        const char *name;
        UINT vk;
    } cases[] = {
        {"left", VK_LEFT}, {"UP", VK_UP}, {"Right", VK_RIGHT}, {"down", VK_DOWN},
        {"enter", VK_RETURN}, {"action", VK_RETURN}, {"soft1", VK_F1}, {"soft2", VK_F2},
        {"F3", VK_F3}, {"f24", VK_F24}, {"F25", 0}, {"F0", 0}, {"star", VK_F8},
        {"hash", VK_F9}, {"app1", VK_APP1}, {"APP4", VK_APP4}, {"a", 'A'}, {"Z", 'Z'},
        {"0", '0'}, {"9", '9'}, {"shift", VK_SHIFT}, {"control", VK_CONTROL},
        {"alt", VK_MENU}, {"back", VK_BACK}, {"escape", VK_ESCAPE}, {"0x87", 0x87},
        {"0x100", 0}, {"0x", 0}, {"!", 0}, {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyByName(c.name), c.vk) << c.name;
}
