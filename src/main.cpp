// main.cpp: racine, a report on three integer routines built on a perfect-square test.
//
// racineCarre finds the square root of a perfect square by Newton's iteration
// in integers, or gives -1; racineCarreTab applies it to every element of an
// array; TriSpecial transforms an array by a rule that depends on whether the
// number of non-squares in it is even or odd. The program reads no input: it
// prints a fixed report of three sections of four lines on standard output and
// exits 0. It is built with call-graph profiling, so a run leaves gmon.out for
// gprof in the working directory. A report that cannot be written, or memory
// that cannot be had, ends it with one line on standard error and status 1.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "racine.h"

// racineCarre's answer for an argument that is not a perfect square.
constexpr std::int32_t notASquare = -1;

/* ================================= Memory ================================= */

// The helpers have external linkage, like the routines: MinGW's gprof sees no
// local function, and would charge the calls made to one to its neighbour.

// Heap room for count integers, at least one so that the result is never null
// and always released with std::free. Ends the program when the heap is
// exhausted rather than let the caller write through a null pointer.
std::int32_t *allocateIntegers(std::int32_t count) {
  const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 1;
  auto *room = static_cast<std::int32_t *>(std::malloc(elements * sizeof(std::int32_t)));
  if (room == nullptr) {
    std::fprintf(stderr, "racine: out of memory for an array of %d integers\n", count);
    std::exit(EXIT_FAILURE);
  }
  return room;
}

/* ============================== Square roots ============================== */

// The root of n when n is a perfect square, else -1; negative n gives -1
// before any division, 0 and 1 are their own roots without one.
std::int32_t racineCarre(std::int32_t n) {
  if (n < 0) {
    return notASquare;
  }
  if (n <= 1) {
    return n;
  }
  // From n / 2 the estimates decrease strictly until they reach the integer
  // part of the root, so the first one that fails to decrease is it. No sum
  // x + n / x leaves 32 bits for n up to INT32_MAX.
  std::int32_t x = n / 2;
  for (std::int32_t y = (x + n / x) / 2; y < x; y = (x + n / x) / 2) {
    x = y;
  }
  return x * x == n ? x : notASquare;
}

// A new array of the roots of tab's n elements, in order; empty when n <= 0.
std::int32_t *racineCarreTab(const std::int32_t *tab, std::int32_t n) {
  std::int32_t *roots = allocateIntegers(n);
  for (std::int32_t i = 0; i < n; ++i) {
    roots[i] = racineCarre(tab[i]);
  }
  return roots;
}

// A new array of n elements, ruled by the parity of tab's non-squares (see
// racine.h); empty when n <= 0. Only the odd case needs the roots kept, in a
// scratch array released before returning.
std::int32_t *TriSpecial(const std::int32_t *tab, std::int32_t n) {
  std::int32_t nonSquares = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (racineCarre(tab[i]) == notASquare) {
      ++nonSquares;
    }
  }
  std::int32_t *result = allocateIntegers(n);

  // Even positions come from evenSource; odd ones are tab[i] times total. The
  // sum and the products are done on unsigned words, where wrapping modulo 2^32
  // is defined, and read back as two's complement.
  const std::int32_t *evenSource = tab;
  std::int32_t *roots = nullptr;
  std::uint32_t total = 0;
  if (nonSquares % 2 == 0) {
    for (std::int32_t i = 0; i < n; ++i) {
      total += static_cast<std::uint32_t>(tab[i]);
    }
  } else {
    roots = allocateIntegers(n);
    for (std::int32_t i = 0; i < n; ++i) {
      roots[i] = racineCarre(tab[i]);
      total += static_cast<std::uint32_t>(roots[i]);
    }
    evenSource = roots;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    result[i] = i % 2 == 0 ? evenSource[i]
                           : static_cast<std::int32_t>(static_cast<std::uint32_t>(tab[i]) * total);
  }
  std::free(roots);
  return result;
}

/* ================================= Report ================================= */

// Writes the label of a value-list line, then each of its count values as "%d ".
// The caller ends the line.
void printValueList(const char *label, const std::int32_t *values, std::int32_t count) {
  std::fputs(label, stdout);
  for (std::int32_t i = 0; i < count; ++i) {
    std::printf("%d ", values[i]);
  }
}

// Flushes standard output and tells whether the whole report reached it; when
// it did not, says why on standard error.
bool reportWritten() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
    return true;
  }
  const int cause = errno;
  std::fprintf(stderr, "racine: cannot write the report to standard output: %s\n",
               std::strerror(cause));
  return false;
}

// The count of a built-in array, as the routines take it.
template <std::size_t count>
constexpr std::int32_t countOf(const std::int32_t (&/*array*/)[count]) {
  return static_cast<std::int32_t>(count);
}

// Prints the three sections in order; the routines are called from here
// directly so that the profile charges each call to main.
int main() {
  std::puts("========== Test racineCarre ==========");
  std::printf("racineCarre(9) = %d\n", racineCarre(9));
  std::printf("racineCarre(10) = %d\n", racineCarre(10));
  std::putchar('\n');

  std::puts("========== Test racineCarreTab ==========");
  const std::int32_t squares[] = {9, 25, 4};
  const std::int32_t mixed[] = {10, 36, 2};
  constexpr std::int32_t squaresCount = countOf(squares);
  constexpr std::int32_t mixedCount = countOf(mixed);
  std::int32_t *result = racineCarreTab(squares, squaresCount);
  printValueList("racineCarreTab([9, 25, 4]) = ", result, squaresCount);
  std::putchar('\n');
  std::free(result);
  result = racineCarreTab(mixed, mixedCount);
  printValueList("racineCarreTab([10, 36, 2]) = ", result, mixedCount);
  std::puts("\n");
  std::free(result);

  std::puts("========== Test TriSpecial ==========");
  const std::int32_t evenCase[] = {3, 5, 25, 16};
  const std::int32_t oddCase[] = {36, 9, 100, 2, 3, 7};
  constexpr std::int32_t evenCount = countOf(evenCase);
  constexpr std::int32_t oddCount = countOf(oddCase);
  result = TriSpecial(evenCase, evenCount);
  printValueList("TriSpecial([3, 5, 25, 16]) = ", result, evenCount);
  std::putchar('\n');
  std::free(result);
  result = TriSpecial(oddCase, oddCount);
  printValueList("TriSpecial([36, 9, 100, 2, 3, 7]) = ", result, oddCount);
  std::puts("\n");
  std::free(result);

  return reportWritten() ? EXIT_SUCCESS : EXIT_FAILURE;
}
