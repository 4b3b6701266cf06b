// mix.c: a library of the stacks reader's fixtures, stripped once built
// (record.sh), so that its own functions have no symbols: only mix_apply,
// which it exports, keeps its name. Its code without symbols is where
// shapes.cpp spends time (churn) and calls back into the program (visit).
#include <stddef.h>

#define HIDDEN __attribute__((visibility("hidden"), noinline))

HIDDEN long churn(const long *values, size_t count) {
  long hash = 0;
  for (int round = 0; round < 256; ++round) {
    for (size_t i = 0; i < count; ++i) {
      hash = hash * 31 + (values[i] ^ round);
    }
  }
  return hash;
}

HIDDEN long visit(const long *values, size_t count, long (*each)(long)) {
  long total = 0;
  for (size_t i = 0; i < count; ++i) {
    total += each(values[i]);
  }
  return total;
}

long mix_apply(const long *values, size_t count, long (*each)(long)) {
  return churn(values, count) + visit(values, count, each);
}
