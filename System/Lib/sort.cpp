/*
 * Sorts an array of fixed-size elements in place with a quicksort that partitions around the
 * middle element, hands ranges of at most 8 elements to a selection sort, and keeps deferred
 * ranges on a fixed explicit stack instead of recursing. Every move goes through Exchange, so a
 * caller's exchange callback sees each swap and can keep side data in step. A null callback falls
 * back to SwapBytes.
 */
#include "sort.h"

#include <cstdint>

void SwapBytes(void *a, void *b, size_t size) {
    if (a == b)
        return;
    uint8_t *p = static_cast<uint8_t *>(a), *q = static_cast<uint8_t *>(b);
    while (size--) {
        uint8_t t = *p;
        *p++ = *q;
        *q++ = t;
    }
}

// The callback is called even when a equals b (a maximum already at hi, or a pivot that stays at
// lo); only SwapBytes skips that case.
static void Exchange(T_sort_exchange exchange, void *a, void *b, size_t size, void *user) {
    if (exchange)
        exchange(a, b, size, user);
    else
        SwapBytes(a, b, size);
}

// hi is the last element, inclusive. Each pass moves the largest element of lo..hi to hi and
// shrinks the range. Example 3,1,2: 3 swaps with 2 giving 2,1,3, then 2 swaps with 1 giving 1,2,3.
void SelectionSortElements(char *lo, char *hi, size_t size, T_sort_exchange exchange,
                           T_sort_compare compare, void *user) {
    while (hi > lo) {
        // The first of equal maxima is kept, so equal elements move as little as possible.
        char *max = lo;
        for (char *p = lo + size; p <= hi; p += size) {
            if (compare(p, max, user) > 0)
                max = p;
        }
        Exchange(exchange, max, hi, size, user);
        hi -= size;
    }
}

void SortElements(void *base, size_t count, size_t size, T_sort_compare compare, void *user,
                  T_sort_exchange exchange) {
    // A size of 0 must stop here, since the element count below divides by size.
    if (count < 2 || size == 0)
        return;
    // The larger part is deferred and the smaller one sorted first, so 30 pairs cover any count
    // that fits in 32 bits.
    char *stack_lo[30], *stack_hi[30];
    int depth = 0;
    char *lo = static_cast<char *>(base);
    char *hi = lo + (count - 1) * size;
    for (;;) {
        size_t n = size_t(hi - lo) / size + 1;
        if (n <= 8) {
            SelectionSortElements(lo, hi, size, exchange, compare, user);
        } else {
            // The middle element becomes the pivot by being parked at lo. For n = 9 it is index 4.
            Exchange(exchange, lo + (n / 2) * size, lo, size, user);
            // high starts one element past hi, so its first decrement lands on hi.
            char *low = lo, *high = hi + size;
            for (;;) {
                // low skips elements not above the pivot and high skips elements not below it, so
                // elements left between them when they cross equal the pivot.
                do
                    low += size;
                while (low <= hi && compare(low, lo, user) <= 0);
                do
                    high -= size;
                while (high > lo && compare(high, lo, user) >= 0);
                if (high < low)
                    break;
                Exchange(exchange, low, high, size, user);
            }
            // The pivot lands at high, its final place. If nothing was below it, high is lo and
            // this swaps lo with itself.
            Exchange(exchange, lo, high, size, user);
            // Parts: lo..high-1 and low..hi.
            char *left_hi = high - size;
            size_t left = size_t(high - lo) / size;
            // The right part is empty when low ran past hi.
            size_t right = low <= hi ? size_t(hi - low) / size + 1 : 0;
            char *small_lo, *small_hi, *big_lo, *big_hi;
            size_t small, big;
            if (left >= right) {
                big_lo = lo, big_hi = left_hi, big = left;
                small_lo = low, small_hi = hi, small = right;
            } else {
                big_lo = low, big_hi = hi, big = right;
                small_lo = lo, small_hi = left_hi, small = left;
            }
            // Only the larger part is pushed, so each stacked range is at least as large as what
            // is left to sort. Ranges of 0 or 1 elements need no work and are dropped.
            if (big >= 2) {
                stack_lo[depth] = big_lo;
                stack_hi[depth] = big_hi;
                ++depth;
            }
            if (small >= 2) {
                lo = small_lo;
                hi = small_hi;
                continue;
            }
        }
        // This is reached after a selection sort or a partition whose smaller part needs no work;
        // an empty stack means everything is sorted.
        if (depth == 0)
            return;
        --depth;
        lo = stack_lo[depth];
        hi = stack_hi[depth];
    }
}
