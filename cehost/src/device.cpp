// The emulated device: its root folder, device paths, text conversion, the log and last error.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "internal.h"

namespace cehost {

namespace {

// Function-local statics: tests set the device up from their own static initializers.
std::string &Root()
{
    static std::string root;
    return root;
}
std::once_flag g_init_once;
// Kept per thread, so a failure in one thread does not overwrite another thread's last error.
thread_local DWORD g_last_error = 0;

// Creates each prefix of the path in turn: "a/b/c" makes "a", "a/b" and "a/b/c". Failures, such as
// a folder that already exists, are ignored, and the empty part before a leading '/' is skipped.
void MakeFolders(const std::string &path)
{
    std::string part;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty())
                mkdir(part.c_str(), 0777);
        }
        if (i < path.size())
            part += path[i];
    }
}

void DoInit()
{
    const char *env = std::getenv("KOVA_DEVICE_ROOT");
    // An empty variable counts as unset. A relative root is made absolute by realpath after it is
    // created; if realpath fails, the root is kept as given.
    std::string root = env && *env ? env : "device";
    MakeFolders(root);
    char resolved[PATH_MAX];
    if (realpath(root.c_str(), resolved))
        root = resolved;
    // Trailing slashes are removed so Root() + "/..." joins cleanly; a root of "/" is kept as it
    // is.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    Root() = root;
    MakeFolders(Root() + "/.cehost/windows");
    std::atexit(Shutdown);
}

bool BadNameChar(WCHAR c)
{
    // Rejects control characters and these ASCII characters; '\' and '/' never get here because
    // HostPath treats them as separators, and characters above ASCII are always allowed.
    static const char bad[] = "*?:<>|\"";
    return c < 32 || (c < 128 && std::strchr(bad, (char)c) != nullptr);
}

