// racine.h: the three integer routines of racine, built on a perfect-square test.
//
// All arithmetic is 32-bit signed. Arrays come in as the address of their first
// element and their count, and are only read. An array routine returns a new
// array of the same count, allocated with std::malloc: the caller owns it and
// releases it with std::free. A count of zero or less gives an empty result
// (no element is read) that is still to be released. The routines never return
// null: when the heap is exhausted they end the program with a message on
// standard error and exit status 1.
#ifndef RACINE_H
#define RACINE_H

#include <cstdint>

// The square root of n when n is a perfect square (0 and 1 included), found by
// Newton's iteration in integers; -1 when it is not, which includes every
// negative n.
std::int32_t racineCarre(std::int32_t n);

// A new array whose element i is racineCarre(tab[i]), for the n elements of tab.
std::int32_t *racineCarreTab(const std::int32_t *tab, std::int32_t n);

// A new array of n elements whose rule depends on k, the number of elements of
// tab that are not perfect squares. When k is even (0 included), with S the sum
// of tab: even positions copy tab[i], odd positions hold tab[i] * S. When k is
// odd, with T the sum of the roots racineCarre(tab[i]) (-1 counted for each
// non-square): even positions hold the root of tab[i], odd positions
// tab[i] * T. Sums and products wrap modulo 2^32, two's complement.
std::int32_t *TriSpecial(const std::int32_t *tab, std::int32_t n);

#endif
