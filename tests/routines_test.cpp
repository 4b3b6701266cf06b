// routines_test.cpp: unit tests of racineCarre, racineCarreTab and TriSpecial,
// linked against the program's own module.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "racine.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

namespace {

constexpr std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();

// The largest perfect square that fits in 32 bits, and its root.
constexpr std::int32_t largestRoot = 46340;
constexpr std::int32_t largestSquare = largestRoot * largestRoot;

using Integers = std::vector<std::int32_t>;

// Takes ownership of a routine's result, releases it with std::free as the
// header says, and returns its `count` values.
Integers takeResult(std::int32_t *result, std::int32_t count) {
  struct Release {
    void operator()(std::int32_t *array) const { std::free(array); }
  };
  const std::unique_ptr<std::int32_t[], Release> owned(result);
  EXPECT_NE(nullptr, owned);
  return owned ? Integers(owned.get(), owned.get() + count) : Integers();
}

using ArrayRoutine = std::int32_t *(*)(const std::int32_t *, std::int32_t);

// Runs an array routine on a copy of `input` as the program does, and checks
// that it left the copy alone.
Integers apply(ArrayRoutine routine, const Integers &input) {
  Integers array = input;
  const auto count = static_cast<std::int32_t>(array.size());
  Integers result = takeResult(routine(array.data(), count), count);
  EXPECT_EQ(input, array) << "the routine changed its input";
  return result;
}

/* ------------------------------ racineCarre ------------------------------ */

struct RootCase {
  std::int32_t argument;
  std::int32_t expected;
};

std::ostream &operator<<(std::ostream &out, const RootCase &c) {
  return out << "racineCarre(" << c.argument << ") = " << c.expected;
}

class RacineCarreTest : public testing::TestWithParam<RootCase> {};

// Tests that each argument gives its root, or -1 when it is not a perfect square.
TEST_P(RacineCarreTest, GivesTheRootOrMinusOne) {
  EXPECT_EQ(GetParam().expected, racineCarre(GetParam().argument));
}

// Zero and one are their own roots, found without any division.
INSTANTIATE_TEST_SUITE_P(ZeroAndOne, RacineCarreTest,
                         testing::ValuesIn(std::vector<RootCase>{
                             {0, 0},
                             {1, 1},
                         }));

INSTANTIATE_TEST_SUITE_P(PerfectSquares, RacineCarreTest,
                         testing::ValuesIn(std::vector<RootCase>{
                             {4, 2},
                             {9, 3},
                             {16, 4},
                             {25, 5},
                             {36, 6},
                             {49, 7},
                             {100, 10},
                         }));

INSTANTIATE_TEST_SUITE_P(NonSquares, RacineCarreTest,
                         testing::ValuesIn(std::vector<RootCase>{
                             {2, -1},
                             {3, -1},
                             {5, -1},
                             {7, -1},
                             {8, -1},
                             {10, -1},
                             {99, -1},
                             {101, -1},
                         }));

// A negative number is not a perfect square; -1 itself would divide by zero in
// the iteration, since -1 / 2 is 0.
INSTANTIATE_TEST_SUITE_P(Negatives, RacineCarreTest,
                         testing::ValuesIn(std::vector<RootCase>{
                             {-1, -1},
                             {-2, -1},
                             {-4, -1},
                             {-9, -1},
                             {-largestSquare, -1},
                             {intMin + 1, -1},
                             {intMin, -1},
                         }));

INSTANTIATE_TEST_SUITE_P(LargeValues, RacineCarreTest,
                         testing::ValuesIn(std::vector<RootCase>{
                             {largestSquare, largestRoot},
                             {largestSquare - 1, -1},
                             {largestSquare + 1, -1},
                             {(largestRoot - 1) * (largestRoot - 1), largestRoot - 1},
                             {1 << 30, 1 << 15},
                             {(1 << 30) - 1, -1},
                             {intMax - 1, -1},
                             {intMax, -1},
                         }));

// Tests every root that fits in 32 bits, and the neighbours of its square.
TEST(RacineCarreSweep, EverySquareAndItsNeighbours) {
  for (std::int32_t root = 2; root <= largestRoot; ++root) {
    const std::int32_t square = root * root;
    ASSERT_EQ(root, racineCarre(square)) << "square " << square;
    ASSERT_EQ(-1, racineCarre(square - 1)) << "square " << square << " - 1";
    ASSERT_EQ(-1, racineCarre(square + 1)) << "square " << square << " + 1";
  }
}

/* ----------------------------- racineCarreTab ----------------------------- */

struct ArrayCase {
  Integers input;
  Integers expected;
};

std::ostream &operator<<(std::ostream &out, const ArrayCase &c) {
  out << "[";
  for (const std::int32_t value : c.input) {
    out << " " << value;
  }
  return out << " ]";
}

class RacineCarreTabTest : public testing::TestWithParam<ArrayCase> {};

// Tests that element i of the result is the root of input element i.
TEST_P(RacineCarreTabTest, RootsEveryElementInPlace) {
  EXPECT_EQ(GetParam().expected, apply(racineCarreTab, GetParam().input));
}

INSTANTIATE_TEST_SUITE_P(Arrays, RacineCarreTabTest,
                         testing::ValuesIn(std::vector<ArrayCase>{
                             {{9, 25, 4}, {3, 5, 2}},
                             {{10, 36, 2}, {-1, 6, -1}},
                             {{0, 1, 49}, {0, 1, 7}},
                             {{7}, {-1}},
                             {{-4, intMin, intMax, largestSquare}, {-1, -1, -1, largestRoot}},
                         }));

/* ------------------------------ TriSpecial ------------------------------- */

class TriSpecialTest : public testing::TestWithParam<ArrayCase> {};

// Tests the transform, which keeps every element in its position.
TEST_P(TriSpecialTest, TransformsByTheParityOfTheNonSquares) {
  EXPECT_EQ(GetParam().expected, apply(TriSpecial, GetParam().input));
}

// An even number of non-squares, none included: even positions copy the input,
// odd ones multiply it by the sum S of the input.
INSTANTIATE_TEST_SUITE_P(EvenNonSquares, TriSpecialTest,
                         testing::ValuesIn(std::vector<ArrayCase>{
                             {{3, 5, 25, 16}, {3, 245, 25, 784}},    // S = 49
                             {{4, 9, 16}, {4, 261, 16}},             // no non-square, S = 29
                             {{2, 4, 3, 6, 8}, {2, 92, 3, 138, 8}},  // S = 23
                             {{9}, {9}},                             // no odd position
                         }));

// An odd number of non-squares: even positions hold the roots, odd ones the
// input times the sum T of the roots, where each non-square adds -1.
INSTANTIATE_TEST_SUITE_P(OddNonSquares, TriSpecialTest,
                         testing::ValuesIn(std::vector<ArrayCase>{
                             {{36, 9, 100, 2, 3, 7}, {6, 144, 10, 32, -1, 112}},  // T = 16
                             {{2}, {-1}},                                         // T = -1
                             {{2, 3, 5}, {-1, -9, -1}},                           // T = -3
                             {{-4, 4}, {-1, 4}},  // a negative is a non-square, T = 1
                         }));

// Sums and products that leave 32 bits wrap modulo 2^32, two's complement.
INSTANTIATE_TEST_SUITE_P(Wrapping, TriSpecialTest,
                         testing::ValuesIn(std::vector<ArrayCase>{
                             // S = 100011; 50000 * S = 5000550000 - 2^32
                             {{5, 50000, 6, 50000}, {5, 705582704, 6, 705582704}},
                             // S = 2^32 - 2 wraps to -2
                             {{intMax, intMax}, {intMax, 2}},
                             // S = intMin + 2
                             {{intMin, 2}, {intMin, 4}},
                             // T = 92679; largestSquare * T wraps
                             {{largestSquare, largestSquare, 3}, {largestRoot, -1717749648, -1}},
                         }));

/* ------------------------------ Empty arrays ----------------------------- */

// Names a parameterised test after its case's `name`.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case> &info) {
  return info.param.name;
}

