/* recursion.c: the program whose callgrind profiles tests/callgrind/
   recursion*.out hold: self-recursion (fact), mutual recursion that main
   enters at both members (even, odd), a cycle of three (ping, pong, pang),
   and a worker thread. Built and recorded, with valgrind 3.19, as
     gcc -O0 -g -pthread -o recursion recursion.c -Wl,-z,now
     valgrind --tool=callgrind --toggle-collect=main --toggle-collect=worker \
       OPTIONS --callgrind-out-file=NAME ./recursion
   OPTIONS for each file:
     recursion.out             (none)
     recursion-cache.out       --cache-sim=yes --branch-sim=yes
     recursion-jumps.out       --collect-jumps=yes --dump-instr=yes
     recursion-recs.out        --separate-recs=3
     recursion-plain.out       --compress-strings=no --compress-pos=no
     recursion-threads.out-NN  --separate-threads=yes (a file a thread, NN
                               appended to NAME, recursion-threads.out)
     recursion-parts.out       --dump-before=ping --combine-dumps=yes (two
                               parts in one file) */
#include <pthread.h>
#include <stdio.h>

static volatile unsigned long sink;

static void burn(int n) {
  for (int i = 0; i < n; ++i) sink += (unsigned long)i;
}

static int odd(int n);
static int even(int n) {
  burn(2);
  return n == 0 ? 1 : odd(n - 1);
}
static int odd(int n) {
  burn(3);
  return n == 0 ? 0 : even(n - 1);
}

static long fact(int n) {
  burn(1);
  return n <= 1 ? 1 : n * fact(n - 1);
}

static int pang(int n);
static int pong(int n) { return n <= 0 ? 0 : pang(n - 1) + 1; }
static int ping(int n) { return n <= 0 ? 0 : pong(n - 1) + 1; }
static int pang(int n) { return n <= 0 ? 0 : ping(n - 1) + 1; }

static void *worker(void *argument) {
  (void)argument;
  sink += (unsigned long)fact(5);
  return NULL;
}

int main(void) {
  pthread_t thread;
  pthread_create(&thread, NULL, worker, NULL);
  long total = 0;
  for (int i = 0; i < 10; ++i) {
    total += even(i % 7);
    total += odd(i % 5);
    total += fact(i % 6);
  }
  total += ping(9);
  pthread_join(thread, NULL);
  printf("%ld\n", total);
  return 0;
}
