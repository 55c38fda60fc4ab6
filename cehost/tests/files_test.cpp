// Device paths, files, folders, find and attributes of the emulated device.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include <string>
#include "ce.h"
#include "cehost.h"

namespace {

// Each host-side helper below builds its paths from this device root.
const std::string &g_root = cehost::UseFreshDevice("cehost_files");

// Joins the root and a path in host form, "/" separated and case as written.
std::string HostFile(const std::string &rel)
{
    return g_root + "/" + rel;
}

// Writes straight to the host file, in binary so nothing is converted; the temporary stream
// closes, and so flushes, at the end of the statement.
void PutHostFile(const std::string &rel, const std::string &content)
{
    std::ofstream(HostFile(rel), std::ios::binary) << content;
}

// Reads the whole host file; a missing file gives an empty string.
std::string ReadHostFile(const std::string &rel)
{
    std::ifstream in(HostFile(rel), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HostExists(const std::string &rel)
{
    struct stat st;
    return stat(HostFile(rel).c_str(), &st) == 0;
}

// CreateFileW with read sharing and normal attributes unless a case passes others.
HANDLE Open(const WCHAR *name, DWORD access, DWORD disposition, DWORD share = FILE_SHARE_READ,
            DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileW(name, access, share, nullptr, disposition, attributes, nullptr);
}

}  // namespace

// Device names match host names regardless of case and keep the device spelling where nothing
// exists yet; ".." stops at the root, so "\..\..\etc\passwd" becomes root/etc/passwd and "\" is
// the root itself. Forward slashes, a missing leading backslash and "." are accepted.
TEST(CeDevicePaths, MatchWithoutCaseAndStayInsideTheRoot)
{
    mkdir(HostFile("Music").c_str(), 0777);
    PutHostFile("Music/Song.AVI", "x");
    struct Case {
        const char16_t *device;
        std::string host;
    } cases[] = {
        {u"\\music\\song.avi", "/Music/Song.AVI"},
        {u"\\MUSIC\\SONG.avi", "/Music/Song.AVI"},
        {u"/Music/Song.AVI", "/Music/Song.AVI"},
        {u"\\Music\\new.txt", "/Music/new.txt"},
        {u"\\Missing\\Deeper\\x", "/Missing/Deeper/x"},
        {u"\\..\\..\\etc\\passwd", "/etc/passwd"},
        {u"\\Music\\..\\..\\x", "/x"},
        {u"\\", ""},
        {u"Music\\.\\song.avi", "/Music/Song.AVI"},
    };
    for (const auto &c : cases) {
        std::string host;
        ASSERT_TRUE(cehost::HostPath(c.device, host)) << cehost::Utf8(c.device);
        EXPECT_EQ(host, g_root + c.host) << cehost::Utf8(c.device);
    }
    // Wildcards, a drive colon and a control character make HostPath fail.
    for (const char16_t *bad : {u"\\a*b", u"\\a?", u"\\c:\\x", u"\\a\x01"}) {
        std::string host;
        EXPECT_FALSE(cehost::HostPath(bad, host)) << cehost::Utf8(bad);
    }
    std::u16string device;
    ASSERT_TRUE(cehost::DevicePath(g_root + "/Music/Song.AVI", device));
    EXPECT_EQ(device, u"\\Music\\Song.AVI");
    // A host path outside the root has no device path.
    EXPECT_FALSE(cehost::DevicePath("/elsewhere/x", device));
}

TEST(CeDevicePaths, Utf8RoundTripAndBadSequences)
{
    // The last character needs a surrogate pair in UTF-16, so the round trip covers that too.
    std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(cehost::Utf16(cehost::Utf8(text)), text);
    EXPECT_EQ(cehost::Utf16("\xff"), u"\uFFFD");
    // A sequence cut short gives U+FFFD for each byte read, here two.
    EXPECT_EQ(cehost::Utf16("\xe4\xb8"), u"\uFFFD\uFFFD");
    EXPECT_EQ(cehost::Utf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");   // no surrogates in UTF-8
    EXPECT_EQ(cehost::Utf8(std::u16string(1, (char16_t)0xD800)), "\xef\xbf\xbd");
}

// Missing file and missing folder give different errors; CREATE_NEW collides with "\disp.bin"
// under another case; OPEN_ALWAYS succeeds yet sets ERROR_ALREADY_EXISTS; CREATE_ALWAYS empties
// the file.
TEST(CeFiles, DispositionsAndTheirErrors)
{
    HANDLE h = Open(u"\\disp.bin", GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    h = Open(u"\\NoFolder\\disp.bin", GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

    h = Open(u"\\disp.bin", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    CloseHandle(h);
    EXPECT_EQ(Open(u"\\DISP.BIN", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    h = Open(u"\\Disp.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    CloseHandle(h);

    h = Open(u"\\disp.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    EXPECT_EQ(Open(u"\\", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // The handle was closed already, so closing it again fails.
    EXPECT_FALSE(CloseHandle(h));
}

TEST(CeFiles, ReadWriteSeek)
{
    PutHostFile("rw.bin", "0123456789");
    HANDLE h = Open(u"\\rw.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD n;
    // Pointer trace on the 10-byte file: 4, reading 3 moves it to 7, -2 from there gives 5, -1
    // from the end gives 9, and reading 10 returns only the last byte.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456");
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    EXPECT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(ReadFile(h, buf, 10, &n, nullptr));   // at the end: success, nothing read
    EXPECT_EQ(n, 0u);
    // Moving 20 back from 10 would go below 0, so the call fails and the pointer stays.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    SetFilePointer(h, 2, nullptr, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    // After "ab" at 2 the pointer is at 4, and SetEndOfFile cuts the file there: "01ab".
    EXPECT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile("rw.bin"), "01ab");

    h = Open(u"\\rw.bin", GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST(CeFiles, SharingRules)
{
    PutHostFile("share.bin", "x");
    HANDLE reader = Open(u"\\share.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE second = Open(u"\\share.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    // The open readers grant only read sharing, so a writer is refused, and so is DeleteFileW
    // while they are open.
    EXPECT_EQ(Open(u"\\share.bin", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileW(u"\\share.bin"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    CloseHandle(reader);
    EXPECT_TRUE(DeleteFileW(u"\\share.bin"));
    EXPECT_FALSE(HostExists("share.bin"));
}

TEST(CeFiles, DiskFullFaultFailsWrites)
{
    HANDLE h = Open(u"\\full.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // An empty value turns the switch on and nullptr turns it off; the handle opened before the
    // fault writes again once it is off.
    cehost::SetFault("disk-full", "");
    DWORD n = 99;
    EXPECT_FALSE(WriteFile(h, "abc", 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    // The count is set to 0 even though the write fails.
    EXPECT_EQ(n, 0u);
    PutHostFile("source.bin", "data");
    EXPECT_FALSE(CopyFileW(u"\\source.bin", u"\\copy.bin", FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    // A copy that fails leaves no target file behind.
    EXPECT_FALSE(HostExists("copy.bin"));
    cehost::SetFault("disk-full", nullptr);
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile("full.bin"), "abc");
}

TEST(CeFiles, ReadFaultFailsReads)
{
    PutHostFile("bad.bin", "data");
    HANDLE h = Open(u"\\bad.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    cehost::SetFault("read-fails", "");
    char buf[8];
    DWORD n = 99;
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_READ_FAULT);
    EXPECT_EQ(n, 0u);
    cehost::SetFault("read-fails", nullptr);
    EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "data");
    CloseHandle(h);
}

TEST(CeFiles, FaultSwitchesFromTheDeviceFile)
{
    EXPECT_EQ(cehost::Fault("disk-full"), nullptr);
    // The faults file holds "name=value" lines, bare names and '#' comments; a bare name gives a
    // non-null value.
    std::ofstream(cehost::StateFolder() + "/faults") << "# test\nregistry-missing-value=Foo\ndisk-full\n";
    ASSERT_NE(cehost::Fault("disk-full"), nullptr);
    EXPECT_STREQ(cehost::Fault("registry-missing-value"), "Foo");
    std::remove((cehost::StateFolder() + "/faults").c_str());
    // After the file is removed the switch reads as off again, so Fault follows the file's current
    // content.
    EXPECT_EQ(cehost::Fault("disk-full"), nullptr);
}

TEST(CeFiles, AttributesAndReadOnly)
{
    HANDLE h = Open(u"\\attr.bin", GENERIC_WRITE, CREATE_ALWAYS, 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // FILE_ATTRIBUTE_NORMAL is dropped when other bits come with it, and a newly created file
    // gains FILE_ATTRIBUTE_ARCHIVE.
    EXPECT_EQ(GetFileAttributesW(u"\\ATTR.bin"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(SetFileAttributesW(u"\\attr.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"\\attr.bin"), FILE_ATTRIBUTE_READONLY);
    // Read-only refuses truncation and deletion but not a move, and the attribute goes with the
    // moved file.
    EXPECT_EQ(Open(u"\\attr.bin", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"\\attr.bin"));
    EXPECT_TRUE(MoveFileW(u"\\attr.bin", u"\\attr2.bin"));
    EXPECT_EQ(GetFileAttributesW(u"\\attr2.bin"), FILE_ATTRIBUTE_READONLY);   // moves with the file
    EXPECT_TRUE(SetFileAttributesW(u"\\attr2.bin", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\attr2.bin"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"\\attr2.bin"));
    EXPECT_EQ(GetFileAttributesW(u"\\attr2.bin"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    PutHostFile("plain.bin", "");
    // A file created on the host without attributes reads as archive; the root is a plain folder
    // and cehost's state folder is hidden and system.
    EXPECT_EQ(GetFileAttributesW(u"\\plain.bin"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\.cehost"),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

TEST(CeFiles, MoveRules)
{
    PutHostFile("m1.txt", "1");
    PutHostFile("m2.txt", "2");
    // The target exists under another case, so the move fails; renaming a file to its own name in
    // another case is allowed and renames the host file.
    EXPECT_FALSE(MoveFileW(u"\\m1.txt", u"\\M2.TXT"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileW(u"\\none.txt", u"\\m3.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(MoveFileW(u"\\m1.txt", u"\\M1.TXT"));   // only the case changes
    EXPECT_TRUE(HostExists("M1.TXT"));
    EXPECT_FALSE(HostExists("m1.txt"));
}

TEST(CeFiles, TimesRoundTrip)
{
    PutHostFile("time.bin", "t");
    HANDLE h = Open(u"\\time.bin", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_WRITE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Fields in order: year, month, day of week (ignored), day, hour, minute, second,
    // milliseconds.
    SYSTEMTIME st = {2007, 3, 0, 14, 15, 9, 26, 0};
    FILETIME ft, back;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // Only the last-write time is set, and it reaches the host file as its modification time in
    // UTC.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
    h = Open(u"\\time.bin", GENERIC_READ, OPEN_EXISTING);
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    CloseHandle(h);
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
    struct stat sb;
    stat(HostFile("time.bin").c_str(), &sb);
    EXPECT_EQ((long long)sb.st_mtime, 1173884966LL);   // date -u -d '2007-03-14 15:09:26' +%s
}

TEST(CeFiles, FoldersAndFind)
{
    // Folder names collide regardless of case, a missing parent gives ERROR_PATH_NOT_FOUND, and
    // "\videos\Sub" resolves to "Videos".
    EXPECT_TRUE(CreateDirectoryW(u"\\Videos", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\videos", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"\\No\\Such", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CreateDirectoryW(u"\\videos\\Sub", nullptr));
    PutHostFile("Videos/b.AVI", "12345");
    PutHostFile("Videos/a.avi", "1");
    PutHostFile("Videos/notes", "");

    // Expected names are in code-unit order: "Sub" comes before "a.avi" since 'S' sorts below 'a'.
    // "*.*" also matches "notes", which has no dot, and "?" stands for exactly one character.
    struct Case {
        const char16_t *pattern;
        std::vector<std::u16string> names;
    } cases[] = {
        {u"\\VIDEOS\\*.avi", {u"a.avi", u"b.AVI"}},
        {u"\\Videos\\*", {u"Sub", u"a.avi", u"b.AVI", u"notes"}},
        {u"\\Videos\\*.*", {u"Sub", u"a.avi", u"b.AVI", u"notes"}},
        {u"\\Videos\\?.avi", {u"a.avi", u"b.AVI"}},
        {u"\\Videos\\NOTES", {u"notes"}},
        {u"\\Videos\\*.mp3", {}},
    };
    for (const auto &c : cases) {
        WIN32_FIND_DATAW data;
        std::vector<std::u16string> found;
        HANDLE f = FindFirstFileW(c.pattern, &data);
        // A pattern that matches nothing makes FindFirstFileW fail with ERROR_FILE_NOT_FOUND;
        // after the last match FindNextFileW fails with ERROR_NO_MORE_FILES.
        if (f != INVALID_HANDLE_VALUE) {
            do {
                found.push_back(data.cFileName);
            } while (FindNextFileW(f, &data));
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
            EXPECT_TRUE(FindClose(f));
        } else {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
        }
        EXPECT_EQ(found, c.names) << cehost::Utf8(c.pattern);
    }
    WIN32_FIND_DATAW data;
    HANDLE f = FindFirstFileW(u"\\Videos\\b.avi", &data);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    FindClose(f);
    f = FindFirstFileW(u"\\Videos\\Sub", &data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(f);
    EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // "\Videos" still holds files and cannot be removed; the empty subfolder can, named in another
    // case.
    EXPECT_FALSE(RemoveDirectoryW(u"\\Videos"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\Videos\\SUB"));
}
