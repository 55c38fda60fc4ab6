// Folders and find. A find takes a snapshot of the matching entries, sorted by name, so that
// the results do not depend on the host's directory order.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include "internal.h"

namespace cehost {

namespace {

// Lists host folder entries that match a wildcard, and creates and removes host folders.
// FindFirstFileW splits the pattern into a folder and a mask and reads that folder once. It keeps
// a filled, sorted copy of each match in a FindObject. It returns the first entry, and the handle
// owns the rest. FindNextFileW hands out the rest in order through next, so entries added or
// removed later are not seen.
struct FindObject : HandleObject {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
    int Kind() const override { return HANDLE_FIND; }
};

// '*' any run, '?' one unit; without regard to case. "*.*" matches names without a dot too.
bool Matches(const WCHAR *mask, const WCHAR *name)
{
    // An empty mask matches only an empty name.
    if (*mask == 0)
        return *name == 0;
    if (*mask == '*') {
        // A trailing "*.*" ends the match at once, so "a*.*" takes "ab" even without a dot.
        if (mask[1] == '.' && mask[2] == '*' && mask[3] == 0)
            return true;
        // Tries the rest of the mask at every split of the name, the end included: for "*.txt"
        // against "a.txt" the tail fails at "a.txt" and matches at ".txt".
        for (const WCHAR *n = name;; n++) {
            if (Matches(mask + 1, n))
                return true;
            if (*n == 0)
                return false;
        }
    }
    if (*name == 0)
        return false;
    // '?' consumes exactly one UTF-16 unit, so it never matches past the end of a name.
    if (*mask == '?' || FoldChar(*mask) == FoldChar(*name))
        return Matches(mask + 1, name + 1);
    return false;
}

bool FillEntry(const std::string &host, const std::u16string &name, WIN32_FIND_DATAW &data)
{
    struct stat st;
    // The name and its terminator must fit cFileName, which is why the copy below takes size + 1
    // units.
    if (stat(host.c_str(), &st) != 0 || name.size() >= MAX_PATH)
        return false;
    std::memset(&data, 0, sizeof data);
    bool folder = S_ISDIR(st.st_mode);
    data.dwFileAttributes = StoredAttributes(host, folder);
    data.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // stat gives no creation time here, so creation is reported equal to the last write.
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (!folder) {
        // The 64-bit size splits into halves: 0x140000000 gives high 1 and low 0x40000000. Folders
        // keep size zero.
        data.nFileSizeLow = (DWORD)st.st_size;
        data.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    }
    std::memcpy(data.cFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return true;
}

}  // namespace

}  // namespace cehost

using namespace cehost;

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (!pattern || !data || !*pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string p = pattern;
    // Splits at the last '\' or '/': "\Temp\*.txt" gives folder "\Temp" and mask "*.txt". With no
    // separator the whole pattern is the mask. A trailing separator leaves an empty mask, which
    // finds nothing.
    size_t cut = p.find_last_of(u"\\/");
    std::u16string folder = cut == std::u16string::npos ? u"" : p.substr(0, cut);
    std::u16string mask = cut == std::u16string::npos ? p : p.substr(cut + 1);
    std::string host;
    if (mask.empty() || !HostPath(folder.c_str(), host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR *dir = opendir(host.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FindObject *find = new FindObject;
    while (dirent *e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        std::u16string name = Utf16(e->d_name);
        WIN32_FIND_DATAW entry;
        // Entries that FillEntry rejects are left out silently.
        if (Matches(mask.c_str(), name.c_str()) && FillEntry(host + "/" + e->d_name, name, entry))
            find->entries.push_back(entry);
    }
    closedir(dir);
    // Compares UTF-16 units, so the order is case sensitive: "B" sorts before "a".
    std::sort(find->entries.begin(), find->entries.end(),
              [](const WIN32_FIND_DATAW &a, const WIN32_FIND_DATAW &b) {
                  return std::u16string(a.cFileName) < std::u16string(b.cFileName);
              });
    if (find->entries.empty()) {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // Entry 0 has already been returned, so FindNextFileW starts at 1.
    find->next = 1;
    return NewHandle(find);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data)
{
    FindObject *find = static_cast<FindObject *>(LookupHandle(handle, HANDLE_FIND));
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (!LookupHandle(handle, HANDLE_FIND) || !DeleteHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security)
{
    (void)security;
    std::string host;
    if (!name || !*name || !HostPath(name, host)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // The device root always exists, so creating it reports the EEXIST error. ENOENT, from a
    // missing parent, becomes ERROR_PATH_NOT_FOUND.
    if (host == DeviceRoot() || mkdir(host.c_str(), 0777) != 0) {
        int err = host == DeviceRoot() ? EEXIST : errno;
        SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR name)
{
    std::string host;
    if (!name || !*name || !HostPath(name, host) || host == DeviceRoot()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    // Naming a file gets ERROR_DIRECTORY. If stat fails, rmdir's errno decides the error.
    if (stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(host.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    ForgetAttributes(host);
    return TRUE;
}
