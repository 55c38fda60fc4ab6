// The file list: "FileList.ini" in the data folder (a byte-order mark, the current index, one
// path a line), and the scan of the device for video files. The sort, the refresh of the
// browser's view and the duration probe come with the browser.
#include "str_utils.h"

#include "date_time.h"
#include "dir_list.h"
#include "file.h"
#include "file_names.h"
#include "media_application.h"

// Each extension ends with a NUL and an empty entry ends the list, as MatchExtensionList walks it;
// entries are lower case because only the tested extension is folded.
const char16_t VIDEO_EXTENSIONS[] = u"avi\0kova\0";

namespace {

// Written first by SaveFileList; LoadFileList reads nothing from a file that starts with any other
// word.
const uint16_t BYTE_ORDER_MARK = 0xFEFF;
// Buffer size in UTF-16 units for one path line read by ReadListLine.
const uint32_t LINE_UNITS = 516;

// The size and time of a file that opens for reading; false when it does not open.
bool ReadEntry(const Cstr_w &path, S_file_entry &entry)
{
    // Opening the file is the existence check: an entry that no longer opens is left out.
    C_file file;
    if (!file.Open(path.Chars(), FILE_READ))
        return false;
    entry.path = path;
    entry.size = file.GetSize();
    // Unknown duration; SortFileList probes entries still at -1 when sorting by duration.
    entry.duration = -1;
    file.Close();
    S_date_time time;
    // A file whose time cannot be read gets time 0.
    entry.time = C_file::GetTime(path.Chars(), time) ? time.GetSeconds() : 0;
    return true;
}

// a + b (a format would read a '%' of a file name as a placeholder).
Cstr_w Joined(const char16_t *a, const char16_t *b)
{
    Cstr_w s(a);
    s.AppendFormat(u"%").AddWideTextParam(b);
    s.Chars();   // expanded while b is valid
    return s;
}

}  // namespace

void C_media_application::GetFileListPath(Cstr_w &out) const
{
    out.Format(u"%FileList.ini").AddWideTextParam(data_folder);
}

// The list is cleared first, so a missing or foreign file leaves it empty and returns false.
bool C_media_application::LoadFileList()
{
    file_list.Clear();
    Cstr_w list_path;
    GetFileListPath(list_path);
    C_file file;
    uint16_t mark = 0;
    if (!file.Open(list_path.Chars(), FILE_READ | FILE_READ_SAFE) || !file.ReadWord(mark) || mark != BYTE_ORDER_MARK)
        return false;
    uint32_t stored = 0;
    // A file cut inside the index keeps none.
    int32_t index = file.ReadDword(stored) ? int32_t(stored) : -1;
    char16_t line[LINE_UNITS];
    while (ReadListLine(file, line, LINE_UNITS)) {
        // Blank lines are skipped without touching the index.
        if (!line[0])
            continue;
        S_file_entry entry;
        if (ReadEntry(Cstr_w(line), entry))
            file_list.PushBack(entry);
        else if (index > int32_t(file_list.Size()))
            index--;   // it keeps naming the same file
    }
    int32_t last = int32_t(file_list.Size()) - 1;
    // Clamped to the last entry: index 5 with 3 entries gives 2. An empty list gives -1, and a
    // stored -1 stays -1.
    current_index = index < last ? index : last;
    return true;
}

void C_media_application::SaveFileList()
{
    Cstr_w list_path;
    GetFileListPath(list_path);
    // Creates the data folder so that the first save can open the file; if opening still fails,
    // nothing is written.
    C_file::CreateFolders(list_path.Chars());
    C_file file;
    if (!file.Open(list_path.Chars(), FILE_WRITE | FILE_WRITE_SAFE))
        return;
    file.WriteWord(BYTE_ORDER_MARK);
    // -1 is stored as 0xFFFFFFFF and reads back as -1.
    file.WriteDword(uint32_t(current_index));
    for (uint32_t i = 0; i < file_list.Size(); i++)
        WriteWideLine(file, file_list[i].path);
    file.Close();
}

