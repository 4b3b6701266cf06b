// flame_graph.h: the flame graph of a recording of sampled stacks, or of
// the change between two recordings, as one SVG file that a browser opens
// by itself: its frames, its names and its colours are data that the script
// written into the file draws, zooms into and searches.
//
// Each stack is a column of frames, its root at the bottom and each callee
// above its caller; a frame is as wide as its share of the recording's
// weight, and siblings stand side by side in the order of their names, so
// that the stacks that share callers share their frames. Frames narrower
// than a pixel are merged into their callers.
#ifndef FLAME_GRAPH_H
#define FLAME_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "profile.h"

// What a flame graph shows, besides the recordings.
struct FlameOptions {
  // Its title; left out, "Flame graph of PROGRAM", of the profile's program
  // or, where it names none, of `inputName`.
  std::optional<std::string> title;
  // The later recording's name (its file, or "standard input"), and the
  // earlier's of a difference.
  std::string inputName;
  std::string baseName;
  // The picture's width in pixels, which also sets the frames too narrow
  // to draw.
  std::size_t width = 1200;
  // An icicle: each stack from its leaf, so that the frames of the top row
  // are where the time is spent, each with its callers below it.
  bool inverted = false;
};

// The widths that --width takes, in pixels: a narrower picture has no room
// for its controls.
constexpr std::size_t leastFlameWidth = 200;
constexpr std::size_t greatestFlameWidth = 100000;

// The root of a flame graph stands for every sample: it is no function.
constexpr std::size_t allFrames = static_cast<std::size_t>(-1);

// A frame of a flame graph: a function in a stack, reached from the root
// through the frames above it in the list.
struct FlameFrame {
  // Its function in the later recording's Profile::functions, or allFrames
  // for the root.
  std::size_t function = allFrames;
  // 0 for the root, 1 for the stacks' first frames.
  std::size_t depth = 0;
  // The weight and the samples of the stacks that pass through it, in the
  // later recording and, for a difference, in the earlier.
  double weight = 0;
  std::uint64_t samples = 0;
  double weightBefore = 0;
  std::uint64_t samplesBefore = 0;
  // For a difference, the earlier recording's samples in the frames that it
  // alone has right above this one, which the later shape cannot show.
  std::uint64_t goneSamples = 0;
};

// The frames of a flame graph, in the order that it draws them: each frame
// followed by the frames above it, its callees in the order of their names
// (and objects), the root first.
struct FlameGraph {
  std::vector<FlameFrame> frames;
  // The frames narrower than a pixel that were merged into their callers,
  // and the later recording's samples in them (each counted once, as a
  // frame's include those above it).
  std::size_t hiddenFrames = 0;
  std::uint64_t hiddenSamples = 0;
};

// The frames of the profile's stacks that are at least `leastWeight` wide,
// from the leaves when `inverted`; with `before`, those of the later
// recording `profile`, each with its weight in both, functions being the
// same when they share their name and object. Throws ProfileError for a
// profile that holds no stacks (gprof's, callgrind's), saying to draw it
// with call-graph dot.
FlameGraph flameGraph(const Profile &profile, double leastWeight, bool inverted,
                      const Profile *before = nullptr);

// The weight of a frame a pixel wide, in a picture `width` pixels wide
// (its margins included) of a recording of `total`: narrower frames are
// merged into their callers.
double pixelWeight(double total, std::size_t width);

// Throws ProfileError for a profile of a form that holds no stacks
// (gprof's, callgrind's), saying to draw it with call-graph dot.
void requireStacks(const Profile &profile);

// The colour of a frame of the given kind and name, as "#rrggbb": a shade
// of its kind's hue, picked by a hash of the name, so that a name has the
// same colour in every picture.
std::string frameColour(CodeKind kind, std::string_view name);

// How strong a frame's change of share is, from -1 (shrunk, cool) to 1
// (grown, warm), as call-graph dot --base colours a box: in full from a
// tenth of the program, the square root of the change below that; 0 for a
// change smaller than one sample of either recording, which sampling cannot
// tell from none. Shares are from 0 to 1.
double changeStrength(double shareBefore, double shareAfter, std::uint64_t samplesBefore,
                      std::uint64_t samplesAfter);

// The colour of a frame of a difference of that strength: grey for none,
// then ever redder or bluer.
std::string changeColour(double strength);

// The profile's flame graph as an SVG file, to `out`. Throws ProfileError
// for a profile that holds no stacks.
void writeFlameGraph(const Profile &profile, const FlameOptions &options, std::ostream &out);

// The difference flame graph from `before` to `after`: the later
// recording's shape, each frame coloured by how its share changed, the
// frames that the earlier lacks marked.
void writeComparedFlameGraph(const Profile &before, const Profile &after,
                             const FlameOptions &options, std::ostream &out);

#endif
