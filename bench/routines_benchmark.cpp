// routines_benchmark.cpp: how the cost of racine's routines grows, measured on
// the program's own module, unoptimised as the program runs it.
//
// racineCarre is timed at each magnitude 2^1 ... 2^31; racineCarreTab and
// TriSpecial (in its even and its odd case) over counts 2^10 ... 2^20, with a
// fit of their complexity.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "racine.h"

namespace {

// racineCarre on 2^k - 1, the largest argument of magnitude 2^k.
void racineCarreByMagnitude(benchmark::State &state) {
  const auto argument = static_cast<std::int32_t>((std::int64_t{1} << state.range(0)) - 1);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom of the library
    benchmark::DoNotOptimize(racineCarre(argument));
  }
  state.SetLabel("n = 2^" + std::to_string(state.range(0)) + " - 1");
}
BENCHMARK(racineCarreByMagnitude)->DenseRange(1, 31);

// `count` arguments spread over all magnitudes, with a number of non-squares
// of the given parity.
std::vector<std::int32_t> spreadArguments(std::int64_t count, bool oddNonSquares) {
  std::vector<std::int32_t> arguments(static_cast<std::size_t>(count));
  std::uint32_t state = 12345;
  std::int64_t nonSquares = 0;
  for (std::int32_t &argument : arguments) {
    state = state * 1664525U + 1013904223U;
    argument = static_cast<std::int32_t>(state >> (1 + state % 31));
    nonSquares += racineCarre(argument) == -1 ? 1 : 0;
  }
  if ((nonSquares % 2 == 1) != oddNonSquares) {
    arguments[0] = racineCarre(arguments[0]) == -1 ? 4 : 2;
  }
  return arguments;
}

// An array routine over a growing count, each result released as it comes.
template <std::int32_t *(*routine)(const std::int32_t *, std::int32_t), bool oddNonSquares>
void arrayRoutineByCount(benchmark::State &state) {
  const std::vector<std::int32_t> input = spreadArguments(state.range(0), oddNonSquares);
  const auto count = static_cast<std::int32_t>(input.size());
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the idiom of the library
    std::int32_t *result = routine(input.data(), count);
    benchmark::DoNotOptimize(result);
    std::free(result);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(arrayRoutineByCount<racineCarreTab, false>)
    ->Name("racineCarreTab")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK(arrayRoutineByCount<TriSpecial, false>)
    ->Name("TriSpecial/even")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);
BENCHMARK(arrayRoutineByCount<TriSpecial, true>)
    ->Name("TriSpecial/odd")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
