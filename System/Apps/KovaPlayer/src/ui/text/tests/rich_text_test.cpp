// The rich-text codes: writer, forward and backward readers, escaping, link navigation.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rich_text.h"
#include "rich_text_codes.h"

namespace {

// Copies exactly Size() bytes, so zero operand bytes stay in the string and take part in the
// comparisons.
std::string Bytes(const C_rich_stream &s) { return std::string(s.Data(), s.Size()); }

// The baseline style for the writer and reader tests: a style straight after Reset().
S_text_style Fresh()
{
    S_text_style s;
    s.Reset();
    return s;
}

// The characters of a stream as UTF-16 units (codes other than 22 skipped).
std::u16string Units(const char *p, const char *end)
{
    // Stops at the end or at a zero byte. A complete code 22 yields its 16-bit operand, other code
    // bytes yield nothing, and a plain byte yields itself. SkipRichCode then moves past the whole
    // code or the one byte.
    std::u16string out;
    while (p < end && *p) {
        uint8_t c = uint8_t(*p);
        if (c == RICH_WIDE_CHAR && RichCodeComplete(p, end))
            out += char16_t(RichCodeOperand16(p));
        else if (!IsRichCode(c))
            out += char16_t(c);
        SkipRichCode(p, end);
    }
    return out;
}

TEST(RichTextCodes, Lengths)
{
    // Lengths of codes 16 to 26 in order, for example 8 for the colour code and 7 for the rule.
    // Every other byte value must report 0.
    const uint32_t expected[] = {4, 4, 8, 10, 4, 4, 4, 4, 4, 7, 4};
    for (uint32_t c = 0; c < 256; ++c)
        EXPECT_EQ(RichCodeLength(c), c >= 16 && c <= 26 ? expected[c - 16] : 0u) << c;
}

TEST(RichTextCodes, WriterExamples)
{
    C_rich_stream s;
    S_text_style cur = Fresh(), want = Fresh();
    cur.flags = 4;
    want.flags = 5;
    // A style code holds the old flags and then the new ones (4, then 5), framed by code 16 at
    // both ends. WriteStyleChange also brings cur up to date.
    WriteStyleChange(cur, want, s);
    EXPECT_EQ(Bytes(s), std::string("\x10\x04\x05\x10", 4));
    EXPECT_EQ(cur.flags, 5);

    C_rich_stream c;
    cur.colour = 0xff112233u;
    want.colour = 0xffaabbccu;
    WriteStyleChange(cur, want, c);
    // Each colour is stored as three bytes, lowest first: 0xff112233 becomes 33 22 11. The top
    // byte is not written.
    EXPECT_EQ(Bytes(c), std::string("\x12\x33\x22\x11\xcc\xbb\xaa\x12", 8));

    C_rich_stream r;
    WriteRule(r, 0xff00ff00u, 50);
    ASSERT_EQ(r.Size(), 7u);
    // The rule's stored operand 64 scales the width passed to RichRuleLength: 200 gives 100.
    EXPECT_EQ(uint8_t(r[5]), 64);
    EXPECT_EQ(RichRuleLength(r.Data(), 200), 100);
    EXPECT_EQ(RichRuleColour(r.Data()), 0xff00ff00u);

    C_rich_stream w;
    WriteRichChar(w, 0x0107);
    WriteRichChar(w, 0x00e9);
    // 0x0107 does not fit a byte, so it goes into code 22 with the low byte first (07 01). 0xe9 is
    // written raw.
    EXPECT_EQ(Bytes(w), std::string("\x16\x07\x01\x16\xe9", 5));
}

TEST(RichTextCodes, StyleCodeForwardAndBackwardKeepInverse)
{
    const char code[] = {16, 4, 5, 16};
    S_text_style s = Fresh();
    s.flags = 4 | TEXT_INVERSE;
    const char *p = code;
    // The reader reports the 4 bytes it consumed. It sets only the flags carried by the code, so
    // TEXT_INVERSE survives both directions.
    EXPECT_EQ(ReadRichCode(s, p, code + 4, nullptr), 4u);
    EXPECT_EQ(p, code + 4);
    EXPECT_EQ(s.flags, 5 | TEXT_INVERSE);
    EXPECT_EQ(ReadRichCodeBackward(s, p, code, nullptr), 4u);
    EXPECT_EQ(p, code);
    EXPECT_EQ(s.flags, 4 | TEXT_INVERSE);
}

TEST(RichTextCodes, CharactersThatCollideWithCodesAreEscaped)
{
    std::u16string text;
    // The zero unit and every code byte from 16 to 26 would read back as a terminator or a code if
    // written raw.
    text += char16_t(0);
    for (char16_t c = 16; c <= 26; ++c)
        text += c;
    text += u"a\u00e9\u0107\u00ff\u0100";
    C_rich_stream s;
    for (char16_t c : text)
        WriteRichChar(s, c);
    std::string bytes = Bytes(s);
    // No raw terminator or code byte outside the code-22 frames: the units read back as written.
    EXPECT_EQ(Units(bytes.data(), bytes.data() + bytes.size()), text);
    // The zero unit and unit 16 come out as code 22 frames with the unit as a 16-bit operand.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x16\x00\x00\x16", 4));
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x16\x10\x00\x16", 4));
}

TEST(RichTextCodes, StyledRunSwitchesBack)
{
    C_rich_stream s;
    S_text_style cur = Fresh();
    // WriteStyledRun switches to flags 4 and the given colour, writes the units, then switches
    // back. The expected length 26 is 4 + 8 + 2 + 4 + 8.
    WriteStyledRun(cur, s, u"Hi", 4, 0xff102030u);
    EXPECT_EQ(cur, Fresh());
    std::string b = Bytes(s);
    EXPECT_EQ(b, std::string("\x10\x00\x04\x10"
                             "\x12\x00\x00\x00\x30\x20\x10\x12"
                             "Hi"
                             "\x10\x04\x00\x10"
                             "\x12\x30\x20\x10\x00\x00\x00\x12",
                             26));
}

// A random sequence of style changes and characters, read forward, then backward to the start:
// every position has the same style both ways.
TEST(RichTextCodes, RandomStylesForwardThenBackward)
{
    // The fixed seed makes every round repeatable.
    std::mt19937 rng(1234);
    for (int round = 0; round < 50; ++round) {
        C_rich_stream s;
        S_text_style cur = Fresh();
        bool in_link = false;
        for (int i = 0; i < 40; ++i) {
            S_text_style want = cur;
            switch (rng() % 6) {
            // The mask 0xdf keeps one flag bit out of every style change.
            case 0: want.flags = int8_t(rng() & 0xdf); break;
            case 1: want.font_index = int8_t(rng() % 3) - 1; break;
            case 2: want.colour = 0xff000000u | (rng() & 0xffffff); break;
            case 3: want.background = rng(); break;
            case 4: WriteRichChar(s, char16_t(rng() % 0x500)); continue;
            default: {
                // Links open and close in turn, as the writer's callers make them.
                uint8_t id[2] = {uint8_t(rng() % 4), 0};
                // A one-byte id operand (0 to 3). Begin and end alternate through in_link.
                WriteRichCode(in_link ? RICH_LINK_END : RICH_LINK_BEGIN, id, id + 1, 1, s);
                in_link = !in_link;
                continue;
            }
            }
            WriteStyleChange(cur, want, s);
        }
        const char *begin = s.Data(), *end = begin + s.Size();
        const int32_t selected = 2;
        std::vector<std::pair<const char *, S_text_style>> seen;
        S_text_style st = Fresh();
        for (const char *p = begin; p < end;) {
            // Records each position before stepping, together with the style in force there, for
            // the backward pass to check against.
            seen.push_back({p, st});
            uint8_t c = uint8_t(*p);
            // Only style-bearing codes and navigation stops go through ReadRichCode. Characters
            // and other codes are just skipped.
            if ((c >= RICH_STYLE && c <= RICH_LINK_END) || c == RICH_NAV_STOP)
                ReadRichCode(st, p, end, &selected);
            else
                SkipRichCode(p, end);
        }
        const char *p = end;
        for (size_t i = seen.size(); i-- > 0;) {
            // A zero result means no code ends before p, so the pass steps back one byte. Each
            // step must land on the position recorded going forward.
            if (!ReadRichCodeBackward(st, p, begin, &selected))
                --p;
            ASSERT_EQ(p, seen[i].first) << "round " << round;
            // Leaving a link backwards cannot know whether it was selected before: compare
            // the rest.
            S_text_style a = st, b = seen[i].second;
            a.flags &= ~TEXT_INVERSE;
            b.flags &= ~TEXT_INVERSE;
            ASSERT_EQ(a, b) << "round " << round << " at " << (p - begin);
        }
        // Once the whole stream is unwound, the style has its start values again.
        EXPECT_EQ(st.colour, Fresh().colour);
        EXPECT_EQ(st.font_index, -1);
        EXPECT_EQ(st.background, 0u);
    }
}

class C_links : public testing::Test {
protected:
    void SetUp() override
    {
        C_rich_stream s;
        uint8_t id0[2] = {0, 0}, id1[2] = {1, 0}, stop[2] = {0, 0};
        for (char c : std::string("go "))
            WriteRichChar(s, char16_t(c));
        // "go " takes three one-byte characters, so the first link begins at offset 3. first, nav
        // and second are the offsets that selected_link_offset must report.
        first = s.Size();
        WriteRichCode(RICH_LINK_BEGIN, id0, id0 + 1, 1, s);
        WriteRichChar(s, 'x');
        WriteRichCode(RICH_LINK_END, id0, id0 + 1, 1, s);
        nav = s.Size();
        WriteRichCode(RICH_NAV_STOP, stop, stop + 1, 1, s);
        WriteRichChar(s, 'y');
        second = s.Size();
        WriteRichCode(RICH_LINK_BEGIN, id1, id1 + 1, 1, s);
        WriteRichChar(s, 'z');
        WriteRichCode(RICH_LINK_END, id1, id1 + 1, 1, s);
        AssignRichStream(s, doc.narrow_text);
    }
    C_rich_text doc;
    int32_t first = 0, nav = 0, second = 0;
};

TEST_F(C_links, NextLinkNeedsTargets)
{
    // With no link targets NextLink does nothing, and the selection stays at -1.
    EXPECT_EQ(NextLink(doc), 0);
    EXPECT_EQ(doc.selected_link_offset, -1);
}

TEST_F(C_links, ForwardAndBackward)
{
    doc.link_targets.PushBack(Cstr_c("http://a"));
    doc.link_targets.PushBack(Cstr_c("mailto:b"));
    const struct {
        bool next;
        int32_t result, offset, id;
    } steps[] = {
        {true, 1, first, 0}, {true, 1, nav, -1}, {true, 1, second, 1}, {true, 0, second, 1},
        {false, 1, nav, -1}, {false, 1, first, 0}, {false, 1, -1, -1}, {false, 0, -1, -1},
    };
    for (const auto &s : steps) {
        doc.first_line_style.flags = TEXT_INVERSE | 4;
        int32_t r = s.next ? NextLink(doc) : PreviousLink(doc);
        EXPECT_EQ(r, s.result);
        EXPECT_EQ(doc.selected_link_offset, s.offset);
        EXPECT_EQ(doc.selected_link_id, s.id);
        // Selecting a link (or clearing the selection) ends the inverse of the first line; a
        // navigation stop leaves it.
        if (r) {
            EXPECT_EQ(doc.first_line_style.flags, s.id >= 0 || s.offset < 0 ? 4 : 4 | TEXT_INVERSE);
        }
    }
}

TEST_F(C_links, TargetOfAnIdWithoutEntryIsNone)
{
    doc.link_targets.PushBack(Cstr_c("http://a"));
    // Only id 0 has a target. Id 1 is reached after passing the navigation stop.
    ASSERT_EQ(NextLink(doc), 1);
    ASSERT_NE(GetSelectedLinkTarget(doc), nullptr);
    EXPECT_TRUE(GetSelectedLinkTarget(doc)->EqualsText("http://a"));
    NextLink(doc);
    NextLink(doc);
    EXPECT_EQ(doc.selected_link_id, 1);
    EXPECT_EQ(GetSelectedLinkTarget(doc), nullptr);
    // Ids far beyond the list and negative ids both give no target.
    doc.selected_link_id = 0x7fffffff;
    EXPECT_EQ(GetSelectedLinkTarget(doc), nullptr);
    doc.selected_link_id = -5;
    EXPECT_EQ(GetSelectedLinkTarget(doc), nullptr);
}

TEST(RichTextDocument, IndicesOutsideTheListsAreNone)
{
    C_rich_text doc;
    // One image and one icon, so index 0 exists and every higher index is out of range.
    doc.inline_images.PushBack(S_inline_image());
    doc.inline_icons.PushBack(S_inline_icon());
    EXPECT_NE(doc.ImageAt(0), nullptr);
    EXPECT_EQ(doc.ImageAt(1), nullptr);
    EXPECT_EQ(doc.ImageAt(0xffff), nullptr);
    EXPECT_NE(doc.IconAt(0), nullptr);
    EXPECT_EQ(doc.IconAt(1), nullptr);
    doc.ResetView();
    EXPECT_EQ(doc.ImageAt(0), nullptr);
    EXPECT_NE(doc.IconAt(0), nullptr);   // icons are kept
}

}  // namespace
