// Listing of one folder's entries, and creating and removing single folders.
#pragma once

#include <cstdint>

// Attribute bits of C_dir_list::Next (the library's own, as C_file::GetAttributes).
enum {
    DIR_ATTR_HIDDEN = 1,
    DIR_ATTR_READ_ONLY = 2,
    DIR_ATTR_SYSTEM = 4,
    DIR_ATTR_ARCHIVE = 8,
    DIR_ATTR_FOLDER = 0x10,
};

class C_dir_list {
public:
    C_dir_list() : block_(nullptr) {}
    // Owners call Close; the destructor only makes sure no find handle is left behind.
    ~C_dir_list() { Close(); }

    // Starts listing the folder (relative names against the program folder); a listing already
    // open is ended first. False for a missing (or empty) folder.
    bool Open(const char16_t *folder);
    // The next entry's name, valid until the next call, or null at the end. Folders whose name
    // begins with '.' are skipped; files beginning with '.' are returned.
    const char16_t *Next(uint32_t &attributes);
    void Close();

    C_dir_list(const C_dir_list &) = delete;
    C_dir_list &operator=(const C_dir_list &) = delete;

private:
    struct S_block;
    S_block *block_;
};

// Removes an empty folder; a trailing '\' is allowed.
bool RemoveFolder(const char16_t *path);
// Creates the folder (the path as given); with accept_existing a folder that is already there
// counts as success.
bool CreateFolder(const char16_t *path, bool accept_existing);
