// The program folder, full paths, and the static file operations of C_file.
#include "ce.h"
#include "file.h"
#include "file_streams.h"
#include "str_utils.h"

// The prefix GetFullPath puts before every relative name; its climbing loop expects it to end in
// '\'.
char16_t g_program_folder[PROGRAM_FOLDER_SIZE];

namespace {

// Units in GetFullPath's buffer, terminator included.
const uint32_t FULL_PATH_SIZE = 256;

// Registry names begin with ':' (the form ParseRegistryName splits); a null name counts as a disk
// name.
bool IsRegistryName(const char16_t *name)
{
    return name && name[0] == ':';
}

// The library's attribute bits and the platform's.
const struct {
    uint32_t bit;
    DWORD platform;
} ATTRIBUTES[] = {
    {FILE_ATTR_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
    {FILE_ATTR_READ_ONLY, FILE_ATTRIBUTE_READONLY},
    {FILE_ATTR_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
    {FILE_ATTR_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
    {FILE_ATTR_FOLDER, FILE_ATTRIBUTE_DIRECTORY},
};
// FILE_ATTR_FOLDER is left out, so SetAttributes never touches the directory bit.
const uint32_t SETTABLE = FILE_ATTR_HIDDEN | FILE_ATTR_READ_ONLY | FILE_ATTR_SYSTEM | FILE_ATTR_ARCHIVE;

}  // namespace

// A name starting with '\' is taken as full and copied unchanged; any other name is joined to the
// program folder.
void C_file::GetFullPath(const char16_t *name, Cstr_w &out)
{
    if (name[0] == '\\') {
        out = name;
        return;
    }
    uint32_t folder_length = StrLenW(g_program_folder);
    // The sum uses the whole folder length, before any "..\" shortens it. When folder and name
    // reach 255 units, out is not written.
    if (folder_length + StrLenW(name) >= FULL_PATH_SIZE - 1)
        return;
    char16_t buffer[FULL_PATH_SIZE];
    StrCopyW(buffer, g_program_folder);
    uint32_t length = folder_length;
    // Each leading "..\" drops one folder level. Example: folder "\A\B\" (length 5) and name
    // "..\x": i starts at 3 ('B'), stops at 2 ('\'), so length becomes 3 and the result is "\A\x".
    while (name[0] == '.' && name[1] == '.' && name[2] == '\\') {
        name += 3;
        // Cut after the '\' that comes before the folder's own trailing '\'. At the root the
        // buffer is empty already and stays so: a name that climbs higher gets no further.
        int32_t i = int32_t(length) - 2;
        while (i >= 0 && buffer[i] != '\\')
            i--;
        length = i < 0 ? 0 : uint32_t(i + 1);
    }
    StrCopyW(buffer + length, name);
    out = buffer;
}

// With FILE_REGISTRY, only the named value is removed and its key stays. Otherwise the resolved
// disk file is deleted.
bool C_file::Delete(const char16_t *name, uint32_t flags)
{
    if (flags & FILE_REGISTRY) {
        HKEY root, key;
        char16_t key_path[260], value_name[260];
        if (!ParseRegistryName(name, root, key_path, value_name))
            return false;
        if (RegOpenKeyExW(root, key_path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
            return false;
        bool deleted = RegDeleteValueW(key, value_name) == ERROR_SUCCESS;
        // The key is closed whether or not the value was deleted.
        RegCloseKey(key);
        return deleted;
    }
    Cstr_w full;
    GetFullPath(name, full);
    return DeleteFileW(full.Chars()) != FALSE;
}

// Same path resolution as the other operations, so a state file is finished at the same full path
// it was written to.
void C_file::FinishStateFile(const char16_t *name)
{
    Cstr_w full;
    GetFullPath(name, full);
    FinishStateFileAt(full);
}

bool C_file::Rename(const char16_t *old_name, const char16_t *new_name)
{
    Cstr_w from, to;
    GetFullPath(old_name, from);
    GetFullPath(new_name, to);
    // MoveFileW fails when the target already exists, so this rename does not replace a file.
    return MoveFileW(from.Chars(), to.Chars()) != FALSE;
}

// The scan starts at index 1, so a leading '\' never yields an empty folder. Only the text before
// each '\' is created: "\A\B\" creates "\A" and "\A\B", while the last part of "\A\B" is not
// created. CreateDirectoryW failures are ignored, so existing folders do no harm. Any non-empty
// path returns true.
bool C_file::CreateFolders(const char16_t *path)
{
    if (!path || !path[0])
        return false;
    Cstr_w full;
    GetFullPath(path, full);
    for (uint32_t i = 1; i < full.Length(); i++) {
        if (full[i] != '\\')
            continue;
        Cstr_w folder = full.Left(i);
        CreateDirectoryW(folder.Chars(), nullptr);
    }
    return true;
}

bool C_file::GetAttributes(const char16_t *name, uint32_t &bits)
{
    if (IsRegistryName(name))
        return false;
    Cstr_w full;
    GetFullPath(name, full);
    DWORD a = GetFileAttributesW(full.Chars());
    if (a == INVALID_FILE_ATTRIBUTES)
        return false;
    // Bits are rebuilt only from the table; platform bits without an entry are dropped.
    bits = 0;
    for (const auto &e : ATTRIBUTES)
        if (a & e.platform)
            bits |= e.bit;
    return true;
}

bool C_file::SetAttributes(const char16_t *name, uint32_t clear, uint32_t set)
{
    if (IsRegistryName(name))
        return false;
    Cstr_w full;
    GetFullPath(name, full);
    DWORD a = GetFileAttributesW(full.Chars());
    if (a == INVALID_FILE_ATTRIBUTES)
        return false;
    for (const auto &e : ATTRIBUTES) {
        if (!(e.bit & SETTABLE))
            continue;
        // Clearing comes before setting, so a bit given in both masks ends up set.
        if (clear & e.bit)
            a &= ~e.platform;
        if (set & e.bit)
            a |= e.platform;
    }
    // A value made only of these bits is replaced by FILE_ATTRIBUTE_NORMAL, the form the platform
    // takes for "no attributes".
    a &= ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    return SetFileAttributesW(full.Chars(), a ? a : FILE_ATTRIBUTE_NORMAL) != FALSE;
}
