/* change.c, with change-other.c: the program whose two versions' profiles
   tests/gprof/change-before.txt and change-after.txt (gprof -b) hold, and
   change-quick.txt the later version's, run too short for a sample. The
   later version, built with -DLATER, differs by what a change to a program
   would make differ: checksum is gone and crc is new, main calls step twice
   as often (400 calls, then 800), and work does half as much (about 0.40 s,
   then 0.20 s). helper is the name of two static functions, one in each
   file, each called once by its own caller. Each function spends its own
   time: gprof would share the time of one function that they all called
   among them by their calls.
     gcc -O0 -pg -o before change.c change-other.c
     gcc -O0 -pg -DLATER -o after change.c change-other.c
     ./before && gprof -b before gmon.out; ./after && gprof -b after gmon.out
     ./after 0 && gprof -b after gmon.out */
#include <stdio.h>
#include <stdlib.h>

volatile unsigned long sink;
void other(long n);
static void helper(long n) {
  for (long i = 0; i < n; ++i) sink += (unsigned long)i;
}
static void step(long n) {
  for (long i = 0; i < n; ++i) sink += (unsigned long)i;
}
static void work(long n) {
  for (long i = 0; i < n; ++i) sink += (unsigned long)i;
}
#ifdef LATER
static void crc(long n) {
  for (long i = 0; i < n; ++i) sink ^= (unsigned long)i;
}
enum { steps = 800, workload = 100000000 };
#else
static void checksum(long n) {
  for (long i = 0; i < n; ++i) sink ^= (unsigned long)i;
}
enum { steps = 400, workload = 200000000 };
#endif

int main(int argc, char **argv) {
  const long scale = argc > 1 ? atol(argv[1]) : 1;
  for (int i = 0; i < steps; ++i) step(scale * 50000);
  work(scale * workload);
  helper(scale * 20000000);
  other(scale * 40000000);
#ifdef LATER
  crc(scale * 20000000);
#else
  checksum(scale * 40000000);
#endif
  printf("%lu\n", sink);
  return 0;
}
