// The string template: representations, sharing, copy-on-write, substrings, decimal parsing.
#include "cstr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies exactly Length() units starting at Chars(), so the result does not depend on the
// terminator; it works for any string type that has those two members.
template <class S>
std::u16string Wide(const S &s)
{
    return std::u16string(s.Chars(), s.Length());
}

std::string Narrow(const Cstr_c &s)
{
    return std::string(s.Chars(), s.Length());
}

// A default or null-constructed string still gives a non-null buffer whose first unit is zero, so
// Chars() can be read without a null check, and index 0 (equal to Length) reads that terminator.
TEST(Cstr, EmptyStringHasTerminator)
{
    Cstr_c c;
    Cstr_w w;
    ASSERT_NE(c.Chars(), nullptr);
    ASSERT_NE(w.Chars(), nullptr);
    EXPECT_EQ(c.Chars()[0], 0);
    EXPECT_EQ(w.Chars()[0], 0);
    EXPECT_EQ(c.Length(), 0u);
    EXPECT_EQ(w.Length(), 0u);
    EXPECT_EQ(c[0], 0);
    Cstr_c null_text(nullptr);
    EXPECT_EQ(null_text.Length(), 0u);
}

TEST(Cstr, EmptyTextEqualsNullString)
{
    Cstr_c a, b;
    // An empty assigned text compares equal to a default string in both directions, and EqualsText
    // treats nullptr the same as "".
    b.AssignText("");
    EXPECT_EQ(b.Length(), 0u);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.Equals(a));
    EXPECT_TRUE(a.EqualsText(nullptr));
    EXPECT_TRUE(a.EqualsText(""));
    EXPECT_TRUE(b.EqualsText(nullptr));
    Cstr_c c("x");
    EXPECT_FALSE(c.EqualsText(nullptr));
    EXPECT_FALSE(c.Equals(a));
}

TEST(Cstr, EqualsComparesText)
{
    // d holds a prefix of a, so equal leading units with a different length still compare unequal.
    Cstr_w a(u"abc"), b(u"abc"), c(u"abd"), d(u"ab");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_FALSE(a.Equals(d));
    EXPECT_TRUE(a.EqualsText(u"abc"));
    EXPECT_FALSE(a.EqualsText(u"abcd"));
    // Unsigned comparison: a high unit is not "less" than a letter.
    Cstr_c hi("\xE9");
    EXPECT_FALSE(hi.EqualsText("e"));
}

// Copy construction and assignment share one representation, seen as the same Chars() pointer;
// writing through At first gives the writer its own copy, so the other holders keep the old text.
TEST(Cstr, CopiesShareAndWritersCopy)
{
    Cstr_c a("hello");
    Cstr_c b(a);
    Cstr_c c;
    c = a;
    EXPECT_EQ(a.Chars(), b.Chars());
    EXPECT_EQ(a.Chars(), c.Chars());
    *b.At(0) = 'j';
    EXPECT_EQ(Narrow(a), "hello");
    EXPECT_EQ(Narrow(b), "jello");
    EXPECT_EQ(Narrow(c), "hello");
    EXPECT_NE(a.Chars(), b.Chars());
    // A private representation is written in place.
    const char *before = b.Chars();
    *b.At(1) = 'a';
    EXPECT_EQ(b.Chars(), before);
    EXPECT_EQ(Narrow(b), "jallo");
    // c still shares a's representation, so ToUpper copies it before writing and a stays
    // lowercase.
    c.ToUpper();
    EXPECT_EQ(Narrow(c), "HELLO");
    EXPECT_EQ(Narrow(a), "hello");
}

TEST(Cstr, SelfAssignment)
{
    Cstr_w a(u"text");
    const Cstr_w &same = a;
    // Assigning from itself, or from a pointer into its own buffer, must read the source before
    // the old buffer is let go: "text" from Chars()+1 with count 2 gives "ex", and then AssignText
    // from Chars()+1 gives "x".
    a = same;
    EXPECT_EQ(Wide(a), u"text");
    a.AssignChars(a.Chars() + 1, 2);
    EXPECT_EQ(Wide(a), u"ex");
    a.AssignText(a.Chars() + 1);
    EXPECT_EQ(Wide(a), u"x");
}

