// UTF-8 conversions: the malformed-input rules, and well-formed text against Python's codec.
#include "utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies Length units, without relying on a terminator.
std::vector<uint16_t> Units(const Cstr_w &s)
{
    return std::vector<uint16_t>(s.Chars(), s.Chars() + s.Length());
}

// Copies Length bytes, so embedded zero bytes would be kept.
std::string Bytes(const Cstr_c &s)
{
    return std::string(s.Chars(), s.Length());
}

TEST(Utf8, EncodeChar)
{
    struct Case {
        char16_t unit;
        const char *bytes;
    };
    static const Case cases[] = {
        {0x41, "\x41"},           {0x7F, "\x7F"},           {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},       {0x7FF, "\xDF\xBF"},      {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"}, {0xD83D, "\xED\xA0\xBD"}, {0xFFFF, "\xEF\xBF\xBF"},
    };
    for (const Case &c : cases) {
        char out[4] = {'x', 'x', 'x', 'x'};
        // Returns the byte count and writes a zero after the bytes, so n + 1 bytes must fit in
        // out. A lone surrogate unit is encoded as its own three-byte sequence.
        uint32_t n = EncodeUtf8Char(c.unit, out);
        EXPECT_EQ(std::string(out, n), c.bytes) << int(c.unit);
        EXPECT_EQ(out[n], 0) << int(c.unit);
    }
    // U+0000 is one zero byte.
    char out[4];
    EXPECT_EQ(EncodeUtf8Char(0, out), 1u);
}

TEST(Utf8, EncodeText)
{
    Cstr_c s("old");
    // The previous content "old" is replaced.
    EncodeUtf8(s, u"\u00e9");
    EXPECT_EQ(Bytes(s), "\xC3\xA9");
    // A surrogate pair is two three-byte sequences.
    EncodeUtf8(s, u"\U0001F600");
    EXPECT_EQ(Bytes(s), "\xED\xA0\xBD\xED\xB8\x80");
    EncodeUtf8(s, u"");
    EXPECT_EQ(s.Length(), 0u);
    // Null input gives an empty result, like an empty string.
    EncodeUtf8(s, nullptr);
    EXPECT_EQ(s.Length(), 0u);
}

TEST(Utf8, DecodeRules)
{
    struct Case {
        const char *bytes;
        std::vector<uint16_t> units;
        bool ok;
    };
    // Each row gives the input bytes, the expected units and the return value. A non-continuation
    // byte where a continuation is expected is swallowed, and the call returns false. A sequence
    // cut short by the end of input still returns true. Stray continuation bytes come out as their
    // own values. A four-byte sequence keeps the low 16 bits of its code point: U+1F600 gives
    // 0xF600. The six-byte lead 0xFE is decoded by the shown shifts and truncated the same way.
    static const Case cases[] = {
        {"\xC3\xA9", {0xE9}, true},
        {"\xE2\x82\xAC", {0x20AC}, true},
        {"a\xC3" "Ab", {'a', 0xC0, 'b'}, false},
        {"x\xC3", {'x', 0xC0}, true},
        {"\xE2\x82", {0x2002}, true},
        {"\xF0\x9F\x98\x80", {0xF600}, true},
        {"\x80\xBF", {0x80, 0xBF}, true},
        {"\xE2\x41\x42", {0x80, 'B'}, false},
        {"\xE2\x82\x41!", {0x2002, '!'}, false},
        {"\xFF\x80\x80\x80\x80\x80z", {0x0000, 'z'}, true},
        {"\xFE\x81\x82\x83\x84\x85", {uint16_t((0x01u << 24 | 0x02u << 18 | 0x03u << 12 | 0x04u << 6 | 0x05u) & 0xFFFF)}, true},
        {"", {}, true},
    };
    for (const Case &c : cases) {
        // Starting from "old" shows that decoding replaces the content, and that empty input
        // leaves it empty.
        Cstr_w w(u"old");
        EXPECT_EQ(DecodeUtf8(w, c.bytes), c.ok) << c.bytes;
        EXPECT_EQ(Units(w), c.units) << c.bytes;
    }
}

// Takes two hex digits per byte, and a trailing odd digit is ignored.
std::vector<uint8_t> FromHex(const std::string &hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Random texts from Python, each line in hex: the UTF-16LE units; their UTF-8 form unit by unit
// (the encoder does not pair surrogates: Python's 'surrogatepass' over each unit); the UTF-8
// form of the text; the low 16 bits of every code point.
const char ORACLE[] = R"PY(
import random
rng = random.Random(20240611)
ranges = [(1, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]
for n in range(300):
    text = ''.join(chr(rng.randint(*rng.choice(ranges))) for _ in range(rng.randint(0, 40)))
    if n % 10 == 9:
        text += chr(rng.randint(0xD800, 0xDFFF))
    utf16 = text.encode('utf-16-le', 'surrogatepass')
    units = [int.from_bytes(utf16[i:i + 2], 'little') for i in range(0, len(utf16), 2)]
    by_unit = ''.join(map(chr, units)).encode('utf-8', 'surrogatepass').hex()
    utf8 = text.encode('utf-8', 'surrogatepass').hex()
    low = b''.join((ord(c) & 0xFFFF).to_bytes(2, 'little') for c in text).hex()
    print(utf16.hex() or '-', by_unit or '-', utf8 or '-', low or '-')
)PY";

TEST(Utf8, AgainstPythonCodec)
{
    // The script is written into the build folder and run with python3, so python3 must be on the
    // path.
    std::string script = std::string(KOVA_BUILD_DIR) + "/utf8_test_oracle.py";
    FILE *f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(ORACLE, f);
    fclose(f);
    FILE *p = popen(("python3 " + script).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[8192];
    int lines = 0;
    while (fgets(line, sizeof line, p)) {
        // Static, to keep the four 2048-byte buffers off the stack. %2047s bounds each field to
        // its buffer.
        static char field[4][2048];
        ASSERT_EQ(sscanf(line, "%2047s %2047s %2047s %2047s", field[0], field[1], field[2], field[3]), 4);
        std::vector<uint8_t> bytes[4];
        for (int i = 0; i < 4; ++i)
            if (field[i][0] != '-')
                bytes[i] = FromHex(field[i]);
        const std::vector<uint8_t> &u16 = bytes[0], &low = bytes[3];
        std::u16string text;
        // Pairs of little-endian bytes become UTF-16 units.
        for (size_t i = 0; i + 1 < u16.size(); i += 2)
            text += char16_t(u16[i] | u16[i + 1] << 8);
        std::string by_unit(bytes[1].begin(), bytes[1].end()), utf8(bytes[2].begin(), bytes[2].end());

        Cstr_c encoded;
        EncodeUtf8(encoded, text.c_str());
        // The encoder does not combine surrogate pairs, so a pair must give two three-byte
        // sequences, Python's per-unit form.
        ASSERT_EQ(Bytes(encoded), by_unit) << line;

        // Decoding gives each code point's low 16 bits (four-byte sequences are truncated).
        std::vector<uint16_t> expected;
        for (size_t i = 0; i + 1 < low.size(); i += 2)
            expected.push_back(uint16_t(low[i] | low[i + 1] << 8));
        Cstr_w decoded;
        EXPECT_TRUE(DecodeUtf8(decoded, utf8.c_str())) << line;
        ASSERT_EQ(Units(decoded), expected) << line;
        // The encoder's own form decodes back to the same units, surrogates included.
        EXPECT_TRUE(DecodeUtf8(decoded, by_unit.c_str())) << line;
        // Decoding the per-unit form yields each surrogate unit again, so the result equals the
        // original UTF-16 text.
        ASSERT_EQ(std::u16string(decoded.Chars(), decoded.Length()), text) << line;
        ++lines;
    }
    EXPECT_EQ(pclose(p), 0);
    // The oracle prints exactly 300 lines, one per generated text.
    EXPECT_EQ(lines, 300);
}

} // namespace
