#include "text_tokens.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextTokens, MatchPrefix) {
    const char *text = "HTTP://host/x";
    const char *cursor = text;
    EXPECT_FALSE(MatchPrefix(cursor, "http://", false, true));
    EXPECT_TRUE(MatchPrefix(cursor, "http://", true, false));
    EXPECT_EQ(cursor, text);
    EXPECT_TRUE(MatchPrefix(cursor, "http://", true, true));
    EXPECT_STREQ(cursor, "host/x");
    EXPECT_FALSE(MatchPrefix(cursor, "hostname", true, true));   // input ends first
    EXPECT_STREQ(cursor, "host/x");

    cursor = "Content-Type: \t text";
    EXPECT_TRUE(MatchKeyword(cursor, "content-type:", true, true));
    EXPECT_STREQ(cursor, "text");

    const char list[] = "get\0post\0po\0put\0";
    cursor = "POST / HTTP/1.1";
    EXPECT_EQ(MatchPrefixList(cursor, list), 1);
    EXPECT_STREQ(cursor, " / HTTP/1.1");
    cursor = "POLL";
    EXPECT_EQ(MatchPrefixList(cursor, list), 2);
    cursor = "head";
    EXPECT_EQ(MatchPrefixList(cursor, list), -1);
    EXPECT_STREQ(cursor, "head");
}

TEST(TextTokens, Readers) {
    Cstr_c out;
    const char *cursor = "\"abc def\"rest";
    EXPECT_TRUE(ReadQuoted(cursor, out, '"'));
    EXPECT_STREQ(out.Chars(), "abc def");
    EXPECT_STREQ(cursor, "rest");
    EXPECT_FALSE(ReadQuoted(cursor, out, '"'));
    cursor = "'open";
    EXPECT_TRUE(ReadQuoted(cursor, out, '\''));   // no closing quote: up to the end
    EXPECT_STREQ(out.Chars(), "open");
    EXPECT_STREQ(cursor, "");

    cursor = "chunked; q";
    EXPECT_TRUE(ReadToken(cursor, out, ATOM_DELIMITERS));
    EXPECT_STREQ(out.Chars(), "chunked");
    EXPECT_STREQ(cursor, "; q");
    cursor = "(comment)";
    EXPECT_FALSE(ReadToken(cursor, out, ATOM_DELIMITERS));
    EXPECT_STREQ(cursor, "(comment)");
    cursor = "ab\tc";
    EXPECT_TRUE(ReadToken(cursor, out, ""));      // control characters always end a token
    EXPECT_STREQ(out.Chars(), "ab");
    cursor = "caf\xE9 x";
    EXPECT_TRUE(ReadToken(cursor, out, ATOM_DELIMITERS));   // bytes above 127 are text
    EXPECT_STREQ(out.Chars(), "caf\xE9");

    cursor = "\"q\"x";
    EXPECT_TRUE(ReadWord(cursor, out, ATOM_DELIMITERS));
    EXPECT_STREQ(out.Chars(), "q");
    cursor = "[1.2.3.4]";
    EXPECT_FALSE(ReadAtom(cursor, out));
    cursor = "example.com";
    EXPECT_TRUE(ReadAtom(cursor, out));
    EXPECT_STREQ(out.Chars(), "example");

    cursor = " \t\r\nx";
    SkipSpaces(cursor);
    EXPECT_STREQ(cursor, "\r\nx");
    SkipWhitespace(cursor);
    EXPECT_STREQ(cursor, "x");
}

// Each delimiter set holds exactly its listed members; control characters end every token.
TEST(TextTokens, DelimiterSets) {
    struct S_set {
        const char *set;
        std::string members;
    };
    const S_set sets[] = {
        {ATOM_DELIMITERS, " ()<>@,;:\\\".[]\x7F"},
        {MIME_TOKEN_DELIMITERS, " ()<>@,;:\\\"/[]?="},
        {LOCATION_DELIMITERS, "()<>\x7F"},
        {ATTRIBUTE_DELIMITERS, " \t\n=()<>@,;\\\".[]\x7F"},
        {ENTITY_DELIMITERS, " =()<>@,;:\\\".[]\x7F"},
    };
    for (const S_set &s : sets) {
        for (int c = 1; c < 256; ++c) {
            char text[3] = {char(c), 'a', 0};
            const char *cursor = text;
            Cstr_c out;
            bool delimiter = c < 32 || s.members.find(char(c)) != std::string::npos;
            EXPECT_EQ(ReadToken(cursor, out, s.set), !delimiter) << s.members << " " << c;
        }
    }
}

TEST(TextTokens, CompareNoCase) {
    EXPECT_EQ(CompareNoCase(u"ABC", u"abc"), 0);
    EXPECT_EQ(CompareNoCase(u"\u00C4\u0141\u0416", u"\u00E4\u0142\u0436"), 0);   // Ä Ł Ж
    EXPECT_EQ(CompareNoCase(u"abc", u"ABD"), -1);
    EXPECT_EQ(CompareNoCase(u"abcd", u"ABC"), 1);
    EXPECT_EQ(CompareNoCase(u"ab", u"abc"), -1);
    EXPECT_EQ(CompareNoCase(u"\uFFFF", u"a"), 1);   // unsigned units
    EXPECT_EQ(CompareNoCaseAscii("ABC", "abc"), 0);
    EXPECT_EQ(CompareNoCaseAscii("\xC4", "\xE4"), -1);   // A-Z only
    EXPECT_EQ(CompareNoCaseAscii("\xE9", "a"), 1);
    EXPECT_EQ(CompareNoCaseAscii("", ""), 0);
}
