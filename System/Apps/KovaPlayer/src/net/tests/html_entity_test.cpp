/*
 * Checks the HTML entity decoder and the tag attribute parser. DecodeHtmlEntity takes a cursor
 * placed just after an '&'. For a reference it knows, it returns the code and moves the cursor
 * past it; otherwise it returns 38, which is '&', and leaves the cursor where it was. The
 * full-table check runs Python's html.entities to list every standard name. It confirms that the
 * 125 known entries decode to the standard code, or to the reader's own code listed in exceptions,
 * and that every other standard name is refused.
 */
#include "html_entity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "run_python.h"

namespace {

using run_python::RunPython;

// The named references the reader knows, and where its codes differ from the standard.
const char *const known_names[] = {
    "nbsp", "amp", "not", "apos", "quot", "lt", "gt", "iexcl", "cent", "pound", "curren", "yen",
    "brvbar", "sect", "uml", "copy", "plusmn", "euro", "hellip", "deg", "ordf", "shy", "cedil",
    "ordm", "frac14", "frac12", "frac34", "laquo", "raquo", "reg", "acute", "micro", "middot",
    "middot", "iquest", "divide", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig",
    "aelig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc",
    "iuml", "ntilde", "eth", "ograve", "oacute", "ocirc", "otilde", "ouml", "oslash", "ugrave",
    "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml", "OElig", "oelig", "Scaron", "scaron",
    "circ", "tilde", "ensp", "emsp", "thinsp", "zwnj", "zwj", "lrm", "rlm", "ndash", "mdash",
    "lsquo", "rsquo", "sbquo", "ldquo", "rdquo", "bdquo", "dagger", "Dagger", "permil", "lsaquo",
    "rsaquo",
};
// Names where the reader gives its own plain code in place of the standard one, for example nbsp
// gives 32 rather than 160 and euro gives 128 rather than 8364.
const std::map<std::string, uint32_t> exceptions = {
    {"nbsp", 32}, {"not", 45}, {"uml", 34}, {"euro", 128}, {"hellip", 133}, {"acute", 39},
    {"middot", 149}, {"iquest", 63}, {"times", 120}, {"tilde", 126}, {"lsquo", 39},
    {"rsquo", 39}, {"sbquo", 44}, {"ldquo", 34}, {"rdquo", 34}, {"bdquo", 34}, {"dagger", 43},
    {"Dagger", 43}, {"lsaquo", 60}, {"rsaquo", 62},
};

}  // namespace

// Every name of Python's table: the known ones give the standard code (or the listed
// exception) and consume the ';', the others leave the text alone and give '&'.
TEST(HtmlEntity, AgainstPythonTable) {
    // The array lists "middot" twice, so this count is of array entries and is one more than the
    // number of distinct names in the set.
    EXPECT_EQ(sizeof known_names / sizeof *known_names, 125u);
    // name2codepoint has no "apos", so its code is taken from Python's html5 table before the
    // sorted table is printed as "name code" lines.
    std::string out = RunPython(
        "import html.entities as h\n"
        "table = dict(h.name2codepoint)\n"
        "table['apos'] = ord(h.html5['apos;'])\n"
        "for name, code in sorted(table.items()):\n"
        "    print(name, code)\n");
    std::set<std::string> known(std::begin(known_names), std::end(known_names));
    std::set<std::string> seen;
    const char *p = out.c_str();
    char name[64];
    unsigned code;
    int used;
    // %n stores how many characters were read, so p moves forward one line at a time. The loop
    // stops when two fields can no longer be read, at the end of the output; %63s keeps each name
    // within the 64-byte buffer.
    while (sscanf(p, "%63s %u\n%n", name, &code, &used) == 2) {
        p += used;
        seen.insert(name);
        // The trailing ";rest" shows whether exactly the one ';' after the name is consumed.
        std::string text = std::string(name) + ";rest";
        const char *cursor = text.c_str();
        uint32_t got = DecodeHtmlEntity(cursor);
        if (known.count(name)) {
            auto e = exceptions.find(name);
            EXPECT_EQ(got, e != exceptions.end() ? e->second : code) << name;
            EXPECT_STREQ(cursor, "rest") << name;
        } else {
            EXPECT_EQ(got, 38u) << name;
            EXPECT_EQ(cursor, text.c_str()) << name;
        }
    }
    // Guards against Python printing a short or empty table, which would otherwise let every check
    // pass.
    EXPECT_GT(seen.size(), 250u);
    for (const std::string &n : known)
        EXPECT_TRUE(seen.count(n)) << n;   // every known name is a standard one
}

// '#' starts a decimal reference and "#x" or "#X" a hex one, read up to the first character that
// is not a digit. The ';' is consumed only when it comes next. Empty text gives 0, unlike the 38
// given for a reference that is not recognised.
TEST(HtmlEntity, Forms) {
    struct S_case {
        const char *text;
        uint32_t code;
        const char *rest;   // null: the cursor stays where it was
    };
    const S_case cases[] = {
        {"#x41;b", 65, "b"},
        {"#X4a", 0x4A, ""},
        {"#65;", 65, ""},
        {"#8364x", 8364, "x"},
        {"amp;x", 38, "x"},
        {"amp x", 38, " x"},          // the ';' is optional
        {"lt;;", 60, ";"},            // only one ';' is consumed
        {"AMP;", 38, nullptr},        // names are case-sensitive
        {"Agrave;", 192, ""},
        {"agrave;", 224, ""},
        {"unknown;", 38, nullptr},
        {"#;", 38, nullptr},          // '#' without digits is read as a name
        {"#x;", 38, nullptr},
        {"; x", 38, " x"},            // no name at all
        {" x", 38, " x"},
        {"", 0, ""},
    };
    for (const S_case &c : cases) {
        const char *cursor = c.text;
        EXPECT_EQ(DecodeHtmlEntity(cursor), c.code) << c.text;
        // When rest is null, the cursor must still equal the start of the text.
        EXPECT_STREQ(cursor, c.rest ? c.rest : c.text) << c.text;
    }
}

// The name is always lowercased, and the lower flag also lowercases the value. Spaces, CR, LF and
// tab before the name are skipped, and single or double quotes around the value are removed. A
// bare name succeeds with an empty value, while '=' followed by no value fails.
TEST(HtmlEntity, ParseAttribute) {
    struct S_case {
        const char *text;
        bool lower;
        bool ok;
        const char *name, *value, *rest;
    };
    const S_case cases[] = {
        {" HREF = \"A.html\" >", false, true, "href", "A.html", " >"},
        {" HREF = \"A.html\" >", true, true, "href", "a.html", " >"},
        {"checked>", false, true, "checked", "", ">"},
        {"\r\n\talt='x y'/>", false, true, "alt", "x y", "/>"},
        {"width=100>", false, true, "width", "100", ">"},
        {"a= >", false, false, "a", "", ">"},
        {"=x", false, false, "", "", "=x"},
        {"", false, false, "", "", ""},
    };
    for (const S_case &c : cases) {
        const char *cursor = c.text;
        // value starts as "old", so "checked" shows that a bare attribute clears it to empty.
        Cstr_c name, value = "old";
        EXPECT_EQ(ParseAttribute(cursor, name, value, c.lower), c.ok) << c.text;
        // After a failure only the result is checked; name, value and cursor are not compared.
        if (c.ok) {
            EXPECT_STREQ(name.Chars(), c.name) << c.text;
            EXPECT_STREQ(value.Chars(), c.value) << c.text;
            EXPECT_STREQ(cursor, c.rest) << c.text;
        }
    }
}
