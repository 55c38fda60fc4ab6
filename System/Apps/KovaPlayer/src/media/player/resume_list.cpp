/*
 * Keeps resume positions in a binary file: a version dword, a count, then for each entry a
 * wide-string path and a position dword. Load reads the file whole or not at all. Find and Update
 * load it on first use and match lower-cased paths from the newest end. Save writes only a valid
 * list and then empties it, so a later Find reads the file again.
 */
#include "resume_list.h"

#include "file.h"

const char16_t RESUME_FILE[] = u"Kova\\SaveFilePos.bin";

namespace {

const uint32_t RESUME_VERSION = 1;
const uint32_t RESUME_MAX_ENTRIES = 10;

// Searches from the end, where the newest entries are, and returns the index or -1.
int32_t FindEntry(const C_vector<S_resume_entry> &entries, const Cstr_w &lower_path)
{
    for (int32_t i = int32_t(entries.Size()) - 1; i >= 0; --i) {
        if (entries[uint32_t(i)].path.Equals(lower_path))
            return i;
    }
    return -1;
}

}  // namespace

void S_resume_list::Save()
{
    if (valid) {
        // The file sits in a subfolder, so its folders are made first.
        C_file::CreateFolders(RESUME_FILE);
        C_file file;
        if (file.Open(RESUME_FILE, FILE_WRITE | FILE_WRITE_SAFE)) {
            file.WriteDword(RESUME_VERSION);
            file.WriteDword(entries.Size());
            for (uint32_t i = 0; i < entries.Size(); i++) {
                file.WriteWideString(entries[i].path);
                file.WriteDword(uint32_t(entries[i].position));
            }
            file.Close();
        }
    }
    entries.Clear();
    valid = 0;
}

void S_resume_list::Load()
{
    entries.Clear();
    valid = 0;
    C_file file;
    uint32_t version = 0, count = 0;
    // A missing file, another version or a count over 10 leaves the list empty and not valid.
    if (!file.Open(RESUME_FILE, FILE_READ | FILE_READ_SAFE) || !file.ReadDword(version) || version != RESUME_VERSION ||
        !file.ReadDword(count) || count > RESUME_MAX_ENTRIES)
        return;
    // The writer stores at most 10 entries: a larger count is damage, and the file is not used.
    for (uint32_t i = 0; i < count; i++) {
        S_resume_entry entry;
        uint32_t position = 0;
        // A short read drops the entries read so far, and valid stays 0.
        if (!file.ReadWideString(entry.path) || !file.ReadDword(position)) {
            entries.Clear();
            return;
        }
        entry.position = int32_t(position);
        entries.PushBack(entry);
    }
    valid = 1;
}

int32_t S_resume_list::Find(const Cstr_w &path)
{
    if (!valid)
        Load();
    // An unreadable file gives 0, the same as a path with no entry.
    if (!valid)
        return 0;
    Cstr_w lower(path);
    lower.ToLower();
    int32_t i = FindEntry(entries, lower);
    return i < 0 ? 0 : entries[uint32_t(i)].position;
}

void S_resume_list::Update(int32_t position, const Cstr_w &path)
{
    if (!valid)
        Load();
    Cstr_w lower(path);
    lower.ToLower();
    int32_t i = FindEntry(entries, lower);
    // A removal counts as a change, so the list becomes valid and is written even if Load failed.
    if (i >= 0) {
        entries.Erase(uint32_t(i), 1);
        valid = 1;
    }
    // A position of 0 only removes the path.
    if (position == 0)
        return;
    // A full list drops its oldest entry from the front. With 10 entries, entry 0 goes and the new
    // one becomes the tenth.
    if (entries.Size() >= RESUME_MAX_ENTRIES)
        entries.Erase(0, 1);
    S_resume_entry entry;
    entry.path = lower;
    entry.position = position;
    entries.PushBack(entry);
    valid = 1;
}
