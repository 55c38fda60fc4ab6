// C_vector: growth, element life cycle, insertion and removal, elements of the array itself.
#include "vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cstr.h"

namespace {

// An element that logs its life: constructed ones hold -1, destroyed values are recorded.
struct Tracked {
    // Counts only default constructions. The int and copy constructors leave it alone.
    static int constructed;
    static std::vector<int> destroyed;
    int v;
    Tracked() : v(-1) { ++constructed; }
    explicit Tracked(int x) : v(x) {}
    Tracked(const Tracked &) = default;
    // Every destruction is logged, temporaries included, so the tests clear the log after building
    // values.
    ~Tracked() { destroyed.push_back(v); }
    Tracked &operator=(const Tracked &o)
    {
        v = o.v;
        return *this;
    }
};
int Tracked::constructed;
std::vector<int> Tracked::destroyed;

// 1500 bytes exceeds 1024, so its growth step is 1.
struct Big {
    char bytes[1500];
};
// 1024 / 24 rounds down to 42.
struct S24 {
    char bytes[24];
};
// 1024 / 28 rounds down to 36.
struct S28 {
    char bytes[28];
};

std::vector<int> Values(const C_vector<Tracked> &v)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < v.Size(); ++i)
        out.push_back(v[i].v);
    return out;
}

// Appends the values 0..n-1; the log of destroyed values starts empty afterwards.
void Fill(C_vector<Tracked> &v, int n)
{
    // Each temporary Tracked(i) is destroyed after being copied in, which is why the log is
    // cleared.
    for (int i = 0; i < n; ++i)
        v.PushBack(Tracked(i));
    Tracked::destroyed.clear();
}

TEST(Vector, GrowthStep)
{
    // The growth step is 1024 bytes divided by the element size, and never less than 1.
    EXPECT_EQ(C_vector<char>().GrowthStep(), 1024u);
    EXPECT_EQ(C_vector<char16_t>().GrowthStep(), 512u);
    EXPECT_EQ(C_vector<uint32_t>().GrowthStep(), 256u);
    EXPECT_EQ(C_vector<uint64_t>().GrowthStep(), 128u);
    EXPECT_EQ(C_vector<S24>().GrowthStep(), 42u);
    EXPECT_EQ(C_vector<S28>().GrowthStep(), 36u);
    EXPECT_EQ(C_vector<Big>().GrowthStep(), 1u);

    C_vector<uint8_t> bytes;
    EXPECT_EQ(bytes.Capacity(), 0u);
    EXPECT_EQ(bytes.Data(), nullptr);
    // The first push allocates one whole step.
    bytes.PushBack(1);
    EXPECT_EQ(bytes.Capacity(), 1024u);
    for (int i = 1; i < 1024; ++i)
        bytes.PushBack(uint8_t(i));
    EXPECT_EQ(bytes.Capacity(), 1024u);
    *bytes.PushBack(7) += 1;
    EXPECT_EQ(bytes.Capacity(), 2048u);
    EXPECT_EQ(bytes.Size(), 1025u);
    EXPECT_EQ(*bytes.Back(), 8);
    for (uint32_t i = 1; i < 1024; ++i)
        ASSERT_EQ(bytes[i], uint8_t(i));
    C_vector<Big> big;
    big.PushBack(Big());
    big.PushBack(Big());
    EXPECT_EQ(big.Capacity(), 2u);
}

TEST(Vector, ReserveAndClear)
{
    C_vector<uint32_t> v;
    // Reserve grows to exactly the count asked for. A smaller count or 0 never shrinks it, and
    // Clear keeps the capacity.
    v.Reserve(10);
    EXPECT_EQ(v.Capacity(), 10u);
    v.Reserve(5);
    EXPECT_EQ(v.Capacity(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        v.PushBack(i);
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 10u);
    v.Reserve(0);
    EXPECT_EQ(v.Capacity(), 10u);
}

TEST(Vector, InsertAndErase)
{
    Tracked::destroyed.clear();
    C_vector<Tracked> v;
    Fill(v, 4);
    Tracked extra[2] = {Tracked(10), Tracked(11)};
    // Inserting at index 4, the current size, appends. Insert copies the elements without
    // destroying any.
    v.Insert(4, extra, extra + 1);
    EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 2, 3, 10}));
    v.Insert(0, extra, extra + 2);
    EXPECT_EQ(Values(v), (std::vector<int>{10, 11, 0, 1, 2, 3, 10}));
    v.Insert(2, extra[1]);
    EXPECT_EQ(Values(v), (std::vector<int>{10, 11, 11, 0, 1, 2, 3, 10}));
    uint32_t none = 0;
    // Inserting a count of 0 and erasing 0 elements change nothing.
    v.Insert(1, extra, none);
    v.Erase(3, 0);
    EXPECT_EQ(v.Size(), 8u);
    EXPECT_TRUE(Tracked::destroyed.empty());

    // Erase(index, count) destroys the removed elements from the first one onward: 11, 11, 0.
    v.Erase(1, 3);
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{11, 11, 0}));
    EXPECT_EQ(Values(v), (std::vector<int>{10, 1, 2, 3, 10}));
    v.Erase(v.At(4));
    EXPECT_EQ(Values(v), (std::vector<int>{10, 1, 2, 3}));
    // Erase over two pointers is half-open. At(0) to At(2) removes two elements.
    v.Erase(v.At(0), v.At(2));
    EXPECT_EQ(Values(v), (std::vector<int>{2, 3}));
    Tracked::destroyed.clear();
    v.PopBack();
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{3}));
    EXPECT_EQ(Values(v), (std::vector<int>{2}));
}

