// profile.h: the profile that each of call-graph's readers makes of its
// input, and that the weighing, the choice, the comparison and the drawings
// read: the program's functions with their costs and calls, the arcs between
// them, the cycles in which functions call one another, and, for sampled
// stacks, the stacks themselves.
//
// Costs are in the profile's unit: gprof's seconds, one of callgrind's
// events ("Ir"), or the samples (or their periods) of a recording of stacks.
#ifndef PROFILE_H
#define PROFILE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Input that is not a profile that call-graph reads, holds no call graph,
// was cut off, or could not be read. The message is one line, and names the
// line of the input when there is one.
class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The position in Profile::cycles of a function's cycle, for a function in none.
constexpr std::size_t noCycle = static_cast<std::size_t>(-1);

// Where a function's code lies, as a flame graph colours it: the program's
// own, a library's, the kernel's, inlined into its caller, or code without
// symbols.
enum class CodeKind { own, library, kernel, inlined, unknown };

struct Function {
  // As the profile names it, without gprof's " <cycle N>": a view of the
  // profile's copy.
  std::string_view name;
  // gprof's index, or the number that the reader gives it, from 1: what
  // tells apart two functions of one name, as "NAME [INDEX]".
  std::uint64_t index = 0;
  // The object that holds it (callgrind's ob=, perf's dso), where the
  // profile names one.
  std::string_view object;
  CodeKind kind = CodeKind::own;
  // Its own cost, and its callees' on its behalf (for a member of a cycle,
  // its callees' outside the cycle).
  double self = 0;
  double children = 0;
  // In per cent of the program's cost, where the profile states them (gprof's
  // call graph's "% time" of self and children, and its flat profile's of
  // self), or the reader works them out exactly.
  std::optional<double> totalPercent;
  std::optional<double> selfPercent;
  // Calls from other functions, when the profile gives a count (gprof gives
  // none for a function with no block, or whose callers are all
  // uninstrumented; stacks give none), and calls from itself (the M of
  // gprof's "N+M").
  std::optional<std::uint64_t> calls;
  std::uint64_t selfCalls = 0;
  std::size_t cycle = noCycle;
  // Whether gprof printed a block for it; every function of the other
  // profiles has its figures.
  bool hasBlock = false;
};

// caller called callee `count` times (for stacks, in `count` samples); the
// positions are in Profile::functions. The cost that the calls carried, where
// the profile measures it: gprof measures none inside a cycle and from a
// function to itself.
struct Arc {
  std::size_t caller = 0;
  std::size_t callee = 0;
  std::uint64_t count = 0;
  std::optional<double> cost;
  // Whether the stacks went from caller to callee through frames without
  // symbols, which the arc passes over.
  bool throughUnknown = false;
};

// A cycle of functions that call one another, with its totals: calls from
// outside it and between its members ("N+M" of gprof's block), and its cost.
struct Cycle {
  std::uint64_t number = 0;
  std::uint64_t calls = 0;
  std::uint64_t internalCalls = 0;
  double self = 0;
  double children = 0;
  // The cycle's total in per cent of the program's cost (gprof's "% time").
  std::optional<double> totalPercent;
  std::vector<std::size_t> members;
};

// Sampled stacks, each distinct one once: the frames of stack s are
// frames[starts[s]] to frames[starts[s + 1] - 1], positions in
// Profile::functions, root first; its weight in the profile's unit, and the
// samples that it stands for.
struct Stacks {
  std::vector<std::size_t> starts{0};
  std::vector<std::size_t> frames;
  std::vector<double> weights;
  std::vector<std::uint64_t> samples;

  [[nodiscard]] std::size_t size() const { return weights.size(); }
};

// What a profile was read from, which says what its figures are.
enum class ProfileFormat { gprof, callgrind, stacks };

struct Profile {
  ProfileFormat format = ProfileFormat::gprof;
  // What its costs count, as the profiler names it: "s" for gprof's seconds,
  // a callgrind event ("Ir"), "samples", or a perf event's periods.
  std::string unit = "s";
  // The program profiled, where the profile names it (callgrind's cmd:, the
  // commands of perf's samples).
  std::string program;
  std::vector<Function> functions;
  // Where the functions' names and objects are kept, side by side, not in a
  // string each (which takes a twentieth of the reader's instructions on a
  // large program, and as much again to free).
  std::unique_ptr<std::pmr::monotonic_buffer_resource> names =
      std::make_unique<std::pmr::monotonic_buffer_resource>();
  // In the order that the input gives them.
  std::vector<Arc> arcs;
  std::vector<Cycle> cycles;
  // The program's cost: the seconds that gprof sampled (as its call graph's
  // granularity line states them, or all functions' own time where it states
  // none; 0 for a run too short for a sample), an event's total, or the
  // stacks' weight.
  double total = 0;
  // The cost of one sample, the least change that the profile can tell: 0
  // where it counts every unit (callgrind's events).
  double resolution = 0;
  // Whether every total, self and arc is measured, none estimated (stacks
  // give them all).
  bool exact = false;
  Stacks stacks;
  // What the reader has to say of input that it read nonetheless, a line
  // each, for standard error.
  std::vector<std::string> warnings;

  // A copy of `text` among the profile's names, which lives as long as it.
  [[nodiscard]] std::string_view kept(std::string_view text) const {
    auto *copy = static_cast<char *>(names->allocate(text.size(), 1));
    std::copy(text.begin(), text.end(), copy);
    return {copy, text.size()};
  }
};

#endif
