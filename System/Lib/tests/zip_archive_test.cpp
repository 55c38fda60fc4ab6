// The ZIP reader against Python's zipfile: tests/zip_fixtures.py writes the archives and, for
// every member the reader must list, the bytes zipfile reads from it.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES kova_resources: the player's archive as the build made it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive_file.h"
#include "build_product.h"
#include "ce.h"
#include "cehost.h"
#include "zip_archive.h"
#include "zip_fixtures.h"

namespace {

std::u16string Wide(const std::string &s)
{
    std::u16string w;
    for (unsigned char c : s)
        w += char16_t(c);
    return w;
}

// Device path of a fixture.
std::u16string Fixture(const std::string &name) { return u"\\zip\\" + Wide(name); }

std::u16string Backslashed(const std::string &name)
{
    std::u16string w = Wide(name);
    for (char16_t &c : w)
        if (c == '/')
            c = '\\';
    return w;
}

std::string ExpectedData(const S_expected_member &m) { return ReadHostFile(Root() + "/zip/" + m.data_file); }

std::string ReadAll(C_file &file)
{
    std::string out(file.GetSize(), '\0');
    if (!out.empty()) {
        EXPECT_TRUE(file.Read(&out[0], uint32_t(out.size())));
    }
    return out;
}

struct S_archive_holder {
    C_zip_archive *archive;
    explicit S_archive_holder(C_zip_archive *a) : archive(a) {}
    ~S_archive_holder()
    {
        if (archive)
            archive->Release();
    }
};

class ZipArchive : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Fixtures().members.empty()); }
};

// Every listed member of every archive, in directory order, read whole, equals zipfile's reading.
TEST_F(ZipArchive, MembersMatchZipfile)
{
    for (const auto &archive : Fixtures().members) {
        SCOPED_TRACE(archive.first);
        S_archive_holder a(C_zip_archive::OpenFile(Fixture(archive.first).c_str()));
        ASSERT_NE(a.archive, nullptr);
        EXPECT_EQ(a.archive->GetCount(), int32_t(archive.second.size()));
        EXPECT_EQ(a.archive->IsUnavailable(), 0);
        const char16_t *name = nullptr;
        uint32_t size = 0;
        const void *entry = a.archive->FindFirst(name, size);
        for (const S_expected_member &m : archive.second) {
            SCOPED_TRACE(m.name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(std::u16string(name), Backslashed(m.name));
            EXPECT_EQ(size, m.size);
            entry = a.archive->FindNext(entry, name, size);
            C_file *file = OpenReadFile(Backslashed(m.name).c_str(), a.archive);
            if (m.data_file == "!") {
                EXPECT_EQ(file, nullptr);
                continue;
            }
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetSize(), m.size);
            EXPECT_TRUE(ExpectedData(m) == ReadAll(*file)) << "content differs";
            EXPECT_TRUE(file->AtEnd());
            uint8_t byte;
            EXPECT_FALSE(file->ReadByte(byte));
            delete file;
        }
        EXPECT_EQ(entry, nullptr);
    }
}

TEST_F(ZipArchive, RefusesWhatIsNotOneArchive)
{
    std::vector<std::string> refused = Fixtures().refused;
    refused.push_back("missing.zip");
    for (const std::string &name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(C_zip_archive::OpenFile(Fixture(name).c_str()), nullptr);
    }
    // The comment of 8191 bytes is passed over, 8192 is beyond the search.
    EXPECT_EQ(Fixtures().members.count("comment_8191.zip"), 1u);
    EXPECT_NE(std::find(refused.begin(), refused.end(), "comment_8192.zip"), refused.end());
}

// A stream that is no archive: the file handed over stays the caller's, open and readable.
// (The device refuses to delete a file while it is open: that shows the file was not closed.)
TEST_F(ZipArchive, RefusedStreamStaysTheCallers)
{
    const char16_t *copy = u"\\zip\\refused_copy.bin";
    ASSERT_TRUE(CopyFileW(Fixture(Fixtures().refused.at(0)).c_str(), copy, FALSE));
    C_file *file = new C_file;
    ASSERT_TRUE(file->Open(copy, FILE_READ));
    EXPECT_EQ(C_zip_archive::OpenStream(file, true), nullptr);
    ASSERT_FALSE(DeleteFileW(copy)) << "the file was closed";
    EXPECT_TRUE(file->IsOpen());
    EXPECT_TRUE(file->GetStream()->Seek(0));
    delete file;
    EXPECT_TRUE(DeleteFileW(copy));
}

