#include "url.h"

#include <gtest/gtest.h>

#include <string>

TEST(Url, SkipUrlScheme) {
    EXPECT_STREQ(SkipUrlScheme("http://h/x"), "h/x");
    EXPECT_STREQ(SkipUrlScheme("HTTPS://h"), "h");
    EXPECT_STREQ(SkipUrlScheme("ftp://h"), "ftp://h");
    EXPECT_STREQ(SkipUrlScheme("http:/h"), "http:/h");
}

TEST(Url, SplitUrlBase) {
    struct S_case {
        const char *url, *base;
    };
    const S_case cases[] = {
        {"http://host:8080/a/b.html?q=1&r=/x", "http://host:8080/a/"},   // the port stays
        {"http://user:1234@host/a/b", "http://user:1234@host/a/"},            // and a password
        {"https://host", "https://host/"},
        {"https://host:443", "https://host:443/"},
        {"HTTP://host/a/", "HTTP://host/a/"},
        {"http://host/a?", "http://host/"},        // a last '?' goes with the last segment
        {"http://host/a/b", "http://host/a/"},
        {"http://host/t/12:30/x.html", "http://host/t/12:30/"},   // a colon in the path stays
        {"http://host:/a/b", "http://host:/a/"},   // no digits: not a port
        {"http://host?x", "http://host/"},
    };
    for (const S_case &c : cases) {
        Cstr_c base = "unchanged";
        SplitUrlBase(Cstr_c(c.url), base);
        EXPECT_STREQ(base.Chars(), c.base) << c.url;
    }
    Cstr_c base = "unchanged";
    SplitUrlBase(Cstr_c("ftp://host/a/b"), base);
    EXPECT_STREQ(base.Chars(), "unchanged");
    SplitUrlBase(Cstr_c("relative/x"), base);
    EXPECT_STREQ(base.Chars(), "unchanged");
}

TEST(Url, ResolveRelativeUrl) {
    struct S_case {
        const char *base, *link, *result;
    };
    const S_case cases[] = {
        {"http://h/a/b/", "/x", "http://h/x"},
        {"http://h/a/b/", "../x", "http://h/a/x"},
        {"http://h/a/b/", "../../x", "http://h/x"},
        {"http://h/a/b/", "../../../x", "http://h/x"},   // never above the root
        {"http://h/a/b/", "x", "http://h/a/b/x"},
        {"http://h/a/b/", "./x", "http://h/a/b/./x"},
        {"http://h/a/b/", "https://o/z", "https://o/z"},
        {"http://h/a/b/", "HTTP://o", "HTTP://o"},
        {"http://h/", "../x", "http://h/x"},
        {"https://h/", "/", "https://h/"},
    };
    for (const S_case &c : cases) {
        Cstr_c link = c.link;
        ResolveRelativeUrl(Cstr_c(c.base), link);
        EXPECT_STREQ(link.Chars(), c.result) << c.base << " + " << c.link;
    }
}

TEST(Url, FileNameFromUrl) {
    struct S_case {
        const char *url, *name;
    };
    const S_case cases[] = {
        {"http://h/a/b%20c.html?x=1/y", "b%20c.html"},
        {"http://h/a/", ""},
        {"http://h/dir\\f*l:e|.txt", "f_l_e_.txt"},
        {"http://h/\"q\"<>", "_q___"},
        {"http://h/caf\xC3\xA9\x01~", "caf___~"},
        {"name", "name"},
        {"", ""},
    };
    for (const S_case &c : cases) {
        Cstr_c out = "old";
        FileNameFromUrl(out, c.url);
        EXPECT_STREQ(out.Chars(), c.name) << c.url;
    }
}
