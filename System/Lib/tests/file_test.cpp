// C_file over disk files and registry values on the emulated device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ce.h"
#include "cehost.h"
#include "file.h"
#include "run_command.h"
#include "str_utils.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("lib_file");

std::string Host(const std::string &rel) { return g_root + "/" + rel; }

void Put(const std::string &rel, const std::string &content)
{
    std::ofstream(Host(rel), std::ios::binary) << content;
}

std::string Get(const std::string &rel)
{
    std::ifstream in(Host(rel), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string W(const std::string &s) { return cehost::Utf16(s); }

void SetFolder(const char16_t *folder) { StrCopyW(g_program_folder, folder); }

// Every line of a file as ReadLine gives it, until AtEnd.
std::vector<std::string> Lines(const std::string &rel, uint32_t size)
{
    C_file f;
    std::vector<std::string> lines;
    if (!f.Open(W("\\" + rel).c_str(), FILE_READ))
        return lines;
    std::vector<char> buf(size);
    for (int guard = 0; !f.AtEnd() && guard < 100000; guard++) {
        f.ReadLine(buf.data(), size);
        lines.push_back(buf.data());
    }
    return lines;
}

bool RegistryValue(HKEY root, const char16_t *key_path, const char16_t *name, std::string &data, DWORD &type)
{
    HKEY key;
    if (RegOpenKeyExW(root, key_path, 0, 0, &key) != ERROR_SUCCESS)
        return false;
    char buf[9000];
    DWORD size = sizeof buf;
    LONG r = RegQueryValueExW(key, name, nullptr, &type, (BYTE *)buf, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return false;
    data.assign(buf, size);
    return true;
}

}  // namespace

TEST(File, MissingFileAndBadMode)
{
    C_file f;
    EXPECT_FALSE(f.Open(u"\\missing.bin", FILE_READ));
    EXPECT_FALSE(f.IsOpen());
    Put("there.bin", "x");
    EXPECT_EXIT(f.Open(u"\\there.bin", 3), ::testing::ExitedWithCode(1), "Fatal error\\] C_file: inv mode");
    char line[8];
    EXPECT_EXIT(f.ReadLine(line, 8), ::testing::ExitedWithCode(1), "C_file: no init");
}

TEST(File, LittleEndianReadsOnTenBytes)
{
    Put("ten.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10));
    C_file f;
    ASSERT_TRUE(f.Open(u"\\ten.bin", FILE_READ));
    EXPECT_EQ(f.GetSize(), 10u);
    uint32_t d;
    uint16_t w;
    uint8_t b;
    ASSERT_TRUE(f.ReadDword(d));
    EXPECT_EQ(d, 0x04030201u);
    ASSERT_TRUE(f.ReadDword(d));
    EXPECT_EQ(d, 0x08070605u);
    EXPECT_FALSE(f.AtEnd());
    ASSERT_TRUE(f.ReadWord(w));
    EXPECT_EQ(w, 0x0a09);
    EXPECT_TRUE(f.AtEnd());
    EXPECT_FALSE(f.ReadByte(b));
    EXPECT_FALSE(f.ReadWord(w));
}

TEST(File, ShortReadDeliversWhatThereIs)
{
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i * 7);
    Put("five.bin", data);
    C_file f;
    ASSERT_TRUE(f.Open(u"\\five.bin", FILE_READ));
    std::vector<char> buf(9000, 0x55);
    EXPECT_FALSE(f.Read(buf.data(), 9000));
    EXPECT_EQ(std::string(buf.data(), 5000), data);
    EXPECT_TRUE(f.AtEnd());
}

TEST(File, SeekInsideAndOutsideTheWindow)
{
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char(i % 251);
    Put("seek.bin", data);
    C_file f;
    ASSERT_TRUE(f.Open(u"\\seek.bin", FILE_READ));
    C_file_stream *s = f.GetStream();
    uint8_t b;
    ASSERT_TRUE(f.ReadByte(b));
    // The window now holds the first 8192 bytes: change the file behind it; a seek inside the
    // window must not reread it.
    {
        std::fstream out(Host("seek.bin"), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(100);
        out.put('\xEE');
    }
    ASSERT_TRUE(s->Seek(100));
    ASSERT_TRUE(f.ReadByte(b));
    EXPECT_EQ(b, uint8_t(100 % 251));
    EXPECT_EQ(s->GetPosition(), 101u);
    ASSERT_TRUE(s->Seek(15000));
    ASSERT_TRUE(f.ReadByte(b));
    EXPECT_EQ(b, uint8_t(15000 % 251));
    ASSERT_TRUE(s->Seek(100));   // outside the window now: read from the file
    ASSERT_TRUE(f.ReadByte(b));
    EXPECT_EQ(b, 0xEE);
    EXPECT_TRUE(s->Seek(20000));
    EXPECT_TRUE(f.AtEnd());
    EXPECT_FALSE(s->Seek(20001));
    std::vector<char> buf(10000);
    ASSERT_TRUE(s->Seek(8000));   // a read across the window boundary
    ASSERT_TRUE(f.Read(buf.data(), 10000));
    EXPECT_EQ(std::string(buf.data(), 10000), data.substr(8000, 10000));
}

TEST(File, LineEnds)
{
    struct Case {
        std::string bytes;
        uint32_t size;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\r\ncd", 80, {"ab", "cd"}},
        {"ab\rcd", 80, {"ab", "cd"}},   // a lone CR ends the line and eats nothing
        {"abcd\n", 3, {"ab", "cd", ""}},
        {"a\n\nb\n", 80, {"a", "", "b"}},
        {std::string("a\0b", 3), 80, {"a", "b"}},
        {"ab\r", 80, {"ab"}},
        {"ab\r\r\ncd", 80, {"ab", "", "cd"}},
        {"ab\n\r", 80, {"ab", ""}},
        {"", 80, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string name = "lines" + std::to_string(n++) + ".txt";
        Put(name, c.bytes);
        EXPECT_EQ(Lines(name, c.size), c.lines) << n;
    }
    // A CR that ends one 8192-byte window with the next line's first byte in the next window.
    Put("boundary.txt", std::string(8191, 'x') + "\ry\rz");
    std::vector<std::string> lines = Lines("boundary.txt", 9000);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(8191, 'x'));
    EXPECT_EQ(lines[1], "y");
    EXPECT_EQ(lines[2], "z");
}

// Python's universal newlines (CR, LF and CR LF end a line) as the oracle for a random mix.
TEST(File, LineEndsAgreeWithPython)
{
    std::mt19937 rng(1234);
    std::string text;
    const char *pieces[] = {"\r", "\n", "\r\n", "a", "bc", "\r\r", "\n\n", "xyz "};
    for (int i = 0; i < 3000; i++)
        text += pieces[rng() % 8];
    Put("mix.txt", text);
    std::string command = "python3 -c \"import io,sys; f=io.open(sys.argv[1], newline=None); "
                          "sys.stdout.write(''.join(l.rstrip('\\n') + '|' for l in f))\" '" + Host("mix.txt") + "'";
    int status = -1;
    std::string expected = run_command::RunCommand(command, &status);
    ASSERT_EQ(status, 0);
    std::string got;
    for (const auto &l : Lines("mix.txt", 200))
        got += l + "|";
    EXPECT_EQ(got, expected);
}

TEST(File, WideLines)
{
    std::u16string text = u"ab\r\ncd\ref\ng";
    std::string bytes((const char *)text.data(), text.size() * 2);
    Put("wide.txt", bytes + "\x41");   // a trailing odd byte
    C_file f;
    ASSERT_TRUE(f.Open(u"\\wide.txt", FILE_READ));
    char16_t line[80];
    std::vector<std::u16string> lines;
    for (int i = 0; i < 4; i++) {
        f.ReadLineW(line, 80);
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"ab", u"cd", u"ef", u"g"}));
    f.ReadLineW(line, 80);   // the odd byte is no unit
    EXPECT_EQ(std::u16string(line), u"");
}

TEST(File, FullPaths)
{
    SetFolder(u"\\P\\Q\\");
    struct Case {
        const char16_t *name;
        const char16_t *full;
    } cases[] = {
        {u"a.txt", u"\\P\\Q\\a.txt"},
        {u"..\\a.txt", u"\\P\\a.txt"},
        {u"..\\..\\a.txt", u"\\a.txt"},
        {u"..\\..\\..\\a.txt", u"a.txt"},
        // Climbing past the root stops there: nothing is written before the buffer.
        {u"..\\..\\..\\..\\a.txt", u"a.txt"},
        {u"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\b", u"b"},
        {u"\\x", u"\\x"},
        {u"Kova\\config.txt", u"\\P\\Q\\Kova\\config.txt"},
    };
    for (const auto &c : cases) {
        Cstr_w out;
        C_file::GetFullPath(c.name, out);
        EXPECT_EQ(std::u16string(out.Chars()), c.full) << cehost::Utf8(c.name);
    }
    // 5 units of folder + 250 = 255: too long, out stays as it was.
    std::u16string long_name(250, u'n');
    Cstr_w out(u"before");
    C_file::GetFullPath(long_name.c_str(), out);
    EXPECT_EQ(std::u16string(out.Chars()), u"before");
    long_name.pop_back();
    C_file::GetFullPath(long_name.c_str(), out);
    EXPECT_EQ(out.Length(), 254u);

    // Relative names open against the program folder.
    mkdir(Host("Prog").c_str(), 0777);
    Put("Prog/rel.txt", "relative");
    SetFolder(u"\\Prog\\");
    C_file f;
    EXPECT_TRUE(f.Open(u"rel.txt", FILE_READ));
    EXPECT_EQ(f.GetSize(), 8u);
    SetFolder(u"");
}

TEST(File, RegistryValuesRoundTrip)
{
    C_file f;
    ASSERT_TRUE(f.Open(u":HKCU\\Software\\X\\Val", FILE_WRITE | FILE_REGISTRY));
    EXPECT_EQ(f.WriteDword(0x11223344), FILE_OK);
    EXPECT_EQ(f.Write("abc", 3), FILE_OK);
    EXPECT_EQ(f.GetSize(), 7u);
    f.Close();
    std::string data;
    DWORD type;
    ASSERT_TRUE(RegistryValue(HKEY_CURRENT_USER, u"Software\\X", u"Val", data, type));
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(data, std::string("\x44\x33\x22\x11" "abc", 7));

    ASSERT_TRUE(f.Open(u":HKCU\\Software\\X\\Val", FILE_READ | FILE_REGISTRY));
    EXPECT_EQ(f.GetSize(), 7u);
    uint32_t d;
    ASSERT_TRUE(f.ReadDword(d));
    EXPECT_EQ(d, 0x11223344u);
    char buf[8];
    EXPECT_FALSE(f.Read(buf, 4));   // all or nothing
    EXPECT_TRUE(f.Read(buf, 3));
    EXPECT_TRUE(f.AtEnd());
    uint8_t b;
    EXPECT_FALSE(f.ReadByte(b));
    EXPECT_TRUE(f.GetStream()->Seek(1));
    EXPECT_FALSE(f.GetStream()->Seek(8));
    f.Close();

    // Closed without writes: an empty binary value. A seek past the written bytes stores zeros.
    ASSERT_TRUE(f.Open(u":HKLM\\A\\Empty", FILE_WRITE | FILE_REGISTRY));
    f.Close();
    ASSERT_TRUE(RegistryValue(HKEY_LOCAL_MACHINE, u"A", u"Empty", data, type));
    EXPECT_EQ(data, "");
    ASSERT_TRUE(f.Open(u":HKCR\\A\\Gap", FILE_WRITE | FILE_REGISTRY));
    f.Write("z", 1);
    EXPECT_TRUE(f.GetStream()->Seek(4));
    f.Close();
    ASSERT_TRUE(RegistryValue(HKEY_CLASSES_ROOT, u"A", u"Gap", data, type));
    EXPECT_EQ(data, std::string("z\0\0\0", 4));

    EXPECT_TRUE(C_file::Delete(u":HKCU\\Software\\X\\Val", FILE_REGISTRY));
    EXPECT_FALSE(RegistryValue(HKEY_CURRENT_USER, u"Software\\X", u"Val", data, type));
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, 0, &key), ERROR_SUCCESS);   // key stays
    RegCloseKey(key);
    EXPECT_FALSE(C_file::Delete(u":HKCU\\Software\\X\\Val", FILE_REGISTRY));
}

