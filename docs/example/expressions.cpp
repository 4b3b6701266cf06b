// expressions.cpp: the example program whose profile the README draws with
// call-graph. It makes arithmetic expressions in x from a fixed seed,
// evaluates each as a power series with a recursive-descent parser, sorts
// their values at x = 2 with a merge sort and prints a summary of four lines,
// the same on every run.
//
//   expressions [--sparse] [ROUNDS]    (default 400; each round makes and sorts 4,000
//                                      expressions)
//
// --sparse multiplies series over the terms of the first factor that are
// not zero alone, the change to compare its profiles by: most factors are
// numbers or x, with one term or two.
//
// Its call graph has what a real program's has: a cycle (a sum holds
// products, a product factors, and a factor in parentheses a sum again),
// functions that call themselves (the generator, a negated factor and the
// sort), and time spread unevenly over them. Built unoptimised with -pg, the
// default run takes about two seconds, a second of which gprof's samples
// see (the rest is the counting of calls, outside the program's code). It
// is written with plain arrays and pointers, so that its profile shows its
// own functions rather than the standard library's inline ones, which an
// unoptimised build keeps as calls. A ROUNDS that is not a number from 1 to
// 100,000, or another option, ends it with one line and status 2.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every value is taken modulo this prime, so that no product overflows.
constexpr std::int64_t modulus = 1'000'003;

// Room for the longest expression that a round makes, with its final '\0'.
constexpr int textCapacity = 2048;

/* ================================ Making ================================= */

// The functions have external linkage: gprof on some systems sees no local
// function, and charges its calls to a neighbour.

// The next number of a fixed linear congruential sequence, from 0 to bound - 1
// (bound > 0): the same expressions on every run and every system.
std::uint32_t nextNumber(std::uint64_t *seed, std::uint32_t bound) {
  *seed = *seed * 6364136223846793005U + 1442695040888963407U;
  return static_cast<std::uint32_t>(*seed >> 33U) % bound;
}

// Writes `number` in decimal at `out`, and returns the end of what it wrote.
char *writeNumber(char *out, std::uint32_t number) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) {
    *out++ = digits[--count];
  }
  return out;
}

// Writes at `out` an expression of at most `depth` levels of nesting and
// returns the end of what it wrote: a number or x at depth 0, else one of
// those, a negated or parenthesised expression, or two expressions joined by
// +, - or *. At depth 9 it writes at most 2,047 characters: 2^9 numbers of
// at most three digits, joined by 2^9 - 1 operators.
char *writeExpression(char *out, std::uint64_t *seed, int depth) {
  const std::uint32_t shape = depth == 0 ? nextNumber(seed, 2) : nextNumber(seed, 6);
  if (shape == 0) {
    return writeNumber(out, nextNumber(seed, 1000));
  }
  if (shape == 1) {
    *out = 'x';
    return out + 1;
  }
  if (shape == 2) {
    *out = '-';
    return writeExpression(out + 1, seed, depth - 1);
  }
  if (shape == 3) {
    *out = '(';
    out = writeExpression(out + 1, seed, depth - 1);
    *out = ')';
    return out + 1;
  }
  out = writeExpression(out, seed, depth - 1);
  *out = "+-*"[nextNumber(seed, 3)];
  return writeExpression(out + 1, seed, depth - 1);
}

/* =============================== Evaluating ============================== */

// An expression's value: a power series in x, cut after its first `terms`
// coefficients, each taken modulo `modulus`.
constexpr int terms = 16;
struct Series {
  std::int64_t coefficient[terms];
};

// The constant series `value`.
Series constantSeries(std::int64_t value) {
  Series series{};
  series.coefficient[0] = value % modulus;
  return series;
}

// a + b, or a - b when `subtract`.
Series addSeries(const Series &a, const Series &b, bool subtract) {
  Series sum{};
  for (int i = 0; i < terms; ++i) {
    const std::int64_t term = subtract ? modulus - b.coefficient[i] : b.coefficient[i];
    sum.coefficient[i] = (a.coefficient[i] + term) % modulus;
  }
  return sum;
}

// a * b, cut after its first `terms` coefficients.
Series multiplySeries(const Series &a, const Series &b) {
  Series product{};
  for (int i = 0; i < terms; ++i) {
    for (int j = 0; i + j < terms; ++j) {
      product.coefficient[i + j] =
          (product.coefficient[i + j] + a.coefficient[i] * b.coefficient[j]) % modulus;
    }
  }
  return product;
}

// The positions of the coefficients of `series` that are not zero, in
// `positions`, which holds `terms` of them; returns how many there are.
int nonzeroTerms(const Series &series, int *positions) {
  int count = 0;
  for (int i = 0; i < terms; ++i) {
    if (series.coefficient[i] != 0) {
      positions[count++] = i;
    }
  }
  return count;
}

// a * b as multiplySeries makes it, over the terms of a that are not zero
// alone.
Series multiplySparse(const Series &a, const Series &b) {
  int positions[terms];
  const int count = nonzeroTerms(a, positions);
  Series product{};
  for (int k = 0; k < count; ++k) {
    const int i = positions[k];
    for (int j = 0; i + j < terms; ++j) {
      product.coefficient[i + j] =
          (product.coefficient[i + j] + a.coefficient[i] * b.coefficient[j]) % modulus;
    }
  }
  return product;
}

// How a product of two series is made: multiplySeries or multiplySparse.
using Multiply = Series (*)(const Series &, const Series &);

