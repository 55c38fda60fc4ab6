#include "charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "run_python.h"

namespace {

using run_python::RunPython;

// Python's decoding of bytes 0x80-0xFF (-1 where the codec has no character).
std::map<std::string, std::vector<int>> DecodeWithPython(const std::vector<std::string> &codecs) {
    // Codec names are pasted into a Python list literal, and Python accepts the trailing comma
    // after the last name.
    std::string program = "for c in [";
    for (auto &c : codecs)
        program += "'" + c + "',";
    program +=
        "]:\n"
        "    out = []\n"
        "    for b in range(0x80, 0x100):\n"
        "        try: out.append(ord(bytes([b]).decode(c)))\n"
        "        except UnicodeDecodeError: out.append(-1)\n"
        "    print(c, *out)\n";
    // The output has one line per codec: the name, then 128 integers for bytes 0x80-0xFF.
    std::string text = RunPython(program);
    std::map<std::string, std::vector<int>> result;
    size_t pos = 0;
    while (pos < text.size()) {
        // print ends every line with a newline, so each line, including the last, is cut at its
        // own '\n'.
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        char name[32];
        int used = 0;
        // %31s keeps the name inside the buffer, and %n records where the name ends, so the
        // numbers are read from right after it.
        sscanf(line.c_str(), "%31s%n", name, &used);
        std::vector<int> values;
        const char *p = line.c_str() + used;
        int v, n;
        // %n advances p past each number and the spaces before it, and the -1 markers parse as
        // negative ints. The loop stops when sscanf finds no more numbers.
        while (sscanf(p, "%d%n", &v, &n) == 1)
            values.push_back(v), p += n;
        // A codec listed by several cases, such as latin-1 five times, is printed once per
        // listing, and each line overwrites the entry with the same values.
        result[name] = values;
    }
    return result;
}

// The common 0x80-0x9F table (bytes not listed stay).
const std::map<int, int> common = {
    {0x80, 'E'}, {0x82, ','}, {0x84, '"'}, {0x88, '^'}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, '<'},
    {0x8C, 0x15A}, {0x8D, 0x164}, {0x8E, 0x17D}, {0x8F, 0x179}, {0x91, '\''}, {0x92, '\''},
    {0x93, '"'}, {0x94, '"'}, {0x96, 0xFB}, {0x97, '-'}, {0x98, '~'}, {0x9A, 0x161}, {0x9B, '>'},
    {0x9C, 0x15B}, {0x9D, 0x165}, {0x9E, 0x17E}, {0x9F, 0x17A},
};

// The expected code page for one charset id, in the layers applied by the test below.
struct S_page_case {
    E_charset id;
    const char *codec;        // Python's codec for the bytes the page follows
    int follow_from, follow_to;   // the range where the codec is followed (outside: as is)
    std::map<int, int> own;   // the page's own values; -2 = the byte stays as it is
};

}  // namespace

