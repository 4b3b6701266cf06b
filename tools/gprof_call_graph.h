// gprof_call_graph.h: reads the call graph that `gprof -b` prints, and draws
// racine's part of it for Graphviz.
//
// gprof prints one block per function: the lines of its callers, each with
// "count/total", then its own line, which starts with its index "[N]" and
// gives how many times it was called, then the lines of its callees. The
// reader takes every arc from the callers' lines, so a function that gprof
// names only as a caller (racine's main, which nothing instrumented calls)
// still has its arcs. Names lose their parameter lists: "racineCarre(int)" is
// read as racineCarre.
#ifndef GPROF_CALL_GRAPH_H
#define GPROF_CALL_GRAPH_H

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// caller called callee `count` times.
struct Arc {
  std::string caller;
  std::string callee;
  std::uint64_t count;

  bool operator==(const Arc &other) const = default;
};

struct CallGraph {
  // Every function that the call graph names, with the number of times it
  // was called when gprof gives one (it gives none for a function that has no
  // block of its own, or whose callers are all uninstrumented).
  std::map<std::string, std::optional<std::uint64_t>> functions;
  // The arcs in the order of their callers' lines.
  std::vector<Arc> arcs;
};

// A line that is not part of a call graph as gprof prints it, or output that
// holds none. The message names the line.
class CallGraphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the call graph from the whole output of `gprof -b` (its flat profile
// and index are passed over). Throws CallGraphError for output with no call
// graph and for the first line of the graph that it does not understand.
CallGraph readCallGraph(std::istream &gprofOutput);

// The arcs between racine's own functions (its entry, its routines and its
// helpers), one per line as "caller -> callee count", in the picture's order.
void writeArcs(const CallGraph &graph, std::ostream &out);

// racine's own functions and the arcs between them as a Graphviz digraph:
// main and the routines stand out, the helpers are drawn grey and dashed, and
// whatever else gprof lists (C runtime functions that MinGW-w64 compiles into
// the program) is left out, as is gprof's <spontaneous>.
void writeDot(const CallGraph &graph, std::ostream &out);

#endif