// The parser's place in the expression, which ends with '\0', and how it
// multiplies.
struct Parser {
  const char *next;
  Multiply multiply;
};

Series parseSum(Parser *parser);

// A run of digits, as a value; 0 where the expression has none.
std::int64_t parseNumber(Parser *parser) {
  std::int64_t value = 0;
  while (*parser->next >= '0' && *parser->next <= '9') {
    value = (value * 10 + (*parser->next - '0')) % modulus;
    ++parser->next;
  }
  return value;
}

// x, a number, a negated factor or a parenthesised sum.
Series parseFactor(Parser *parser) {
  if (*parser->next == 'x') {
    ++parser->next;
    Series variable{};
    variable.coefficient[1] = 1;
    return variable;
  }
  if (*parser->next == '-') {
    ++parser->next;
    return addSeries(constantSeries(0), parseFactor(parser), true);
  }
  if (*parser->next == '(') {
    ++parser->next;
    const Series value = parseSum(parser);
    parser->next += *parser->next == ')' ? 1 : 0;
    return value;
  }
  return constantSeries(parseNumber(parser));
}

// Factors joined by *.
Series parseProduct(Parser *parser) {
  Series value = parseFactor(parser);
  while (*parser->next == '*') {
    ++parser->next;
    value = parser->multiply(value, parseFactor(parser));
  }
  return value;
}

// Products joined by + and -.
Series parseSum(Parser *parser) {
  Series value = parseProduct(parser);
  while (*parser->next == '+' || *parser->next == '-') {
    const bool subtract = *parser->next++ == '-';
    value = addSeries(value, parseProduct(parser), subtract);
  }
  return value;
}

// The series at x = `point`, modulo `modulus`, by Horner's rule.
std::int64_t valueAt(const Series &series, std::int64_t point) {
  std::int64_t value = 0;
  for (int i = terms - 1; i >= 0; --i) {
    value = (value * point + series.coefficient[i]) % modulus;
  }
  return value;
}

// The value of a whole expression at x = 2, modulo `modulus`.
std::int64_t evaluate(const char *text, Multiply multiply) {
  Parser parser{text, multiply};
  return valueAt(parseSum(&parser), 2);
}

/* ================================ Sorting ================================ */

// Merges the sorted runs values[0, middle) and values[middle, count) through
// `scratch`, which holds at least `count` elements.
void merge(std::int64_t *values, int middle, int count, std::int64_t *scratch) {
  int left = 0;
  int right = middle;
  for (int out = 0; out < count; ++out) {
    const bool takeLeft = right == count || (left < middle && values[left] <= values[right]);
    scratch[out] = takeLeft ? values[left++] : values[right++];
  }
  for (int i = 0; i < count; ++i) {
    values[i] = scratch[i];
  }
}

// Sorts the `count` values in place, halving them down to single elements.
void mergeSort(std::int64_t *values, int count, std::int64_t *scratch) {
  if (count < 2) {
    return;
  }
  const int middle = count / 2;
  mergeSort(values, middle, scratch);
  mergeSort(values + middle, count - middle, scratch);
  merge(values, middle, count, scratch);
}

/* ================================ Running ================================ */

// The expressions of one round.
constexpr int roundSize = 4000;

// One round: `roundSize` expressions from `seed`, evaluated and sorted into
// `values`, through `scratch`; both hold `roundSize` elements.
void runRound(std::uint64_t *seed, std::int64_t *values, std::int64_t *scratch, Multiply multiply) {
  char text[textCapacity];
  for (int i = 0; i < roundSize; ++i) {
    *writeExpression(text, seed, 9) = '\0';
    values[i] = evaluate(text, multiply);
  }
  mergeSort(values, roundSize, scratch);
}

// What the command line asks for: the rounds, 0 when it asks for none that
// can be run, and how to multiply.
struct Run {
  long rounds;
  Multiply multiply;
};

Run runAsked(int argc, char **argv) {
  Run run{400, multiplySeries};
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--sparse") == 0) {
    run.multiply = multiplySparse;
    ++next;
  }
  if (next < argc) {
    char *end = nullptr;
    run.rounds = std::strtol(argv[next], &end, 10);
    const bool valid = *end == '\0' && run.rounds >= 1 && run.rounds <= 100'000;
    run.rounds = valid && next + 1 == argc ? run.rounds : 0;
  }
  return run;
}

// Runs `rounds` rounds and prints their summary: the last round's least and
// greatest values, and a checksum of every round's median.
void report(long rounds, Multiply multiply) {
  static std::int64_t values[roundSize];
  static std::int64_t scratch[roundSize];
  std::uint64_t seed = 2026;
  std::int64_t checksum = 0;
  for (long round = 0; round < rounds; ++round) {
    runRound(&seed, values, scratch, multiply);
    checksum = (checksum * 31 + values[roundSize / 2]) % modulus;
  }
  std::printf(
      "rounds: %ld\nleast of the last round: %lld\ngreatest of the last round: %lld\n"
      "checksum of the medians: %lld\n",
      rounds, static_cast<long long>(values[0]), static_cast<long long>(values[roundSize - 1]),
      static_cast<long long>(checksum));
}

int main(int argc, char **argv) {
  const Run run = runAsked(argc, argv);
  if (run.rounds == 0) {
    std::fprintf(stderr, "usage: expressions [--sparse] [ROUNDS], ROUNDS from 1 to 100000\n");
    return 2;
  }
  report(run.rounds, run.multiply);
  return 0;
}
