/* engine.c: the program whose profile tests/gprof/engine.txt (gprof's whole
   output) holds: an interpreter whose hot path enters a cycle at a member
   with no time of its own (main calls execute, which calls step, which calls
   interpret, which runs nested statements through execute again), a way out
   of the cycle where the time goes (interpret calls hash), and a helper,
   length, that eight functions call a little each, so that gprof prints each
   of its arcs as 0.00 s while its own time is over 1% of the program's.
     gcc -O0 -pg -o engine engine.c && ./engine && gprof engine gmon.out */
#include <stdio.h>
static volatile unsigned long sink;
static unsigned long counter;
static unsigned length(const char *text) {
  unsigned n = 0;
  for (int round = 0; round < 600; ++round)
    for (n = 0; text[n] != '\0'; ++n) sink += (unsigned char)text[n];
  return n;
}
static unsigned long hash(unsigned long seed) {
  for (long i = 0; i < 60000; ++i) seed = seed * 6364136223846793005UL + 1442695040888963407UL;
  return seed;
}
static long execute(int depth);
static long interpret(int depth) {
  long total = (long)(hash(counter) & 0xff);
  if (depth > 0 && counter++ % 3 == 0) total += execute(depth - 1);
  return total;
}
static long step(int depth) { return interpret(depth); }
static long execute(int depth) {
  long total = 0;
  for (int i = 0; i < 4; ++i) total += step(depth);
  return total;
}
static unsigned parseArguments(void) { return length("--rounds=1000 --verbose"); }
static unsigned openDatabase(void) { return length("main.db"); }
static unsigned prepare(void) { return length("SELECT * FROM t"); }
static unsigned bind(void) { return length("?1"); }
static unsigned fetch(void) { return length("row"); }
static unsigned finish(void) { return length("done"); }
static unsigned report(long total) { return length("total") + (unsigned)(total & 1); }
static unsigned closeDatabase(void) { return length("main.db"); }
int main(void) {
  long total = parseArguments();
  for (int round = 0; round < 1000; ++round) {
    total += openDatabase() + prepare() + bind() + execute(2) + fetch() + finish();
  }
  for (int i = 0; i < 800; ++i) total += report(total) + closeDatabase();
  printf("%ld\n", total);
  return 0;
}
