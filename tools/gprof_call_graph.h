// gprof_call_graph.h: reads the call graph that `gprof -b` prints, and draws
// racine's part of it for Graphviz.
//
// gprof prints one block per function: the lines of its callers, each with
// "count/total", then its own line, which starts with its index "[N]" and
// gives how many times it was called, then the lines of its callees. The
// reader takes every arc from the callers' lines, so a function that gprof
// names only as a caller (racine's main, which nothing instrumented calls)
// still has its arcs. Names lose their parameter lists and what follows them:
// "racineCarre(int)" and "S::get() const" are read as racineCarre and S::get.
//
// The reader streams its input a block of bytes at a time, in time linear in
// its size; it holds one line at most, and otherwise what it keeps of the
// graph: each function's name once, and each arc.
#ifndef GPROF_CALL_GRAPH_H
#define GPROF_CALL_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

// Output that is not a call graph as gprof prints it, holds none, was cut
// off, or could not be read. The message names the line when there is one.
class CallGraphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// caller called callee `count` times. The names are views of the names of the
// call graph's functions.
struct Arc {
  std::string_view caller;
  std::string_view callee;
  std::uint64_t count;

  bool operator==(const Arc &other) const = default;
};

// A function that the call graph names, with the number of times it was
// called when gprof gives one (it gives none for a function that has no block
// of its own, or whose callers are all uninstrumented).
struct Function {
  std::string_view name;
  std::optional<std::uint64_t> calls;
};

// The functions of a call graph, found by name. Each name is kept once, in
// blocks of memory that never move, so the views of it last as long as the
// table; a function keeps its address too.
class FunctionTable {
 public:
  // The function of that name, or null.
  [[nodiscard]] const Function *find(std::string_view name) const;

  // The function of that name, made with no count when it is new. Throws
  // CallGraphError beyond the 2^31 functions that the table can hold.
  Function &insert(std::string_view name);

  [[nodiscard]] std::size_t size() const { return functions_.size(); }

  // Fetches, without waiting for it, the part of the index where `name`
  // would be inserted: the miss of the cache that a new name costs then
  // overlaps the work done until it is inserted.
  void prefetch(std::string_view name) const;

  // Every function, in the order the table met them.
  [[nodiscard]] std::deque<Function>::const_iterator begin() const { return functions_.begin(); }
  [[nodiscard]] std::deque<Function>::const_iterator end() const { return functions_.end(); }

 private:
  // A place of the index: the low 32 bits of a name's hash, which also give
  // its first place, and the function's position in functions_ plus one (0
  // for a free place). Comparing hashes first spares most reads of names.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t function;
  };

  [[nodiscard]] std::size_t slotOf(std::string_view name, std::uint32_t hash) const;
  void grow();
  std::string_view kept(std::string_view name);

  std::deque<Function> functions_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> nameBlocks_;
  char *nameEnd_ = nullptr;
  std::size_t nameRoom_ = 0;
};

struct CallGraph {
  FunctionTable functions;
  // The arcs in the order of their callers' lines.
  std::vector<Arc> arcs;

  // The arcs view the functions' names: a copy would view the original's.
  CallGraph() = default;
  CallGraph(const CallGraph &) = delete;
  CallGraph &operator=(const CallGraph &) = delete;
  CallGraph(CallGraph &&) = default;
  CallGraph &operator=(CallGraph &&) = default;
  ~CallGraph() = default;
};

// The longest line that the reader takes: far beyond any name that gprof
// prints, and a bound on what a damaged file makes it hold.
constexpr std::size_t maxLineLength = std::size_t{1} << 20;

// Reads the call graph from the whole output of `gprof -b` (its flat profile
// and index are passed over). Throws CallGraphError for output with no call
// graph, output that ends before the graph does, a read error, and the first
// line of the graph that it does not understand or does not support
// (recursive calls and cycles).
CallGraph readCallGraph(std::istream &gprofOutput);

// Throws CallGraphError unless the graph names one of racine's functions
// besides main, which any program has: a foreign profile, or one whose names
// gprof left mangled, would give an empty picture.
void requireRacinesFunctions(const CallGraph &graph);

// The arcs between racine's own functions (its entry, its routines and its
// helpers), one per line as "caller -> callee count", in the picture's order.
void writeArcs(const CallGraph &graph, std::ostream &out);

// racine's own functions and the arcs between them as a Graphviz digraph:
// main and the routines stand out, the helpers are drawn grey and dashed, and
// whatever else gprof lists (C runtime functions that MinGW-w64 compiles into
// the program) is left out, as is gprof's <spontaneous>.
void writeDot(const CallGraph &graph, std::ostream &out);

#endif
