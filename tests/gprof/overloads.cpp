// overloads.cpp: the program whose profile tests/gprof/overloads.txt (gprof -b)
// holds: overloads that shorten to one name, templates whose names hold
// parentheses, and a function that returns a pointer to a function.
//   g++ -O0 -pg -o overloads overloads.cpp && ./overloads && gprof -b overloads gmon.out
#include <cstdio>
#include <functional>
static int f(int x) { return x + 1; }
static int f(double x) { return static_cast<int>(x) * 2; }
using Step = int (*)(int);
static Step pick(int x) { return x > 0 ? static_cast<Step>(f) : nullptr; }
int main() {
  std::function<int(int)> g = [](int x) { return f(x) + f(x * 0.5); };
  int total = 0;
  for (int i = 0; i < 10; ++i) {
    total += g(i);
    if (Step s = pick(i)) total += s(i);
  }
  std::printf("%d\n", total);
}