TEST(Charset, AgainstPythonCodecs) {
    // STAY is distinct from Python's -1 and marks a byte that keeps its own value even inside the
    // follow range.
    const int STAY = -2;
    const std::vector<S_page_case> cases = {
        {CHARSET_LATIN1, "latin-1", 0xA0, 0xFF, {}},
        {CHARSET_UNKNOWN, "latin-1", 0xA0, 0xFF, {}},
        {CHARSET_UTF8, "latin-1", 0xA0, 0xFF, {}},
        {E_charset(11), "latin-1", 0xA0, 0xFF, {}},
        {CHARSET_EUC_KR, "latin-1", 0xA0, 0xFF, {}},
        {CHARSET_ISO_8859_2, "iso8859_2", 0xA0, 0xFF,
         {{0xA2, STAY}, {0xB2, STAY}, {0xB7, STAY}, {0xD0, STAY}, {0xF0, STAY}, {0xF5, STAY},
          {0xA8, '"'}, {0xBD, '"'}, {0xAD, '-'}, {0xFF, '\''}}},
        {CHARSET_WINDOWS_1250, "cp1250", 0xA0, 0xFF,
         {{0xA1, STAY}, {0xA2, STAY}, {0xB2, STAY}, {0xBD, STAY}, {0xD0, STAY}, {0xF0, STAY},
          {0xF5, STAY}, {0xFF, '\''}, {0x8A, 0x160}}},
        {CHARSET_WINDOWS_1251, "cp1251", 0xC0, 0xFF,
         {{0xA8, 0x401}, {0xAA, 0x404}, {0xAF, 0x407}, {0xB2, 0x406}, {0xB3, 0x456},
          {0xB8, 0x451}, {0xBA, 0x454}, {0xBF, 0x457}}},
        {CHARSET_ISO_8859_9, "iso8859_9", 0xA0, 0xFF, {}},
        // Greek: one range rule (byte + 0x2D0) without the codec's holes and signs.
        {CHARSET_ISO_8859_7, "iso8859_7", 0xB8, 0xFF,
         {{0xA2, 'A'}, {0xBB, 0x38B}, {0xBD, 0x38D}, {0xD2, 0x3A2}, {0xFF, 0x3CF}}},
        {CHARSET_KOI8_R, "koi8_r", 0xC0, 0xFF,
         {{0xA3, 0x451}, {0xB3, 0x401}, {0xBF, 0xA9}, {0x9A, 0xA0}, {0x9C, 0xB0}, {0x9D, 0xB2},
          {0x9E, 0xB7}, {0x9F, 0xF7}}},
        {CHARSET_ISO_8859_5, "iso8859_5", 0xA0, 0xFF, {}},
        {CHARSET_ISO_8859_13, "iso8859_13", 0xA0, 0xFF,
         {{0xA1, '"'}, {0xA5, '"'}, {0xB4, STAY}, {0xFF, '\''}}},
    };
    std::vector<std::string> codecs;
    for (auto &c : cases)
        codecs.push_back(c.codec);
    // A single Python run decodes every case's codec.
    auto decoded = DecodeWithPython(codecs);
    for (auto &c : cases) {
        const std::vector<int> &ref = decoded[c.codec];
        // One value per byte from 0x80 to 0xFF.
        ASSERT_EQ(ref.size(), 128u) << c.codec;
        // Precedence, traced for Windows-1251: 0xA8 is an own override and gives 0x401. 0xC0 lies
        // in the follow range and takes the cp1251 value. 0x80 lies below that range and takes 'E'
        // from `common`. 0x85 matches no layer and stays 0x85.
        for (int b = 0x80; b <= 0xFF; ++b) {
            int expected = b;
            auto own = c.own.find(b);
            if (own != c.own.end())
                expected = own->second == STAY ? b : own->second;
            else if (b >= c.follow_from && b <= c.follow_to)
                expected = ref[b - 0x80];
            else if (common.count(b))
                expected = common.at(b);
            // Every Greek byte from 0xB8 must be an override or equal byte + 0x2D0 in the codec,
            // so one offset rule covers the range. For example, 0xC1 must decode to 0x391.
            if (c.id == CHARSET_ISO_8859_7 && b >= 0xB8) {
                EXPECT_TRUE(own != c.own.end() || ref[b - 0x80] == b + 0x2D0) << b;
            }
            EXPECT_EQ(int(CharsetByteToUnicode(b, c.id)), expected)
                << "id " << c.id << " byte " << std::hex << b;
        }
    }
}

// 0x80 takes the common table on every page, while 0x85, absent from that table, stays as it is.
TEST(Charset, EdgeCases) {
    for (E_charset id : {CHARSET_LATIN1, CHARSET_ISO_8859_2, CHARSET_WINDOWS_1251, CHARSET_KOI8_R}) {
        EXPECT_EQ(CharsetByteToUnicode(0x80, id), u'E');
        EXPECT_EQ(CharsetByteToUnicode(0x85, id), 0x85);
    }
    // 0xC1 lies in KOI8-R's follow range. 0xB0 lies outside it, has no override and is not in
    // `common`, so it stays.
    EXPECT_EQ(CharsetByteToUnicode(0xC1, CHARSET_KOI8_R), 0x430);
    EXPECT_EQ(CharsetByteToUnicode(0xB0, CHARSET_KOI8_R), 0xB0);
    EXPECT_EQ(CharsetByteToUnicode(0xBB, CHARSET_ISO_8859_7), 0x38B);
    // Values outside 0x80-0xFF pass unchanged, also 16-bit units and unknown ids.
    EXPECT_EQ(CharsetByteToUnicode('a', CHARSET_WINDOWS_1251), u'a');
    // Values above 0xFF are returned as they are, whatever the id.
    EXPECT_EQ(CharsetByteToUnicode(0x20AC, CHARSET_UNKNOWN), 0x20AC);
    EXPECT_EQ(CharsetByteToUnicode(0x100, CHARSET_WINDOWS_1251), 0x100);
    EXPECT_EQ(CharsetByteToUnicode(0xE9, E_charset(99)), 0xE9);
    // A negative id still gets the common 0x80-0x9F table.
    EXPECT_EQ(CharsetByteToUnicode(0x80, E_charset(-5)), u'E');

    // Expected results indexed by id 0-16: only ids 7 and 12-16 are multi-byte.
    const bool multi[17] = {false, false, false, false, false, false, false, true, false,
                            false, false, false, true, true, true, true, true};
    for (int id = 0; id <= 16; ++id)
        EXPECT_EQ(IsMultiByteCharset(E_charset(id)), multi[id]) << id;
}

