// In-place sort with caller-supplied comparison and exchange (not stable).
#pragma once

#include <cstddef>

// > 0 means a belongs after b.
typedef int (*T_sort_compare)(const void *a, const void *b, void *user);
typedef void (*T_sort_exchange)(void *a, void *b, size_t size, void *user);

// Sorts count elements of element_size bytes ascending by compare; a null exchange swaps bytes.
void SortElements(void *base, size_t count, size_t element_size, T_sort_compare compare, void *user,
                  T_sort_exchange exchange = nullptr);

// Exchanges size bytes; nothing when a equals b.
void SwapBytes(void *a, void *b, size_t size);

// The small-range sort of SortElements: first..last inclusive.
void SelectionSortElements(char *first, char *last, size_t size, T_sort_exchange exchange,
                           T_sort_compare compare, void *user);