TEST(File, RegistryNames)
{
    C_file f;
    ASSERT_TRUE(f.Open(u":HKCU\\Software\\Names\\V", FILE_WRITE | FILE_REGISTRY));
    f.Close();
    std::u16string long_key = u":HKCU\\" + std::u16string(260, u'k') + u"\\V";
    std::u16string long_value = u":HKCU\\K\\" + std::u16string(260, u'v');
    const char16_t *refused[] = {u":HKCU\\NoBackslash", u":hkcu\\Software\\Names\\V", u":HKXX\\Software\\Names\\V",
                                 u":HKCU", u"HKCU\\Software\\Names\\V", long_key.c_str(), long_value.c_str()};
    for (const char16_t *name : refused) {
        EXPECT_FALSE(f.Open(name, FILE_READ | FILE_REGISTRY)) << cehost::Utf8(name);
        EXPECT_FALSE(f.Open(name, FILE_WRITE | FILE_REGISTRY)) << cehost::Utf8(name);
    }
    EXPECT_TRUE(f.Open(u":HKCU\\Software\\Names\\V", FILE_READ | FILE_REGISTRY));
    f.Close();
    cehost::SetFault("registry-missing-value", "V");
    EXPECT_FALSE(f.Open(u":HKCU\\Software\\Names\\V", FILE_READ | FILE_REGISTRY));
    cehost::SetFault("registry-missing-value", nullptr);
}

