// Length-prefixed strings on a stream: the bytes written, the reading rules, corrupt input.
#include "file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A device file of this process (both CPU runs of a test may go at once).
std::u16string FileName(const char *tag)
{
    // The process id keeps the files of runs that go at the same time apart.
    std::string name = std::string("\\file_string_test_") + tag + "_" + std::to_string(getpid()) + ".bin";
    return std::u16string(name.begin(), name.end());
}

void WriteBytes(const std::u16string &name, const Bytes &bytes)
{
    C_file f;
    ASSERT_TRUE(f.Open(name.c_str(), FILE_WRITE));
    // An empty vector writes nothing, which leaves an empty file.
    if (!bytes.empty()) {
        ASSERT_EQ(f.Write(bytes.data(), uint32_t(bytes.size())), FILE_OK);
    }
}

Bytes ReadBytes(const std::u16string &name)
{
    C_file f;
    Bytes out;
    if (!f.Open(name.c_str(), FILE_READ))
        return out;
    out.resize(f.GetSize());
    // A failed open or a short read gives an empty result.
    if (!out.empty() && !f.Read(out.data(), uint32_t(out.size())))
        out.clear();
    return out;
}

std::u16string Text(const Cstr_w &s) { return std::u16string(s.Chars(), s.Length()); }
std::string Text(const Cstr_c &s) { return std::string(s.Chars(), s.Length()); }

// Each name that Name hands out is recorded, and TearDown deletes all of them, even after a failed
// assertion.
class FileString : public testing::Test {
protected:
    void TearDown() override
    {
        for (const std::u16string &name : names_)
            C_file::Delete(name.c_str());
    }
    std::u16string Name(const char *tag)
    {
        names_.push_back(FileName(tag));
        return names_.back();
    }
    std::vector<std::u16string> names_;
};

TEST_F(FileString, WrittenBytes)
{
    std::u16string name = Name("written");
    {
        C_file f;
        ASSERT_TRUE(f.Open(name.c_str(), FILE_WRITE));
        f.WriteWideString(Cstr_w(u"abc"));
        f.WriteWideString(Cstr_w());
        f.WriteString(Cstr_c("hi"));
        f.WriteString(Cstr_c(""));
        f.WriteStringAndByte(Cstr_c("x"), 0x1FF);
        f.WriteWideString(Cstr_w(u"\u20ac"));
    }
    // Each string starts with a 4-byte little-endian length in units. A set top bit (0x80 in the
    // fourth byte) marks 16-bit units, which follow as little-endian pairs. An empty wide string
    // still carries that bit, an empty 8-bit string is four zero bytes, and WriteStringAndByte
    // keeps only the low byte of 0x1FF.
    Bytes expected = {3, 0, 0, 0x80, 'a', 0, 'b', 0, 'c', 0,  //
                      0, 0, 0, 0x80,                          //
                      2, 0, 0, 0, 'h', 'i',                   //
                      0, 0, 0, 0,                             //
                      1, 0, 0, 0, 'x', 0xFF,                  //
                      1, 0, 0, 0x80, 0xAC, 0x20};
    EXPECT_EQ(ReadBytes(name), expected);

    C_file f;
    ASSERT_TRUE(f.Open(name.c_str(), FILE_READ));
    Cstr_w w;
    Cstr_c c;
    uint32_t value = 0;
    ASSERT_TRUE(f.ReadWideString(w));
    EXPECT_EQ(Text(w), u"abc");
    ASSERT_TRUE(f.ReadWideString(w));
    EXPECT_EQ(w.Length(), 0u);
    ASSERT_TRUE(f.ReadString(c));
    EXPECT_EQ(Text(c), "hi");
    ASSERT_TRUE(f.ReadString(c));
    EXPECT_EQ(c.Length(), 0u);
    ASSERT_TRUE(f.ReadStringAndByte(c, value));
    EXPECT_EQ(Text(c), "x");
    EXPECT_EQ(value, 0xFFu);
    ASSERT_TRUE(f.ReadWideString(w));
    EXPECT_EQ(Text(w), u"\u20ac");
    // A read after the last string fails.
    EXPECT_FALSE(f.ReadWideString(w));
}

