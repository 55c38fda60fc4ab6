// Language texts from archives made by Python's zipfile, and from plain files.
// KOVA_TEST_USES kova_resources: the player's own archive (ShippedArchive).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "build_product.h"
#include "cehost.h"
#include "file.h"
#include "language_texts.h"
#include "run_python.h"
#include "settings.h"
#include "str_utils.h"
#include "zip_archive.h"

namespace {

// The device root: MakeArchive and the plain-file test write under it, and the device-relative
// paths such as "\\ends.zip" name files inside it.
const std::string &g_root = cehost::UseFreshDevice("ui_language_texts");

// A language file: byte-order mark, then the lines in UTF-16 little-endian.
std::string LanguageFile(const std::vector<std::u16string> &lines, const std::u16string &end,
                         bool last_end = true)
{
    // The UTF-16 little-endian byte-order mark comes first; each unit then follows low byte first,
    // so u"a" adds the bytes 61 00.
    std::string bytes = "\xFF\xFE";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        // Every line but the last gets the end; last_end decides the last one, so passing false
        // with an empty end gives a file whose final line is unterminated.
        if (i + 1 < lines.size() || last_end)
            line += end;
        for (char16_t c : line)
            bytes += char(c & 0xFF), bytes += char(c >> 8);
    }
    return bytes;
}

// Each line is numbered and ends in two units above 0x7F, so the lines differ from one another and
// would show any unit the loader narrowed.
std::vector<std::u16string> Texts(size_t count, const std::u16string &tag)
{
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < count; ++i)
        lines.push_back(tag + u" " + cehost::Utf16(std::to_string(i)) + u" \u00E9\u0416");
    return lines;
}

// Members (name -> bytes) into a ZIP archive on the device, alternately stored and deflated.
std::u16string MakeArchive(const std::string &name, const std::map<std::string, std::string> &members)
{
    // The Python program opens the archive for writing; each member then adds one z.write line, in
    // the map's key order.
    std::string program = "import zipfile\nz = zipfile.ZipFile('" + g_root + "/" + name +
                          "', 'w')\n";
    int i = 0;
    for (const auto &m : members) {
        // zipfile's write takes a path on disk, so each member's bytes first go to a file of their
        // own (member0, member1, ...).
        std::string source = g_root + "/member" + std::to_string(i);
        std::ofstream(source, std::ios::binary) << m.second;
        // Even positions in key order are stored and odd ones deflated, so the reader meets both
        // methods.
        program += "z.write('" + source + "', '" + m.first + "', " +
                   (i % 2 ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED") + ")\n";
        ++i;
    }
    program += "z.close()\n";
    run_python::RunPython(program);
    // The backslash-prefixed name is the device-relative path that C_zip_archive::OpenFile is
    // given to find the file just written under g_root.
    return u"\\" + cehost::Utf16(name);
}

S_app_settings Settings(const char *language)
{
    // Only the language name is set; every other field keeps what Init gives it.
    S_app_settings s;
    s.Init(14, sizeof s);
    StrCopy(s.app_language, language);
    return s;
}

// Returns a std::u16string so the texts can be compared with EXPECT_EQ against the generated
// lines.
std::u16string Text(const S_language_texts *texts, uint32_t n) { return GetText(texts, n); }

// Loads "lang\english.txt" of the archive; the death tests run it in a child process.
void LoadEnglish(const std::u16string &path)
{
    // ASSERT_NE in a void helper returns from it on failure, so a missing archive ends the child
    // without loading.
    C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
    ASSERT_NE(archive, nullptr);
    S_language_texts *texts = nullptr;
    // In the death tests this call is expected to exit with code 1; the cleanup after it runs only
    // when it returns.
    LoadTexts(texts, Settings("English"), archive);
    FreeTexts(texts);
    archive->Release();
}

}  // namespace

