// Deferred formatting: the formatter's rules in both character widths, the parameter list and the
// string states around a pending format.
#include "xstr.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

enum { CH8, CH16, INT, UINT, TEXT };

// Every integer kind travels widened to int64_t. text is used only for TEXT.
struct Param {
    int kind;
    int64_t value;
    const char *text;
};

Param I(int32_t v) { return {INT, v, nullptr}; }
Param U(uint32_t v) { return {UINT, v, nullptr}; }
Param C(char c) { return {CH8, c, nullptr}; }
Param T(const char *t) { return {TEXT, 0, t}; }

// Widens ASCII byte by byte. The uint8_t cast keeps bytes above 0x7F non-negative, so one table
// serves both widths.
template <class Ch>
std::basic_string<Ch> Str(const char *ascii)
{
    std::basic_string<Ch> s;
    for (; *ascii; ++ascii)
        s += Ch(uint8_t(*ascii));
    return s;
}

template <class Ch>
void Add(Cstr<Ch> &s, const Param &p)
{
    switch (p.kind) {
    case CH8: s << char(p.value); break;
    case CH16: s << char16_t(p.value); break;
    case INT: s << int32_t(p.value); break;
    case UINT: s << uint32_t(p.value); break;
    // Text is passed as a string of the same width.
    case TEXT: s << Cstr<Ch>(Str<Ch>(p.text).c_str()); break;
    }
}

template <class Ch>
std::basic_string<Ch> Read(const Cstr<Ch> &s)
{
    return std::basic_string<Ch>(s.Chars(), s.Length());
}

// Format (null = none) with parameters, on a string holding start.
template <class Ch>
std::basic_string<Ch> Expand(const char *start, const char *format, const std::vector<Param> &params)
{
    Cstr<Ch> s;
    if (start)
        s = Str<Ch>(start).c_str();
    if (format)
        s.AppendFormat(Str<Ch>(format).c_str());
    for (const Param &p : params)
        Add(s, p);
    return Read(s);
}

struct Case {
    const char *start;
    const char *format;
    std::vector<Param> params;
    const char *expected;
};

// % takes the next parameter. %% and ## are literal. With no parameter left, output stops at the
// next placeholder ("a%b" gives "a"). Spare parameters are appended after the format ("v%" gives
// "v123"). Among options, the last of 0 and space sets the padding. "#x2y" acts as width 2. Zero
// padding goes after the sign and space padding before the digits. "#10" gives no width of ten.
// Text ignores the options.
const Case CASES[] = {
    // concatenation without a format
    {"abc", nullptr, {I(5)}, "abc5"},
    {nullptr, nullptr, {T("\\dir\\"), T("config.txt")}, "\\dir\\config.txt"},
    {nullptr, nullptr, {}, ""},
    {"abc", nullptr, {T("")}, "abc"},
    // placeholders and escapes
    {nullptr, "%", {I(5)}, "5"},
    {nullptr, "100%%", {}, "100%"},
    {nullptr, "a##b", {}, "a#b"},
    {nullptr, "a%b", {}, "a"},
    {nullptr, "a%b", {I(1), I(2)}, "a1b2"},
    {nullptr, "v%", {I(1), I(2), I(3)}, "v123"},
    {nullptr, "x#5", {}, "x"},
    {nullptr, "#%", {I(5)}, "5"},
    {nullptr, "%#", {I(5)}, "5"},
    {nullptr, "% #%%%", {T("abc"), I(50)}, "abc 50%"},
    {"pre:", "[%]", {I(1)}, "pre:[1]"},
    // numbers under options
    {nullptr, "#02%", {I(7)}, "07"},
    {nullptr, "#02%", {I(123)}, "123"},
    {nullptr, "#02%", {I(-7)}, "-7"},
    {nullptr, "#03%", {I(-7)}, "-07"},
    {nullptr, "#05%", {I(-42)}, "-0042"},
    {nullptr, "# 5%", {I(-42)}, "-  42"},
    {nullptr, "#4%", {I(42)}, "  42"},
    {nullptr, "#10%", {I(5)}, "5"},
    {nullptr, "#10%", {I(12)}, "12"},
    {nullptr, "#0 3%", {I(5)}, "  5"},
    {nullptr, "# 03%", {I(5)}, "005"},
    {nullptr, "#x2y%", {I(5)}, " 5"},
    {nullptr, "#3%", {U(0)}, "  0"},
    {nullptr, "%", {I(INT_MIN)}, "-2147483648"},
    {nullptr, "#012%", {I(INT_MIN)}, "-02147483648"},
    {nullptr, "%", {U(4294967295u)}, "4294967295"},
    {nullptr, "%", {I(-1)}, "-1"},
    {nullptr, "#03%", {T("ab")}, "ab"},
    // as the system uses them
    {nullptr, "Font\\#02%x#02%.pcx", {I(8), I(16)}, "Font\\08x16.pcx"},
    {nullptr, "#%%:#02%:#02%", {C('-'), I(1), I(2), I(3)}, "-1:02:03"},
    {nullptr, "% (%)", {T("Failed"), U(5)}, "Failed (5)"},
};