// A name from outside (the command line, a listing) that begins with ':' is a disk name: it
// neither reads, writes nor deletes a registry value.
TEST(File, OutsideNamesNeverReachTheRegistry)
{
    C_file f;
    ASSERT_TRUE(f.Open(u":HKCU\\Secret\\Key", FILE_WRITE | FILE_REGISTRY));
    f.Write("secret", 6);
    f.Close();
    SetFolder(u"\\");
    EXPECT_FALSE(f.Open(u":HKCU\\Secret\\Key", FILE_READ));
    EXPECT_FALSE(f.Open(u":HKCU\\Secret\\Key", FILE_WRITE));
    EXPECT_FALSE(C_file::Delete(u":HKCU\\Secret\\Key"));
    std::string data;
    DWORD type;
    ASSERT_TRUE(RegistryValue(HKEY_CURRENT_USER, u"Secret", u"Key", data, type));
    EXPECT_EQ(data, "secret");
    SetFolder(u"");
}

TEST(File, RegistryWriterLimit)
{
    std::vector<char> block(8192, 'r');
    C_file f;
    ASSERT_TRUE(f.Open(u":HKCU\\Big\\Full", FILE_WRITE | FILE_REGISTRY));
    EXPECT_EQ(f.Write(block.data(), 8192), FILE_OK);
    f.Close();
    std::string data;
    DWORD type;
    ASSERT_TRUE(RegistryValue(HKEY_CURRENT_USER, u"Big", u"Full", data, type));
    EXPECT_EQ(data.size(), 8192u);
    EXPECT_EXIT(
        {
            C_file g;
            g.Open(u":HKCU\\Big\\Over", FILE_WRITE | FILE_REGISTRY);
            g.Write(block.data(), 8192);
            g.WriteByte(1);
        },
        ::testing::ExitedWithCode(1), "C_file: regwrite overflow");
    EXPECT_EXIT(
        {
            C_file g;
            g.Open(u":HKCU\\Big\\Over", FILE_WRITE | FILE_REGISTRY);
            g.GetStream()->Seek(8193);
        },
        ::testing::ExitedWithCode(1), "C_file: regwrite overflow");
}