// One read from the given bytes: its result, and what the target holds ("old" before).
TEST_F(FileString, ReadRules)
{
    struct Case {
        const char *what;
        Bytes bytes;
        bool wide;
        bool ok;
        const char *text;   // null: not checked (undefined after a failure)
    };
    // The word 0xFFFFFFFF means no string: the read succeeds and the target keeps "old". A wide
    // read fails on an 8-bit string and on any cut-short word or unit data, and the length cases
    // fail while the target still holds "old".
    const Case cases[] = {
        {"no string", {0xFF, 0xFF, 0xFF, 0xFF}, true, true, "old"},
        {"no string, 8-bit", {0xFF, 0xFF, 0xFF, 0xFF}, false, true, "old"},
        {"word 0 is empty", {0, 0, 0, 0}, true, true, ""},
        {"8-bit in a wide place", {3, 0, 0, 0, 'a', 'b', 'c'}, true, false, nullptr},
        {"wide", {2, 0, 0, 0x80, 'o', 0, 'k', 0}, true, true, "ok"},
        {"short length word", {2, 0, 0}, true, false, nullptr},
        {"short length word, 8-bit", {2, 0}, false, false, nullptr},
        {"empty stream", {}, true, false, nullptr},
        {"units cut short", {3, 0, 0, 0x80, 'a', 0, 'b'}, true, false, nullptr},
        {"bytes cut short", {5, 0, 0, 0, 'a', 'b'}, false, false, nullptr},
        // Lengths far beyond the stream fail before any allocation: the target stays.
        {"wide length at the string limit", {0xFF, 0xFF, 0x7F, 0x80, 'a', 0}, true, false, "old"},
        {"wide length beyond the limit", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}, true, false, "old"},
        {"wide length 0x40000000", {0, 0, 0, 0xC0, 'a', 0}, true, false, "old"},
        {"8-bit length at the limit", {0xFF, 0xFF, 0x7F, 0, 'a'}, false, false, "old"},
        {"8-bit length 0x7FFFFFFF", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, false, false, "old"},
        // A 16-bit string in an 8-bit place is skipped, even one that claims more than is there.
        {"wide skipped", {1, 0, 0, 0x80, 'a', 0}, false, true, "old"},
        {"wide skipped past the end", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}, false, true, "old"},
    };
    for (const Case &c : cases) {
        std::u16string name = Name("rules");
        WriteBytes(name, c.bytes);
        C_file f;
        ASSERT_TRUE(f.Open(name.c_str(), FILE_READ)) << c.what;
        if (c.wide) {
            Cstr_w s(u"old");
            EXPECT_EQ(f.ReadWideString(s), c.ok) << c.what;
            if (c.text) {
                EXPECT_EQ(Text(s), std::u16string(c.text, c.text + strlen(c.text))) << c.what;
            }
        } else {
            Cstr_c s("old");
            EXPECT_EQ(f.ReadString(s), c.ok) << c.what;
            if (c.text) {
                EXPECT_EQ(Text(s), c.text) << c.what;
            }
        }
    }
}

TEST_F(FileString, SkippedWideStringThenNext)
{
    std::u16string name = Name("skip");
    // First a wide "AB", then an 8-bit "z" followed by byte 7, then a wide length word with the
    // top bit set that claims more units than the two bytes left.
    WriteBytes(name, {2, 0, 0, 0x80, 'A', 0, 'B', 0, 1, 0, 0, 0, 'z', 7,  //
                      0xFE, 0xFF, 0xFF, 0xFF, 1, 2});
    C_file f;
    ASSERT_TRUE(f.Open(name.c_str(), FILE_READ));
    Cstr_c s("old");
    uint32_t value = 0;
    // An 8-bit read skips the wide string, succeeds and leaves the target unchanged.
    ASSERT_TRUE(f.ReadString(s));
    EXPECT_EQ(Text(s), "old");
    ASSERT_TRUE(f.ReadStringAndByte(s, value));
    EXPECT_EQ(Text(s), "z");
    EXPECT_EQ(value, 7u);
    // The oversized skip ends at the end of the stream; nothing more can be read.
    ASSERT_TRUE(f.ReadString(s));
    EXPECT_TRUE(f.AtEnd());
    EXPECT_FALSE(f.ReadString(s));
    EXPECT_FALSE(f.ReadStringAndByte(s, value));
}

// Bounded random damage to a real file of strings: every read either fails or yields a string
// that the stream could hold; nothing is written past a string.
class FileStringHostile : public FileString {};

TEST_F(FileStringHostile, Mutations)
{
    std::u16string name = Name("hostile");
    {
        C_file f;
        ASSERT_TRUE(f.Open(name.c_str(), FILE_WRITE));
        // Twelve records, each a wide path, a dword, and an 8-bit string followed by one byte.
        for (int i = 0; i < 12; ++i) {
            Cstr_w w;
            w << u"\\Storage Card\\Film " << int32_t(i) << u".avi";
            f.WriteWideString(w);
            f.WriteDword(uint32_t(i * 1000));
            f.WriteStringAndByte(Cstr_c("entry"), uint32_t(i));
        }
    }
    const Bytes original = ReadBytes(name);
    ASSERT_FALSE(original.empty());
    std::mt19937 rng(1234);
    std::u16string damaged = Name("damaged");
    for (int round = 0; round < 150; ++round) {
        Bytes b = original;
        // Each round applies one of four kinds of damage to a fresh copy of the original bytes.
        switch (rng() % 4) {
        case 0:   // flip a few bytes
            for (int k = 0; k < 4; ++k)
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: { // a random length word at a record start
            size_t at = (rng() % (b.size() / 4)) * 4;
            uint32_t word = rng();
            if (rng() % 2)
                word |= 0x80000000u;
            memcpy(&b[at], &word, 4);
            break;
        }
        case 2:   // cut the file short
            // rng() % size keeps between 0 and size - 1 bytes, so the file always gets shorter.
            b.resize(rng() % b.size());
            break;
        case 3:   // a huge length at the very start
            b[0] = b[1] = 0xFF;
            b[2] = uint8_t(rng());
            b[3] = (rng() % 2) ? 0x80 : 0x00;
            break;
        }
        WriteBytes(damaged, b);
        C_file f;
        ASSERT_TRUE(f.Open(damaged.c_str(), FILE_READ));
        // Up to 40 records are read, more than the 12 written, so the reads run on past the damage
        // and end with a failure.
        for (int record = 0; record < 40; ++record) {
            Cstr_w w(u"old");
            Cstr_c c("old");
            uint32_t position, value;
            if (!f.ReadWideString(w))
                break;
            // A successful read never yields more text than the damaged file could hold: two bytes
            // per wide unit and one per 8-bit unit.
            ASSERT_LE(w.Length() * 2, b.size());
            if (!f.ReadDword(position))
                break;
            if (!f.ReadStringAndByte(c, value))
                break;
            ASSERT_LE(c.Length(), b.size());
            // The value comes from a single byte, so it cannot exceed 255.
            ASSERT_LE(value, 255u);
        }
    }
}

} // namespace
