// names.cpp: the program whose profile tests/gprof/names.txt (gprof -b)
// holds: C++ names as gprof demangles them, for the picture to shorten:
// class templates and function templates, operators, lambdas, an anonymous
// namespace, an ABI tag, a function that returns a pointer to a function,
// and functions that share a name once shortened: overloads, which the
// parameter list tells apart, and instances of one template, which only
// its arguments tell apart.
//   g++ -O0 -pg -o names names.cpp && ./names && gprof -b names gmon.out
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace app::detail {
template <typename T>
struct Box {
  T value;
  bool operator<(const Box &other) const { return value < other.value; }
};

class Registry {
 public:
  void add(int x) { values_.push_back(x); }
  void add(double x) { values_.push_back(static_cast<int>(x)); }
  long runAll() const {
    long total = 0;
    // (A loop of its own, which the profile shows as this function's time.)
    // cppcheck-suppress useStlAlgorithm
    for (const int value : values_) total += value;
    return total;
  }

 private:
  std::vector<int> values_;
};
}  // namespace app::detail

namespace {
int hidden(int x) { return x * 3; }
}  // namespace

struct Printer {
  long written = 0;
  Printer &operator<<(long x) {
    written += x;
    return *this;
  }
  void operator()(int x) { written += x; }
};

struct Handle {
  app::detail::Registry registry;
  app::detail::Registry *operator->() { return &registry; }
};

template <typename T>
T convert(int x) {
  return static_cast<T>(x);
}

std::string label(int x) { return std::to_string(x); }

using Step = int (*)(int);
Step choose(int x) { return x > 0 ? hidden : nullptr; }

template <typename T>
int (*stepFor(T x))(int) {
  return x > 0 ? hidden : nullptr;
}

int main() {
  std::vector<app::detail::Box<int>> boxes;
  for (int i = 0; i < 200; ++i) boxes.push_back({(i * 7919) % 200});
  const bool ordered = boxes.front() < boxes.back();
  std::vector<long> counts(5);
  auto unique = std::make_unique<Handle>();
  Handle &handle = *unique;
  Printer printer;
  auto twice = [&printer](int x) { printer(2 * x); };
  for (int i = 0; i < 50; ++i) {
    handle->add(i);
    handle->add(i * 0.5);
    counts[i % 5] += convert<long>(i) + convert<int>(i) + static_cast<long>(label(i).size());
    twice(i);
    if (Step s = choose(i)) printer << s(i);
    if (Step s = stepFor(i * 1.5)) printer << s(i);
  }
  std::printf("%ld %ld %zu\n", handle->runAll(), printer.written + ordered, counts.size());
}
