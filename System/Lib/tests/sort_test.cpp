/*
 * Checks SortElements against std::sort on random, ordered, reversed and rising-then-falling
 * input, with and without a caller-supplied exchange callback. SortElements takes a base pointer,
 * count, element size, a compare callback, a user pointer and an optional exchange callback, and
 * passes the user pointer to both callbacks. CheckSorted sorts a copy while S_counts tallies
 * compares and exchanges, then requires sorted keys and an unchanged multiset of tags. The
 * edge-case test fixes the small-array path: eight elements get a selection sort with exact
 * compare and exchange counts.
 */
#include "sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct S_item {
    int key;
    int tag;   // original position, to see that every element survives
};

struct S_counts {
    int compares = 0;
    int exchanges = 0;
};

// Returns -1, 0 or 1. Compares are counted only when user is non-null, because the byte-wise case
// below passes nullptr.
int CompareItems(const void *a, const void *b, void *user) {
    if (user)
        ++static_cast<S_counts *>(user)->compares;
    int x = static_cast<const S_item *>(a)->key, y = static_cast<const S_item *>(b)->key;
    return x < y ? -1 : x > y;
}

// user must point to an S_counts. It is passed only together with counts.
void ExchangeItems(void *a, void *b, size_t size, void *user) {
    ++static_cast<S_counts *>(user)->exchanges;
    SwapBytes(a, b, size);
}

// Only key order and the multiset of tags are checked, so the sort may be unstable.
void CheckSorted(std::vector<S_item> items, bool own_exchange) {
    std::vector<S_item> sorted = items;
    S_counts counts;
    // With nullptr as the exchange callback, SortElements swaps elements itself.
    SortElements(sorted.data(), sorted.size(), sizeof(S_item), CompareItems, &counts,
                 own_exchange ? ExchangeItems : nullptr);
    std::vector<int> keys, expected_keys, tags, expected_tags;
    for (auto &i : sorted) keys.push_back(i.key), tags.push_back(i.tag);
    for (auto &i : items) expected_keys.push_back(i.key), expected_tags.push_back(i.tag);
    std::sort(expected_keys.begin(), expected_keys.end());
    EXPECT_EQ(keys, expected_keys);
    std::sort(tags.begin(), tags.end());
    std::sort(expected_tags.begin(), expected_tags.end());
    EXPECT_EQ(tags, expected_tags);   // a permutation: nothing lost or duplicated
}

}  // namespace

TEST(Sort, RandomArraysAgainstReference) {
    std::mt19937 rng(7);
    const int sizes[] = {0, 1, 2, 3, 7, 8, 9, 10, 16, 17, 31, 100, 257, 1000, 5000};
    // Range 1 gives all keys 0.
    const int key_ranges[] = {1, 2, 3, 10, 1000000};   // from all equal to nearly distinct
    for (int n : sizes)
        for (int range : key_ranges)
            for (int own = 0; own < 2; ++own) {
                std::vector<S_item> items(n);
                std::uniform_int_distribution<int> key(0, range - 1);
                for (int i = 0; i < n; ++i)
                    items[i] = {key(rng), i};
                SCOPED_TRACE(testing::Message() << "n=" << n << " range=" << range);
                CheckSorted(items, own != 0);
            }
}

TEST(Sort, OrderedAndReversedInputs) {
    for (int n : {9, 50, 1000}) {
        std::vector<S_item> up(n), down(n), organ(n);
        for (int i = 0; i < n; ++i) {
            up[i] = {i, i};
            down[i] = {n - i, i};
            // Keys rise to n/2, then fall.
            organ[i] = {std::min(i, n - i), i};
        }
        CheckSorted(up, false);
        CheckSorted(down, false);
        CheckSorted(organ, true);
    }
}

TEST(Sort, EdgeCases) {
    // Nine equal elements (the quicksort's first partition) are all kept.
    std::vector<S_item> equal(9);
    for (int i = 0; i < 9; ++i)
        equal[i] = {5, i};
    CheckSorted(equal, false);

    // Eight elements use the selection sort only: each pass exchanges its maximum with the end,
    // so exactly seven exchanges, and the first of equal maxima goes last.
    S_item eight[8] = {{3, 0}, {9, 1}, {1, 2}, {9, 3}, {0, 4}, {5, 5}, {7, 6}, {2, 7}};
    S_counts counts;
    SortElements(eight, 8, sizeof(S_item), CompareItems, &counts, ExchangeItems);
    EXPECT_EQ(counts.exchanges, 7);
    // A selection pass over k elements makes k - 1 compares, so eight elements need 28.
    EXPECT_EQ(counts.compares, 7 + 6 + 5 + 4 + 3 + 2 + 1);
    // The two keys of 9 carry tags 1 and 3. The first one found (tag 1) is exchanged to the end
    // first.
    EXPECT_EQ(eight[7].tag, 1);
    EXPECT_EQ(eight[6].tag, 3);
    for (int i = 1; i < 8; ++i)
        EXPECT_LE(eight[i - 1].key, eight[i].key);

    // Count below 2 or element size 0: nothing is touched.
    S_item two[2] = {{2, 0}, {1, 1}};
    SortElements(two, 1, sizeof(S_item), CompareItems, &counts, ExchangeItems);
    SortElements(two, 2, 0, CompareItems, &counts, ExchangeItems);
    EXPECT_EQ(two[0].key, 2);

    // Odd element sizes work byte-wise.
    char text[] = "zyxwvutsrqponmlkjihgfedcba";
    // 26 letters form 13 two-byte elements "zy", "xw", … "ba". Sorted ascending they read "ba",
    // "dc", "fe", …. The terminating zero at byte 26 is outside the array.
    SortElements(text, 13, 2, [](const void *a, const void *b, void *) {
        return memcmp(a, b, 2);
    }, nullptr);
    EXPECT_STREQ(text, "badcfehgjilknmporqtsvuxwzy");

    char same[3] = {1, 2, 3};
    // Swapping a block with itself leaves its bytes as they were.
    SwapBytes(same, same, 3);
    EXPECT_EQ(same[0], 1);
}