TEST(File, WriteModes)
{
    Put("mode.bin", "0123456789");
    C_file f;
    ASSERT_TRUE(f.Open(u"\\mode.bin", FILE_WRITE));
    f.Write("ab", 2);
    f.Close();
    EXPECT_EQ(Get("mode.bin"), "ab");

    Put("mode.bin", "0123456789");
    ASSERT_TRUE(f.Open(u"\\mode.bin", FILE_WRITE | FILE_WRITE_OVER));
    f.Write("ab", 2);
    f.Close();
    EXPECT_EQ(Get("mode.bin"), "ab23456789");
    EXPECT_FALSE(f.Open(u"\\nothere.bin", FILE_WRITE | FILE_WRITE_OVER));

    ASSERT_TRUE(f.Open(u"\\hidden.bin", FILE_WRITE | FILE_WRITE_HIDDEN));
    f.Close();
    uint32_t bits;
    ASSERT_TRUE(C_file::GetAttributes(u"\\hidden.bin", bits));
    EXPECT_EQ(bits & FILE_ATTR_HIDDEN, (uint32_t)FILE_ATTR_HIDDEN);

    Put("ro.bin", "old");
    ASSERT_TRUE(C_file::SetAttributes(u"\\ro.bin", 0, FILE_ATTR_READ_ONLY | FILE_ATTR_SYSTEM));
    ASSERT_TRUE(C_file::GetAttributes(u"\\ro.bin", bits));
    EXPECT_EQ(bits, (uint32_t)(FILE_ATTR_READ_ONLY | FILE_ATTR_SYSTEM | FILE_ATTR_ARCHIVE));
    EXPECT_FALSE(f.Open(u"\\ro.bin", FILE_WRITE));
    ASSERT_TRUE(f.Open(u"\\ro.bin", FILE_WRITE | FILE_WRITE_CLEAR_READONLY));
    f.Write("new", 3);
    f.Close();
    EXPECT_EQ(Get("ro.bin"), "new");
    ASSERT_TRUE(C_file::GetAttributes(u"\\ro.bin", bits));
    EXPECT_EQ(bits & FILE_ATTR_READ_ONLY, 0u);
    EXPECT_FALSE(C_file::GetAttributes(u"\\gone.bin", bits));
    EXPECT_FALSE(C_file::GetAttributes(u":HKCU\\Big\\Full", bits));
    mkdir(Host("Folder").c_str(), 0777);
    ASSERT_TRUE(C_file::GetAttributes(u"\\Folder", bits));
    EXPECT_EQ(bits & FILE_ATTR_FOLDER, (uint32_t)FILE_ATTR_FOLDER);
}

