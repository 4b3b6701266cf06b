// names.cpp: the program whose callgrind profiles tests/callgrind/names*.out
// hold: C++ names with spaces, commas, parentheses and templates, overloads,
// an operator, and a static function twice() of the same name in the
// program and in a shared library of its own (names_library.cpp). Built
// and recorded, with valgrind 3.19, as
//   g++ -O0 -g -shared -fPIC -o libnames.so names_library.cpp
//   g++ -O0 -g -o names names.cpp -L. -lnames -Wl,-rpath,'$ORIGIN' -Wl,-z,now
//   valgrind --tool=callgrind --toggle-collect=main OPTIONS \
//     --callgrind-out-file=NAME ./names
// OPTIONS for each file:
//   names.out         (none)
//   names-instr.out   --dump-instr=yes --compress-pos=no
int libraryWork(const char *text);

namespace {
int twice(int n) { return 2 * n; }
}  // namespace

namespace shapes {
struct Point {
  int x;
  int y;
  Point operator+(const Point &other) const { return {x + other.x, y + other.y}; }
};

int area(int side) { return twice(side) * side; }
int area(int width, int height) { return width * height; }
int area(const Point &corner) { return area(corner.x, corner.y); }
}  // namespace shapes

template <typename T, typename U>
struct Pair {
  T first;
  U second;
};

template <typename T, typename U>
Pair<T, U> combined(T first, U second) {
  return {first, second};
}

template <typename T>
T largest(T a, T b) {
  return a < b ? b : a;
}

volatile double sink;

int main() {
  const shapes::Point corner = shapes::Point{2, 3} + shapes::Point{1, 1};
  int total = shapes::area(4) + shapes::area(2, 5) + shapes::area(corner);
  const auto pair = combined<int, const char *>(largest(3, 7), "pair, of=two (things)");
  total += pair.first + libraryWork(pair.second);
  for (int i = 0; i < 3; ++i) {
    total += libraryWork("again");
  }
  sink = largest(1.5, 0.5) + total;
  return 0;
}
