/* cycles.c: the program whose profile tests/gprof/cycles.txt (gprof -b) and
   cycles-full.txt (gprof) hold: mutual recursion that main enters at both
   members, self-recursion, and enough work for gprof to sample.
     gcc -O0 -pg -o cycles cycles.c && ./cycles && gprof -b cycles gmon.out */
#include <stdio.h>
static volatile unsigned long sink;
static void burn(long n) { for (long i = 0; i < n; ++i) sink += i; }
static int odd(int n);
static int even(int n) { burn(20000); return n == 0 ? 1 : odd(n - 1); }
static int odd(int n) { burn(30000); return n == 0 ? 0 : even(n - 1); }
static long fact(int n) { burn(10000); return n <= 1 ? 1 : n * fact(n - 1); }
int main(void) {
  long total = 0;
  for (int i = 0; i < 3000; ++i) {
    total += even(i % 7);
    total += odd(i % 5);
    total += fact(i % 6);
  }
  printf("%ld\n", total);
  return 0;
}
