// call_graph_fuzz.cpp: a libFuzzer target for call-graph's readers of
// gprof's call graph, of callgrind's profiles and of sampled stacks. Any
// input is read, and when it reads, weighed, chosen from and drawn as a whole
// program and as a list of its own functions; the readers must neither crash
// nor report an error on more than one line of printable text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "choice.h"
#include "drawing.h"
#include "profile_reader.h"
#include "weights.h"

namespace {

// Draws the profile with the given options, as DOT and as arcs.
void draw(const Profile &profile, const ViewOptions &options) {
  const Weights weights = weigh(profile);
  const View view = chooseView(profile, weights, options);
  const Picture picture{profile, weights, view, "fuzz"};
  std::ostringstream out;
  writeDot(picture, out);
  writeArcs(picture, out);
  const View every = everyArc(profile);
  writeArcs(Picture{profile, weights, every, ""}, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::istringstream in(std::string(data, data + size));
  try {
    const Profile profile = readProfile(in);
    draw(profile, ViewOptions{});
    draw(profile, ViewOptions{0, 0, 3, {"main"}, {"main"}, nullptr});
    std::istringstream listText("routine main\nhelper f\n");
    const FunctionList list = readFunctionList(listText, "list");
    draw(profile, ViewOptions{{}, {}, {}, {}, {}, &list});
  } catch (const ProfileError &error) {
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
