/* change-other.c: the second file of change.c's program, with a static
   function that shares its name with one of change.c's. */
extern volatile unsigned long sink;
static void helper(long n) {
  for (long i = 0; i < n; ++i) sink += (unsigned long)i;
}
void other(long n) { helper(n); }