// A full disk: the write that needs a flush and the flush itself report it, nothing is lost
// once there is room again, and a seek does not move buffered bytes to a new place.
TEST(File, WriteErrorsOnAFullDisk)
{
    C_file f;
    ASSERT_TRUE(f.Open(u"\\full.bin", FILE_WRITE));
    cehost::SetFault("disk-full", "");
    EXPECT_EQ(f.Write("0123456789", 10), FILE_OK);   // still in the buffer
    EXPECT_EQ(f.Flush(), FILE_DISK_FULL);
    std::string big(9000, 'b');
    EXPECT_EQ(f.Write(big.data(), (uint32_t)big.size()), FILE_DISK_FULL);
    EXPECT_FALSE(f.GetStream()->Seek(0));
    cehost::SetFault("disk-full", nullptr);
    EXPECT_EQ(f.Flush(), FILE_OK);
    f.Close();
    // The buffer (10 bytes plus the part of the big block that fitted) reached the file in order.
    std::string got = Get("full.bin");
    EXPECT_EQ(got, "0123456789" + std::string(8192 - 10, 'b'));

    EXPECT_EXIT(
        {
            C_file g;
            g.Open(u"\\full2.bin", FILE_WRITE);
            g.Write("x", 1);
            cehost::SetFault("disk-full", "");
            g.Close();
        },
        ::testing::ExitedWithCode(1), "Fatal error\\] Write error");
}

TEST(File, WriterPositionAndSeek)
{
    C_file f;
    ASSERT_TRUE(f.Open(u"\\pos.bin", FILE_WRITE));
    f.Write("abcdef", 6);
    EXPECT_EQ(f.GetStream()->GetPosition(), 6u);
    EXPECT_EQ(f.GetSize(), 6u);
    EXPECT_TRUE(f.GetStream()->Seek(2));
    f.Write("XY", 2);
    EXPECT_TRUE(f.AtEnd());
    f.Close();
    EXPECT_EQ(Get("pos.bin"), "abXYef");
}

