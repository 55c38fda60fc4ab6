// Folder listings on the emulated device.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

#include "ce.h"
#include "cehost.h"
#include "dir_list.h"
#include "file.h"
#include "str_utils.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("lib_dir_list");

void PutFile(const std::string &rel) { std::ofstream(g_root + "/" + rel) << "x"; }
void PutFolder(const std::string &rel) { mkdir((g_root + "/" + rel).c_str(), 0777); }
bool Exists(const std::string &rel)
{
    struct stat st;
    return stat((g_root + "/" + rel).c_str(), &st) == 0;
}

// Every entry of a listing with its attribute bits.
std::map<std::u16string, uint32_t> List(C_dir_list &list)
{
    std::map<std::u16string, uint32_t> out;
    uint32_t attributes;
    while (const char16_t *name = list.Next(attributes))
        out[name] = attributes;
    return out;
}

}  // namespace

TEST(DirList, EntriesAndAttributes)
{
    PutFolder("list");
    PutFile("list/movie.avi");
    PutFile("list/.profile");          // a file beginning with '.' is listed
    PutFolder("list/.thumbs");         // a folder beginning with '.' is not
    PutFolder("list/Music");
    PutFile("list/secret.txt");
    PutFile("list/locked.txt");
    PutFolder("list/System");
    ASSERT_TRUE(SetFileAttributesW(u"\\list\\secret.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(u"\\list\\locked.txt",
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(SetFileAttributesW(u"\\list\\System",
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM));

    for (const char16_t *folder : {u"\\list", u"\\LIST\\"}) {
        C_dir_list list;
        ASSERT_TRUE(list.Open(folder));
        std::map<std::u16string, uint32_t> entries = List(list);
        std::map<std::u16string, uint32_t> expected = {
            {u"movie.avi", DIR_ATTR_ARCHIVE},
            {u".profile", DIR_ATTR_ARCHIVE},
            {u"Music", DIR_ATTR_FOLDER},
            {u"secret.txt", DIR_ATTR_HIDDEN},
            {u"locked.txt", DIR_ATTR_READ_ONLY | DIR_ATTR_ARCHIVE},
            {u"System", DIR_ATTR_FOLDER | DIR_ATTR_SYSTEM},
        };
        EXPECT_EQ(entries, expected);
        uint32_t attributes = 77;
        EXPECT_EQ(list.Next(attributes), nullptr);   // the end stays the end
        list.Close();
        EXPECT_EQ(list.Next(attributes), nullptr);
    }
}

TEST(DirList, DotEntriesOnly)
{
    // A folder holding a file and a folder whose names both begin with a full stop.
    PutFolder("dots");
    PutFile("dots/.file");
    PutFolder("dots/.folder");
    C_dir_list list;
    ASSERT_TRUE(list.Open(u"\\dots"));
    std::map<std::u16string, uint32_t> entries = List(list);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.count(u".file"));
    list.Close();
}

TEST(DirList, ReopenAndFailures)
{
    PutFolder("one");
    PutFile("one/a1");
    PutFile("one/a2");
    PutFolder("two");
    PutFile("two/b1");
    C_dir_list list;
    uint32_t attributes;
    ASSERT_TRUE(list.Open(u"\\one"));
    ASSERT_NE(list.Next(attributes), nullptr);
    // A second listing on the same handle starts with the new folder's first entry.
    ASSERT_TRUE(list.Open(u"\\two"));
    const char16_t *name = list.Next(attributes);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"b1");
    EXPECT_EQ(list.Next(attributes), nullptr);

    EXPECT_FALSE(list.Open(u"\\missing"));
    EXPECT_EQ(list.Next(attributes), nullptr);
    list.Close();
    list.Close();

    // Relative names resolve against the program folder.
    StrCopyW(g_program_folder, u"\\one\\");
    C_dir_list relative;
    EXPECT_FALSE(relative.Open(u"..\\missing"));
    ASSERT_TRUE(relative.Open(u"..\\two"));
    EXPECT_EQ(std::u16string(relative.Next(attributes)), u"b1");
    // A name too long to resolve fails instead of listing something else.
    std::u16string long_name(300, u'x');
    EXPECT_FALSE(relative.Open(long_name.c_str()));
    relative.Close();
    g_program_folder[0] = 0;
}

TEST(DirList, CreateAndRemoveFolder)
{
    EXPECT_TRUE(CreateFolder(u"\\made", false));
    EXPECT_TRUE(Exists("made"));
    EXPECT_FALSE(CreateFolder(u"\\made", false));
    EXPECT_TRUE(CreateFolder(u"\\made", true));
    EXPECT_FALSE(CreateFolder(u"\\no\\such\\parent", true));

    PutFile("made/file");
    EXPECT_FALSE(RemoveFolder(u"\\made"));   // it must be empty
    remove((g_root + "/made/file").c_str());
    EXPECT_TRUE(RemoveFolder(u"\\made\\"));  // a trailing '\' is taken off
    EXPECT_FALSE(Exists("made"));
    EXPECT_FALSE(RemoveFolder(u"\\made"));
}