TEST(Cstr, AssignChars)
{
    Cstr_c s;
    s.AssignChars("abcdef", 3);
    EXPECT_EQ(Narrow(s), "abc");
    // A null source with a count makes room for that many units without content; the caller fills
    // them through At, and index 4 already holds the terminator.
    s.AssignChars(nullptr, 4);
    ASSERT_EQ(s.Length(), 4u);
    char *p = s.At(0);
    for (int i = 0; i < 4; ++i)
        p[i] = char('w' + i);
    EXPECT_EQ(Narrow(s), "wxyz");
    EXPECT_EQ(s.Chars()[4], 0);
    s.AssignChars("abc", 0);
    EXPECT_EQ(s.Length(), 0u);
    // A count above the limit is clamped.
    s.AssignChars(nullptr, 0xFFFFFFFFu);
    // The clamped length still has its terminator at index CSTR_MAX_LENGTH.
    EXPECT_EQ(s.Length(), CSTR_MAX_LENGTH);
    EXPECT_EQ(s.Chars()[CSTR_MAX_LENGTH], 0);
}

TEST(Cstr, WideAndNarrow)
{
    Cstr_c c;
    // Narrowing keeps a unit that fits in 8 bits (U+00E9 becomes byte 0xE9) and replaces any other
    // unit (U+0141) with the given '?'; widening reads bytes as unsigned, so 0xFF becomes U+00FF.
    c.AssignWide(u"a\u00e9\u0141z", '?');
    EXPECT_EQ(Narrow(c), "a\xE9?z");
    c.AssignWide(nullptr, '?');
    EXPECT_EQ(c.Length(), 0u);
    Cstr_w w;
    w.AssignNarrow("a\xE9\xFF");
    EXPECT_EQ(Wide(w), u"a\u00e9\u00ff");
    w.AssignNarrow(nullptr);
    EXPECT_EQ(w.Length(), 0u);
}

TEST(Cstr, Substrings)
{
    struct Case {
        const char *name;
        Cstr_c (*op)(const Cstr_c &);
        const char *expected;
    };
    // On "abcde", Mid returns "" whenever pos plus count passes the end (Mid(3,3) asks for units 3
    // to 5) and does not wrap for huge values, while Left and Right clamp to the whole text and
    // From past the end is empty.
    static const Case cases[] = {
        {"Mid(2,3)", [](const Cstr_c &s) { return s.Mid(2, 3); }, "cde"},
        {"Mid(3,3)", [](const Cstr_c &s) { return s.Mid(3, 3); }, ""},
        {"Mid(0,5)", [](const Cstr_c &s) { return s.Mid(0, 5); }, "abcde"},
        {"Mid(5,0)", [](const Cstr_c &s) { return s.Mid(5, 0); }, ""},
        {"Mid(1,huge)", [](const Cstr_c &s) { return s.Mid(1, 0xFFFFFFFFu); }, ""},
        {"Mid(huge,1)", [](const Cstr_c &s) { return s.Mid(0xFFFFFFFFu, 2); }, ""},
        {"Left(10)", [](const Cstr_c &s) { return s.Left(10); }, "abcde"},
        {"Left(2)", [](const Cstr_c &s) { return s.Left(2); }, "ab"},
        {"Left(0)", [](const Cstr_c &s) { return s.Left(0); }, ""},
        {"Right(2)", [](const Cstr_c &s) { return s.Right(2); }, "de"},
        {"Right(9)", [](const Cstr_c &s) { return s.Right(9); }, "abcde"},
        {"From(3)", [](const Cstr_c &s) { return s.From(3); }, "de"},
        {"From(9)", [](const Cstr_c &s) { return s.From(9); }, ""},
    };
    Cstr_c s("abcde");
    for (const Case &c : cases)
        EXPECT_EQ(Narrow(c.op(s)), c.expected) << c.name;
    // The whole text is shared, not copied.
    EXPECT_EQ(s.Left(10).Chars(), s.Chars());
    EXPECT_EQ(Narrow(s), "abcde");
}

TEST(Cstr, CaseAndSearch)
{
    Cstr_w w(u"Ab\u00c9\u0161Z");
    // Case changes touch only ASCII letters: U+00C9 and U+0161 pass through both ToLower and
    // ToUpper unchanged.
    w.ToLower();
    EXPECT_EQ(Wide(w), u"ab\u00c9\u0161z");
    w.ToUpper();
    EXPECT_EQ(Wide(w), u"AB\u00c9\u0161Z");
    Cstr_c s("a.b.c");
    // Find gives the first index and FindLast the last; both give -1 when the unit is absent, and
    // so does Find on an empty string.
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.FindLast('.'), 3);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.FindLast('x'), -1);
    Cstr_c empty;
    empty.ToUpper();
    EXPECT_EQ(empty.Find('a'), -1);
    EXPECT_EQ(ToUpperAscii(u'\u0101'), u'\u0101');
    EXPECT_EQ(ToLowerAscii('Q'), 'q');
    EXPECT_EQ(ToUpperAscii('{'), '{');
}