struct NamedRoutine {
  const char *name;
  ArrayRoutine routine;
};

std::ostream &operator<<(std::ostream &out, const NamedRoutine &c) { return out << c.name; }

class EmptyArrayTest : public testing::TestWithParam<NamedRoutine> {};

// Tests that a count of zero or less reads no element (the array here is null)
// and still gives a result to release.
TEST_P(EmptyArrayTest, ReadsNothingAndGivesAReleasableResult) {
  for (const std::int32_t count : {0, -1, intMin}) {
    SCOPED_TRACE(count);
    std::int32_t *result = GetParam().routine(nullptr, count);
    EXPECT_NE(nullptr, result);
    std::free(result);
  }
}

INSTANTIATE_TEST_SUITE_P(ArrayRoutines, EmptyArrayTest,
                         testing::Values(NamedRoutine{"racineCarreTab", racineCarreTab},
                                         NamedRoutine{"TriSpecial", TriSpecial}),
                         caseName<NamedRoutine>);

/* ---------------------------- Exhausted memory ---------------------------- */

#if defined(__linux__) && !defined(RACINE_SANITIZED)

// Elements of the input array: 16 MiB of them.
constexpr std::int32_t bigCount = 1 << 22;
constexpr std::size_t bigArrayBytes = std::size_t{bigCount} * sizeof(std::int32_t);

