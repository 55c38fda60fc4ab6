// Files of the device: open with the platform's access, sharing and disposition rules, read,
// write (the disk-full fault makes writes fail), seek, times, delete, move, copy, attributes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "internal.h"

namespace cehost {

namespace {

// Only these attribute bits are stored for a file; any other bits passed in are dropped.
const DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// dev and ino identify the host file itself, so sharing checks match the same file whatever name
// opened it.
struct FileObject : HandleObject {
    int fd = -1;
    DWORD access = 0;
    DWORD share = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    int Kind() const override { return HANDLE_FILE; }
    ~FileObject() override;
};

std::mutex g_open_mutex;
// Every open FileObject, added in CreateFileW and removed in the destructor, always under
// g_open_mutex.
std::vector<FileObject *> g_open;   // for sharing checks

FileObject::~FileObject()
{
    {
        std::lock_guard<std::mutex> lock(g_open_mutex);
        for (size_t i = 0; i < g_open.size(); i++)
            if (g_open[i] == this) {
                g_open.erase(g_open.begin() + i);
                break;
            }
    }
    if (fd >= 0)
        close(fd);
}

FileObject *File(HANDLE h)
{
    // Null when the handle is not a file handle.
    return static_cast<FileObject *>(LookupHandle(h, HANDLE_FILE));
}

// The open file behind a handle that was opened with the given access, or null with the last error set.
FileObject *FileOpenedFor(HANDLE h, DWORD access)
{
    FileObject *f = File(h);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The handle must have been opened with at least one of the requested access bits.
    if (!(f->access & access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return f;
}

// The check runs both ways against every open handle on the same file. Example: one open has
// GENERIC_READ and shares only reading. A new GENERIC_WRITE open is refused, and so is a new
// GENERIC_READ open with share 0, because it will not share the reading already under way.
bool SharingAllows(const struct stat &st, DWORD access, DWORD share)
{
    std::lock_guard<std::mutex> lock(g_open_mutex);
    for (const FileObject *f : g_open) {
        if (f->dev != st.st_dev || f->ino != st.st_ino)
            continue;
        if (((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) ||
            ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) ||
            ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
            ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)))
            return false;
    }
    return true;
}

// Any open handle on the file, whatever its share mode, blocks delete and move.
bool IsOpen(const struct stat &st)
{
    std::lock_guard<std::mutex> lock(g_open_mutex);
    for (const FileObject *f : g_open)
        if (f->dev == st.st_dev && f->ino == st.st_ino)
            return true;
    return false;
}

std::string Parent(const std::string &host_path)
{
    size_t slash = host_path.rfind('/');
    return slash == std::string::npos ? std::string(".") : host_path.substr(0, slash);
}

bool FolderExists(const std::string &host_path)
{
    struct stat st;
    return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves name; on failure sets the last error. exists tells whether the name is there.
bool Resolve(LPCWSTR name, std::string &host, struct stat &st, bool &exists)
{
    // A null or empty name gives ERROR_PATH_NOT_FOUND, and a name HostPath rejects gives
    // ERROR_INVALID_NAME. st is filled only when exists is true.
    if (!name || !*name || !HostPath(name, host)) {
        SetLastError(name && *name ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        return false;
    }
    exists = stat(host.c_str(), &st) == 0;
    return true;
}

DWORD MissingError(const std::string &host)
{
    // If the parent folder exists the file is missing; otherwise the path is.
    return FolderExists(Parent(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Resolves a name that must be there; on failure sets the last error.
bool ResolveExisting(LPCWSTR name, std::string &host, struct stat &st)
{
    bool exists;
    if (!Resolve(name, host, st, exists))
        return false;
    if (!exists) {
        SetLastError(MissingError(host));
        return false;
    }
    return true;
}

bool IsReadOnly(const std::string &host, const struct stat &st)
{
    // Read-only comes from the stored attributes, not from the host's permission bits.
    return (StoredAttributes(host, S_ISDIR(st.st_mode)) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Loops over short writes and retries on EINTR. On failure, written still counts the bytes already
// written.
bool WriteAll(int fd, const void *data, size_t n, DWORD &written)
{
    written = 0;
    const char *p = static_cast<const char *>(data);
    while (written < n) {
        ssize_t r = write(fd, p + written, n - written);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        written += (DWORD)r;
    }
    return true;
}

// Before each delete and move, the switches that stop the program there (file-step-stop: the
// end of power at that moment) or hold it there (file-step-pause), so that a test can end the
// program between two steps of a replacement without racing it. The marker .cehost/file-step
// names the step while the program waits: "delete" or "move", then the device name, or the two
// names, a line each.
void BeforeFileStep(const char *step, LPCWSTR name, LPCWSTR new_name)
{
    // Stop kills the program when the first name ends with the switch's argument; an empty
    // argument never does. Example: file-step-stop=.tmp kills it before any step on a name ending
    // ".tmp".
    const char *stop = Fault("file-step-stop");
    const char *pause = Fault("file-step-pause");
    if (!stop && !pause)
        return;
    std::string first = Utf8(Text(name));
    if (stop && *stop && first.size() >= std::strlen(stop) &&
        first.compare(first.size() - std::strlen(stop), std::string::npos, stop) == 0)
        kill(getpid(), SIGKILL);
    if (!pause)
        return;
    std::string marker = StateFolder() + "/file-step", part = marker + ".part";
    std::string line = std::string(step) + "\n" + first + "\n" + (new_name ? Utf8(Text(new_name)) + "\n" : "");
    FILE *f = std::fopen(part.c_str(), "w");
    if (!f)
        return;
    std::fputs(line.c_str(), f);
    std::fclose(f);
    std::rename(part.c_str(), marker.c_str());   // seen whole or not at all
    // "hold" waits in 1 ms steps for the marker to go. Any other argument is read as milliseconds
    // (250 waits 250 ms, and text that is not a number waits 0), after which the marker is
    // removed.
    if (std::strcmp(pause, "hold") == 0) {
        // Until the test takes the marker away (or ends the program).
        while (access(marker.c_str(), F_OK) == 0)
            usleep(1000);
        return;
    }
    usleep(useconds_t(std::strtoul(pause, nullptr, 10)) * 1000);
    unlink(marker.c_str());
}

}  // namespace

}  // namespace cehost

using namespace cehost;

// The order of the checks decides which error a bad call gets: name, then disposition, folder,
// missing parent, CREATE_NEW on an existing file, missing file for OPEN_EXISTING or
// TRUNCATE_EXISTING, read-only, and sharing last.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags_and_attributes, HANDLE template_file)
{
    (void)security;
    (void)template_file;
    std::string host;
    struct stat st;
    bool exists;
    if (!Resolve(name, host, st, exists))
        return INVALID_HANDLE_VALUE;
    // Relies on the five dispositions being consecutive values from CREATE_NEW to
    // TRUNCATE_EXISTING.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && !FolderExists(Parent(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    // A read-only file can still be opened for reading, but not for writing or truncation.
    if (exists && ((access & GENERIC_WRITE) || truncate) && IsReadOnly(host, st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && !SharingAllows(st, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation needs a writable descriptor. Example: GENERIC_WRITE with OPEN_EXISTING opens
    // O_WRONLY, while GENERIC_READ with CREATE_ALWAYS opens O_RDWR|O_TRUNC, though WriteFile still
    // refuses that handle.
    int flags = O_CLOEXEC;
    if ((access & GENERIC_WRITE) || truncate)
        flags |= (access & GENERIC_READ) || truncate ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    // O_EXCL makes the open fail if a file appeared after the stat above, rather than taking it
    // over.
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    else if (truncate)
        flags |= O_TRUNC;
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // New files and CREATE_ALWAYS get the given kept bits plus the archive bit. Opening an
    // existing file in any other way keeps its stored attributes.
    if (!exists || disposition == CREATE_ALWAYS)
        StoreAttributes(host, (flags_and_attributes & KEPT_ATTRIBUTES) | FILE_ATTRIBUTE_ARCHIVE);
    FileObject *f = new FileObject;
    f->fd = fd;
    f->access = access;
    f->share = share;
    // Refreshes st so that dev and ino describe the file actually opened, including one just
    // created.
    fstat(fd, &st);
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    {
        std::lock_guard<std::mutex> lock(g_open_mutex);
        g_open.push_back(f);
    }
    // Reports ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, and success
    // in every other case.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return NewHandle(f);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read_count, void *overlapped)
{
    (void)overlapped;
    if (read_count)
        *read_count = 0;
    FileObject *f = FileOpenedFor(file, GENERIC_READ);
    if (!f)
        return FALSE;
    // The "read-fails" fault affects only reads of at least one byte.
    if (to_read > 0 && Fault("read-fails")) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    DWORD done = 0;
    char *p = static_cast<char *>(buffer);
    // Reads until to_read bytes are in or end of file. A short count at the end still returns
    // TRUE, and at end of file the count is 0.
    while (done < to_read) {
        ssize_t r = read(f->fd, p + done, to_read - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ErrorFromErrno(errno));
            if (read_count)
                *read_count = done;
            return FALSE;
        }
        if (r == 0)
            break;
        done += (DWORD)r;
    }
    if (read_count)
        *read_count = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, void *overlapped)
{
    (void)overlapped;
    if (written)
        *written = 0;
    FileObject *f = FileOpenedFor(file, GENERIC_WRITE);
    if (!f)
        return FALSE;
    // With the "disk-full" fault, a non-empty write fails before any byte is written.
    if (to_write > 0 && Fault("disk-full")) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    DWORD done;
    bool ok = WriteAll(f->fd, buffer, to_write, done);
    if (written)
        *written = done;
    return ok ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method)
{
    FileObject *f = File(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With distance_high the two halves form a 64-bit offset (high 1, low 0 gives 4294967296).
    // Without it, distance is a signed 32-bit offset.
    int64_t offset = distance_high ? (int64_t)(((uint64_t)(uint32_t)*distance_high << 32) | (uint32_t)distance)
                                   : (int64_t)distance;
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (method > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // FILE_BEGIN needs no query. The other methods read the current position or the end through
    // lseek.
    off_t base = method == FILE_BEGIN ? 0 : lseek(f->fd, 0, whence[method]);
    // A target before the start fails with ERROR_NEGATIVE_SEEK, and the position is left
    // unchanged.
    if (base + offset < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = lseek(f->fd, (off_t)(base + offset), SEEK_SET);
    if (pos < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // The low 32 bits of the new position are returned; the high 32 bits go back through
    // distance_high.
    if (distance_high)
        *distance_high = (LONG)((uint64_t)pos >> 32);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)pos;
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high)
{
    FileObject *f = File(file);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // Needs no particular access. The low 32 bits are returned and the high 32 bits go through
    // size_high.
    if (size_high)
        *size_high = (DWORD)((uint64_t)st.st_size >> 32);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)st.st_size;
}

BOOL SetEndOfFile(HANDLE file)
{
    FileObject *f = FileOpenedFor(file, GENERIC_WRITE);
    if (!f)
        return FALSE;
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    // ftruncate at the current position cuts the file there, or pads it with zeros if the position
    // lies past the end.
    if (pos < 0 || ftruncate(f->fd, pos) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    FileObject *f = File(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Returns TRUE for any file handle, whatever fsync reports.
    fsync(f->fd);
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write)
{
    FileObject *f = File(file);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FILETIME write_time = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (creation)
        *creation = write_time;   // the host keeps no creation time
    if (last_access)
        *last_access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (last_write)
        *last_write = write_time;
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *last_access,
                 const FILETIME *last_write)
{
    (void)creation;
    FileObject *f = FileOpenedFor(file, GENERIC_WRITE);
    if (!f)
        return FALSE;
    // Slot 0 is the access time and slot 1 the write time, the order futimens expects. A null time
    // gets UTIME_OMIT and stays unchanged, and the creation time is ignored.
    struct timespec times[2];
    const FILETIME *given[2] = {last_access, last_write};
    for (int i = 0; i < 2; i++) {
        if (!given[i]) {
            times[i].tv_sec = 0;
            times[i].tv_nsec = UTIME_OMIT;
            continue;
        }
        int64_t s;
        long ns;
        UnixFromFileTime(*given[i], s, ns);
        times[i].tv_sec = (time_t)s;
        times[i].tv_nsec = ns;
    }
    if (futimens(f->fd, times) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR name)
{
    // The step switches act before the name is even resolved, so a test can stop or pause on a
    // name that does not exist.
    BeforeFileStep("delete", name, nullptr);
    std::string host;
    struct stat st;
    if (!ResolveExisting(name, host, st))
        return FALSE;
    // Folders and read-only files give ERROR_ACCESS_DENIED; an open handle gives
    // ERROR_SHARING_VIOLATION.
    if (S_ISDIR(st.st_mode) || IsReadOnly(host, st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (IsOpen(st)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The stored attributes go with the file, so a new file of the same name starts fresh.
    ForgetAttributes(host);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR new_name)
{
    BeforeFileStep("move", existing, new_name);
    std::string from, to;
    struct stat st, st_to;
    bool exists, to_exists;
    if (!Resolve(existing, from, st, exists) || !Resolve(new_name, to, st_to, to_exists))
        return FALSE;
    if (!exists) {
        SetLastError(MissingError(from));
        return FALSE;
    }
    // Both names resolve to the same existing host path. Example: "\a\Readme.txt" moved to
    // "\a\README.TXT" renames the host file to its folder plus "/README.TXT".
    if (to_exists && to == from) {
        // Only the letter case changes: the new name's own spelling of its last part.
        std::u16string n = Text(new_name);
        size_t cut = n.find_last_of(u"\\/");
        to = Parent(from) + "/" + Utf8(cut == std::u16string::npos ? n : n.substr(cut + 1));
    } else if (to_exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!FolderExists(Parent(to))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Open handles block moving a file but are not checked for folders.
    if (!S_ISDIR(st.st_mode) && IsOpen(st)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // Stored attributes follow the file to its new host path.
    MoveAttributes(from, to);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR new_name, BOOL fail_if_exists)
{
    // The source is opened sharing reads only, so a handle writing to it makes the copy fail with
    // a sharing violation.
    HANDLE in = CreateFileW(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return FALSE;
    // The target takes the source's attributes without read-only, so it can be written and later
    // replaced.
    DWORD attributes = GetFileAttributesW(existing) & ~FILE_ATTRIBUTE_READONLY;
    // fail_if_exists picks CREATE_NEW, which gives ERROR_FILE_EXISTS. The target is opened
    // exclusively while the copy runs.
    HANDLE out = CreateFileW(new_name, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                             attributes, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(in);
        SetLastError(error == ERROR_FILE_EXISTS ? ERROR_FILE_EXISTS : error);
        return FALSE;
    }
    char buffer[16384];
    DWORD n = 0, written;
    BOOL ok = TRUE;
    // Copies in 16 KiB blocks until ReadFile returns no bytes or fails, or a write fails.
    while (ok && ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0)
        ok = WriteFile(out, buffer, n, &written, nullptr);
    // The error is taken before CloseHandle, which may set the last error again.
    DWORD error = GetLastError();
    CloseHandle(in);
    CloseHandle(out);
    if (!ok) {
        // The partial target is deleted only after both handles are closed, since an open handle
        // would make DeleteFileW refuse.
        DeleteFileW(new_name);
        SetLastError(error);
    }
    return ok;
}

DWORD GetFileAttributesW(LPCWSTR name)
{
    std::string host;
    struct stat st;
    if (!ResolveExisting(name, host, st))
        return INVALID_FILE_ATTRIBUTES;
    // The folder flag comes from the host's stat; the other bits come from the attribute store.
    return StoredAttributes(host, S_ISDIR(st.st_mode));
}

BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    std::string host;
    struct stat st;
    if (!ResolveExisting(name, host, st))
        return FALSE;
    // The device's root folder cannot have its attributes changed.
    if (host == DeviceRoot()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Replaces the stored attributes with just the kept bits, so passing 0 clears all of them.
    StoreAttributes(host, attributes & KEPT_ATTRIBUTES);
    return TRUE;
}
