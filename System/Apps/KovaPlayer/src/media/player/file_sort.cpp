// The order of the file list: bits 16-18 of the flags setting choose name, size, recent use,
// duration or date; ties and unknown modes go by the file name without case.
#include "avi_container.h"
#include "media_screen.h"
#include "player_application.h"
#include "sort.h"
#include "text_tokens.h"

namespace {

enum E_sort_mode {
    SORT_BY_NAME = 0,
    SORT_BY_SIZE = 1,
    SORT_BY_RECENT = 2,
    SORT_BY_DURATION = 3,
    SORT_BY_DATE = 4,
};

// The text after the last '\'.
const char16_t *FileName(const Cstr_w &path)
{
    int slash = path.FindLast('\\');
    return path.Chars() + (slash + 1);
}

int32_t RecentPosition(const C_vector<Cstr_w> &recent, const Cstr_w &path)
{
    for (uint32_t i = 0; i < recent.Size(); i++)
        if (recent[i].Equals(path))
            return int32_t(i);
    return -1;
}

template <class T>
int Descending(T a, T b)
{
    return a < b ? 1 : (a > b ? -1 : 0);
}

int CompareEntries(const S_file_entry &a, const S_file_entry &b, const C_player_application &app)
{
    int order = 0;
    switch ((uint32_t(app.settings->flags) >> 16) & 7) {
    case SORT_BY_SIZE:
        order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
        break;
    case SORT_BY_RECENT: {
        int32_t pa = RecentPosition(app.recent_list, a.path), pb = RecentPosition(app.recent_list, b.path);
        if (pa != -1)
            order = (pb == -1 || pa < pb) ? -1 : (pa > pb ? 1 : 0);
        else if (pb != -1)
            order = 1;
        break;
    }
    case SORT_BY_DURATION:
        order = Descending(a.duration, b.duration);
        break;
    case SORT_BY_DATE:
        order = Descending(a.time, b.time);
        break;
    default:
        break;
    }
    return order ? order : CompareNoCase(FileName(a.path), FileName(b.path));
}

int CompareForSort(const void *a, const void *b, void *user)
{
    return CompareEntries(*static_cast<const S_file_entry *>(a), *static_cast<const S_file_entry *>(b),
                          *static_cast<const C_player_application *>(user));
}

// The playing time (ms) from an AVI file's header chunks, read up to its movi list; 0 when the
// file does not open or is not RIFF/AVI, so that it is not probed again.
int32_t ProbeDuration(const Cstr_w &path)
{
    C_avi_screen screen(nullptr, WINDOW_FULL_SCREEN_PLAYBACK, nullptr, nullptr);
    uint32_t riff = 0, size = 0, form = 0;
    if (!screen.file.Open(path.Chars(), nullptr) || !screen.file.ReadDword(riff) || riff != FourCc("RIFF") ||
        !screen.file.ReadDword(size) || !screen.file.ReadDword(form) || form != FourCc("AVI "))
        return 0;
    while (!screen.file.AtEnd() && ParseAviChunk(screen, nullptr)) {
    }
    return screen.duration > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(screen.duration);
}

}  // namespace

void C_player_application::SortFileList()
{
    if ((uint32_t(settings->flags) >> 16 & 7) == SORT_BY_DURATION) {
        for (uint32_t i = 0; i < file_list.Size(); i++) {
            if (file_list[i].duration == -1)
                file_list[i].duration = ProbeDuration(file_list[i].path);
        }
    }
    SortElements(file_list.Data(), file_list.Size(), sizeof(S_file_entry), CompareForSort, this);
    // An empty list keeps naming no entry.
    current_index = file_list.Size() ? 0 : -1;
}
