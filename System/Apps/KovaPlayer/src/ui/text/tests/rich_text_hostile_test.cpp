// Hostile rich-text streams (RichTextHostile runs again in the sanitizer build): the code readers
// and link navigation.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "rich_text.h"
#include "rich_text_codes.h"

namespace {

// Random bytes and every truncation of a real stream: the readers stay inside the stream (each
// stream is its own exact heap block, so the sanitizer build sees any read past it).
TEST(RichTextHostile, ReadersStayInsideTheStream)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        size_t n = rng() % 40;
        std::unique_ptr<char[]> block(new char[n ? n : 1]);
        for (size_t i = 0; i < n; ++i)
            block[i] = char(rng() % 4 ? 16 + rng() % 11 : rng());
        const char *begin = block.get(), *end = begin + n;
        S_text_style st;
        st.Reset();
        int32_t sel = 1;
        for (const char *p = begin; p < end && *p;) {
            const char *before = p;
            if (IsRichCode(uint8_t(*p)))
                ReadRichCode(st, p, end, &sel);
            else
                SkipRichCode(p, end);
            ASSERT_GT(p, before);
            ASSERT_LE(p, end);
        }
        for (const char *p = end; p > begin;) {
            if (!ReadRichCodeBackward(st, p, begin, &sel))
                --p;
            ASSERT_GE(p, begin);
        }
    }
}

TEST(RichTextHostile, LinkNavigationOnRandomDocuments)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        C_rich_text doc;
        std::string bytes;
        size_t n = rng() % 60;
        for (size_t i = 0; i < n; ++i)
            bytes += char(rng() % 3 ? 16 + rng() % 11 : 1 + rng() % 255);
        doc.narrow_text.AssignChars(bytes.data(), uint32_t(bytes.size()));
        doc.link_targets.PushBack(Cstr_c("t"));
        doc.selected_link_offset = int32_t(rng() % 80) - 10;
        for (int i = 0; i < 20; ++i) {
            int32_t r = rng() & 1 ? NextLink(doc) : PreviousLink(doc);
            ASSERT_TRUE(r == 0 || r == 1);
            if (r) {
                ASSERT_GE(doc.selected_link_offset, -1);
                ASSERT_LT(doc.selected_link_offset, int32_t(bytes.size()));
            }
            GetSelectedLinkTarget(doc);
        }
    }
}

}  // namespace
