/*
 * Lists one folder's entries through the platform's find-first and find-next calls, and creates
 * and removes single folders. Open resolves the name to a full path and asks for every entry
 * inside it. It keeps the find handle and the first result in a heap block that the object owns
 * and reuses for later listings. Next hands out that stored result first and then fetches more,
 * skipping dot-named folders and translating attribute bits through a table. Close releases both
 * the handle and the block.
 */
#include "dir_list.h"

#include "ce_kernel.h"
#include "cstr.h"
#include "file.h"
#include "mem_alloc.h"

// first is needed because FindFirstFileW already fills data with an entry: Next must return it
// before calling FindNextFileW.
struct C_dir_list::S_block {
    WIN32_FIND_DATAW data;
    HANDLE find;
    bool first;     // the find-first entry has not been returned yet
};

bool C_dir_list::Open(const char16_t *folder) {
    // The previous listing's handle is closed, but its block is kept for this listing.
    if (block_ && block_->find != INVALID_HANDLE_VALUE)
        FindClose(block_->find);
    if (!block_)
        block_ = static_cast<S_block *>(MemAlloc(sizeof(S_block)));
    // With the handle marked invalid, the Close calls on the failure paths below do not close it a
    // second time.
    block_->find = INVALID_HANDLE_VALUE;
    Cstr_w pattern;
    C_file::GetFullPath(folder, pattern);
    uint32_t len = pattern.Length();
    // A name too long to resolve leaves the path empty: that must not list the root.
    if (!len) {
        Close();
        return false;
    }
    // The separator is added only when missing, so a path such as "\" is not doubled.
    if (pattern[len - 1] != '\\')
        pattern << u'\\';
    pattern.AddWideTextParam(u"*.*");
    block_->find = FindFirstFileW(pattern.Chars(), &block_->data);
    if (block_->find == INVALID_HANDLE_VALUE) {
        Close();
        return false;
    }
    block_->first = true;
    return true;
}

struct S_attribute_map {
    DWORD platform;
    uint32_t bit;
};

// Platform bits that have no entry here are dropped from the attributes Next returns.
static const S_attribute_map attribute_map[] = {
    {FILE_ATTRIBUTE_DIRECTORY, DIR_ATTR_FOLDER},
    {FILE_ATTRIBUTE_HIDDEN, DIR_ATTR_HIDDEN},
    {FILE_ATTRIBUTE_READONLY, DIR_ATTR_READ_ONLY},
    {FILE_ATTRIBUTE_SYSTEM, DIR_ATTR_SYSTEM},
    {FILE_ATTRIBUTE_ARCHIVE, DIR_ATTR_ARCHIVE},
};

const char16_t *C_dir_list::Next(uint32_t &attributes) {
    if (!block_)
        return nullptr;
    for (;;) {
        if (block_->first)
            block_->first = false;
        else if (!FindNextFileW(block_->find, &block_->data))
            return nullptr;
        const WIN32_FIND_DATAW &d = block_->data;
        // "." and ".." and the folders that keep to themselves by a leading '.'.
        if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && d.cFileName[0] == '.')
            continue;
        attributes = 0;
        for (const S_attribute_map &m : attribute_map)
            if (d.dwFileAttributes & m.platform)
                attributes |= m.bit;
        // The name lives in the block's data, so the next FindNextFileW overwrites it.
        return d.cFileName;
    }
}

void C_dir_list::Close() {
    // After Close, block_ is null: Next returns null and Open allocates a new block.
    if (!block_)
        return;
    if (block_->find != INVALID_HANDLE_VALUE)
        FindClose(block_->find);
    MemFree(block_);
    block_ = nullptr;
}

bool RemoveFolder(const char16_t *path) {
    Cstr_w name = path;
    uint32_t len = name.Length();
    // One trailing '\' is cut before the path is resolved, e.g. "Temp\" becomes "Temp".
    if (len && name[len - 1] == '\\')
        name = name.Left(len - 1);
    Cstr_w full;
    C_file::GetFullPath(name.Chars(), full);
    return RemoveDirectoryW(full.Chars()) != 0;
}

bool CreateFolder(const char16_t *path, bool accept_existing) {
    if (CreateDirectoryW(path, nullptr))
        return true;
    // GetLastError is read straight after the failed create; any other error, or an existing
    // folder without accept_existing, gives false.
    return accept_existing && GetLastError() == ERROR_ALREADY_EXISTS;
}