TEST(Vector, InsertGrowsPastCapacity)
{
    C_vector<uint32_t> v;
    std::vector<uint32_t> model;
    uint32_t src[300];
    for (uint32_t i = 0; i < 300; ++i)
        src[i] = 1000 + i;
    for (uint32_t round = 0; round < 6; ++round) {
        // Each round inserts 300 values at 0, 37 % 301, 74 % 601, …, so every insert crosses the
        // 256-element step in the middle of existing data.
        uint32_t at = round * 37 % (v.Size() + 1);
        v.Insert(at, src, src + 300);
        model.insert(model.begin() + at, src, src + 300);
    }
    ASSERT_EQ(v.Size(), model.size());
    for (uint32_t i = 0; i < v.Size(); ++i)
        ASSERT_EQ(v[i], model[i]);
}

TEST(Vector, ResizeAndClearDestroyFromTheEnd)
{
    Tracked::destroyed.clear();
    {
        C_vector<Tracked> v;
        Fill(v, 5);
        // Shrinking destroys from the end (4, 3, 2), and then the temporary fill value is
        // destroyed.
        v.Resize(2, Tracked(0));
        Tracked::destroyed.pop_back();  // the temporary fill
        EXPECT_EQ(Tracked::destroyed, (std::vector<int>{4, 3, 2}));
        EXPECT_EQ(Values(v), (std::vector<int>{0, 1}));
        v.Resize(5, Tracked(9));
        EXPECT_EQ(Values(v), (std::vector<int>{0, 1, 9, 9, 9}));
        Tracked::destroyed.clear();
        v.Clear();
        // Clear also destroys from the last element back.
        EXPECT_EQ(Tracked::destroyed, (std::vector<int>{9, 9, 9, 1, 0}));
        Fill(v, 3);
        Tracked::destroyed.clear();
    }
    // The destructor destroys every element.
    EXPECT_EQ(Tracked::destroyed, (std::vector<int>{2, 1, 0}));
}

TEST(Vector, AssignCopies)
{
    C_vector<Cstr_c> a, b;
    a.PushBack(Cstr_c("one"));
    a.PushBack(Cstr_c("two"));
    b.PushBack(Cstr_c("old"));
    // Assign replaces "old". The copies share the source's text buffer, as the pointer check
    // shows.
    b.Assign(a);
    ASSERT_EQ(b.Size(), 2u);
    EXPECT_TRUE(b[0].EqualsText("one"));
    EXPECT_TRUE(b[1].EqualsText("two"));
    EXPECT_EQ(b[0].Chars(), a[0].Chars());
    // Self-assignment keeps both elements.
    b.Assign(b);
    EXPECT_EQ(b.Size(), 2u);
    // Clearing a leaves the texts still held by b.
    a.Clear();
    EXPECT_TRUE(b[1].EqualsText("two"));
}

// Appending (or filling with) an element of the array itself while it grows: the source must be
// read before the old block goes.
TEST(Vector, OwnElementDuringGrowth)
{
    C_vector<Cstr_c> v;
    // Filling exactly to capacity forces the next push to reallocate while its argument lies in
    // the old block.
    for (uint32_t i = 0; i < v.GrowthStep(); ++i) {
        Cstr_c s;
        s << "element " << int32_t(i);
        v.PushBack(s);
    }
    ASSERT_EQ(v.Size(), v.Capacity());
    v.PushBack(*v.At(0));
    ASSERT_GT(v.Capacity(), v.Size());
    EXPECT_TRUE(v.Back()->EqualsText("element 0"));
    EXPECT_EQ(v.Back()->Chars(), v[0].Chars());

    C_vector<Cstr_c> w;
    w.Reserve(10);
    for (int i = 0; i < 10; ++i) {
        Cstr_c s;
        s << "fill " << int32_t(i);
        w.PushBack(s);
    }
    ASSERT_EQ(w.Capacity(), 10u);
    uint32_t grown = 60;
    // 60 is beyond the reserved 10, and the fill value lies in the block being replaced.
    w.Resize(grown, *w.At(5));
    ASSERT_EQ(w.Size(), grown);
    for (uint32_t i = 0; i < grown; ++i) {
        std::string expected = "fill " + std::to_string(i < 10 ? i : 5);
        ASSERT_TRUE(w[i].EqualsText(expected.c_str())) << i;
    }

    C_vector<uint32_t> words;
    words.PushBack(42);
    // The same holds for a plain word type.
    words.PushBack(*words.At(0));
    EXPECT_EQ(words[1], 42u);
}

TEST(Vector, StringsSurviveMoves)
{
    C_vector<Cstr_w> v;
    Cstr_w keep(u"kept");
    // Up to 254 more holders of one text.
    for (int i = 0; i < 250; ++i)
        v.Insert(0, keep);
    // Erase(10, 100) leaves 250 - 100 = 150.
    v.Erase(10, 100);
    EXPECT_EQ(v.Size(), 150u);
    for (uint32_t i = 0; i < v.Size(); ++i)
        ASSERT_EQ(v[i].Chars(), keep.Chars());
    v.Clear();
    // After every copy is released, keep's text is still intact.
    EXPECT_TRUE(keep.EqualsText(u"kept"));
}

} // namespace
