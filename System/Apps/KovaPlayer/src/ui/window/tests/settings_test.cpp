// The settings reader and writer over a chain of their own (string fields, links, wrapping).
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "cehost.h"
#include "settings.h"

namespace {

const std::string &g_root = cehost::UseFreshDevice("ui_settings");

struct S_test_record {
    int32_t first;
    Cstr_c name;
    Cstr_w title;
    uint8_t last;
};

const S_setting_desc second_table[] = {
    {SETTING_WSTR, offsetof(S_test_record, title), "title"},
    {SETTING_BYTE, offsetof(S_test_record, last), "last"},
    {},
};
const S_setting_desc first_table[] = {
    {SETTING_INT, offsetof(S_test_record, first), "first"},
    {SETTING_CSTR, offsetof(S_test_record, name), "name"},
    S_setting_desc(second_table),
};

std::string Get(const std::string &rel)
{
    std::ifstream in(g_root + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Settings, StringFieldsAndChainSearch)
{
    S_test_record r{-7, Cstr_c("plain"), Cstr_w(u"\u00DCber \u20AC"), 9};
    ASSERT_TRUE(WriteSettingsFile(u"\\cfg\\deep\\config.txt", first_table, &r));
    EXPECT_EQ(Get("cfg/deep/config.txt"),
              "first=-7\nname=plain\ntitle=\xC3\x9C" "ber \xE2\x82\xAC\nlast=9\n");

    // Keys in reverse order: each search wraps from the end of the chain to its start.
    std::ofstream(g_root + "/cfg/deep/config.txt", std::ios::binary)
        << "last=4\ntitle=\xD0\x96\nname=x=y\nfirst=12\nlast=5\n";
    S_test_record back{0, Cstr_c(), Cstr_w(), 0};
    ASSERT_TRUE(ReadSettingsFile(u"\\cfg\\deep\\config.txt", first_table, &back));
    EXPECT_EQ(back.first, 12);
    EXPECT_STREQ(back.name.Chars(), "x=y");
    EXPECT_EQ(std::u16string(back.title.Chars()), u"\u0416");
    EXPECT_EQ(back.last, 5);

    // A file that cannot be created: nothing is written, and the caller hears of it.
    std::ofstream(g_root + "/blocker") << "x";
    EXPECT_FALSE(WriteSettingsFile(u"\\blocker\\config.txt", first_table, &r));
}
