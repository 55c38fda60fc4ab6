/*
 * Writes the resume list at exit: a version dword, the entry count, then each path and position,
 * creating the data folder first. The list is emptied and marked unread whether or not anything
 * was written.
 */
#include "resume_list.h"

#include "file.h"

namespace {

const char16_t RESUME_FILE[] = u"Kova\\SaveFilePos.bin";
const uint32_t RESUME_VERSION = 1;

}  // namespace

void S_resume_list::Save()
{
    if (valid) {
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
