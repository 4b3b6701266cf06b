// exhaustive_test.cpp: checks racineCarre on every one of the 2^32 arguments.
//
// Each result is compared with an independent reference, a floating-point
// square root corrected to the exact integer root. The routine is built with
// the sanitizer's checks of signed overflow and division by zero, so that any
// step of its own iteration that leaves 32 bits ends the run with an error.
// Alongside, the iteration is replayed only to count how many steps each
// argument takes. The arguments are shared out in blocks among all the
// machine's cores. Prints what it checked and how long it took; exits 1 at the
// first wrong result.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "racine.h"

namespace {

constexpr std::int64_t firstArgument = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t argumentCount = std::int64_t{1} << 32;
constexpr std::int64_t blockSize = std::int64_t{1} << 22;

// The exact root of n when n is a perfect square, else -1: the floating-point
// root, moved onto the integer whose square brackets n.
std::int32_t referenceRoot(std::int64_t n) {
  if (n < 0) {
    return -1;
  }
  auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (root * root > n) {
    --root;
  }
  while ((root + 1) * (root + 1) <= n) {
    ++root;
  }
  return root * root == n ? static_cast<std::int32_t>(root) : -1;
}

// The number of Newton steps that racineCarre takes on n >= 2, each step being
// one estimate formed after the first.
int countNewtonSteps(std::int64_t n) {
  std::int64_t x = n / 2;
  int steps = 1;
  for (std::int64_t y = (x + n / x) / 2; y < x; y = (x + n / x) / 2) {
    x = y;
    ++steps;
  }
  return steps;
}

// Shared by the workers: the next block to check and whether any check failed.
struct Progress {
  std::atomic<std::int64_t> nextBlock{0};
  std::atomic<std::int64_t> checked{0};
  std::atomic<bool> failed{false};
};

// What one worker found: the most steps and the first argument that took them.
struct LongestIteration {
  int steps = 0;
  std::int64_t argument = 0;
};

// Checks blocks of arguments until none is left or a check fails.
void checkBlocks(Progress &progress, LongestIteration &longest) {
  for (;;) {
    const std::int64_t begin = progress.nextBlock.fetch_add(1) * blockSize;
    if (begin >= argumentCount || progress.failed) {
      return;
    }
    const std::int64_t end = std::min(begin + blockSize, argumentCount);
    for (std::int64_t offset = begin; offset < end; ++offset) {
      const std::int64_t n = firstArgument + offset;
      const std::int32_t actual = racineCarre(static_cast<std::int32_t>(n));
      const std::int32_t expected = referenceRoot(n);
      if (actual != expected) {
        std::printf("racineCarre(%" PRId64 ") = %d, expected %d\n", n, actual, expected);
        progress.failed = true;
        return;
      }
      const int steps = n >= 2 ? countNewtonSteps(n) : 0;
      if (steps > longest.steps) {
        longest = {steps, n};
      }
    }
    progress.checked += end - begin;
  }
}

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  Progress progress;
  std::vector<LongestIteration> longest(cores);
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < cores; ++i) {
    workers.emplace_back(checkBlocks, std::ref(progress), std::ref(longest[i]));
  }
  for (std::thread &worker : workers) {
    worker.join();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Blocks were taken in order, so among equal step counts the smallest
  // argument is the first one to take them.
  const LongestIteration overall = *std::max_element(
      longest.begin(), longest.end(), [](const LongestIteration &a, const LongestIteration &b) {
        return a.steps < b.steps || (a.steps == b.steps && a.argument > b.argument);
      });

  std::printf("checked %" PRId64 " of %" PRId64 " arguments on %u threads in %.1f s\n",
              progress.checked.load(), argumentCount, cores, elapsed.count());
  std::printf("most Newton steps: %d, first taken by racineCarre(%" PRId64 ")\n", overall.steps,
              overall.argument);
  return !progress.failed && progress.checked == argumentCount ? 0 : 1;
}
