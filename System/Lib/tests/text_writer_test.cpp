// The append-only text log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cehost.h"
#include "text_writer.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("lib_text_writer");

// Reads in binary so the "\r\n" line ends arrive unchanged.
std::string Get(const std::string &rel)
{
    std::ifstream in(g_root + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(TextWriter, AppendsAndTruncates)
{
    {
        C_text_writer log;
        ASSERT_TRUE(log.Open(u"\\logs\\day\\Connect.txt", false));   // folders are created
        log.Write("GET ");
        // A true second argument ends the line with "\r\n". Write adds nothing.
        log.WriteLine("/index.html", true);
        log.WriteNumber(-2147483647 - 1);
        log.WriteLine("", true);
        log.WriteValue("size: ", 512, true);
        // WritePair writes "first, second". With false there is no line end, so "a" follows
        // directly.
        log.WritePair("range: ", 0, -1, false);
        // WriteLine returns the writer for chaining, and with one argument it still ends the line.
        log.WriteLine("a").WriteLine("b");
        log.Close();
    }
    EXPECT_EQ(Get("logs/day/Connect.txt"),
              "GET /index.html\r\n-2147483648\r\nsize: 512\r\nrange: 0, -1a\r\nb\r\n");

    C_text_writer log;
    ASSERT_TRUE(log.Open(u"\\logs\\day\\Connect.txt", false));   // kept and appended to
    log.Write("more");
    log.Close();
    // The first run wrote 17 + 13 + 11 + 12 + 3 + 3 = 59 characters, so the appended text starts
    // at 59.
    EXPECT_EQ(Get("logs/day/Connect.txt").substr(59), "more");

    // true truncates the existing file.
    ASSERT_TRUE(log.Open(u"\\logs\\day\\Connect.txt", true));
    log.Write("new");
    // Opening again closes the earlier file first.
    ASSERT_TRUE(log.Open(u"\\logs\\other.txt", true));
    log.Write("other");
    log.Close();
    EXPECT_EQ(Get("logs/day/Connect.txt"), "new");
    EXPECT_EQ(Get("logs/other.txt"), "other");
}

TEST(TextWriter, FailedOpenWritesNothing)
{
    C_text_writer log;
    log.WriteLine("before open", true);   // no file: nothing, no failure
    // '*' cannot appear in a file name, so Open fails. The writes after it and both Close calls
    // must do nothing.
    EXPECT_FALSE(log.Open(u"\\bad*name.txt", false));
    log.WriteLine("text", true);
    log.WriteValue("n", 1, true);
    log.Close();
    log.Close();
}
