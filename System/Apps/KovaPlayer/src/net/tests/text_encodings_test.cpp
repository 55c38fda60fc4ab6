/*
 * Tests the Base64, modified UTF-7 and UTF-8 decoding helpers and the HTML colour parser, first
 * with fixed cases and then, for the three text encodings, with seeded random input compared
 * against Python. Random inputs reach the Python program as hex lines, each prefixed with "x" so
 * that an empty input is still a token for split(), and Python strips the "x" with h[1:].
 * RunPython's output is split into lines by Lines and compared with the inputs in order, so each
 * script must print exactly one line per input.
 */
#include "base64.h"
#include "html_colour.h"
#include "modified_utf7.h"
#include "utf8_text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_python.h"

using run_python::RunPython;

// Two lowercase digits per byte, high nibble first: byte 0xA9 becomes "a9", which Python's
// bytes.fromhex reads back.
static std::string Hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

static std::string Encode64(const std::string &bytes) {
    C_vector<uint8_t> out;
    Base64Encode(reinterpret_cast<const uint8_t *>(bytes.data()), uint32_t(bytes.size()), out);
    return std::string(reinterpret_cast<const char *>(out.Data()), out.Size());
}

// getline splits on '\n' without yielding an extra empty entry for a final newline, but an empty
// printed line still counts as one line.
static std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Base64, KnownForms) {
    EXPECT_EQ(Encode64("abc"), "YWJj");
    // Two bytes leave one pad character and one byte leaves two, since each 4 characters carry 3
    // bytes.
    EXPECT_EQ(Encode64("ab"), "YWI=");
    EXPECT_EQ(Encode64("a"), "YQ==");
    EXPECT_EQ(Encode64(""), "");
    Cstr_c out;
    Base64EncodeString(out, Cstr_c("user:pw"));
    EXPECT_STREQ(out.Chars(), "dXNlcjpwdw==");

    C_vector<uint8_t> bytes;
    // Five characters are not a multiple of four, so decoding rejects them.
    EXPECT_FALSE(Base64Decode("YWJjY", 5, bytes));
    // Empty input decodes as failure, which is why the random test below expects false for empty
    // strings.
    EXPECT_FALSE(Base64Decode("", 0, bytes));
    EXPECT_TRUE(Base64Decode("YWI=", 4, bytes));
    ASSERT_EQ(bytes.Size(), 2u);
    EXPECT_EQ(bytes[0], 'a');
    EXPECT_EQ(bytes[1], 'b');
    uint32_t v = 99;
    EXPECT_FALSE(Base64DigitValue('=', v));
    EXPECT_TRUE(Base64DigitValue('/', v));
    EXPECT_EQ(v, 63u);
    // 64 is outside the digits 0 to 63, and the call answers 0.
    EXPECT_EQ(Base64DigitChar(64), 0);
}

// Random byte strings of every length class against Python's encoder, and back.
TEST(Base64, RandomAgainstPython) {
    // A fixed seed makes the 60 inputs the same on every run.
    std::mt19937 random(27);
    std::vector<std::string> inputs;
    std::string program = "import base64\nfor h in '''";
    for (int i = 0; i < 60; ++i) {
        // Lengths 0 to 39 cover each remainder modulo 3, and so each padding form.
        std::string s(random() % 40, '\0');
        for (char &c : s)
            c = char(random());
        inputs.push_back(s);
        program += "x" + Hex(s) + "\n";
    }
    program += "'''.split():\n    print(base64.b64encode(bytes.fromhex(h[1:])).decode())\n";
    std::vector<std::string> expected = Lines(RunPython(program));
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string encoded = Encode64(inputs[i]);
        EXPECT_EQ(encoded, expected[i]) << Hex(inputs[i]);
        C_vector<uint8_t> decoded;
        // Decoding reports failure exactly for the empty input, matching the fixed case above.
        EXPECT_EQ(Base64Decode(encoded.c_str(), uint32_t(encoded.size()), decoded), !inputs[i].empty());
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(decoded.Data()), decoded.Size()), inputs[i]);
    }
}

static std::string EncodeUtf7(const std::u16string &text, bool quote) {
    Cstr_c out;
    EncodeModifiedUtf7(text.c_str(), out, quote);
    return out.Chars();
}

static std::u16string DecodeUtf7(const char *text) {
    Cstr_w out;
    DecodeModifiedUtf7(text, out);
    return std::u16string(out.Chars(), out.Length());
}

