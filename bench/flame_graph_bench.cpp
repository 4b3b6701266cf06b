// flame_graph_bench.cpp: times call-graph's flame graph of a large recording
// for bench/flame_graph.sh: 100,000 samples, each 60 frames deep, of a
// program of 3,000 functions whose calls branch as a real program's do (a
// few callees take most of a caller's samples, many take a sample or two).
// It writes the picture to the file given and prints, on one line, the
// seconds that the writing took (best of five), the file's bytes, the
// frames drawn, those merged, and the distinct stacks. With --small, it
// writes the picture of one sample of main alone, and prints nothing.
//
//   flame_graph_bench [--small] OUTPUT.svg

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flame_graph.h"

namespace {

constexpr std::size_t sampleCount = 100000;
constexpr std::size_t depth = 60;
constexpr std::size_t functionCount = 3000;

// A fixed sequence of numbers, the same on every run.
class Numbers {
 public:
  // A number from 0 to below - 1.
  std::uint64_t next(std::uint64_t below) {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return (state_ >> 33) % below;
  }

  // A callee's rank among its caller's: 0 seven times in eight, 1 seven
  // times in 64, and so on, up to 15.
  std::uint64_t rank() {
    std::uint64_t rank = 0;
    while (rank < 15 && next(8) == 0) {
      ++rank;
    }
    return rank;
  }

 private:
  std::uint64_t state_ = 2027;
};

// The recording: functions named as C++ programs name theirs, each
// sample's stack from main down, each distinct stack once with its samples.
Profile recording() {
  Profile profile;
  profile.format = ProfileFormat::stacks;
  profile.unit = "samples";
  profile.program = "bench";
  for (std::size_t f = 0; f < functionCount; ++f) {
    std::ostringstream name;
    if (f == 0) {
      name << "main";
    } else {
      name << "project::module" << f % 37
           << "::Worker<std::vector<int, std::allocator<int> > >::step" << f
           << "(long, std::string const&)";
    }
    Function &function = profile.functions.emplace_back();
    function.name = profile.kept(name.str());
    function.object = profile.kept(f % 5 == 4 ? "libworker.so.1" : "bench");
    function.kind = f % 5 == 4 ? CodeKind::library : CodeKind::own;
    function.index = f + 1;
  }
  Numbers numbers;
  std::map<std::vector<std::size_t>, std::uint64_t> distinct;
  for (std::size_t s = 0; s < sampleCount; ++s) {
    std::vector<std::size_t> stack{0};
    while (stack.size() < depth) {
      // A caller's callees are the functions a step of its own apart.
      const std::size_t caller = stack.back();
      stack.push_back(1 + (caller * 7 + 13 * numbers.rank() + 1) % (functionCount - 1));
    }
    ++distinct[stack];
  }
  for (const auto &[stack, samples] : distinct) {
    profile.stacks.frames.insert(profile.stacks.frames.end(), stack.begin(), stack.end());
    profile.stacks.starts.push_back(profile.stacks.frames.size());
    profile.stacks.samples.push_back(samples);
    profile.stacks.weights.push_back(static_cast<double>(samples));
    profile.total += static_cast<double>(samples);
  }
  return profile;
}

// The recording of one sample of main alone.
Profile leastRecording() {
  Profile profile;
  profile.format = ProfileFormat::stacks;
  profile.unit = "samples";
  Function &only = profile.functions.emplace_back();
  only.name = profile.kept("main");
  only.index = 1;
  profile.stacks.frames.push_back(0);
  profile.stacks.starts.push_back(1);
  profile.stacks.samples.push_back(1);
  profile.stacks.weights.push_back(1);
  profile.total = 1;
  return profile;
}

// Writes the large recording's flame graph to `path`, and prints its
// figures.
void timeTheLargeRecording(const char *path) {
  const Profile profile = recording();
  FlameOptions options;
  options.inputName = "bench";
  std::string text;
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream out;
    writeFlameGraph(profile, options, out);
    text = std::move(out).str();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = run == 0 ? seconds : std::min(best, seconds);
  }
  std::ofstream(path, std::ios::binary) << text;
  const FlameGraph graph = flameGraph(profile, pixelWeight(profile.total, options.width), false);
  std::cout << best << ' ' << text.size() << ' ' << graph.frames.size() << ' ' << graph.hiddenFrames
            << ' ' << profile.stacks.size() << '\n';
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.size() == 2 && words[0] == "--small") {
    std::ofstream out(words[1], std::ios::binary);
    writeFlameGraph(leastRecording(), {}, out);
  } else if (words.size() == 1) {
    timeTheLargeRecording(argv[1]);
  } else {
    std::cerr << "usage: flame_graph_bench [--small] OUTPUT.svg\n";
    return 2;
  }
}