TEST(File, FoldersDeleteRename)
{
    EXPECT_TRUE(C_file::CreateFolders(u"\\A\\B\\c.txt"));
    struct stat st;
    EXPECT_EQ(stat(Host("A/B").c_str(), &st), 0);
    EXPECT_NE(stat(Host("A/B/c.txt").c_str(), &st), 0);
    EXPECT_TRUE(C_file::CreateFolders(u"\\A\\B\\c.txt"));   // existing folders are fine
    EXPECT_FALSE(C_file::CreateFolders(u""));
    Put("A/B/c.txt", "c");
    EXPECT_TRUE(C_file::Rename(u"\\A\\B\\c.txt", u"\\A\\d.txt"));
    EXPECT_EQ(Get("A/d.txt"), "c");
    EXPECT_FALSE(C_file::Rename(u"\\A\\B\\c.txt", u"\\A\\e.txt"));
    EXPECT_TRUE(C_file::Delete(u"\\a\\D.TXT"));
    EXPECT_FALSE(C_file::Delete(u"\\A\\d.txt"));
}

namespace {

bool HostExists(const std::string &rel)
{
    struct stat st;
    return stat(Host(rel).c_str(), &st) == 0;
}

std::string Bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = char(rng());
    return s;
}

}  // namespace

// A state file is written beside itself and takes the old one's place only when written whole.
TEST(File, SafeWriteReplacesOnlyWhenWhole)
{
    const std::string old_bytes = Bytes(20000, 1), new_bytes = Bytes(30000, 2);
    Put("state.bin", old_bytes);
    C_file f;
    ASSERT_TRUE(f.Open(u"\\state.bin", FILE_WRITE | FILE_WRITE_SAFE));
    EXPECT_EQ(f.Write(new_bytes.data(), (uint32_t)new_bytes.size()), FILE_OK);
    EXPECT_EQ(Get("state.bin"), old_bytes);   // untouched while the new one is written
    EXPECT_TRUE(HostExists("state.bin.tmp"));
    f.Close();
    EXPECT_EQ(Get("state.bin"), new_bytes);
    EXPECT_FALSE(HostExists("state.bin.tmp"));

    // A new file, hidden: the attribute comes along with the rename.
    ASSERT_TRUE(f.Open(u"\\fresh.bin", FILE_WRITE | FILE_WRITE_SAFE | FILE_WRITE_HIDDEN));
    f.Write("abc", 3);
    f.Close();
    EXPECT_EQ(Get("fresh.bin"), "abc");
    uint32_t bits;
    ASSERT_TRUE(C_file::GetAttributes(u"\\fresh.bin", bits));
    EXPECT_EQ(bits & FILE_ATTR_HIDDEN, (uint32_t)FILE_ATTR_HIDDEN);

    // What would have refused the target itself refuses the safe write, and leaves no trace.
    Put("ro_state.bin", "old");
    ASSERT_TRUE(C_file::SetAttributes(u"\\ro_state.bin", 0, FILE_ATTR_READ_ONLY));
    EXPECT_FALSE(f.Open(u"\\ro_state.bin", FILE_WRITE | FILE_WRITE_SAFE));
    EXPECT_FALSE(HostExists("ro_state.bin.tmp"));
    ASSERT_TRUE(f.Open(u"\\ro_state.bin", FILE_WRITE | FILE_WRITE_SAFE | FILE_WRITE_CLEAR_READONLY));
    f.Write("new", 3);
    f.Close();
    EXPECT_EQ(Get("ro_state.bin"), "new");
    mkdir(Host("folder_state").c_str(), 0777);
    EXPECT_FALSE(f.Open(u"\\folder_state", FILE_WRITE | FILE_WRITE_SAFE));
    EXPECT_FALSE(f.Open(u"\\state.bin", FILE_WRITE | FILE_WRITE_SAFE | FILE_WRITE_OVER));
    EXPECT_FALSE(HostExists("folder_state.tmp"));
    EXPECT_EQ(Get("state.bin"), new_bytes);
}

