// Fixed point, bit operations, text parsers, 16-bit case mapping and text primitives.
#include <gtest/gtest.h>

#include <cstring>

#include "bit_ops.h"
#include "char_case.h"
#include "fixed.h"
#include "str_utils.h"
#include "text_parse.h"

namespace {

TEST(Fixed, Arithmetic)
{
    // 16.16 fixed point: an integer's raw value is the integer shifted left by 16.
    EXPECT_EQ(C_fixed(3).Raw(), 3 << 16);
    EXPECT_EQ(C_fixed(-1).Raw(), -65536);
    // 60 * 65536 / 100 is 39321.6, and the expected 39322 shows the conversion rounds to nearest.
    EXPECT_EQ(C_fixed::FromHundredths(60).Raw(), 39322);
    EXPECT_EQ(C_fixed::FromHundredths(100).Raw(), 65536);
    EXPECT_EQ(C_fixed::FromHundredths(-50).Raw(), -32768);
    // 2 times 1.5 (raw 0x18000) gives 3, so the raw product is scaled back down by 16 bits.
    EXPECT_EQ(C_fixed(2).Mul(C_fixed::FromRaw(0x18000)).Raw(), 3 << 16);
    EXPECT_EQ(C_fixed(-2).Mul(C_fixed::FromRaw(0x8000)).Raw(), -65536);
    // The product keeps its low 32 bits.
    EXPECT_EQ(C_fixed(0x4000).Mul(C_fixed(0x4000)).Raw(), 0);
    // 3 / 2 gives 1.5, and the negative case keeps the sign with the same magnitude.
    EXPECT_EQ(C_fixed(3).Div(C_fixed(2)).Raw(), 0x18000);
    EXPECT_EQ(C_fixed(-3).Div(C_fixed(2)).Raw(), -0x18000);
    EXPECT_EQ(C_fixed(1).Add(C_fixed(2)).Raw(), 3 << 16);
    EXPECT_EQ(C_fixed(1).Sub(C_fixed(2)).Raw(), -65536);
    // Add wraps on overflow instead of saturating.
    EXPECT_EQ(C_fixed::FromRaw(0x7FFFFFFF).Add(C_fixed::FromRaw(1)).Raw(), INT32_MIN);
    C_fixed f(1);
    f.AddAssign(C_fixed(1));
    f.MulAssign(C_fixed(3));
    f.SubAssign(C_fixed(1));
    EXPECT_EQ(f.Raw(), 5 << 16);
    // A count of 32 gives 0 but 257 gives 2, so only the count modulo 256 is used (257 leaves 1).
    EXPECT_EQ(C_fixed::FromRaw(1).ShiftLeft(31).Raw(), INT32_MIN);
    EXPECT_EQ(C_fixed::FromRaw(1).ShiftLeft(32).Raw(), 0);
    EXPECT_EQ(C_fixed::FromRaw(1).ShiftLeft(257).Raw(), 2);
}

TEST(BitOps, Table)
{
    struct Case {
        uint32_t v;
        int highest;
        uint32_t count;
    };
    // HighestBit of zero is -1; 0x00F0F000 sets bits 12-15 and 20-23, so highest 23 and count 8.
    static const Case cases[] = {
        {0, -1, 0},          {1, 0, 1},           {2, 1, 1},  {3, 1, 2},
        {0x80000000u, 31, 1}, {0xFFFFFFFFu, 31, 32}, {0x10000, 16, 1}, {0x00F0F000, 23, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HighestBit(c.v), c.highest) << c.v;
        EXPECT_EQ(CountBits(c.v), c.count) << c.v;
    }
    // Against the obvious loop, over a spread of values.
    uint32_t v = 1;
    // A linear congruential step spreads the 2000 values; the inner loop is the bit-by-bit
    // reference for reversal, count and highest bit.
    for (int i = 0; i < 2000; ++i, v = v * 1664525u + 1013904223u) {
        uint32_t reversed = 0, count = 0;
        int highest = -1;
        for (int b = 0; b < 32; ++b)
            if (v >> b & 1) {
                reversed |= 1u << (31 - b);
                ++count;
                highest = b;
            }
        ASSERT_EQ(ReverseBits(v), reversed) << v;
        ASSERT_EQ(CountBits(v), count) << v;
        ASSERT_EQ(HighestBit(v), highest) << v;
    }
    EXPECT_EQ(RotateLeft(0x80000001u, 1), 3u);
    EXPECT_EQ(RotateLeft(0x12345678u, 0), 0x12345678u);
    EXPECT_EQ(RotateLeft(0x12345678u, 32), 0x12345678u);
    // The count is taken modulo 256: a remaining 32 returns the value, 33 returns 0, and 260 acts
    // as 4.
    EXPECT_EQ(RotateLeft(0x12345678u, 33), 0u);
    EXPECT_EQ(RotateLeft(0x12345678u, 256 + 4), 0x23456781u);
    EXPECT_EQ(RotateRight(0x12345678u, 4), 0x81234567u);
    EXPECT_EQ(RotateRight(0x12345678u, 36), 0x81234567u);
    EXPECT_EQ(RotateRight(0x12345678u, 32), 0x12345678u);
}

TEST(TextParse, ParseInt)
{
    struct Case {
        const char *text;
        bool ok;
        int32_t value;
        int consumed;
    };
    // Whitespace is skipped before and after signs, any minus among several signs makes the value
    // negative, and digits past 32 bits wrap, so 4294967297 gives 1. A failure consumes nothing,
    // and a leading byte above 0x7F fails.
    static const Case cases[] = {
        {" - 12x", true, -12, 5},
        {"x12", false, 0, 0},
        {"--3", true, -3, 3},
        {"+", false, 0, 0},
        {"", false, 0, 0},
        {"\t+7 ", true, 7, 3},
        {"+-+9", true, -9, 4},
        {"4294967297", true, 1, 10},
        {"\xB5" "1", false, 0, 0},
        {"007", true, 7, 3},
    };
    for (const Case &c : cases) {
        const char *cursor = c.text;
        // The 99 sentinel shows that a failed parse still writes 0.
        int32_t value = 99;
        EXPECT_EQ(ParseInt(cursor, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
}

TEST(TextParse, Hex)
{
    const char *text = "1aF;";
    const char *cursor = text;
    uint32_t v = 5;
    EXPECT_TRUE(ParseHex(cursor, v));
    EXPECT_EQ(v, 0x1AFu);
    EXPECT_EQ(*cursor, ';');
    // A parse that finds no hex digit fails without moving the cursor.
    EXPECT_FALSE(ParseHex(cursor, v));
    EXPECT_EQ(*cursor, ';');
    // Nine digits keep only the low 32 bits, dropping the leading 1.
    cursor = "123456789";
    EXPECT_TRUE(ParseHex(cursor, v));
    EXPECT_EQ(v, 0x23456789u);

    uint8_t b = 0;
    cursor = "e9Z";
    EXPECT_TRUE(ParseHexByte(cursor, b));
    EXPECT_EQ(b, 0xE9);
    EXPECT_EQ(*cursor, 'Z');
    const char *start = "4";
    cursor = start;
    // A lone digit or a non-hex first character fails and leaves the cursor at the start.
    EXPECT_FALSE(ParseHexByte(cursor, b));
    EXPECT_EQ(cursor, start);
    start = "g0";
    cursor = start;
    EXPECT_FALSE(ParseHexByte(cursor, b));
    EXPECT_EQ(cursor, start);

    // The two digit characters are packed into one uint16_t with the high digit first in memory,
    // and the flag chooses upper or lower case.
    uint16_t pair = HexDigitPair(0xA5, true);
    char shown[3] = {};
    memcpy(shown, &pair, 2);
    EXPECT_STREQ(shown, "A5");
    pair = HexDigitPair(0x0F, false);
    memcpy(shown, &pair, 2);
    EXPECT_STREQ(shown, "0f");
}

TEST(TextParse, NextChar)
{
    // With the flag set, NextChar reads one char16_t unit, otherwise one byte, which comes back as
    // 0xE9 without sign extension.
    const char16_t wide[] = u"\u20acx";
    S_text_cursor c{wide};
    EXPECT_EQ(NextChar(c, true), 0x20ACu);
    EXPECT_EQ(NextChar(c, true), uint32_t('x'));
    const char narrow[] = "\xE9y";
    c.pos = narrow;
    EXPECT_EQ(NextChar(c, false), 0xE9u);
    EXPECT_EQ(NextChar(c, false), uint32_t('y'));
}

TEST(CharCase, Table)
{
    struct Case {
        char16_t c, lower, upper;
    };
    // Latin-1 192-222 lower by adding 32 except 215, and 224-255 upper by subtracting 32, 247 and
    // 255 included. In 256-383 pairs alternate: even upper up to 289, odd upper from 313 to 328,
    // even again from 336, odd from 377. Cyrillic 1025 pairs with 1105, 1040-1071 pair with
    // 1072-1103, and 1024 has no mapping.
    static const Case cases[] = {
        {'A', 'a', 'A'},   {'z', 'z', 'Z'},    {'@', '@', '@'},    {192, 224, 192},
        {214, 246, 214},   {215, 215, 215},    {216, 248, 216},    {222, 254, 222},
        {223, 223, 223},   {247, 247, 215},    {255, 255, 223},    {260, 261, 260},
        {261, 261, 260},   {289, 289, 288},    {290, 290, 290},    {313, 314, 313},
        {314, 314, 313},   {328, 328, 327},    {336, 337, 336},    {371, 371, 370},
        {377, 378, 377},   {382, 382, 381},    {1025, 1105, 1025}, {1105, 1105, 1025},
        {1040, 1072, 1040}, {1071, 1103, 1071}, {1103, 1103, 1071}, {1024, 1024, 1024},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToLowerChar(c.c), c.lower) << int(c.c);
        EXPECT_EQ(ToUpperChar(c.c), c.upper) << int(c.c);
    }
}

TEST(StrUtils, Primitives)
{
    EXPECT_EQ(StrLen(""), 0u);
    EXPECT_EQ(StrLen("abc"), 3u);
    EXPECT_EQ(StrLenW(u"ab"), 2u);
    char buf[8];
    // The returned count leaves out the terminator, which is still written, as wbuf[2] shows.
    EXPECT_EQ(StrCopy(buf, "hey"), 3u);
    EXPECT_STREQ(buf, "hey");
    char16_t wbuf[8];
    EXPECT_EQ(StrCopyW(wbuf, u"\u0141x"), 2u);
    EXPECT_EQ(wbuf[0], 0x141);
    EXPECT_EQ(wbuf[2], 0);
    struct Case {
        const char *a, *b;
        int result;
    };
    // Results are exactly -1, 0 or 1, and a byte above 0x7F sorts after 'e', so bytes compare as
    // unsigned.
    static const Case cases[] = {
        {"abc", "abc", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"a", "b", -1},
        {"\xE9", "e", 1},  {"", "", 0},       {"", "a", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StrCompare(c.a, c.b), c.result) << c.a << " " << c.b;
        // Each byte is widened through uint8_t, so the wide compare must give the same result as
        // the byte compare.
        std::u16string wa(c.a, c.a + strlen(c.a)), wb(c.b, c.b + strlen(c.b));
        for (auto &ch : wa)
            ch = char16_t(uint8_t(ch));
        for (auto &ch : wb)
            ch = char16_t(uint8_t(ch));
        EXPECT_EQ(StrCompareW(wa.c_str(), wb.c_str()), c.result) << c.a << " " << c.b;
    }
    // The unit 0xFFFF sorts after 'a', so wide units also compare as unsigned.
    EXPECT_EQ(StrCompareW(u"\uffff", u"a"), 1);
}

} // namespace
