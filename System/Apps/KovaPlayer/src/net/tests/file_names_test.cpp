/*
 * Checks the file name helpers on a fresh simulated device: finding an extension, finding the last
 * line of a UTF-16 buffer, masking a string in place, mapping an extension to a file kind, and
 * choosing a free download name. The download-name checks use real files under the host folder
 * that cehost::UseFreshDevice returns. Files made with Put block each name in turn, so every
 * fallback of the name search is reached.
 */
#include "file_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "cehost.h"

TEST(FileNames, FindExtension) {
    struct S_case {
        const char16_t *path;
        const char16_t *extension;   // null: none
    };
    // The result points just past the last '.' of the final name, so "a.tar.gz" gives "gz",
    // ".hidden" gives "hidden" and "file." gives an empty string rather than null. A '|' before
    // the dot does not stop the search either: "a|b.c" gives "c".
    const S_case cases[] = {
        {u"\\Videos\\clip.avi", u"avi"},
        {u"\\a.b\\file", nullptr},       // the '.' lies in a folder name
        {u"file.", u""},
        {u"noext", nullptr},
        {u"", nullptr},
        {u"a.tar.gz", u"gz"},
        {u"dir/x.txt", u"txt"},
        {u"dir/x", nullptr},
        {u"c:name", nullptr},
        {u"a\"b", nullptr},
        {u"a*b", nullptr}, {u"a<b", nullptr}, {u"a>b", nullptr}, {u"a?b", nullptr},
        {u"a|b", nullptr},
        {u".hidden", u"hidden"},
        {u"a|b.c", u"c"},
    };
    for (const S_case &c : cases) {
        const char16_t *ext = FindExtension(c.path);
        if (!c.extension) {
            EXPECT_EQ(ext, nullptr);
        } else {
            // ASSERT rather than EXPECT, so that a null result ends the case before it is turned
            // into a u16string.
            ASSERT_NE(ext, nullptr);
            EXPECT_EQ(std::u16string(ext), c.extension);
        }
    }
}

TEST(FileNames, FindLastLineStart) {
    const char16_t text[] = u"ab\ncd\nef";
    // The size is in bytes, not units: 16 bytes is all 8 units, the last LF is unit 5, so the line
    // starts at unit 6, which is byte 12.
    EXPECT_EQ(FindLastLineStart(text, 16), 12u);   // after the second LF
    // With 12 bytes the last of the 6 units is the LF at index 5 and is ignored, so the LF at
    // index 2 is found and the start is byte 6.
    EXPECT_EQ(FindLastLineStart(text, 12), 6u);    // the final unit (LF) does not count
    EXPECT_EQ(FindLastLineStart(text, 13), 6u);    // an odd byte is not a unit
    EXPECT_EQ(FindLastLineStart(text, 6), 0u);
    EXPECT_EQ(FindLastLineStart(text, 0), 0u);
    // The lone LF is the final unit, so no break counts and the start is 0.
    EXPECT_EQ(FindLastLineStart(u"\n", 2), 0u);
    EXPECT_EQ(FindLastLineStart(u"\nx", 4), 2u);
}

TEST(FileNames, MaskText) {
    Cstr_w text = u"s\u00E9cret";
    Cstr_w shared = text;
    MaskText(text);
    // 'é' is a single UTF-16 unit, so the six units of "sécret" become six stars.
    EXPECT_EQ(std::u16string(text.Chars()), u"******");
    EXPECT_EQ(std::u16string(shared.Chars()), u"s\u00E9cret");   // copies are not touched
    Cstr_w empty;
    MaskText(empty);
    EXPECT_EQ(empty.Length(), 0u);
}

