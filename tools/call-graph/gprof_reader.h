// gprof_reader.h: reads the call graph that gprof prints, with or without
// -b, into a profile: its functions with their times and calls, the arcs
// between them, and its cycles.
//
// gprof prints one block per function: the lines of its callers, its own
// line, which starts with its index "[N]", then the lines of its callees.
// Every line that names a function ends with that index, which is how the
// reader knows it. The arcs are taken from the callers' lines, so that a
// function that gprof names only as a caller (a program's main, when its
// entry lives in an uninstrumented library) is a function with its arcs.
// A cycle's own block, "<cycle N as a whole> [I]", gives its totals; its
// members are named "NAME <cycle N>". gprof rounds its seconds to 10 ms but
// works its per cents out from its samples: the reader keeps the call
// graph's "% time" of each function, and the flat profile's, with its two
// decimals, of its self time.
#ifndef GPROF_READER_H
#define GPROF_READER_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Output that is not a call graph as gprof prints it, holds none, was cut
// off, or could not be read. The message is one line, and names the line of
// the output when there is one.
class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The position in Profile::cycles of a function's cycle, for a function in none.
constexpr std::size_t noCycle = static_cast<std::size_t>(-1);

struct Function {
  // As gprof prints it, without its " <cycle N>": a view of the profile's
  // copy.
  std::string_view name;
  std::uint64_t index = 0;
  // Seconds spent in the function itself, and in its callees on its behalf
  // (for a member of a cycle, in its callees outside the cycle).
  double self = 0;
  double children = 0;
  // In per cent of the program's time, as gprof prints them: the call
  // graph's "% time" of self and children, and the flat profile's of self.
  std::optional<double> totalPercent;
  std::optional<double> selfPercent;
  // Calls from other functions, when gprof gives a count (it gives none for a
  // function with no block, or whose callers are all uninstrumented), and
  // calls from itself (the M of "N+M").
  std::optional<std::uint64_t> calls;
  std::uint64_t selfCalls = 0;
  std::size_t cycle = noCycle;
  // Whether gprof printed a block for it.
  bool hasBlock = false;
};

// caller called callee `count` times; the positions are in Profile::functions.
// gprof gives the time that the calls carried, but for calls inside a cycle
// and from a function to itself.
struct Arc {
  std::size_t caller = 0;
  std::size_t callee = 0;
  std::uint64_t count = 0;
  std::optional<double> time;
};

// A cycle of functions that call one another, with its totals: calls from
// outside it and between its members ("N+M" of its block), and its time.
struct Cycle {
  std::uint64_t number = 0;
  std::uint64_t calls = 0;
  std::uint64_t internalCalls = 0;
  double self = 0;
  double children = 0;
  // The call graph's "% time" of the cycle as a whole.
  std::optional<double> totalPercent;
  std::vector<std::size_t> members;
};

struct Profile {
  std::vector<Function> functions;
  // Where the functions' names are kept, side by side, not in a string
  // each (which takes a twentieth of the reader's instructions on a large
  // program, and as much again to free).
  std::unique_ptr<std::pmr::monotonic_buffer_resource> names =
      std::make_unique<std::pmr::monotonic_buffer_resource>();
  // In the order of their callers' lines.
  std::vector<Arc> arcs;
  std::vector<Cycle> cycles;
  // The seconds that gprof sampled, as its call graph's granularity line
  // states them, or all functions' own time where it states none; 0 for a
  // run too short for a sample ("no time accumulated").
  double totalTime = 0;
};

// The longest line that the reader takes: far beyond any name that gprof
// prints, and a bound on what a damaged file makes it hold.
constexpr std::size_t maxLineLength = std::size_t{1} << 20;

// Reads the call graph from gprof's whole output, and the self time of each
// of its functions from the flat profile before it, where there is one and
// it names the function alone (its explanations and its index are passed
// over). Throws ProfileError for output with no call graph, output that is
// not text (a gmon.out itself, say), output that ends before the graph
// does, a read error, and the first line of the graph that is not one that
// gprof prints.
Profile readProfile(std::istream &gprofOutput);

#endif