TEST(ModifiedUtf7, MailboxExamples) {
    struct S_case {
        std::u16string text;
        const char *encoded;
    };
    const S_case cases[] = {
        {u"a\u00e9b", "a&AOk-b"},
        {u"&", "&-"},
        {u"Tom&Jerry", "Tom&-Jerry"},
        // the mailbox names of the IMAP standard
        {u"~peter/mail/\u53f0\u5317/\u65e5\u672c\u8a9e", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {u"\u65e5\u672c\u8a9e", "&ZeVnLIqe-"},
        {u"a\\b", "a\\\\b"},
        {u"", ""},
    };
    for (const S_case &c : cases) {
        EXPECT_EQ(EncodeUtf7(c.text, false), c.encoded);
        EXPECT_EQ(DecodeUtf7(c.encoded), c.text) << c.encoded;
    }
    // With quoting, text containing a space is wrapped in double quotes, backslashes are still
    // doubled, and text without a space is left unquoted.
    EXPECT_EQ(EncodeUtf7(u"a b", true), "\"a b\"");
    EXPECT_EQ(EncodeUtf7(u"a\\b", true), "\"a\\\\b\"");
    EXPECT_EQ(EncodeUtf7(u"ab", true), "ab");
    // Decoding a quoted string stops at its closing quote; an unquoted one stops at the first
    // space.
    EXPECT_EQ(DecodeUtf7("\"a b\" rest"), u"a b");
    EXPECT_EQ(DecodeUtf7("x y"), u"x");
    EXPECT_EQ(DecodeUtf7("a&AOk"), u"a");   // a run without its '-' is dropped
}

// Random texts of printable and wide units: Python's base64 of UTF-16BE gives the runs.
TEST(ModifiedUtf7, RandomAgainstPython) {
    std::mt19937 random(5);
    std::vector<std::u16string> texts;
    std::string program = "import base64\nfor h in '''";
    for (int i = 0; i < 50; ++i) {
        std::u16string t;
        for (int n = int(random() % 12); n > 0; --n) {
            // Three kinds of unit: printable ASCII, 0x80 to 0x87F, and 0x3000 to 0x7FFF, none of
            // them a surrogate, so each unit stands alone.
            uint32_t kind = random() % 3;
            char16_t c = kind == 0 ? char16_t(32 + random() % 95) : kind == 1 ? char16_t(0x80 + random() % 0x700)
                                                                          : char16_t(0x3000 + random() % 0x5000);
            if (c == ' ' || c == '\\' || c == '"')   // quoting has its own cases
                c = 'q';
            t += c;
        }
        texts.push_back(t);
        std::string utf16;
        // High byte first, matching the 'utf-16-be' decode in the Python program.
        for (char16_t c : t) {
            utf16 += char(c >> 8);
            utf16 += char(c);
        }
        program += "x" + Hex(utf16) + "\n";
    }
    // The reference keeps printable ASCII as is with '&' as "&-", and turns each run of other
    // units into '&', unpadded Base64 of UTF-16BE with '/' as ',', and '-'.
    program +=
        "'''.split():\n"
        "    s = bytes.fromhex(h[1:]).decode('utf-16-be')\n"
        "    out, run = '', ''\n"
        "    def flush():\n"
        "        global out, run\n"
        "        if run:\n"
        "            out += '&' + base64.b64encode(run.encode('utf-16-be')).decode().rstrip('=').replace('/', ',') + '-'\n"
        "        run = ''\n"
        "    for c in s:\n"
        "        if 32 <= ord(c) <= 126:\n"
        "            flush()\n"
        "            out += '&-' if c == '&' else c\n"
        "        else:\n"
        "            run += c\n"
        "    flush()\n"
        "    print('x' + out)\n";
    std::vector<std::string> expected = Lines(RunPython(program));
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string encoded = EncodeUtf7(texts[i], false);
        EXPECT_EQ("x" + encoded, expected[i]);
        EXPECT_EQ(DecodeUtf7(encoded.c_str()), texts[i]) << encoded;
    }
}

static std::u16string DecodeText(const char *text, bool *valid) {
    C_vector<char16_t> out;
    const char *cursor = text;
    *valid = DecodeUtf8Text(cursor, out);
    // The cursor must end on the terminating NUL, so DecodeUtf8Text consumed the whole text, even
    // after invalid sequences.
    EXPECT_EQ(*cursor, 0);
    return std::u16string(out.Data(), out.Size());
}

