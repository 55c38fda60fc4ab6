#include "http_download.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "cehost.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("net_http_download");

std::string Narrow(const Cstr_w &s) { return cehost::Utf8(s.Chars()); }

bool Exists(const Cstr_w &device_path) {
    C_file f;
    return f.Open(device_path.Chars(), FILE_READ);
}

}  // namespace

TEST(HttpDownload, DerivedNames) {
    struct S_case {
        const char *path, *subtype, *name;   // name: "*" for 8 random letters
    };
    const S_case cases[] = {
        {"/dl/get.php?id=5", "zip", "get.zip"},      // '?' comes before the path's extension
        {"/files/movie.avi", "octet-stream", "movie.avi"},
        {"/a/b/track.mp3", "mpeg", "track.mpeg"},      // the path's extension must be letters
        {"/report", "pdf", "report.pdf"},
        {"/report", "", "report.att"},
        {"/x/", "html", "*.html"},
        {"/a%20b.txt", "plain", "*.txt"},
        {"/my_file2.tar.gz", "gzip", "my_file2.gz"},
        // A subtype never leads out of the folder or names another folder.
        {"/f", "..\\..\\evil", "f.att"},
        {"/f", "x/../../y", "f.att"},
        {"/f", "x-msvideo", "f.att"},
        {"/f.", "..", "f.att"},
        {"/..", "zip", "*.zip"},
    };
    for (const S_case &c : cases) {
        Cstr_w out;
        ASSERT_TRUE(DeriveDownloadPath(c.path, Cstr_c(c.subtype), out)) << c.path;
        std::string path = Narrow(out);
        ASSERT_EQ(path.compare(0, 9, "Kova\\tmp\\"), 0) << path;
        std::string name = path.substr(9);
        EXPECT_EQ(name.find_first_of("\\/"), std::string::npos) << path;
        if (c.name[0] == '*') {
            EXPECT_EQ(name.size(), 8 + std::string(c.name).size() - 1) << path;
            EXPECT_EQ(name.substr(8), std::string(c.name + 1)) << path;
        } else {
            EXPECT_EQ(name, c.name) << c.path;
        }
    }
    // A name in use gets the next free one.
    Cstr_w first, second;
    ASSERT_TRUE(DeriveDownloadPath("/taken.txt", Cstr_c(), first));
    S_http_download d;
    ASSERT_TRUE(OpenDownload(d, first));
    ASSERT_TRUE(FinishDownload(d));
    ASSERT_TRUE(DeriveDownloadPath("/taken.txt", Cstr_c(), second));
    EXPECT_EQ(Narrow(second), "Kova\\tmp\\taken[0].txt");
}

TEST(HttpDownload, OpenDiscardFinish) {
    S_http_download d;
    Cstr_w a = u"\\dl\\a.bin", b = u"\\dl\\b.bin";
    C_file::CreateFolders(a.Chars());
    ASSERT_TRUE(OpenDownload(d, a));
    EXPECT_EQ(d.file.Write("abc", 3), FILE_OK);
    // Opening the next one discards the unfinished first.
    ASSERT_TRUE(OpenDownload(d, b));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(d.file.Write("xy", 2), FILE_OK);
    ASSERT_TRUE(FinishDownload(d));
    struct stat st;
    ASSERT_EQ(stat((g_root + "/dl/b.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2);
    DiscardDownload(d);   // a finished download is no longer the transfer's to delete
    EXPECT_TRUE(Exists(b));

    ASSERT_TRUE(OpenDownload(d, a));
    DiscardDownload(d);
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(OpenDownload(d, Cstr_w(u"\\dl\\no\\such\\folder\\x")));
}

// A final write that fails on a full device fails the download and removes its file.
TEST(HttpDownload, FullDeviceOnFinish) {
    S_http_download d;
    Cstr_w path = u"\\dl\\full.bin";
    C_file::CreateFolders(path.Chars());
    ASSERT_TRUE(OpenDownload(d, path));
    EXPECT_EQ(d.file.Write("buffered", 8), FILE_OK);   // still in the file's buffer
    cehost::SetFault("disk-full", "");
    EXPECT_FALSE(FinishDownload(d));
    cehost::SetFault("disk-full", nullptr);
    EXPECT_FALSE(Exists(path));
}
