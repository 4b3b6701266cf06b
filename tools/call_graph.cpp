// call_graph.cpp: call-graph, which reads the call graph that `gprof -b`
// prints for racine and writes racine's part of it, as a Graphviz picture or
// as a list of arcs.
//
//   call-graph dot  [GPROF-OUTPUT]    the picture, for `dot -Tsvg`
//   call-graph arcs [GPROF-OUTPUT]    "caller -> callee count", one arc a line
//
// GPROF-OUTPUT defaults to standard input. Output that cannot be read, is
// not a whole call graph, or is not racine's, and a picture that cannot be
// written, end it with one line on standard error and status 1; wrong
// arguments, with its usage and status 2. Nothing is written unless the
// whole graph was read.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "gprof_call_graph.h"

namespace {

// Says on standard error why call-graph stops, and gives its status.
int failure(std::string_view what) {
  std::cerr << "call-graph: " << what << '\n';
  return EXIT_FAILURE;
}

// Writes the `what` ("dot" or "arcs") as `text` to standard output, flushed:
// a full device shows only then. Returns the program's status.
int written(std::string_view what, const std::string &text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return EXIT_SUCCESS;
  }
  const int cause = errno != 0 ? errno : EIO;
  return failure(std::string("cannot write the ") + (what == "dot" ? "picture" : "arcs") + ": " +
                 std::strerror(cause));
}

}  // namespace

int main(int argc, char **argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if ((what != "dot" && what != "arcs") || argc > 3) {
    std::cerr << "usage: call-graph dot|arcs [GPROF-OUTPUT]\n";
    return 2;
  }
  // The reader's own buffer does the work; stdio's would only add a copy.
  std::ios::sync_with_stdio(false);
  const std::string source = argc == 3 ? argv[2] : "standard input";
  std::ifstream file;
  if (argc == 3) {
    // A directory opens as a file on Linux and fails only on reading, and
    // on Windows fails to open as if it were forbidden.
    std::error_code ignored;
    if (std::filesystem::is_directory(argv[2], ignored)) {
      return failure("cannot read " + source + ": it is a directory");
    }
    file.open(argv[2], std::ios::binary);
    if (!file) {
      const int cause = errno;
      return failure("cannot read " + source + ": " + std::strerror(cause));
    }
  }
  std::ostringstream out;
  try {
    const CallGraph graph = readCallGraph(argc == 3 ? file : std::cin);
    requireRacinesFunctions(graph);
    if (what == "dot") {
      writeDot(graph, out);
    } else {
      writeArcs(graph, out);
    }
    // The graph is left to the system, which takes it back at once: freeing
    // a large program's names one by one would take a tenth of the run.
    std::exit(written(what, out.str()));
  } catch (const CallGraphError &error) {
    return failure(source + ": " + error.what());
  }
}
