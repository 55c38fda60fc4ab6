// The recent list: "recent.txt" in the program folder, UTF-16 paths one a line, newest first.
#include "file.h"
#include "player_application.h"

namespace {

const char16_t RECENT_FILE[] = u"recent.txt";
const uint32_t RECENT_LINE_UNITS = 256;

}  // namespace

void C_player_application::LoadRecentList()
{
    // Cleared first, so a missing list file leaves the list empty rather than stale.
    recent_list.Clear();
    C_file file;
    if (!file.Open(RECENT_FILE, FILE_READ))
        return;
    char16_t line[RECENT_LINE_UNITS];
    while (ReadListLine(file, line, RECENT_LINE_UNITS)) {
        C_file named;
        // Empty lines and paths that no longer open for reading are dropped, so deleted files fall
        // out of the list on load.
        if (line[0] && named.Open(line, FILE_READ)) {
            named.Close();
            recent_list.PushBack(Cstr_w(line));
        }
    }
}

void C_player_application::SaveRecentList()
{
    // An empty list removes the file instead of writing an empty one.
    if (recent_list.Size() == 0) {
        C_file::Delete(RECENT_FILE);
        return;
    }
    C_file file;
    if (!file.Open(RECENT_FILE, FILE_WRITE | FILE_WRITE_SAFE))
        return;
    for (uint32_t i = 0; i < recent_list.Size(); i++) {
        WriteWideLine(file, recent_list[i]);
    }
    file.Close();
}