TEST_F(ZipArchive, NamesMatchWithEitherSlashAndAnyLetterCase)
{
    S_archive_holder a(C_zip_archive::OpenFile(Fixture("members.zip").c_str()));
    ASSERT_NE(a.archive, nullptr);
    struct {
        const char16_t *asked;
        bool found;
    } cases[] = {
        {u"DEFLATED\\RANDOM\\r008192.bin", true},    // stored with '/' and other letter case
        {u"deflated\\random\\R008192.BIN", true},
        {u"lang\\mixed case.txt", true},              // stored with '\'
        {u"font\\06X08.pcx", true},
        {u"deflated/random/R008192.BIN", false},      // the asked name is taken as written
        {u"deflated\\random\\R00819.BIN", false},
        {u"deflated\\random\\R0081922.BIN", false},
        {u"bzip2.bin", false},                        // methods other than 0 and 8 are not listed
        {u"lzma.bin", false},
        {u"", false},
    };
    for (const auto &c : cases) {
        C_file *file = OpenReadFile(c.asked, a.archive);
        EXPECT_EQ(file != nullptr, c.found) << std::string(c.asked, c.asked + 0) << (int)c.found;
        delete file;
    }
}

TEST_F(ZipArchive, VersionMustMatchWhenGiven)
{
    S_archive_holder a(C_zip_archive::OpenFile(Fixture("members.zip").c_str()));
    ASSERT_NE(a.archive, nullptr);
    const S_zip_entry *entry = a.archive->FindEntry(u"slider.png", 0);
    ASSERT_NE(entry, nullptr);
    C_archive_file file;
    EXPECT_TRUE(file.Open(u"slider.png", a.archive, entry->version_made_by));
    EXPECT_FALSE(file.Open(u"slider.png", a.archive, entry->version_made_by + 1));
}

// Seeks and reads around the window boundaries, against zipfile's bytes.
TEST_F(ZipArchive, SeekAndReadAtWindowBoundaries)
{
    S_archive_holder a(C_zip_archive::OpenFile(Fixture("members.zip").c_str()));
    ASSERT_NE(a.archive, nullptr);
    for (const S_expected_member &m : Fixtures().members.at("members.zip")) {
        if (m.size < 16385)
            continue;
        SCOPED_TRACE(m.name);
        std::string want = ExpectedData(m);
        C_archive_file file;
        ASSERT_TRUE(file.Open(Backslashed(m.name).c_str(), a.archive));
        C_file_stream &s = *file.GetStream();
        uint8_t b;
        // exactly on a boundary: the byte after it, not the window's first
        ASSERT_TRUE(s.Seek(8192));
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, uint8_t(want[8192]));
        ASSERT_TRUE(s.Seek(16384));
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, uint8_t(want[16384]));
        // before the window: the member starts again
        ASSERT_TRUE(s.Seek(8191));
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, uint8_t(want[8191]));
        ASSERT_TRUE(s.Seek(0));
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, uint8_t(want[0]));
        EXPECT_EQ(s.GetPosition(), 1u);
        // the end
        EXPECT_FALSE(s.Seek(m.size + 1));
        ASSERT_TRUE(s.Seek(m.size));
        EXPECT_TRUE(s.AtEnd());
        EXPECT_FALSE(s.ReadByte(b));
        ASSERT_TRUE(s.Seek(m.size - 1));
        EXPECT_FALSE(s.AtEnd());
        ASSERT_TRUE(s.ReadByte(b));
        EXPECT_EQ(b, uint8_t(want.back()));
        EXPECT_TRUE(s.AtEnd());
    }
}

