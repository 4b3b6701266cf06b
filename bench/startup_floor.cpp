// startup_floor.cpp: the least a program can do to print racine's report: the
// same twelve lines, written with one call. Built with racine's own flags, it
// is the floor against which racine's start-up and exit are measured.

#include <cstdio>

int main() {
  std::fputs(
      "========== Test racineCarre ==========\n"
      "racineCarre(9) = 3\n"
      "racineCarre(10) = -1\n"
      "\n"
      "========== Test racineCarreTab ==========\n"
      "racineCarreTab([9, 25, 4]) = 3 5 2 \n"
      "racineCarreTab([10, 36, 2]) = -1 6 -1 \n"
      "\n"
      "========== Test TriSpecial ==========\n"
      "TriSpecial([3, 5, 25, 16]) = 3 245 25 784 \n"
      "TriSpecial([36, 9, 100, 2, 3, 7]) = 6 144 10 32 -1 112 \n"
      "\n",
      stdout);
  return 0;
}