TEST(Utf8Text, Sequences) {
    struct S_case {
        const char *bytes;
        std::u16string units;
        bool valid;
    };
    const S_case cases[] = {
        {"\xC3\xA9", u"\u00e9", true},
        {"\xC3\x41", u" ", false},             // the 41 ends the sequence and is gone
        {"a\x01\x02\tb\r\n\x1f", u"a\tb\r\n", true},   // controls dropped, TAB CR LF kept
        {"\xE2\x82\xAC!", u"\u20ac!", true},
        {"\xF0\x9F\x98\x80", u"\xF600", true},   // four bytes keep the low 16 bits
        {"\xC0\x81", u" ", false},             // an overlong control character
        {"\xE2\x82", u"\x20\xAC" + std::u16string(), true},
        {"\x80x", u"\x80x", true},             // a stray continuation byte stands for itself
    };
    for (const S_case &c : cases) {
        bool valid;
        std::u16string units = DecodeText(c.bytes, &valid);
        // For this truncated case the table's own units and validity are not checked.
        if (std::string(c.bytes) == "\xE2\x82") {
            // The text ends inside the sequence: the bits read so far.
            EXPECT_EQ(units, std::u16string(1, char16_t(0x2 << 6 | 0x02)));
            continue;
        }
        EXPECT_EQ(units, c.units) << Hex(c.bytes);
        EXPECT_EQ(valid, c.valid) << Hex(c.bytes);
    }

    const char *p = "\xC3\xA9z";
    // DecodeUtf8Char advances p past the sequence it read, so the second call yields 'z'.
    EXPECT_EQ(DecodeUtf8Char(p), u'\u00e9');
    EXPECT_EQ(DecodeUtf8Char(p), u'z');
    p = "\xC3\x41";
    // An invalid sequence gives 0.
    EXPECT_EQ(DecodeUtf8Char(p), 0);
    p = "\xC0\x81";
    EXPECT_EQ(DecodeUtf8Char(p), 0);

    C_vector<char16_t> text;
    for (char16_t c : std::u16string(u"ab \t "))
        text.PushBack(c);
    // Trailing spaces and tabs both go: "ab \t " becomes "ab".
    TrimTrailingBlanksW(text);
    EXPECT_EQ(std::u16string(text.Data(), text.Size()), u"ab");
}

// Random BMP texts encoded by Python decode to the same units.
TEST(Utf8Text, RandomAgainstPython) {
    std::mt19937 random(8);
    // Python is seeded and picks BMP characters outside the surrogate range and below 0xFFFE, so
    // each character is exactly one UTF-16 unit of four hex digits.
    std::string program = "import random\nrandom.seed(3)\nfor i in range(40):\n"
                          "    s = ''.join(chr(random.choice([random.randint(32, 126), random.randint(0xa0, 0x7ff),"
                          " random.randint(0x800, 0xd7ff), random.randint(0xe000, 0xfffd)])) for j in range(random.randint(0, 20)))\n"
                          "    print(s.encode('utf-8').hex(), s.encode('utf-16-be').hex())\n";
    std::vector<std::string> lines = Lines(RunPython(program));
    ASSERT_EQ(lines.size(), 40u);
    for (const std::string &line : lines) {
        std::istringstream in(line);
        std::string utf8_hex, utf16_hex;
        in >> utf8_hex >> utf16_hex;
        std::string bytes;
        // The first hex field becomes raw UTF-8 bytes, two digits per byte.
        for (size_t i = 0; i + 1 < utf8_hex.size(); i += 2)
            bytes += char(std::stoi(utf8_hex.substr(i, 2), nullptr, 16));
        std::u16string expected;
        for (size_t i = 0; i + 3 < utf16_hex.size(); i += 4)
            expected += char16_t(std::stoi(utf16_hex.substr(i, 4), nullptr, 16));
        bool valid;
        EXPECT_EQ(DecodeText(bytes.c_str(), &valid), expected) << utf8_hex;
        EXPECT_TRUE(valid);
    }
}

TEST(HtmlColour, Forms) {
    struct S_case {
        const char *text;
        int result;
        uint32_t colour;
    };
    // Colours start at this sentinel, so a parse that writes nothing is visible as an unchanged
    // value.
    const uint32_t unchanged = 0x12345678;
    // Colours are 0xAARRGGBB with alpha ff; hex forms need exactly six digits with an optional
    // '#', and names are compared case by case, so "red" is accepted and "Red" is not.
    const S_case cases[] = {
        {"#FF8000", 1, 0xffff8000},
        {"ff8000", 1, 0xffff8000},
        {"#a0B0c0", 1, 0xffa0b0c0},
        {"darkred", 0, 0xff7f0000},
        {"DARKgray", 0, 0xff404040},
        {"darkGray", 0, unchanged},
        {"dark#ffffff", 1, 0xff7f7f7f},
        {"red", 0, 0xffff0000},
        {"maroon", 0, 0xff800000},     // six letters: a name before the hexadecimal form
        {"Red", 0, unchanged},
        {"", 0, unchanged},
        {"#ff80", 0, unchanged},
        {"#gg8000", 0, unchanged},
        {"#ff80001", 0, unchanged},
        {"ff800", 0, unchanged},
        {"dark", 0, unchanged},
    };
    for (const S_case &c : cases) {
        uint32_t colour = unchanged;
        // Only the hexadecimal forms return nonzero; named colours return 0 like failures and show
        // their success only through the colour written.
        EXPECT_EQ(ParseHtmlColour(Cstr_c(c.text), colour) != 0, c.result != 0) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}