// Random seek and read sequences on the members that span several windows, both methods.
TEST_F(ZipArchive, RandomSeekReadSequences)
{
    S_archive_holder a(C_zip_archive::OpenFile(Fixture("members.zip").c_str()));
    ASSERT_NE(a.archive, nullptr);
    std::mt19937 rnd(20240501);
    for (const S_expected_member &m : Fixtures().members.at("members.zip")) {
        if (m.size < 9216)
            continue;
        SCOPED_TRACE(m.name);
        std::string want = ExpectedData(m);
        C_archive_file file;
        ASSERT_TRUE(file.Open(Backslashed(m.name).c_str(), a.archive));
        C_file_stream &s = *file.GetStream();
        for (int op = 0; op < 60; ++op) {
            uint32_t pos;
            if (rnd() % 2)
                pos = (rnd() % (m.size / 8192 + 1)) * 8192 + rnd() % 5 - 2;   // near a boundary
            else
                pos = rnd() % (m.size + 1);
            if (pos > m.size) {
                EXPECT_FALSE(s.Seek(pos));
                continue;
            }
            ASSERT_TRUE(s.Seek(pos)) << pos;
            EXPECT_EQ(s.GetPosition(), pos);
            uint32_t n = rnd() % 3 ? rnd() % 20000 : rnd() % 3;
            std::string got(n, '\0');
            bool all = s.Read(&got[0], n);
            uint32_t delivered = pos + n <= m.size ? n : m.size - pos;
            EXPECT_EQ(all, pos + n <= m.size) << pos << "+" << n;
            EXPECT_TRUE(got.compare(0, delivered, want, pos, delivered) == 0) << pos << "+" << n;
            EXPECT_EQ(s.GetPosition(), pos + delivered);
        }
    }
}

// Two members of an archive over one open stream, read alternately.
TEST_F(ZipArchive, MembersOverOneSharedStream)
{
    C_file *source = new C_file;
    ASSERT_TRUE(source->Open(Fixture("members.zip").c_str(), 1));
    S_archive_holder a(C_zip_archive::OpenStream(source, true));
    ASSERT_NE(a.archive, nullptr);
    EXPECT_EQ(a.archive->GetPath()[0], 0);
    std::string want1, want2;
    for (const S_expected_member &m : Fixtures().members.at("members.zip")) {
        if (m.name == "Deflated/d200001.Bin")
            want1 = ExpectedData(m);
        if (m.name == "stored/S200001.bin")
            want2 = ExpectedData(m);
    }
    C_archive_file one, two;
    ASSERT_TRUE(one.Open(u"deflated\\d200001.bin", a.archive));
    ASSERT_TRUE(two.Open(u"stored\\s200001.bin", a.archive));
    std::string got1, got2;
    char buffer[3000];
    for (uint32_t done = 0; done < want1.size(); done += sizeof buffer) {
        uint32_t n = uint32_t(std::min<size_t>(sizeof buffer, want1.size() - done));
        ASSERT_TRUE(one.Read(buffer, n));
        got1.append(buffer, n);
        ASSERT_TRUE(two.Read(buffer, n));
        got2.append(buffer, n);
    }
    EXPECT_TRUE(got1 == want1);
    EXPECT_TRUE(got2 == want2);
}

// Open members keep the archive alive; the last one to go deletes it.
TEST_F(ZipArchive, MembersHoldTheArchive)
{
    C_zip_archive *archive = C_zip_archive::OpenFile(Fixture("streamed.zip").c_str());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->RefCount(), 1);
    C_file *file = OpenReadFile(u"three.bin", archive);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(archive->RefCount(), 2);
    archive->Release();
    std::string got = ReadAll(*file);
    EXPECT_EQ(got.size(), 20000u);
    delete file;
}

// Without a package the functions open plain files, relative ones in the program folder; an
// archive opened by a relative name keeps its full path for the members to open it again.
TEST_F(ZipArchive, PlainFilesAndRelativeNames)
{
    char16_t saved[PROGRAM_FOLDER_SIZE];
    std::copy(g_program_folder, g_program_folder + PROGRAM_FOLDER_SIZE, saved);
    const char16_t folder[] = u"\\zip\\";
    std::copy(folder, folder + sizeof folder / 2, g_program_folder);

    uint32_t index_size = uint32_t(ReadHostFile(Root() + "/zip/index.txt").size());
    C_file *plain = OpenReadFile(u"index.txt", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSize(), index_size);
    delete plain;
    EXPECT_EQ(OpenReadFile(u"nothing.txt", nullptr), nullptr);
    C_file *through = OpenArchiveFile(u"index.txt", nullptr);
    ASSERT_NE(through, nullptr);
    EXPECT_EQ(through->GetSize(), index_size);
    delete through;
    C_archive_file file;
    EXPECT_TRUE(file.Open(Fixture("index.txt").c_str(), nullptr));

    S_archive_holder a(C_zip_archive::OpenFile(u"streamed.zip"));
    ASSERT_NE(a.archive, nullptr);
    EXPECT_EQ(std::u16string(a.archive->GetPath()), u"\\zip\\streamed.zip");
    std::copy(saved, saved + PROGRAM_FOLDER_SIZE, g_program_folder);
    C_file *member = OpenArchiveFile(u"B\\Two.bin", a.archive);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetSize(), 9000u);
    delete member;
}