bool ReadListLine(C_file &file, char16_t *buffer, uint32_t size)
{
    if (file.AtEnd())
        return false;
    uint32_t before = file.GetStream()->GetPosition();
    file.ReadLineW(buffer, size);
    // Also false when the read did not advance, so the loading loop cannot spin on one spot.
    return file.GetStream()->GetPosition() != before;
}

void WriteWideLine(C_file &file, const Cstr_w &text)
{
    for (uint32_t k = 0; k < text.Length(); k++)
        file.WriteWord(uint16_t(text[k]));
    // Lines end with a single 0x000A unit, which is what ReadLineW reads back.
    file.WriteWord(0x000A);
}

bool MatchExtensionList(const char16_t *extension, const char16_t *list)
{
    for (; *list; list += TextLength(list) + 1) {
        const char16_t *a = extension, *b = list;
        for (; *a && *b; a++, b++) {
            char16_t c = (*a >= 'A' && *a <= 'Z') ? char16_t(*a + 32) : *a;
            if (c != *b)
                break;
        }
        // Both must end together, so "av" or "avis" does not match "avi"; "AVI" folds to "avi" and
        // matches.
        if (!*a && !*b)
            return true;
    }
    return false;
}

void ScanFolder(const Cstr_w &folder, C_vector<S_file_entry> &out, const char16_t *extensions)
{
    C_dir_list listing;
    if (!listing.Open(folder.Chars()))
        return;
    uint32_t attributes = 0;
    while (const char16_t *name = listing.Next(attributes)) {
        Cstr_w path = Joined(folder.Chars(), name);
        if (attributes & DIR_ATTR_FOLDER) {
            // System folders and names starting with '.' (this also covers "." and "..") are not
            // entered.
            if ((attributes & DIR_ATTR_SYSTEM) || name[0] == '.')
                continue;
            ScanFolder(Joined(path.Chars(), u"\\"), out, extensions);
            continue;
        }
        const char16_t *extension = FindExtension(name);
        S_file_entry entry;
        if (extension && MatchExtensionList(extension, extensions) && ReadEntry(path, entry))
            out.PushBack(entry);
    }
    listing.Close();
}

bool C_media_application::MergeFolderScan(const char16_t *extensions)
{
    C_vector<S_file_entry> found;
    ScanFolder(Cstr_w(u"\\"), found, extensions);
    bool changed = false;
    // Each list entry is looked up among the found files, from the last to the first.
    for (uint32_t i = 0; i < file_list.Size();) {
        int32_t k = int32_t(found.Size()) - 1;
        while (k >= 0 && !found[uint32_t(k)].path.Equals(file_list[i].path))
            k--;
        if (k >= 0) {
            file_list[i].size = found[uint32_t(k)].size;
            file_list[i].time = found[uint32_t(k)].time;
            // A size of 0 marks the found file as already in the list, so the second loop does not
            // append it again.
            found[uint32_t(k)].size = 0;   // taken
            i++;
            continue;
        }
        file_list.Erase(i, 1);
        // The current index moves down when the erased entry was at or before it, and never below
        // 0. Example: current 2, erase at 1 gives 1.
        if (current_index >= int32_t(i))
            current_index = current_index > 0 ? current_index - 1 : 0;
        changed = true;
    }
    for (uint32_t k = 0; k < found.Size(); k++) {
        if (found[k].size != 0) {
            file_list.PushBack(found[k]);
            changed = true;
        }
    }
    // An emptied list gives -1 here, because the step above stops at 0.
    if (current_index >= int32_t(file_list.Size()))
        current_index = -1;
    return changed;
}

bool C_media_application::RefreshFileList(S_list_view &view, const char16_t *extensions)
{
    // With no entry added or removed, the view is left as it is, even though sizes and times may
    // have been updated.
    if (!MergeFolderScan(extensions))
        return false;
    view.bar.total = int32_t(file_list.Size());
    UpdateShown(view.bar);
    // With no current entry in a non-empty list, the first row is selected.
    view.selected = current_index < 0 && file_list.Size() ? 0 : current_index;
    KeepSelectionVisible(view);
    return true;
}