// A full disk while a state file is written, whether the data fails in the middle (more than
// one buffer) or at the close: the program ends with the write error, the old file is whole
// byte for byte and no temporary file is left.
TEST(File, SafeWriteOnAFullDiskKeepsTheOldFile)
{
    const std::string old_bytes = Bytes(12000, 3);
    for (size_t size : {size_t(100), size_t(50000)}) {
        Put("kept.bin", old_bytes);
        const std::string data = Bytes(size, 4);
        EXPECT_EXIT(
            {
                C_file g;
                g.Open(u"\\kept.bin", FILE_WRITE | FILE_WRITE_SAFE);
                cehost::SetFault("disk-full", "");
                g.Write(data.data(), (uint32_t)data.size());
                g.Close();
            },
            ::testing::ExitedWithCode(1), "Fatal error\\] Write error");
        EXPECT_EQ(Get("kept.bin"), old_bytes) << size;
        EXPECT_FALSE(HostExists("kept.bin.tmp")) << size;
    }
    // A state file that did not exist yet stays missing.
    EXPECT_EXIT(
        {
            C_file g;
            g.Open(u"\\never.bin", FILE_WRITE | FILE_WRITE_SAFE);
            cehost::SetFault("disk-full", "");
            g.Write("x", 1);
            g.Close();
        },
        ::testing::ExitedWithCode(1), "Fatal error\\] Write error");
    EXPECT_FALSE(HostExists("never.bin"));
    EXPECT_FALSE(HostExists("never.bin.tmp"));
}

// A state file written by the safe write and stopped (the end of power) at each of its steps,
// or found with what such stops and cut writes leave beside it: the next read through
// FILE_READ_SAFE gets the old file or the new one whole, and a copy cut short is never taken.
// Whatever the read got is then the file itself, with nothing left beside it that a later read
// could take.
TEST(File, SafeWriteStoppedAnywhereReadsTheOldOrTheNewFile)
{
    const std::string old_bytes = Bytes(9000, 5), new_bytes = Bytes(11000, 6);
    const std::string cut = new_bytes.substr(0, 4000);
    enum E_layout { STOPPED, CUT_BESIDE_FILE, CUT_ALONE, NEITHER };
    struct {
        E_layout layout;
        bool old_file;         // the file is there before the write
        const char *stop_at;   // STOPPED: the step the writer is stopped before
        const char *expected;  // "old", "new" or "" (no file)
    } cases[] = {
        {STOPPED, true, "state.bin", "old"},        // the old file not yet moved aside
        {STOPPED, true, "state.bin.tmp", "new"},    // no file: the old one aside, the new one not in place
        {STOPPED, true, "state.bin.old", "new"},    // the new one in place, the old one not deleted
        {STOPPED, false, "state.bin.tmp", ""},      // a first write before its rename
        {CUT_BESIDE_FILE, true, nullptr, "old"},
        {CUT_ALONE, false, nullptr, ""},
        {NEITHER, false, nullptr, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << (c.stop_at ? c.stop_at : "") << " " << c.old_file);
        for (const char *name : {"state.bin", "state.bin.tmp", "state.bin.old"})
            std::remove(Host(name).c_str());
        if (c.old_file)
            Put("state.bin", old_bytes);
        if (c.layout == STOPPED) {
            EXPECT_EXIT(
                {
                    cehost::SetFault("file-step-stop", c.stop_at);
                    C_file g;
                    g.Open(u"\\state.bin", FILE_WRITE | FILE_WRITE_SAFE);
                    g.Write(new_bytes.data(), (uint32_t)new_bytes.size());
                    g.Close();
                    _exit(0);   // (no exit handlers: they would remove the device)
                },
                ::testing::KilledBySignal(SIGKILL), "");
        } else if (c.layout != NEITHER) {
            Put("state.bin.tmp", cut);
        }
        const std::string expected = std::string(c.expected) == "old" ? old_bytes
                                     : std::string(c.expected) == "new" ? new_bytes : "";
        C_file f;
        std::string read;
        if (f.Open(u"\\state.bin", FILE_READ | FILE_READ_SAFE)) {
            read.resize(f.GetSize());
            EXPECT_TRUE(f.Read(&read[0], (uint32_t)read.size()));
            f.Close();
        }
        EXPECT_EQ(read.size(), expected.size());
        EXPECT_TRUE(read == expected);
        EXPECT_EQ(HostExists("state.bin"), !expected.empty());
        EXPECT_TRUE(Get("state.bin") == expected);
        // The next write and read go the ordinary way and leave the file alone.
        ASSERT_TRUE(f.Open(u"\\state.bin", FILE_WRITE | FILE_WRITE_SAFE));
        f.Write("next", 4);
        f.Close();
        EXPECT_EQ(Get("state.bin"), "next");
        EXPECT_FALSE(HostExists("state.bin.tmp"));
        EXPECT_FALSE(HostExists("state.bin.old"));
    }
}