// Case is ignored, but the whole extension must match: "avi2" and "tiffff" are unknown even though
// they begin with known ones, and so are null and empty.
TEST(FileNames, FileKindFromExtension) {
    struct S_case {
        const char16_t *extension;
        E_file_kind kind;
    };
    const S_case cases[] = {
        {u"zip", FILE_KIND_ARCHIVE}, {u"RAR", FILE_KIND_ARCHIVE}, {u"jar", FILE_KIND_ARCHIVE},
        {u"txt", FILE_KIND_TEXT}, {u"htm", FILE_KIND_TEXT}, {u"Html", FILE_KIND_TEXT},
        {u"doc", FILE_KIND_DOCUMENT}, {u"docx", FILE_KIND_DOCUMENT},
        {u"xls", FILE_KIND_SPREADSHEET}, {u"pdf", FILE_KIND_PDF},
        {u"jpg", FILE_KIND_IMAGE}, {u"jpe", FILE_KIND_IMAGE}, {u"JPEG", FILE_KIND_IMAGE},
        {u"png", FILE_KIND_IMAGE}, {u"bmp", FILE_KIND_IMAGE}, {u"ico", FILE_KIND_IMAGE},
        {u"pcx", FILE_KIND_IMAGE}, {u"gif", FILE_KIND_IMAGE}, {u"tga", FILE_KIND_IMAGE},
        {u"tif", FILE_KIND_IMAGE}, {u"tiff", FILE_KIND_IMAGE},
        {u"avi", FILE_KIND_VIDEO}, {u"rm", FILE_KIND_VIDEO}, {u"KOVA", FILE_KIND_VIDEO},
        {u"mp3", FILE_KIND_AUDIO}, {u"ogg", FILE_KIND_AUDIO}, {u"mid", FILE_KIND_AUDIO},
        {u"wav", FILE_KIND_AUDIO}, {u"aac", FILE_KIND_AUDIO}, {u"wma", FILE_KIND_AUDIO},
        {u"exe", FILE_KIND_PROGRAM},
        {u"", FILE_KIND_UNKNOWN}, {u"xyz", FILE_KIND_UNKNOWN}, {u"avi2", FILE_KIND_UNKNOWN},
        {u"tiffff", FILE_KIND_UNKNOWN}, {nullptr, FILE_KIND_UNKNOWN},
    };
    for (const S_case &c : cases)
        EXPECT_EQ(FileKindFromExtension(c.extension), c.kind);
}

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_file_names");

void Put(const std::string &rel) { std::ofstream(g_root + "/" + rel) << "x"; }

std::string Narrow(const Cstr_w &s) { return cehost::Utf8(s.Chars()); }

// A random name is exactly eight letters 'a' to 'z' followed by the suffix, as in "qwertyui.html".
bool IsRandomName(const std::string &name, const std::string &suffix) {
    if (name.size() != 8 + suffix.size() || name.compare(8, std::string::npos, suffix) != 0)
        return false;
    for (int i = 0; i < 8; ++i)
        if (name[i] < 'a' || name[i] > 'z')
            return false;
    return true;
}

}  // namespace

TEST(FileNames, MakeDownloadName) {
    Cstr_w folder = u"\\dl\\in\\";
    Cstr_w name = u"file";
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w(u"html")));
    EXPECT_EQ(Narrow(name), "file.html");
    struct stat st;
    EXPECT_EQ(stat((g_root + "/dl/in").c_str(), &st), 0);            // the folder is made
    EXPECT_NE(stat((g_root + "/dl/in/file.html").c_str(), &st), 0);  // the probe is gone

    Put("dl/in/file.html");
    name = u"file";
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w(u"html")));
    EXPECT_EQ(Narrow(name), "file[0].html");

    // With file.html and file[0] to file[9] all present, the numbered names run out and a random
    // name is used.
    for (int i = 0; i < 10; ++i)
        Put("dl/in/file[" + std::to_string(i) + "].html");
    name = u"file";
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w(u"html")));
    EXPECT_TRUE(IsRandomName(Narrow(name), ".html")) << Narrow(name);

    name = u"";
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w(u"")));
    EXPECT_TRUE(IsRandomName(Narrow(name), "")) << Narrow(name);

    name = u"readme";
    // A default Cstr_w extension adds no dot, so the name stays as given.
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w()));
    EXPECT_EQ(Narrow(name), "readme");

    // A name that cannot be created moves on to names that can.
    name = u"bad*name";
    EXPECT_TRUE(MakeDownloadName(folder, name, Cstr_w(u"txt")));
    EXPECT_TRUE(IsRandomName(Narrow(name), ".txt")) << Narrow(name);

    // Nothing can be created under a file: the search ends and says so.
    Put("blocker");
    name = u"x";
    // "blocker" is a file, so no folder can be made under it; on failure the name keeps the value
    // it had before the call.
    EXPECT_FALSE(MakeDownloadName(Cstr_w(u"\\blocker\\sub\\"), name, Cstr_w(u"zip")));
    EXPECT_EQ(Narrow(name), "x");
}