// Limits this process's address space to what it uses now plus `headroom`
// bytes, so that the next allocation larger than what is left fails.
void limitAddressSpace(std::size_t headroom) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const auto limit =
      static_cast<rlim_t>(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom);
  const rlimit addressSpace{limit, limit};
  setrlimit(RLIMIT_AS, &addressSpace);
}

// An array routine, its input and how many arrays of the input's size it may
// allocate before the heap runs out.
struct MemoryCase {
  const char *name;
  ArrayRoutine routine;
  bool oddNonSquares;
  std::size_t arraysThatFit;
};

std::ostream &operator<<(std::ostream &out, const MemoryCase &c) { return out << c.name; }

// Meant for a death test's child: makes the input, leaves room for
// `arraysThatFit` more arrays of its size, and calls the routine on it.
void runOutOfMemory(const MemoryCase &c) {
  Integers input(bigCount, 4);
  if (c.oddNonSquares) {
    input[0] = 2;
  }
  limitAddressSpace(c.arraysThatFit * (bigArrayBytes + (1U << 20)) + (4U << 20));
  c.routine(input.data(), bigCount);
}

class ExhaustedMemoryTest : public testing::TestWithParam<MemoryCase> {};

// Tests that a result or scratch array that cannot be allocated ends the
// program with a message, rather than a write through a null pointer.
TEST_P(ExhaustedMemoryTest, EndsTheProgramWithAMessage) {
#if defined(RACINE_UNDER_QEMU)
  GTEST_SKIP() << "qemu-user does not enforce the address-space limit that makes an "
                  "allocation fail";
#endif
  EXPECT_EXIT(runOutOfMemory(GetParam()), testing::ExitedWithCode(1),
              "racine: out of memory for an array of 4194304 integers");
}

INSTANTIATE_TEST_SUITE_P(ArrayRoutines, ExhaustedMemoryTest,
                         testing::ValuesIn(std::vector<MemoryCase>{
                             {"racineCarreTabResult", racineCarreTab, false, 0},
                             {"TriSpecialResult", TriSpecial, false, 0},
                             {"TriSpecialScratch", TriSpecial, true, 1},
                         }),
                         caseName<MemoryCase>);

#else

// The address-space limit that makes an allocation fail is Linux's, and the
// sanitizers' own allocator does not abide by it.
TEST(ExhaustedMemoryTest, EndsTheProgramWithAMessage) {
  GTEST_SKIP() << "no address-space limit here to make an allocation fail";
}

#endif

}  // namespace