TEST(LanguageTexts, LineEnds)
{
    // 118 lines throughout: BadFilesAreFatal shows that 117 lines, or a 119th empty one, are
    // rejected.
    std::vector<std::u16string> lines = Texts(118, u"text");
    lines[5] = u"";
    lines[7] = u"a\rb";    // a CR without LF stays in the text
    // A one-line file without a line end; dropping its first two bytes (the mark) leaves text that
    // is appended after the 118th line and must be ignored.
    std::string tail = LanguageFile({u"ignored tail"}, u"", false);
    // The same lines with CRLF ends, LF ends, an extra unterminated tail, and one stray byte after
    // the last unit.
    std::u16string path = MakeArchive("ends.zip", {
        {"lang/english.txt", LanguageFile(lines, u"\r\n")},
        {"lang/lf.txt", LanguageFile(lines, u"\n")},
        {"lang/tail.txt", LanguageFile(lines, u"\n") + tail.substr(2)},
        {"lang/odd.txt", LanguageFile(lines, u"\r\n") + "x"},   // odd length: the byte is no unit
    });
    C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
    ASSERT_NE(archive, nullptr);
    // "ODD" loads lang/odd.txt, so the setting is matched to the member name without regard to
    // case.
    for (const char *language : {"English", "lf", "tail", "ODD"}) {
        S_language_texts *texts = nullptr;
        LoadTexts(texts, Settings(language), archive);
        ASSERT_NE(texts, nullptr);
        for (uint32_t i = 0; i < TEXT_COUNT; ++i)
            EXPECT_EQ(Text(texts, i), lines[i]) << language << " " << i;
        EXPECT_EQ(Text(texts, 5), u"");
        EXPECT_EQ(texts->offsets[0], 119);
        FreeTexts(texts);
        // FreeTexts takes the pointer by reference and sets it to null.
        EXPECT_EQ(texts, nullptr);
    }
    // Loading again replaces the table.
    S_language_texts *texts = nullptr;
    LoadTexts(texts, Settings("lf"), archive);
    LoadTexts(texts, Settings("English"), archive);
    EXPECT_EQ(Text(texts, 117), lines[117]);
    FreeTexts(texts);
    archive->Release();
}

TEST(LanguageTexts, FallbackAndPlainFiles)
{
    std::vector<std::u16string> english = Texts(118, u"english");
    std::u16string path = MakeArchive("fallback.zip", {
        {"lang/english.txt", LanguageFile(english, u"\r\n")},
    });
    C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
    ASSERT_NE(archive, nullptr);
    S_language_texts *texts = nullptr;
    // A language with no file of its own loads lang/english.txt.
    LoadTexts(texts, Settings("Klingon"), archive);
    EXPECT_EQ(Text(texts, 0), english[0]);
    FreeTexts(texts);
    archive->Release();

    // Without an archive: a plain file beside the program.
    mkdir((g_root + "/Prog").c_str(), 0777);
    // g_program_folder below is device-relative, so "\Prog\" names this folder, and its lang
    // subfolder holds the plain file.
    mkdir((g_root + "/Prog/lang").c_str(), 0777);
    std::vector<std::u16string> plain = Texts(118, u"plain");
    std::ofstream(g_root + "/Prog/lang/Plain.txt", std::ios::binary) << LanguageFile(plain, u"\n");
    StrCopyW(g_program_folder, u"\\Prog\\");
    // With a null archive the loader reads Prog\lang\Plain.txt from the program folder instead.
    LoadTexts(texts, Settings("Plain"), nullptr);
    EXPECT_EQ(Text(texts, 117), plain[117]);
    FreeTexts(texts);
    // Clearing the global program folder keeps this test's folder from reaching the other tests.
    g_program_folder[0] = 0;
}

TEST(LanguageTexts, BadFilesAreFatal)
{
    std::vector<std::u16string> lines = Texts(118, u"t");
    std::vector<std::u16string> more = lines;
    more.push_back(u"");
    struct S_case {
        std::string content;
        const char *message;
    };
    // EXPECT_EXIT matches its message as a regular expression, hence the escaped parentheses; the
    // number tells which check rejected the file.
    const S_case cases[] = {
        {LanguageFile(lines, u"\r\n", false), "bad texts \\(3\\)"},    // last line without end
        {LanguageFile(more, u"\r\n"), "bad texts \\(2\\)"},            // an empty 119th line
        {LanguageFile(Texts(117, u"t"), u"\n"), "bad texts \\(3\\)"},
        {"", "bad texts \\(3\\)"},
        {"\xFF\xFE", "bad texts \\(3\\)"},
        {"\xFF\xFE" "a", "bad texts \\(3\\)"},
        {LanguageFile(lines, u"\r"), "bad texts \\(3\\)"},              // CR alone ends no line
    };
    // Each case gets an archive of its own name, so no case reads another's file.
    int serial = 0;
    for (const S_case &c : cases) {
        std::u16string path = MakeArchive("bad" + std::to_string(serial++) + ".zip",
                                          {{"lang/english.txt", c.content}});
        // LoadEnglish runs in a child process, which must exit with code 1 and print the expected
        // message.
        EXPECT_EXIT(LoadEnglish(path), testing::ExitedWithCode(1), c.message);
    }

    // Neither the requested language nor english.txt is in this archive.
    std::u16string path = MakeArchive("none.zip", {{"lang/deutsch.txt",
                                                    LanguageFile(lines, u"\n")}});
    EXPECT_EXIT(
        {
            C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
            S_language_texts *texts = nullptr;
            LoadTexts(texts, Settings("Polski"), archive);
        },
        testing::ExitedWithCode(1), "Cannot open texts \\(1\\)");
}