// The player's own archive, as the build made it: every member reads whole, every language file
// has 118 lines after its byte-order mark, every font sheet and picture starts as it should.
TEST_F(ZipArchive, BuiltResourceArchive)
{
    std::string built = ReadHostFile(KOVA_PRODUCT(kova_resources));
    ASSERT_FALSE(built.empty()) << KOVA_PRODUCT(kova_resources);
    WriteHostFile(Root() + "/zip/QMT.dta", built);
    S_archive_holder a(C_zip_archive::OpenFile(u"\\zip\\QMT.dta"));
    ASSERT_NE(a.archive, nullptr);
    int languages = 0, fonts = 0, pictures = 0;
    const char16_t *name;
    uint32_t size;
    for (const void *e = a.archive->FindFirst(name, size); e; e = a.archive->FindNext(e, name, size)) {
        std::u16string n = name;
        SCOPED_TRACE(std::string(n.begin(), n.end()));
        C_file *file = OpenArchiveFile(name, a.archive);
        ASSERT_NE(file, nullptr);
        std::string data = ReadAll(*file);
        delete file;
        ASSERT_EQ(data.size(), size);
        if (n.compare(0, 5, u"lang\\") == 0) {
            ++languages;
            ASSERT_GE(data.size(), 2u);
            EXPECT_EQ(data.substr(0, 2), "\xff\xfe");
            int lines = 0;
            for (size_t i = 2; i + 1 < data.size(); i += 2)
                lines += data[i] == '\n' && data[i + 1] == 0;
            EXPECT_EQ(lines, 118);
        } else if (n.compare(0, 5, u"Font\\") == 0) {
            ++fonts;
            EXPECT_EQ(data.substr(0, 4), std::string("\x0a\x05\x01\x08", 4));
        } else {
            ++pictures;
            EXPECT_EQ(data.substr(0, 8), "\x89PNG\r\n\x1a\n");
        }
    }
    EXPECT_GE(languages, 2);
    EXPECT_EQ(fonts, 5);
    EXPECT_EQ(pictures, 5);
    for (const char16_t *wanted : {u"lang\\english.txt", u"Font\\06x08.pcx", u"Font\\16x21.pcx",
                                   u"Buttons.png", u"info_icons.png", u"logo_mini.png",
                                   u"slider.png", u"thumbnail.png"}) {
        C_file *file = OpenArchiveFile(wanted, a.archive);
        EXPECT_NE(file, nullptr);
        delete file;
    }
}

// Directory sizes and member sizes that lie: members read what the file holds, then fail.
TEST_F(ZipArchive, LyingSizesReadSafely)
{
    S_archive_holder a(C_zip_archive::OpenFile(Fixture("lying_sizes.zip").c_str()));
    ASSERT_NE(a.archive, nullptr);
    ASSERT_EQ(a.archive->GetCount(), 3);
    std::string want = ExpectedData(Fixtures().members.at("cd_size_small.zip")[0]);
    C_archive_file file;
    ASSERT_TRUE(file.Open(u"a\\one.txt", a.archive));
    EXPECT_EQ(file.GetSize(), 0x7FFFFFF0u);
    std::string got(want.size(), '\0');
    ASSERT_TRUE(file.Read(&got[0], uint32_t(got.size())));
    EXPECT_TRUE(got == want);
    uint8_t b;
    EXPECT_FALSE(file.ReadByte(b));   // the deflate data ends, the stated size is never reached
    EXPECT_FALSE(file.GetStream()->Seek(0x10000));
    ASSERT_TRUE(file.Open(u"b\\two.bin", a.archive));   // stored: runs into the file's end
    char buffer[4096];
    uint32_t total = 0;
    while (file.Read(buffer, sizeof buffer))
        total += sizeof buffer;
    EXPECT_LT(total, 64u * 1024);
}

}  // namespace