TEST(Cstr, AtOnEmptyString)
{
    Cstr_w w;
    // At(0) on an empty string gives a writable pointer to its terminator, and writing zero there
    // leaves the length at 0.
    char16_t *t = w.At(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t, 0);
    *t = 0;
    EXPECT_EQ(w.Length(), 0u);
}

TEST(Cstr, IndexAtLengthIsTerminator)
{
    Cstr_c s("abc");
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[1], 'b');
}

TEST(Cstr, HundredsOfHolders)
{
    Cstr_c s("shared");
    std::vector<Cstr_c> copies;
    // 254 copies plus s make 255 holders of one representation; the death test below shows that a
    // 256th holder ends the process.
    copies.reserve(254);  // no temporary holders while the vector grows
    for (int i = 0; i < 254; ++i)
        copies.push_back(s);
    EXPECT_EQ(copies.back().Chars(), s.Chars());
    // Releasing a holder makes room for another.
    copies.pop_back();
    copies.push_back(s);
    EXPECT_EQ(Narrow(copies.back()), "shared");
}

TEST(CstrDeathTest, FatalErrors)
{
    Cstr_c s("abc");
    // [] accepts positions up to Length (3 for "abc"), so 4 is fatal; each failure exits with code
    // 1 and a message that names the position.
    EXPECT_EXIT(s[4], testing::ExitedWithCode(1), "Cstr\\[\\] bad pos \\(4\\)");
    EXPECT_EXIT(s.At(5), testing::ExitedWithCode(1), "Cstr::At bad pos \\(5\\)");
    Cstr_w w;
    EXPECT_EXIT(w[1], testing::ExitedWithCode(1), "Cstr\\[\\] bad pos \\(1\\)");
    EXPECT_EXIT(
        {
            std::vector<Cstr_c> copies(255, s);
        },
        testing::ExitedWithCode(1), "Cstr rep overflow");
}

TEST(ParseDecimal, Table)
{
    struct Case {
        const char *text;
        bool is_signed;
        bool ok;
        uint32_t value;
    };
    // A signed parse takes a single '-' anywhere ("12-3" gives -123, "5-" gives -5) and rejects a
    // second one. On failure, v holds the digits read so far: "12a" gives 12, and "4294967296"
    // gives 429496729 because the digit that would overflow is not added. The signed limit is
    // 2147483647, so "-2147483648" fails too.
    static const Case cases[] = {
        {"12-3", true, true, uint32_t(-123)},
        {"5-", true, true, uint32_t(-5)},
        {"-", true, false, 0},
        {"", true, false, 0},
        {"", false, false, 0},
        {"0", false, true, 0},
        {"4294967295", false, true, 4294967295u},
        {"4294967296", false, false, 429496729u},
        {"2147483647", true, true, 2147483647u},
        {"2147483648", true, false, 214748364u},
        {"-2147483648", true, false, 214748364u},
        {"-7", false, false, 0},
        {"1-2-3", true, false, 12},
        {"12a", true, false, 12},
        {" 1", true, false, 0},
        {"+1", true, false, 0},
    };
    for (const Case &c : cases) {
        // Every case expects a specific value, so this marker proves that v is written even on
        // failure.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(ParseDecimal(c.text, v, c.is_signed), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // All texts are ASCII, so widening them char by char gives the same text for the char16_t
        // overload.
        std::u16string wide(c.text, c.text + strlen(c.text));
        v = 0xDEADBEEF;
        EXPECT_EQ(ParseDecimal(wide.c_str(), v, c.is_signed), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int32_t i = 0;
    EXPECT_TRUE(Cstr_w(u"-42").ToInt(i));
    EXPECT_EQ(i, -42);
    uint32_t u = 0;
    // ToUint parses unsigned, so the '-' that ToInt accepts makes it fail.
    EXPECT_FALSE(Cstr_c("-42").ToUint(u));
    EXPECT_TRUE(Cstr_c("42").ToUint(u));
    EXPECT_EQ(u, 42u);
}

} // namespace
