// The device registry: keys and values, its text file, and the missing-value fault.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include "ce.h"
#include "cehost.h"

namespace {

// Bound during static initialisation, before any test runs, so every test in this file uses one
// device directory, whose .cehost/registry.txt the helpers below read and replace.
const std::string &g_root = cehost::UseFreshDevice("cehost_registry");

// Reads the whole registry text file as it is on disk; when the file cannot be opened, nothing is
// copied and the result is empty.
std::string RegistryText()
{
    std::ifstream in(g_root + "/.cehost/registry.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteRegistryText(const std::string &text)
{
    // Another program writes the file: a new size or time makes this one read it again.
    std::string tmp = g_root + "/.cehost/registry.txt.other";
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before the rename.
    std::ofstream(tmp) << text;
    // Renaming over the old file swaps it in one step, so a reader sees either the old text or the
    // new, never part of it.
    std::rename(tmp.c_str(), (g_root + "/.cehost/registry.txt").c_str());
}

}  // namespace

TEST(CeRegistry, CreateSetQueryRoundTrip)
{
    HKEY key;
    DWORD disposition;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kova\\Test", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    const BYTE bytes[] = {1, 2, 0, 0xff};
    EXPECT_EQ(RegSetValueExW(key, u"Bin", 0, REG_BINARY, bytes, 4), ERROR_SUCCESS);
    DWORD d = 30;
    EXPECT_EQ(RegSetValueExW(key, u"Timeout", 0, REG_DWORD, (const BYTE *)&d, 4), ERROR_SUCCESS);
    // Nine characters with quotes and a backslash, which the file must escape; sizeof counts the
    // terminating NUL too, so 10 characters make 20 bytes.
    const char16_t text[] = u"a \"q\" \\ b";
    EXPECT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, (const BYTE *)text, sizeof text), ERROR_SUCCESS);
    // A null data pointer with size 0 stores an empty value, which reads back below with size 0.
    EXPECT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);

    // This path differs from the created one only in case, so key names match without regard to
    // case; the file still keeps the case they were created with.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\kova\\test", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type, size = 0;
    // With no data buffer, the call reports only the type and the size.
    EXPECT_EQ(RegQueryValueExW(key, u"bin", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(size, 4u);
    BYTE buf[64];
    // A 2-byte buffer is too small for the 4 stored bytes, so the call returns ERROR_MORE_DATA and
    // sets size to the 4 it needs.
    size = 2;
    EXPECT_EQ(RegQueryValueExW(key, u"Bin", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, u"Bin", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(buf, bytes, 4), 0);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::u16string((const char16_t *)buf), text);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key, u"Empty", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(RegQueryValueExW(key, u"Nothing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);

    // The text file holds every value in a readable form.
    std::string file = RegistryText();
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Kova\\Test]"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Bin\"=hex:01,02,00,ff"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Timeout\"=dword:0000001e"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Text\"=\"a \\\"q\\\" \\\\ b\""), std::string::npos) << file;

    // Deleting also ignores case, and the second delete finds nothing.
    EXPECT_EQ(RegDeleteValueW(key, u"BIN"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Bin"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // The same path under another root is a different key, and it was never created.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kova\\Test", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST(CeRegistry, ReadsWhatAnotherProgramWrote)
{
    // The text uses the short root names HKCU and HKLM, @ for the unnamed value, a raw hex(7)
    // type, a comment line, a blank line and a section with no values.
    WriteRegistryText("[HKCU\\ControlPanel\\Backlight]\n\"BatteryTimeout\"=dword:0000003c\n"
                      "@=\"default\"\n\"Odd\"=hex(7):41,00,00,00\n; comment\n\n[HKLM\\A\\B]\n");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Backlight", 0, 0, &key), ERROR_SUCCESS);
    DWORD type, value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"BatteryTimeout", nullptr, &type, (BYTE *)&value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(value, 60u);
    char16_t text[16];
    size = sizeof text;
    // A null value name reads the @ value.
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, (BYTE *)text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"default");
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, u"Odd", nullptr, &type, (BYTE *)text, &size), ERROR_SUCCESS);
    // A type with no named form keeps its number and its 4 bytes as written.
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
    // Lower case opens the A\B section, so a section with no values still makes a key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"a\\b", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(CeRegistry, MissingValueFault)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Fault", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    DWORD d = 5, size = 4, type;
    RegSetValueExW(key, u"One", 0, REG_DWORD, (const BYTE *)&d, 4);
    RegSetValueExW(key, u"Two", 0, REG_DWORD, (const BYTE *)&d, 4);
    // From here, a query for the value the fault names, matched without regard to case, returns
    // ERROR_FILE_NOT_FOUND, while other values still read.
    cehost::SetFault("registry-missing-value", "one");
    EXPECT_EQ(RegQueryValueExW(key, u"One", nullptr, &type, (BYTE *)&d, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, u"Two", nullptr, &type, (BYTE *)&d, &size), ERROR_SUCCESS);
    // Set to an empty string, the fault makes Two missing as well.
    cehost::SetFault("registry-missing-value", "");
    EXPECT_EQ(RegQueryValueExW(key, u"Two", nullptr, &type, (BYTE *)&d, &size), ERROR_FILE_NOT_FOUND);
    // A null setting removes the fault, and One reads again.
    cehost::SetFault("registry-missing-value", nullptr);
    EXPECT_EQ(RegQueryValueExW(key, u"One", nullptr, &type, (BYTE *)&d, &size), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(CeRegistry, DeleteKeyEnumAndBadHandles)
{
    HKEY key, sub;
    // Creating Del\Inner also creates Del, which is opened next.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Del\\Inner", 0, nullptr, 0, 0, nullptr, &sub, nullptr), ERROR_SUCCESS);
    DWORD d = 1;
    RegSetValueExW(sub, u"V", 0, REG_DWORD, (const BYTE *)&d, 4);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Del", 0, 0, &key), ERROR_SUCCESS);
    char16_t name[8];
    // On the way in, n is the buffer's length in characters, and it is reset before each call
    // because the call overwrites it; for the value V it comes back as 1, the name's length
    // without its NUL.
    DWORD n = 8;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Inner");
    n = 8;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    n = 8;
    EXPECT_EQ(RegEnumValueW(sub, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(n, 1u);
    // Del is deleted together with its subkey and value; the handle still open on Inner then
    // answers ERROR_KEY_DELETED.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Del"), ERROR_SUCCESS);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(sub, u"V", nullptr, nullptr, (BYTE *)&d, &size), ERROR_KEY_DELETED);
    RegCloseKey(sub);
    RegCloseKey(key);
    // A handle that is already closed fails with ERROR_INVALID_HANDLE, both when closed again and
    // when queried.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}
