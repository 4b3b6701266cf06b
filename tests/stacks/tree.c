// tree.c: a program of the stacks reader's fixtures, built with frame
// pointers so that `perf record -g` unwinds it (record.sh builds and records
// it). It builds a binary tree and sums it, both recursively; touches fresh
// memory, whose page faults the kernel serves (kernel frames); and sorts with
// the C library's qsort, which calls back into the program (library frames).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct node {
  struct node *left, *right;
  long value;
};

// A full tree of the given depth under a node of the given value.
__attribute__((noinline)) static struct node *build(int depth, long value) {
  struct node *n = malloc(sizeof *n);
  n->value = value;
  n->left = depth > 0 ? build(depth - 1, 2 * value) : NULL;
  n->right = depth > 0 ? build(depth - 1, 2 * value + 1) : NULL;
  return n;
}

// The sum of the tree's values, each modulo 7.
__attribute__((noinline)) static long sum(const struct node *n) {
  return n == NULL ? 0 : n->value % 7 + sum(n->left) + sum(n->right);
}

__attribute__((noinline)) static void release(struct node *n) {
  if (n != NULL) {
    release(n->left);
    release(n->right);
    free(n);
  }
}

// Fills a fresh block of `bytes`, which the system maps a page at a time.
__attribute__((noinline)) static long touch(size_t bytes) {
  char *block = malloc(bytes);
  memset(block, 1, bytes);
  long middle = block[bytes / 2];
  free(block);
  return middle;
}

static int compare(const void *a, const void *b) {
  const long x = *(const long *)a, y = *(const long *)b;
  return (x > y) - (x < y);
}

// The median of `count` scattered numbers, sorted by qsort.
__attribute__((noinline)) static long sort(size_t count) {
  long *values = malloc(count * sizeof *values);
  for (size_t i = 0; i < count; ++i) {
    values[i] = (long)((i * 2654435761u) % 1000003);
  }
  qsort(values, count, sizeof *values, compare);
  long median = values[count / 2];
  free(values);
  return median;
}

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 10;
  long total = 0;
  for (int r = 0; r < rounds; ++r) {
    struct node *tree = build(12, 1);
    for (int i = 0; i < 100; ++i) {
      total += sum(tree);
    }
    release(tree);
    total += touch(8u << 20);
    total += sort(2000);
  }
  printf("%ld\n", total);
  return 0;
}