template <class Ch>
void CheckTable()
{
    for (const Case &c : CASES)
        EXPECT_EQ(Expand<Ch>(c.start, c.format, c.params), Str<Ch>(c.expected))
            << (c.format ? c.format : "(no format)") << " -> " << c.expected;
}

TEST(Xstr, FormatterTable8) { CheckTable<char>(); }
TEST(Xstr, FormatterTable16) { CheckTable<char16_t>(); }

TEST(Xstr, AppendFormatAfterFormat)
{
    Cstr_c s;
    // Format replaces the content. AppendFormat then appends to the formatted result.
    s.Format("Fps: %.%") << 25 << 3;
    s.AppendFormat("  (%)") << 7;
    EXPECT_EQ(Read(s), "Fps: 25.3  (7)");
    Cstr_w w;
    w.Format(u"%") << 1;
    // The second Format discards the first result entirely.
    w.Format(u"<%>") << 2;
    EXPECT_EQ(Read(w), u"<2>");
}

TEST(Xstr, CharactersAcrossWidths)
{
    Cstr_w w;
    w << char('\xE9');
    ASSERT_EQ(w.Length(), 1u);
    // A char above 0x7F widens with its sign here: '\xE9' gives 0xFFE9. A Cstr_c text, below,
    // widens as Latin-1.
    EXPECT_EQ(w.Chars()[0], 0xFFE9);
    Cstr_c c;
    // A single unit keeps only its low byte, 0x41.
    c << char16_t(0x0141);
    ASSERT_EQ(c.Length(), 1u);
    EXPECT_EQ(uint8_t(c.Chars()[0]), 0x41);
    // Texts of the other width: bytes widen as Latin-1, units keep their low 8 bits.
    w.Clear();
    w << Cstr_c("\xE9!");
    EXPECT_EQ(Read(w), u"\u00e9!");
    c.Clear();
    c << Cstr_w(u"\u0141b");
    EXPECT_EQ(Read(c), "\x41" "b");
}

TEST(Xstr, OptionLimit)
{
    // 58 option characters are allowed.
    std::string opts(57, '0');
    // "#" followed by 57 zeros and then '3' makes 58 option characters, the most allowed.
    std::string format = "#" + opts + "3%";
    EXPECT_EQ(Expand<char>(nullptr, format.c_str(), {I(5)}), "005");
    EXPECT_EQ(Expand<char16_t>(nullptr, format.c_str(), {I(5)}), u"005");
    // A width beyond the number field is clamped to it.
    std::string wide = Expand<char>(nullptr, "#999%", {I(-1)});
    EXPECT_EQ(wide.size(), 512u);
    EXPECT_EQ(wide.substr(0, 2), "- ");
    EXPECT_EQ(wide.back(), '1');
    // A width that overflows while being read is clamped the same way.
    EXPECT_EQ(Expand<char>(nullptr, "#99999999999999999999%", {U(7)}).size(), 512u);
}

TEST(Xstr, PendingFormatDroppedByAssignment)
{
    Cstr_c s("abc");
    // A parameter added without a format stays pending until the string is read. Each assignment
    // below discards it.
    s << 5;
    s = "x";
    EXPECT_EQ(Read(s), "x");
    s << 5;
    s.Clear();
    EXPECT_EQ(s.Length(), 0u);
    Cstr_c other("o");
    s << 6;
    s = other;
    EXPECT_EQ(Read(s), "o");
    s << 7;
    s.AssignChars("ab", 2);
    EXPECT_EQ(Read(s), "ab");
    // Destroyed unread.
    {
        Cstr_w w(u"q");
        // A string holding a pending format is destroyed without being read.
        w.Format(u"%") << 1;
    }
}

// A string formatted with its own text as the format (its only holder): the text is released
// only after the format was copied.
TEST(Xstr, FormatTakesItsOwnText)
{
    Cstr_c s("a%b");
    s.Format(s.Chars()) << 1;
    EXPECT_EQ(Read(s), "a1b");
    Cstr_w w(u"#02%:#02%");
    w.Format(w.Chars()) << 1 << 2;
    EXPECT_EQ(Read(w), Str<char16_t>("01:02"));
}

