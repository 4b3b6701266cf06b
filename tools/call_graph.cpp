// call_graph.cpp: call-graph, which reads the call graph that `gprof -b`
// prints for racine and writes racine's part of it, as a Graphviz picture or
// as a list of arcs.
//
//   call-graph dot  [GPROF-OUTPUT]    the picture, for `dot -Tsvg`
//   call-graph arcs [GPROF-OUTPUT]    "caller -> callee count", one arc a line
//
// GPROF-OUTPUT defaults to standard input. A file that cannot be read, or a
// line of it that is not gprof's, ends it with one line on standard error and
// status 1; wrong arguments, with its usage and status 2.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string_view>

#include "gprof_call_graph.h"

int main(int argc, char **argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if ((what != "dot" && what != "arcs") || argc > 3) {
    std::cerr << "usage: call-graph dot|arcs [GPROF-OUTPUT]\n";
    return 2;
  }
  std::ifstream file;
  if (argc == 3) {
    file.open(argv[2]);
    if (!file) {
      const int cause = errno;
      std::cerr << "call-graph: cannot read " << argv[2] << ": " << std::strerror(cause) << '\n';
      return EXIT_FAILURE;
    }
  }
  try {
    const CallGraph graph = readCallGraph(argc == 3 ? file : std::cin);
    if (what == "dot") {
      writeDot(graph, std::cout);
    } else {
      writeArcs(graph, std::cout);
    }
  } catch (const CallGraphError &error) {
    std::cerr << "call-graph: " << (argc == 3 ? argv[2] : "standard input") << ": " << error.what()
              << '\n';
    return EXIT_FAILURE;
  }
  return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}
