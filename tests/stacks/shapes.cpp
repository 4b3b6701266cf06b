// shapes.cpp: a program of the stacks reader's fixtures, built without frame
// pointers and recorded with `perf record --call-graph dwarf` (record.sh).
// Its templates' small functions are inlined (inlined frames with C++ names
// that hold spaces and parentheses); it calls the stripped library of mix.c,
// whose code has no symbols, and which calls back into it; and it builds
// strings with the C++ library.
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

extern "C" long mix_apply(const long *values, std::size_t count, long (*each)(long));

namespace geometry {

template <typename T>
struct Point {
  T x, y;
  T norm() const { return x * x + y * y; }
};

template <typename T>
class Cloud {
 public:
  explicit Cloud(std::size_t count) : points_(count) {
    for (std::size_t i = 0; i < count; ++i) {
      points_[i] = {static_cast<T>((i * 7919) % 1009), static_cast<T>((i * 104729) % 997)};
    }
  }
  T spread() const {
    return std::accumulate(points_.begin(), points_.end(), T{},
                           [](T sum, const Point<T> &p) { return sum + p.norm(); });
  }

 private:
  std::vector<Point<T>> points_;
};

}  // namespace geometry

static long square(long v) {
  long s = 0;
  for (int i = 0; i < 50; ++i) {
    s += (v * v + i) % 13;
  }
  return s;
}

__attribute__((noinline)) long withLibrary(const std::vector<long> &values) {
  return mix_apply(values.data(), values.size(), square);
}

__attribute__((noinline)) std::size_t label(long value) {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += std::to_string(value * i);
  }
  return text.size();
}

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  double total = 0;
  std::vector<long> values(20000);
  std::iota(values.begin(), values.end(), 1);
  const geometry::Cloud<double> cloud(1000000);
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 2; ++i) {
      total += cloud.spread();
    }
    total += static_cast<double>(withLibrary(values));
    total += static_cast<double>(label(r));
  }
  std::printf("%g\n", total);
  return 0;
}
