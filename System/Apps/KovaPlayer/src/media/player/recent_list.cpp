// The recent list: "recent.txt" in the program folder, UTF-16 paths one a line, newest first.
#include "file.h"
#include "player_application.h"

const char16_t RECENT_FILE[] = u"recent.txt";

namespace {

const uint32_t RECENT_LINE_UNITS = 256;
const uint32_t RECENT_MAX_ENTRIES = 8;

}  // namespace

void C_player_application::LoadRecentList()
{
    recent_list.Clear();
    C_file file;
    if (!file.Open(RECENT_FILE, FILE_READ | FILE_READ_SAFE))
        return;
    char16_t line[RECENT_LINE_UNITS];
    while (ReadListLine(file, line, RECENT_LINE_UNITS)) {
        C_file named;
        if (line[0] && named.Open(line, FILE_READ)) {
            named.Close();
            recent_list.PushBack(Cstr_w(line));
        }
    }
}

void C_player_application::SaveRecentList()
{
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

void C_player_application::AddRecent(const Cstr_w &path)
{
    Cstr_w entry(path);   // the path may be one of the list's own entries
    RemoveRecent(entry);
    while (recent_list.Size() >= RECENT_MAX_ENTRIES)
        recent_list.Erase(recent_list.Size() - 1, 1);
    recent_list.Insert(0, entry);
}

// The list's last entry of the path goes (a list read from a file may name it twice).
void C_player_application::RemoveRecent(const Cstr_w &path)
{
    Cstr_w entry(path);   // the path may be one of the list's own entries
    for (int32_t i = int32_t(recent_list.Size()) - 1; i >= 0; i--) {
        if (recent_list[uint32_t(i)].Equals(entry)) {
            recent_list.Erase(uint32_t(i), 1);
            return;
        }
    }
}
