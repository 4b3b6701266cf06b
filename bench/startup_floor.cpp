// startup_floor.cpp: the least a program can do to print racine's report: the
// same twelve lines, written with one call. Built with racine's own flags, it
// is the floor against which racine's start-up and exit are measured.

#include <cstdio>

#include "report_text.h"

int main() {
  std::fputs(reportText, stdout);
  return 0;
}
