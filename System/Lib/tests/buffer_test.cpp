// C_buffer: resizing keeps the first elements; element constructors; the size limit.
#include "buffer.h"

#include <gtest/gtest.h>

#include <cstring>

// Asks AddressSanitizer to let a failed allocation return null instead of stopping the process, so
// the death test below sees the buffer's own message and exit code 1.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A record whose first two words and following half-word start zeroed.
struct S_record16 {
    uint32_t a, b;
    uint16_t c;
    uint16_t d;
    uint32_t e;
    // d and e are left uninitialized, so the tests read only a, b and c on fresh elements.
    S_record16() : a(0), b(0), c(0) {}
};

TEST(Buffer, ResizeKeepsFirstElements)
{
    C_buffer<uint32_t> buf;
    EXPECT_EQ(buf.Count(), 0u);
    EXPECT_EQ(buf.Data(), nullptr);
    buf.Resize(4);
    for (uint32_t i = 0; i < 4; ++i)
        *buf.At(i) = 10 + i;
    EXPECT_EQ(*buf.Back(), 13u);
    const uint32_t *before = buf.Data();
    // Resizing to the current count keeps the same storage.
    buf.Resize(4);
    EXPECT_EQ(buf.Data(), before);
    buf.Resize(2);
    ASSERT_EQ(buf.Count(), 2u);
    EXPECT_EQ(buf[0], 10u);
    EXPECT_EQ(buf[1], 11u);
    buf.Resize(4);
    ASSERT_EQ(buf.Count(), 4u);
    EXPECT_EQ(buf[0], 10u);
    EXPECT_EQ(buf[1], 11u);
    // Shrinking to zero gives up the storage: Data() is null again, as on a fresh buffer.
    buf.Resize(0);
    EXPECT_EQ(buf.Data(), nullptr);
    EXPECT_EQ(buf.Count(), 0u);
}

TEST(Buffer, ConstructedElements)
{
    C_buffer<S_record16> buf;
    static_assert(sizeof(S_record16) == 16, "16-byte record");
    buf.Resize(2);
    buf[0].a = 5;
    buf[1].c = 6;
    buf[1].e = 7;
    // Growing keeps the fields already written and runs the constructor for the two new elements.
    buf.Resize(4);
    EXPECT_EQ(buf[0].a, 5u);
    EXPECT_EQ(buf[1].c, 6);
    EXPECT_EQ(buf[1].e, 7u);
    for (uint32_t i = 2; i < 4; ++i) {
        EXPECT_EQ(buf[i].a, 0u);
        EXPECT_EQ(buf[i].b, 0u);
        EXPECT_EQ(buf[i].c, 0);
    }
}

TEST(Buffer, ResizeThroughTheBase)
{
    C_buffer<uint8_t> bytes;
    C_buffer<char16_t> units;
    C_buffer_base *all[] = {&bytes, &units};
    for (C_buffer_base *b : all)
        b->Resize(3);
    EXPECT_EQ(bytes.Count(), 3u);
    EXPECT_EQ(units.Count(), 3u);
    memcpy(units.Data(), u"abc", 6);
    // The call through the base pointer resizes the derived buffer, and shrinking to one keeps the
    // first unit.
    all[1]->Resize(1);
    EXPECT_EQ(units[0], u'a');
    C_buffer_base *owned = new C_buffer<uint32_t>;
    owned->Resize(100);
    delete owned;
}

TEST(BufferDeathTest, ByteSizeBeyond32Bits)
{
    C_buffer<uint32_t> buf;
    // 0x40000001 four-byte elements need 0x100000004 bytes, more than 32 bits hold; the expected
    // message reports 4294967295, not the wrapped value 4.
    EXPECT_EXIT(buf.Resize(0x40000001u), testing::ExitedWithCode(1),
                "Failed to alloc memory \\(4294967295\\)");
}

} // namespace