TEST(Xstr, ReadsApplyThePendingFormat)
{
    Cstr_c a("abc");
    // shared holds the same text as a before a changes.
    Cstr_c shared(a);
    a << 1;
    // A copy of a pending string gets its text; the shared previous text stays as it was.
    Cstr_c b(a);
    EXPECT_EQ(Read(b), "abc1");
    EXPECT_EQ(Read(shared), "abc");
    a << 2;
    // Equals and Find also apply the pending parameters first.
    EXPECT_TRUE(a.Equals(Cstr_c("abc12")));
    a << 3;
    EXPECT_EQ(a.Find('3'), 5);
    a << 4;
    Cstr_c c;
    c = a;
    EXPECT_EQ(Read(c), "abc1234");
    // A string added to itself.
    Cstr_c s("ab");
    // The operand is read with its current text, so "ab" << "ab" gives "abab". Next, "abab" << 1
    // makes "abab1", and appending that gives "abab1abab1".
    s << s;
    EXPECT_EQ(Read(s), "abab");
    s << 1 << s;
    EXPECT_EQ(Read(s), "abab1abab1");
    // An empty result of a format keeps the previous text.
    Cstr_c e("keep");
    // An empty or null format adds nothing.
    e.AppendFormat("");
    EXPECT_EQ(Read(e), "keep");
    e.AppendFormat(nullptr);
    EXPECT_EQ(Read(e), "keep");
}

// Enough parameters to leave the inline area and grow the heap area several times, texts long
// and short, checked against the same text built directly.
template <class Ch>
void CheckManyParams()
{
    Cstr<Ch> s;
    std::basic_string<Ch> expected;
    std::string big(300, 'x');
    for (int i = 0; i < 400; ++i) {
        switch (i % 5) {
        case 0:
            s << int32_t(-i);
            expected += Str<Ch>(std::to_string(-i).c_str());
            break;
        case 1: {
            // The length i % 13 can be 0, so empty texts are included.
            std::string t(size_t(i % 13), char('a' + i % 26));
            s << Cstr<Ch>(Str<Ch>(t.c_str()).c_str());
            expected += Str<Ch>(t.c_str());
            break;
        }
        case 2:
            s << char('A' + i % 26);
            expected += Ch('A' + i % 26);
            break;
        case 3:
            // The product wraps in 32 bits, and the expected text wraps the same way.
            s << uint32_t(i * 1000003u);
            expected += Str<Ch>(std::to_string(uint32_t(i * 1000003u)).c_str());
            break;
        case 4:
            // The 300-character text is added for i = 4, 44, …, 364, ten times.
            if (i % 40 == 4) {
                s << Cstr<Ch>(Str<Ch>(big.c_str()).c_str());
                expected += Str<Ch>(big.c_str());
            }
            break;
        }
    }
    EXPECT_EQ(Read(s), expected);
}

TEST(Xstr, ManyParameters8) { CheckManyParams<char>(); }
TEST(Xstr, ManyParameters16) { CheckManyParams<char16_t>(); }

TEST(Xstr, ManyPlaceholdersWithOptions)
{
    Cstr_w s;
    std::string format, expected;
    for (int i = 0; i < 60; ++i) {
        format += "#03%|";
        char buf[16];
        // The snprintf pattern "%03d|" gives the same text as "#03%|".
        snprintf(buf, sizeof buf, "%03d|", i);
        expected += buf;
    }
    s.Format(Str<char16_t>(format.c_str()).c_str());
    for (int i = 0; i < 60; ++i)
        s << int32_t(i);
    EXPECT_EQ(Read(s), Str<char16_t>(expected.c_str()));
}

TEST(Xstr, ResultCutAtTheStringLimit)
{
    Cstr_c s;
    // Sets a length of CSTR_MAX_LENGTH - 3 with no source text. memset then fills the characters.
    s.AssignChars(nullptr, CSTR_MAX_LENGTH - 3);
    memset(s.At(0), 'a', CSTR_MAX_LENGTH - 3);
    // Only three characters fit, so "123456" is cut to "123". The last four characters are "a123",
    // and later parameters add nothing.
    s << 123456;
    ASSERT_EQ(s.Length(), CSTR_MAX_LENGTH);
    EXPECT_EQ(std::string(s.Chars() + CSTR_MAX_LENGTH - 4), "a123");
    s << 7;
    EXPECT_EQ(s.Length(), CSTR_MAX_LENGTH);
}

TEST(XstrDeathTest, FormatErrors)
{
    // A format error prints its message and exits with code 1. Here "x#5" has a parameter to place
    // but no closing %.
    EXPECT_EXIT(Expand<char>(nullptr, "x#5", {I(1)}), testing::ExitedWithCode(1),
                "C_xstr: # without matching % in format string");
    // The format ends before the # finds its %.
    EXPECT_EXIT(Expand<char16_t>(nullptr, "#12", {I(1)}), testing::ExitedWithCode(1),
                "C_xstr: # without matching % in format string");
    // 59 option characters is one over the limit.
    std::string format = "#" + std::string(59, '1') + "%";
    EXPECT_EXIT(Expand<char>(nullptr, format.c_str(), {I(1)}), testing::ExitedWithCode(1),
                "C_xstr: format params too long");
}

} // namespace