TEST(LanguageTexts, SwitchLanguage)
{
    std::map<std::string, std::string> members;
    const char *const files[] = {"lang/english.txt", "LANG/deutsch.txt", "lang/ABC.txt",
                                 "lang/polski.txt", "lang/francais.TXT", "other/dansk.txt",
                                 "lang/a_name_much_too_long_for_the_setting.txt", "lang/.txt",
                                 "langx/norsk.txt"};
    // Each member's lines are tagged with its own path, so the line read at index 3 shows which
    // member was loaded.
    for (const char *f : files) {
        std::string tag(f);
        members[f] = LanguageFile(Texts(118, cehost::Utf16(tag)), u"\r\n");
    }
    std::u16string path = MakeArchive("switch.zip", members);
    C_zip_archive *archive = C_zip_archive::OpenFile(path.c_str());
    ASSERT_NE(archive, nullptr);

    // Sorted by byte value: "" (lang\.txt), Abc, Deutsch, English, Polski.
    struct S_step {
        const char *from;
        bool forward;
        const char *to;
        const char *member;   // whose texts are loaded
    };
    // Only members in a lang folder (in any case) ending exactly in ".txt" with a short enough
    // name count; the names appear with the first letter upper case and the rest lower case, so
    // ABC.txt becomes "Abc".
    const S_step steps[] = {
        {"English", true, "Polski", "lang/polski.txt"},
        {"Polski", true, "", "lang/.txt"},          // past the end: the first name
        {"", false, "Polski", "lang/polski.txt"},
        {"Abc", false, "", "lang/.txt"},
        {"Deutsch", false, "Abc", "lang/ABC.txt"},
        {"Abc", true, "Deutsch", "LANG/deutsch.txt"},
        {"Klingon", true, "", "lang/.txt"},         // unknown: the first name going forward
        {"Klingon", false, "Polski", "lang/polski.txt"},   // and the last going back
        {"english", true, "", "lang/.txt"},         // compared exactly
    };
    for (const S_step &s : steps) {
        S_app_settings settings = Settings(s.from);
        S_language_texts *texts = nullptr;
        // SwitchLanguage writes the new name into settings.app_language and loads that member's
        // texts.
        SwitchLanguage(texts, settings, archive, s.forward);
        EXPECT_STREQ(settings.app_language, s.to) << s.from;
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(Text(texts, 3), Texts(118, cehost::Utf16(s.member))[3]) << s.from;
        FreeTexts(texts);
    }
    archive->Release();

    // An archive without languages: nothing changes.
    std::u16string empty_path = MakeArchive("nolang.zip", {{"Buttons.png", "x"}});
    C_zip_archive *empty = C_zip_archive::OpenFile(empty_path.c_str());
    ASSERT_NE(empty, nullptr);
    S_app_settings settings = Settings("English");
    S_language_texts *texts = nullptr;
    // With no language in the archive, the setting stays as it was and the texts pointer stays
    // null.
    SwitchLanguage(texts, settings, empty, true);
    EXPECT_STREQ(settings.app_language, "English");
    EXPECT_EQ(texts, nullptr);
    empty->Release();
}

// The archive the build makes for the player.
TEST(LanguageTexts, ShippedArchive)
{
    // The build's resource archive is copied onto the device as QMT.dta so it is opened like the
    // shipped file.
    std::string device = g_root + "/QMT.dta";
    std::ifstream in(KOVA_PRODUCT(kova_resources), std::ios::binary);
    ASSERT_TRUE(in) << KOVA_PRODUCT(kova_resources);
    std::ofstream(device, std::ios::binary) << in.rdbuf();
    C_zip_archive *archive = C_zip_archive::OpenFile(u"\\QMT.dta");
    ASSERT_NE(archive, nullptr);
    S_app_settings settings = Settings("English");
    S_language_texts *texts = nullptr;
    LoadTexts(texts, settings, archive);
    EXPECT_FALSE(Text(texts, 0).empty());
    std::u16string english_about = Text(texts, 90);
    // Going back from English lands on Deutsch, the name just before it in the shipped archive's
    // sorted order.
    SwitchLanguage(texts, settings, archive, false);
    EXPECT_STREQ(settings.app_language, "Deutsch");
    // Text 90 differs between English and Deutsch, which shows the switch loaded other texts.
    EXPECT_NE(Text(texts, 90), english_about);
    FreeTexts(texts);
    archive->Release();
}