// A state file's read of name: it holds expected, with no old copy beside it.
void ExpectStateFileRead(const std::string &name, const std::string &expected)
{
    C_file f;
    std::u16string device = u"\\" + std::u16string(name.begin(), name.end());
    ASSERT_TRUE(f.Open(device.c_str(), FILE_READ | FILE_READ_SAFE)) << name;
    f.Close();
    EXPECT_EQ(Get(name), expected);
    EXPECT_FALSE(HostExists(name + ".old"));
}

// A write that finds a replacement stopped between its renames finishes it before it writes its
// own temporary file: stopped in turn before its close, it leaves the stopped one's new data.
TEST(File, SafeWriteFinishesAStoppedReplacementFirst)
{
    Put("again.bin.old", "old");
    Put("again.bin.tmp", "new");
    EXPECT_EXIT(
        {
            C_file g;
            g.Open(u"\\again.bin", FILE_WRITE | FILE_WRITE_SAFE);
            g.Write("third", 5);
            g.Flush();
            kill(getpid(), SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ExpectStateFileRead("again.bin", "new");
}

// A temporary copy is taken only with the old file beside it, and only by a state file's read:
// an ordinary read of the missing file finds nothing and changes nothing.
TEST(File, OnlyAStateFileReadFinishesAStoppedReplacement)
{
    Put("plain.bin.tmp", "new");
    Put("plain.bin.old", "old");
    C_file f;
    EXPECT_FALSE(f.Open(u"\\plain.bin", FILE_READ));
    EXPECT_FALSE(HostExists("plain.bin"));
    ExpectStateFileRead("plain.bin", "new");
    EXPECT_FALSE(HostExists("plain.bin.tmp"));
}

// What a start makes of each layout that a stopped write can leave: the whole file, nothing
// beside it; a temporary file alone (a first write stopped, maybe cut short) stays untaken.
TEST(File, FinishingAStateFileLeavesTheWholeFileAlone)
{
    struct {
        const char *file, *old_file, *temporary;   // what is there ("" none)
        const char *expected, *left_old, *left_temporary;
    } cases[] = {
        {"", "old", "new", "new", "", ""},     // stopped between the renames
        {"new", "old", "", "new", "", ""},     // replaced, the old file not yet deleted
        {"old", "", "ne", "old", "", ""},      // stopped before the first rename
        {"old", "old", "new", "old", "", ""},
        {"", "", "ne", "", "", "ne"},          // a first write stopped
        {"", "old", "", "", "old", ""},
        {"", "", "", "", "", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << "/" << c.old_file << "/" << c.temporary);
        const char *names[] = {"start.bin", "start.bin.old", "start.bin.tmp"};
        const char *there[] = {c.file, c.old_file, c.temporary};
        for (int i = 0; i < 3; i++) {
            std::remove(Host(names[i]).c_str());
            if (*there[i])
                Put(names[i], there[i]);
        }
        C_file::FinishStateFile(u"\\start.bin");
        const char *left[] = {c.expected, c.left_old, c.left_temporary};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(HostExists(names[i]), *left[i] != 0) << names[i];
            EXPECT_EQ(Get(names[i]), left[i]) << names[i];
        }
    }
    for (const char *name : {"start.bin", "start.bin.old", "start.bin.tmp"})
        std::remove(Host(name).c_str());
}

TEST(File, LineOfSizeZeroReadsNothing)
{
    Put("zero.txt", "abc\ndef");
    C_file f;
    ASSERT_TRUE(f.Open(u"\\zero.txt", FILE_READ));
    std::vector<char> buf(64, '#');
    f.ReadLine(buf.data(), 0);
    EXPECT_EQ(buf, std::vector<char>(64, '#'));
    std::vector<char16_t> wide(64, u'#');
    f.ReadLineW(wide.data(), 0);
    EXPECT_EQ(wide, std::vector<char16_t>(64, u'#'));
    f.ReadLine(buf.data(), 64);
    EXPECT_STREQ(buf.data(), "abc");
}
