// call_graph_fuzz.cpp: a libFuzzer target for the reader of gprof's call
// graph. Any input is read, and when it reads, drawn; the reader must neither
// crash nor report an error on more than one line of printable text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "gprof_call_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::istringstream in(std::string(data, data + size));
  try {
    const CallGraph graph = readCallGraph(in);
    std::ostringstream out;
    writeArcs(graph, out);
    writeDot(graph, out);
    requireRacinesFunctions(graph);
  } catch (const CallGraphError &error) {
    const std::string message = error.what();
    const bool oneLine = std::none_of(message.begin(), message.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
    });
    if (!oneLine || message.size() > 400) {
      std::abort();
    }
  }
  return 0;
}
