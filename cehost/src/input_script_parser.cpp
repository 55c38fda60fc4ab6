// The text of an input script: timed key, pen, snapshot and quit events, one per line.
//
//   # comment
//   [@MS | +MS] key down|up|press NAME
//   [@MS | +MS] pen down|move|up X Y        screen coordinates
//   [@MS | +MS] snapshot PATH               PNG of the screen (host path)
//   [@MS | +MS] wait-file PATH              waits (at most 60 s) until PATH exists
//   [@MS | +MS] wait-idle                   waits (at most 60 s) until the program has stopped
//                                           its periodic work (no timer due within a second)
//   [@MS | +MS] wait-sound MS               waits (at most 60 s) until the program's sound output
//                                           has played MS ms more (all its devices)
//   [@MS | +MS] quit                        the user closes the program
//   [@MS | +MS] deactivate | activate       the user switches to another program and back
//
// "@MS" is a time from the start of the script, "+MS" a time after the previous event, and an
// event without a time follows the previous one at once.
#include <cctype>
#include <cstdlib>
#include <sstream>
#include "ce_input.h"

namespace cehost {
namespace {

struct NamedKey {
    const char *name;
    UINT vk;
};
const NamedKey kNamedKeys[] = {
    {"LEFT", VK_LEFT}, {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN},
    {"ENTER", VK_RETURN}, {"ACTION", VK_RETURN}, {"SOFT1", VK_F1}, {"SOFT2", VK_F2},
    {"BACK", VK_BACK}, {"TAB", VK_TAB}, {"ESCAPE", VK_ESCAPE}, {"SPACE", VK_SPACE},
    {"DELETE", VK_DELETE}, {"SHIFT", VK_SHIFT}, {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU},
    {"APP1", VK_APP1}, {"APP2", VK_APP2}, {"APP3", VK_APP3}, {"APP4", VK_APP4},
    {"STAR", VK_F8}, {"HASH", VK_F9},
};

std::string Upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

// Decimal unless base 16 is asked for ("0x87").
bool ParseNumber(const std::string &text, long &value, int base = 10)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    value = std::strtol(text.c_str(), &end, base);
    return *end == 0;
}

}  // namespace

UINT KeyByName(const std::string &name)
{
    std::string n = Upper(name);
    for (const NamedKey &k : kNamedKeys)
        if (n == k.name)
            return k.vk;
    if (n.size() == 1 && (std::isdigit((unsigned char)n[0]) || std::isupper((unsigned char)n[0])))
        return UINT(n[0]);
    long f;
    if (n.size() >= 2 && n[0] == 'F' && ParseNumber(n.substr(1), f) && f >= 1 && f <= 24)
        return UINT(VK_F1 + f - 1);
    long code;
    if (n.size() > 2 && n[0] == '0' && n[1] == 'X' && ParseNumber(name.substr(2), code, 16) && code > 0 &&
        code < 256)
        return UINT(code);
    return 0;
}

bool ParseInputScript(const std::string &text, std::vector<ScriptEvent> &events, std::string &error)
{
    events.clear();
    std::istringstream in(text);
    std::string raw;
    uint32_t now = 0;
    for (int line = 1; std::getline(in, raw); ++line) {
        size_t hash = raw.find('#');
        // '#' starts a comment only at the start of a word, so "key press HASH" stays whole.
        while (hash != std::string::npos && hash > 0 && !std::isspace((unsigned char)raw[hash - 1]))
            hash = raw.find('#', hash + 1);
        if (hash != std::string::npos)
            raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        size_t i = 0;
        if (w[0][0] == '@' || w[0][0] == '+') {
            long ms;
            if (!ParseNumber(w[0].substr(1), ms) || ms < 0 || ms > 24 * 3600 * 1000)
                return fail("bad time '" + w[0] + "'");
            uint32_t t = w[0][0] == '@' ? uint32_t(ms) : now + uint32_t(ms);
            if (t < now)
                return fail("time goes back");
            now = t;
            i = 1;
        }
        if (i >= w.size())
            return fail("time without an event");
        ScriptEvent e{};
        e.at_ms = now;
        e.line = line;
        std::string verb = w[i];
        size_t args = w.size() - i - 1;
        if (verb == "key") {
            if (args != 2)
                return fail("key wants down|up|press and a key");
            e.vk = KeyByName(w[i + 2]);
            if (!e.vk)
                return fail("unknown key '" + w[i + 2] + "'");
            const std::string &how = w[i + 1];
            if (how == "down" || how == "press") {
                e.kind = ScriptEvent::KEY_DOWN;
                events.push_back(e);
            }
            if (how == "up" || how == "press") {
                e.kind = ScriptEvent::KEY_UP;
                events.push_back(e);
            }
            if (how != "down" && how != "up" && how != "press")
                return fail("key wants down, up or press, not '" + how + "'");
        } else if (verb == "pen") {
            long x, y;
            if (args != 3 || !ParseNumber(w[i + 2], x) || !ParseNumber(w[i + 3], y) ||
                x < -32768 || x > 32767 || y < -32768 || y > 32767)
                return fail("pen wants down|move|up and two coordinates");
            static const struct {
                const char *name;
                ScriptEvent::Kind kind;
            } kPen[] = {{"down", ScriptEvent::PEN_DOWN},
                        {"move", ScriptEvent::PEN_MOVE},
                        {"up", ScriptEvent::PEN_UP}};
            bool found = false;
            for (const auto &p : kPen)
                if (w[i + 1] == p.name) {
                    e.kind = p.kind;
                    found = true;
                }
            if (!found)
                return fail("pen wants down, move or up, not '" + w[i + 1] + "'");
            e.x = int(x);
            e.y = int(y);
            events.push_back(e);
        } else if (verb == "snapshot" || verb == "wait-file") {
            if (args != 1)
                return fail(verb + " wants one path");
            e.kind = verb == "snapshot" ? ScriptEvent::SNAPSHOT : ScriptEvent::WAIT_FILE;
            e.path = w[i + 1];
            events.push_back(e);
        } else if (verb == "wait-sound") {
            long ms;
            if (args != 1 || !ParseNumber(w[i + 1], ms) || ms < 0 || ms > 24 * 3600 * 1000)
                return fail("wait-sound wants the ms of sound played");
            e.kind = ScriptEvent::WAIT_SOUND;
            e.sound_ms = uint32_t(ms);
            events.push_back(e);
        } else if (verb == "quit" || verb == "wait-idle" || verb == "deactivate" || verb == "activate") {
            if (args != 0)
                return fail(verb + " takes nothing");
            e.kind = verb == "quit"         ? ScriptEvent::QUIT
                     : verb == "wait-idle"  ? ScriptEvent::WAIT_IDLE
                     : verb == "deactivate" ? ScriptEvent::DEACTIVATE
                                            : ScriptEvent::ACTIVATE;
            events.push_back(e);
        } else {
            return fail("unknown event '" + verb + "'");
        }
    }
    return true;
}

}  // namespace cehost