// The reverse mapping against Python's ISO-8859-2 and Windows-1251 encoders.
TEST(Charset, UnicodeToEightBit) {
    // Each unit 0x100-0x1FF is encoded to ISO-8859-2, and the script prints the byte or -1.
    std::string out = RunPython(
        "for u in range(0x100, 0x200):\n"
        "    try: print(u, chr(u).encode('iso8859_2')[0])\n"
        "    except UnicodeEncodeError: print(u, -1)\n");
    std::map<int, int> latin2;
    const char *p = out.c_str();
    int u, b, n;
    // The format also consumes the newline, so n lands on the next line.
    while (sscanf(p, "%d %d\n%n", &u, &b, &n) == 2)
        latin2[u] = b, p += n;
    // All 256 units must have been parsed.
    ASSERT_EQ(latin2.size(), 256u);
    int family;
    for (int c = 0; c < 0x10000; ++c) {
        // Expected ladder: ASCII stays with family 0, 0x80-0xFF stays with family 1, and encodable
        // Latin-2 units take family 2. Units 0x110, 0x111, 0x150 and 0x151 are excluded even
        // though the encoder maps them. Cyrillic takes family 4, and everything else gives '?'
        // with family 0.
        int expected = '?', expected_family = 0;
        if (c < 0x80)
            expected = c;
        else if (c < 0x100)
            expected = c, expected_family = 1;
        else if (c < 0x200 && latin2[c] >= 0 && c != 0x110 && c != 0x111 && c != 0x150 &&
                 c != 0x151)
            expected = latin2[c], expected_family = 2;
        else if ((c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451) {
            expected_family = 4;
            // For example, 0x410 - 0x350 = 0xC0 and 0x44F gives 0xFF. 0x401 and 0x451 match the
            // Windows-1251 overrides 0xA8 and 0xB8 in the table above.
            expected = c == 0x401 ? 0xA8 : c == 0x451 ? 0xB8 : c - 0x350;
        }
        // Reset before each call, so the call must write the family for the check to pass.
        family = -1;
        ASSERT_EQ(UnicodeToEightBit(char16_t(c), 0, &family), expected) << c;
        ASSERT_EQ(family, expected_family) << c;
    }
    // The Cyrillic bytes decode back through the Windows-1251 page.
    for (int c = 0x410; c <= 0x44F; ++c)
        EXPECT_EQ(CharsetByteToUnicode(UnicodeToEightBit(char16_t(c), 0, &family),
                                       CHARSET_WINDOWS_1251), c);
}

namespace {

// Stands in for the application's virtual operation.
struct S_test_application {
    // Counts conversions that reach the application operation.
    int calls = 0;
    void ConvertToUnicode(const char *text, E_charset charset, Cstr_w &out) {
        ++calls;
        ConvertToUnicodeDefault(text, charset, out);
    }
};

}  // namespace

TEST(Charset, ConvertText) {
    S_test_application app;
    Cstr_w out = u"old";
    // KOI8-R maps 0xE9 to 0x418 and 0xC1 to 0x430, and 0x80 takes 'E' from the common table. A
    // calls count of 0 shows that eight-bit pages never reach the application.
    ConvertCharsetText(app, "caf\xE9 \x80\xC1", CHARSET_KOI8_R, out);
    EXPECT_EQ(std::u16string(out.Chars()), u"caf\u0418 E\u0430");
    EXPECT_EQ(app.calls, 0);
    // UTF-8 is handed to the application, so the count rises to 1.
    ConvertCharsetText(app, "caf\xC3\xA9", CHARSET_UTF8, out);
    EXPECT_EQ(std::u16string(out.Chars()), u"caf\u00E9");
    EXPECT_EQ(app.calls, 1);
    ConvertCharsetText(app, "\xA4\xA1", CHARSET_BIG5, out);   // no page of its own: byte by byte
    EXPECT_EQ(std::u16string(out.Chars()), u"\u00A4\u00A1");
    EXPECT_EQ(app.calls, 2);
    // Empty input leaves the output empty and replaces the earlier text.
    ConvertCharsetText(app, "", CHARSET_LATIN1, out);
    EXPECT_EQ(out.Length(), 0u);
}