// The entry of folder whose name equals name without regard to case; name itself when none.
std::string MatchEntry(const std::string &folder, const std::string &name)
{
    struct stat st;
    std::string exact = folder + "/" + name;
    // An exact match is tried first. Otherwise the first directory entry whose folded name is
    // equal wins; when nothing matches or the folder cannot be read, the caller's spelling is
    // kept, so new files are created under that name.
    if (lstat(exact.c_str(), &st) == 0)
        return name;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return name;
    std::u16string want = Fold(Utf16(name));
    std::string found = name;
    while (dirent *e = readdir(dir)) {
        if (Fold(Utf16(e->d_name)) == want) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string &FreshRoot()
{
    static std::string root;
    return root;
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void RemoveFreshDevice()
{
    if (!FreshRoot().empty() && !std::getenv("KOVA_KEEP_DEVICE"))
        nftw(FreshRoot().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string &UseFreshDevice(const char *name)
{
    // Later calls return the first root, whatever name they pass.
    static std::string *root = nullptr;
    if (root)
        return *root;
    // A program started by the test shares its device and leaves it to the test.
    if (const char *shared = std::getenv("KOVA_FRESH_DEVICE")) {
        root = new std::string(shared);
        setenv("KOVA_DEVICE_ROOT", shared, 1);
        InitDevice();
        return *root;
    }
    const char *env = std::getenv("TMPDIR");
    std::string base = env && *env ? env : "/tmp";
    // For example, with TMPDIR unset, name "files" and process id 4242, the root is
    // "/tmp/kova-devices/files.4242"; anything left at that path from before is removed first.
    root = new std::string(base + "/kova-devices/" + name + "." + std::to_string(getpid()));
    FreshRoot() = *root;
    nftw(root->c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    MakeFolders(*root);
    setenv("KOVA_DEVICE_ROOT", root->c_str(), 1);
    // Inherited by the programs this process starts, which then take the first branch above.
    setenv("KOVA_FRESH_DEVICE", root->c_str(), 1);
    // InitDevice runs DoInit only once per process, so this root takes effect only if no service
    // has run yet; in that case Shutdown is registered after this handler and, since atexit runs
    // handlers in reverse order, runs before the folder is removed.
    std::atexit(RemoveFreshDevice);
    InitDevice();
    return *root;
}

void InitDevice()
{
    std::call_once(g_init_once, DoInit);
}

const std::string &DeviceRoot()
{
    InitDevice();
    return Root();
}

std::string StateFolder()
{
    return DeviceRoot() + "/.cehost";
}

// Folds ASCII A-Z, Latin-1 0xC0-0xDE except 0xD7, and Cyrillic 0x410-0x42F (+32) and 0x400-0x40F
// (+80) to lower case: 0xC9 gives 0xE9 and 0x401 gives 0x451. Every other unit is unchanged, one
// unit for one unit.
WCHAR FoldChar(WCHAR c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    if (c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

std::u16string Fold(const std::u16string &text)
{
    std::u16string out(text);
    for (auto &c : out)
        c = FoldChar(c);
    return out;
}

bool EqualNoCase(const std::u16string &a, const std::u16string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

std::u16string Text(const WCHAR *text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::u16string Utf16(const std::string &s)
{
    std::u16string out;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { out += u'\uFFFD'; i++; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; k++) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t min_cp[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates and values above 0x10FFFF are refused. The bad lead byte
        // alone is replaced, and the bytes after it are scanned again: "C0 80" gives two U+FFFD.
        // "C3 A9" decodes to 0xE9.
        if (!ok || cp < min_cp[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            i++;
            continue;
        }
        i += extra + 1;
        // For example, 0x1F600 becomes 0xF600 after the subtraction, which gives the pair 0xD83D,
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += (char16_t)(0xD800 + (cp >> 10));
            out += (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out += (char16_t)cp;
        }
    }
    return out;
}

std::string Utf8(const std::u16string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        uint32_t cp = s[i];
        // A high surrogate followed by a low one is joined; any other surrogate becomes U+FFFD,
        // which is written as EF BF BD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | (cp >> 6));
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | (cp >> 12));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | (cp >> 18));
            out += (char)(0x80 | ((cp >> 12) & 0x3F));
            out += (char)(0x80 | ((cp >> 6) & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string Utf8(const WCHAR *s)
{
    return Utf8(Text(s));
}

bool HostPath(const WCHAR *device_path, std::string &host_path)
{
    if (!device_path)
        return false;
    std::vector<std::u16string> parts;
    std::u16string part;
    // ".." drops the previous component and does nothing at the root, while "." and empty
    // components are skipped: "\a\..\..\b" gives "b" and "a//b" gives "a/b". A bad character
    // anywhere fails the whole path.
    for (const WCHAR *p = device_path;; p++) {
        WCHAR c = *p;
        if (c == 0 || c == '\\' || c == '/') {
            if (part == u"..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != u".") {
                parts.push_back(part);
            }
            part.clear();
            if (c == 0)
                break;
            continue;
        }
        if (BadNameChar(c))
            return false;
        part += c;
    }
    std::string path = DeviceRoot();
    // Once a component is missing, the components after it are not matched against the disk and
    // keep the spelling they were given.
    bool exists = true;
    for (const auto &p : parts) {
        std::string name = Utf8(p);
        if (exists)
            name = MatchEntry(path, name);
        path += "/" + name;
        struct stat st;
        if (exists && lstat(path.c_str(), &st) != 0)
            exists = false;
    }
    host_path = path;
    return true;
}

bool DevicePath(const std::string &host_path, std::u16string &device_path)
{
    const std::string &root = DeviceRoot();
    if (host_path.compare(0, root.size(), root) != 0)
        return false;
    // The prefix must end at a component boundary: with root "/d", "/dx/a" is refused, "/d/a/b"
    // gives "\a\b" and "/d" itself gives "\".
    if (host_path.size() > root.size() && host_path[root.size()] != '/')
        return false;
    std::string rest = host_path.substr(root.size());
    for (auto &c : rest)
        if (c == '/')
            c = '\\';
    if (rest.empty())
        rest = "\\";
    device_path = Utf16(rest);
    return true;
}

void Log(const std::string &line)
{
    // Every line goes to stderr. The log file is opened for each line, is skipped if it cannot be
    // opened, and gets the line with the process id in front of it.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::string file = StateFolder() + "/messages.log";
    if (FILE *f = std::fopen(file.c_str(), "a")) {
        std::fprintf(f, "[%d] %s\n", (int)getpid(), line.c_str());
        std::fclose(f);
    }
}

DWORD ErrorFromErrno(int err)
{
    static const struct { int err; DWORD code; } table[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},  {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},   {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},   {EROFS, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_ALREADY_EXISTS},  {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},       {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EBADF, ERROR_INVALID_HANDLE},
        {EINVAL, ERROR_INVALID_PARAMETER}, {EIO, ERROR_WRITE_FAULT},
    };
    for (const auto &e : table)
        if (e.err == err)
            return e.code;
    // Any errno not in the table maps to ERROR_INVALID_FUNCTION.
    return ERROR_INVALID_FUNCTION;
}

}  // namespace cehost

DWORD GetLastError()
{
    return cehost::g_last_error;
}

void SetLastError(DWORD error)
{
    cehost::g_last_error = error;
}
