// flame_graph.cpp: the frames of a flame graph, built from the sorted
// stacks, their colours, and the SVG file that holds them as data for the
// script of flame_graph.js, with the style of flame_graph.css (both
// written into the file: flame_graph_files.h is made from them at build
// time).

#include "flame_graph.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "flame_graph_files.h"
#include "function_names.h"
#include "text_lines.h"

namespace {

/* ================================= Frames ================================= */

// What tells two frames' functions apart: their name and object, in the
// order that siblings stand in.
struct Identity {
  std::string_view name;
  std::string_view object;

  bool operator==(const Identity &) const = default;
  bool operator<(const Identity &other) const {
    return std::tie(name, object) < std::tie(other.name, other.object);
  }
};

// The recordings' functions numbered by their identity, in its order: the
// same number for the same name and object in either recording.
struct Numbering {
  // Per recording, per function, its number.
  std::vector<std::vector<std::size_t>> numbers;
  // Per number, the function of the first recording, or allFrames where it
  // has none.
  std::vector<std::size_t> firstFunction;
};

Numbering numbering(const std::vector<const Profile *> &recordings) {
  struct Entry {
    Identity identity;
    std::size_t recording;
    std::size_t function;
  };
  std::vector<Entry> entries;
  Numbering numbered;
  for (std::size_t r = 0; r < recordings.size(); ++r) {
    const std::vector<Function> &functions = recordings[r]->functions;
    numbered.numbers.emplace_back(functions.size());
    for (std::size_t f = 0; f < functions.size(); ++f) {
      entries.push_back({{functions[f].name, functions[f].object}, r, f});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.identity < b.identity; });
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (e == 0 || entries[e].identity != entries[e - 1].identity) {
      numbered.firstFunction.push_back(allFrames);
    }
    numbered.numbers[entries[e].recording][entries[e].function] = numbered.firstFunction.size() - 1;
    if (entries[e].recording == 0) {
      numbered.firstFunction.back() = entries[e].function;
    }
  }
  return numbered;
}

// A stack of one of the recordings, as the numbers of its frames, root
// first (leaf first for an icicle).
struct NumberedStack {
  std::size_t begin;
  std::size_t end;
  double weight;
  std::uint64_t samples;
  bool earlier;
};

// Builds the frames from the stacks in the order of their numbers, which
// is the order in which the frames are drawn: a stack shares its first
// frames with the one before it, and each frame left behind is complete,
// to be kept, or merged into its caller when too narrow (its callees,
// narrower still, went before it).
class FrameBuilder {
 public:
  explicit FrameBuilder(double leastWeight) : leastWeight_(leastWeight) {
    graph_.frames.emplace_back();
    numbers_.push_back(allFrames);
    hiddenAbove_.push_back(0);
    path_.push_back(0);
  }

  // Adds the stack whose frames are `numbers`, which shares its first
  // `shared` frames with the stack added before it.
  void add(const NumberedStack &stack, const std::vector<std::size_t> &numbers,
           std::size_t shared) {
    while (path_.size() > shared + 1) {
      leave();
    }
    for (std::size_t at = stack.begin + shared; at < stack.end; ++at) {
      path_.push_back(graph_.frames.size());
      FlameFrame &frame = graph_.frames.emplace_back();
      frame.depth = path_.size() - 1;
      numbers_.push_back(numbers[at]);
      hiddenAbove_.push_back(0);
    }
    for (const std::size_t at : path_) {
      FlameFrame &frame = graph_.frames[at];
      if (stack.earlier) {
        frame.weightBefore += stack.weight;
        frame.samplesBefore += stack.samples;
      } else {
        frame.weight += stack.weight;
        frame.samples += stack.samples;
      }
    }
  }

  // The frames, each with its function among `firstFunction`.
  FlameGraph finish(const std::vector<std::size_t> &firstFunction) {
    while (path_.size() > 1) {
      leave();
    }
    for (std::size_t f = 1; f < graph_.frames.size(); ++f) {
      graph_.frames[f].function = firstFunction[numbers_[f]];
    }
    return std::move(graph_);
  }

 private:
  // Leaves the last frame of the path, complete: it stays, or goes with a
  // word to its caller, where it is too narrow or the later recording
  // lacks it.
  void leave() {
    const std::size_t at = path_.back();
    path_.pop_back();
    const FlameFrame &frame = graph_.frames[at];
    if (frame.weight > 0 && frame.weight >= leastWeight_) {
      return;
    }
    const std::size_t caller = path_.back();
    if (frame.samples == 0 && frame.weight == 0) {
      graph_.frames[caller].goneSamples += frame.samplesBefore;
    } else {
      // Its samples count once: those of the frames merged above it are
      // counted already.
      ++graph_.hiddenFrames;
      graph_.hiddenSamples += frame.samples - hiddenAbove_[at];
      hiddenAbove_[caller] += frame.samples;
    }
    graph_.frames.resize(at);
    numbers_.resize(at);
    hiddenAbove_.resize(at);
  }

  double leastWeight_;
  FlameGraph graph_;
  // Per frame, the number of its function, and the samples of the frames
  // merged into it.
  std::vector<std::size_t> numbers_;
  std::vector<std::uint64_t> hiddenAbove_;
  // The frames of the last stack, the root first.
  std::vector<std::size_t> path_;
};

}  // namespace

void requireStacks(const Profile &profile) {
  if (profile.format == ProfileFormat::stacks || profile.stacks.size() > 0) {
    return;
  }
  const std::string_view form =
      profile.format == ProfileFormat::gprof ? "gprof's output" : "callgrind's profile";
  throw ProfileError(std::string(form) +
                     " holds no sampled stacks, which a flame graph draws: draw its call graph "
                     "with call-graph dot");
}

FlameGraph flameGraph(const Profile &profile, double leastWeight, bool inverted,
                      const Profile *before) {
  requireStacks(profile);
  std::vector<const Profile *> recordings{&profile};
  if (before != nullptr) {
    requireStacks(*before);
    recordings.push_back(before);
  }
  const Numbering numbered = numbering(recordings);
  // Every stack's frames as numbers, one vector for all, in the order
  // that they are built in.
  std::vector<std::size_t> numbers;
  std::vector<NumberedStack> stacks;
  for (std::size_t r = 0; r < recordings.size(); ++r) {
    const Stacks &recorded = recordings[r]->stacks;
    for (std::size_t s = 0; s < recorded.size(); ++s) {
      const std::size_t begin = numbers.size();
      for (std::size_t at = recorded.starts[s]; at < recorded.starts[s + 1]; ++at) {
        numbers.push_back(numbered.numbers[r][recorded.frames[at]]);
      }
      if (inverted) {
        std::reverse(numbers.begin() + static_cast<std::ptrdiff_t>(begin), numbers.end());
      }
      stacks.push_back({begin, numbers.size(), recorded.weights[s], recorded.samples[s], r == 1});
    }
  }
  const auto framesOf = [&numbers](const NumberedStack &stack) {
    return std::pair(numbers.begin() + static_cast<std::ptrdiff_t>(stack.begin),
                     numbers.begin() + static_cast<std::ptrdiff_t>(stack.end));
  };
  std::sort(stacks.begin(), stacks.end(), [&](const NumberedStack &a, const NumberedStack &b) {
    const auto [aBegin, aEnd] = framesOf(a);
    const auto [bBegin, bEnd] = framesOf(b);
    return std::lexicographical_compare(aBegin, aEnd, bBegin, bEnd);
  });
  FrameBuilder builder(leastWeight);
  for (std::size_t s = 0; s < stacks.size(); ++s) {
    std::size_t shared = 0;
    if (s > 0) {
      const auto [begin, end] = framesOf(stacks[s]);
      const auto [previousBegin, previousEnd] = framesOf(stacks[s - 1]);
      shared = static_cast<std::size_t>(
          std::mismatch(begin, end, previousBegin, previousEnd).first - begin);
    }
    builder.add(stacks[s], numbers, shared);
  }
  return builder.finish(numbered.firstFunction);
}

/* ================================ Colours ================================= */

namespace {

struct Rgb {
  double red;
  double green;
  double blue;
};

// The colour `part` of the way from `from` to `to`.
Rgb mixed(Rgb from, Rgb to, double part) {
  return {from.red + (to.red - from.red) * part, from.green + (to.green - from.green) * part,
          from.blue + (to.blue - from.blue) * part};
}

std::string hex(Rgb colour) {
  const auto channel = [](double value) {
    return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 255.0)));
  };
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x", channel(colour.red),
                channel(colour.green), channel(colour.blue));
  return text.data();
}

// The two ends of each kind's range of shades, in CodeKind's order: reds
// to oranges for the program's own code, yellows for libraries, blues for
// the kernel, greens for inlined frames, greys for frames without symbols.
constexpr std::array<std::pair<Rgb, Rgb>, 5> kindShades = {{
    {{224, 72, 52}, {240, 160, 64}},
    {{214, 184, 50}, {236, 218, 112}},
    {{84, 142, 214}, {134, 184, 232}},
    {{62, 178, 138}, {128, 212, 170}},
    {{150, 150, 150}, {198, 198, 198}},
}};

// A number from 0 to 1 that the name picks, the same on every machine:
// FNV-1a's 64-bit hash, its top 53 bits.
double shadeOf(std::string_view name) {
  const std::uint64_t hash = std::accumulate(
      name.begin(), name.end(), std::uint64_t{0xcbf29ce484222325}, [](std::uint64_t sum, char c) {
        return (sum ^ static_cast<unsigned char>(c)) * 0x100000001b3;
      });
  return static_cast<double>(hash >> 11) / 9007199254740992.0;
}

constexpr Rgb neutral{208, 208, 208};
constexpr Rgb warmest{222, 45, 38};
constexpr Rgb coolest{44, 98, 218};

}  // namespace

std::string frameColour(CodeKind kind, std::string_view name) {
  const auto &[from, to] = kindShades.at(static_cast<std::size_t>(kind));
  return hex(mixed(from, to, shadeOf(name)));
}

double changeStrength(double shareBefore, double shareAfter, std::uint64_t samplesBefore,
                      std::uint64_t samplesAfter) {
  const auto oneSample = [](std::uint64_t samples) {
    return samples > 0 ? 1.0 / static_cast<double>(samples) : 0.0;
  };
  const double change = shareAfter - shareBefore;
  if (std::abs(change) < std::max(oneSample(samplesBefore), oneSample(samplesAfter))) {
    return 0;
  }
  const double moved = std::min(1.0, std::abs(change) / 0.1);
  return change > 0 ? std::sqrt(moved) : -std::sqrt(moved);
}

std::string changeColour(double strength) {
  return hex(mixed(neutral, strength > 0 ? warmest : coolest, std::min(1.0, std::abs(strength))));
}

/* ================================== Text ================================== */

namespace {

// The length of the UTF-8 sequence that starts `text`, or 0 where it is
// not one (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t sequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  // The length that the lead byte announces, and the least and greatest
  // second byte that make a shortest form below U+110000 and no surrogate.
  std::size_t length = 0;
  unsigned char least = 0x80;
  unsigned char greatest = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    least = lead == 0xe0 ? 0xa0 : least;
    greatest = lead == 0xed ? 0x9f : greatest;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    least = lead == 0xf0 ? 0x90 : least;
    greatest = lead == 0xf4 ? 0x8f : greatest;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < least || byte(1) > greatest) {
    return 0;
  }
  for (std::size_t at = 2; at < length; ++at) {
    if (byte(at) < 0x80 || byte(at) > 0xbf) {
      return 0;
    }
  }
  return length;
}

// `text` as `escape` writes each character of it, in UTF-8, where each
// byte that begins no UTF-8 sequence becomes U+FFFD: a profile's names are
// a program's bytes, and a single stray one would stop the browser from
// reading the whole file. `escape` takes a character's bytes and the
// string to add them to.
template <typename Escape>
std::string validText(std::string_view text, Escape escape) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) {
      out += "\uFFFD";
      text.remove_prefix(1);
    } else {
      escape(text.substr(0, length), out);
      text.remove_prefix(length);
    }
  }
  return out;
}

// Text for the content or an attribute of an XML element: markup escaped,
// and the control characters that XML does not allow as U+FFFD.
std::string xmlText(std::string_view text) {
  return validText(text, [](std::string_view character, std::string &out) {
    switch (character.front()) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(character.front()) < 0x20 || character.front() == '\x7f') {
          out += "\uFFFD";
        } else {
          out += character;
        }
    }
  });
}

// A JSON string, quoted, that holds `text`: its quotes, backslashes and
// control characters escaped, and '<' and '>' too, so that no "]]>" ends
// the CDATA section that holds the data, nor "</" anything.
std::string jsonString(std::string_view text) {
  return '"' +
         validText(text,
                   [](std::string_view character, std::string &out) {
                     const auto c = static_cast<unsigned char>(character.front());
                     if (c == '"' || c == '\\') {
                       out += '\\';
                       out += character;
                     } else if (c < 0x20 || c == '<' || c == '>' || c == 0x7f) {
                       std::array<char, 8> escaped{};
                       std::snprintf(escaped.data(), escaped.size(), "\\u%04x", c);
                       out += escaped.data();
                     } else {
                       out += character;
                     }
                   }) +
         '"';
}

// A number as JSON writes it: the shortest that reads back the same.
template <typename Number>
void appendNumber(std::string &out, Number value) {
  std::array<char, 32> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
  out.append(text.data(), written.ptr);
}

// "1,234,567".
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

// "1 sample", "1,234 samples".
std::string samplesText(std::uint64_t samples) {
  return grouped(samples) + (samples == 1 ? " sample" : " samples");
}

// A number printed as printf's `format` prints a double.
std::string formatted(const char *format, double value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

}  // namespace

/* ================================ Picture ================================= */

namespace {

// The picture's measures, in pixels: its margins, the rows of the title
// and the controls above the frames, a frame's height, and the search
// box's width.
constexpr double margin = 10;
constexpr double framesTop = 86;
constexpr double rowHeight = 16;
constexpr double searchWidth = 260;

// A recording's totals, for the data and the titles.
struct Totals {
  double weight = 0;
  std::uint64_t samples = 0;
};

Totals totalsOf(const Profile &profile) {
  Totals totals;
  for (std::size_t s = 0; s < profile.stacks.size(); ++s) {
    totals.weight += profile.stacks.weights[s];
    totals.samples += profile.stacks.samples[s];
  }
  return totals;
}

// What one picture draws: its frames, of the later recording, the earlier
// recording where it is a difference, and the options.
struct FlamePicture {
  const Profile &profile;
  const Profile *before = nullptr;
  const FlameGraph &graph;
  const FlameOptions &options;
  Totals after;
  Totals earlier;
};

// The colour of the root's box, which is no function.
constexpr std::string_view rootColour = "#c8c8c8";

// A JSON array, written an item at a time.
class JsonArray {
 public:
  template <typename Number>
  void add(Number value) {
    separate();
    appendNumber(text_, value);
  }

  void addText(std::string_view json) {
    separate();
    text_ += json;
  }

  [[nodiscard]] std::string closed() const { return text_ + ']'; }

 private:
  void separate() { text_ += text_.size() > 1 ? "," : ""; }

  std::string text_ = "[";
};

// The strengths of change that a difference's palette holds, from -1 to 1
// in steps of 1 / paletteSteps.
constexpr int paletteSteps = 20;

// The colour of a difference's frame, as its step in the palette from 0
// (shrunk) to 2 * paletteSteps (grown).
long paletteStep(const FlamePicture &picture, const FlameFrame &frame) {
  const auto share = [](double weight, double total) { return total > 0 ? weight / total : 0; };
  const double strength = changeStrength(share(frame.weightBefore, picture.earlier.weight),
                                         share(frame.weight, picture.after.weight),
                                         picture.earlier.samples, picture.after.samples);
  return std::lround((strength + 1) * paletteSteps);
}

// The colour of a frame other than the root: by its kind and name, or by
// its change.
std::string fillOf(const FlamePicture &picture, const FlameFrame &frame) {
  if (picture.before != nullptr) {
    return changeColour(static_cast<double>(paletteStep(picture, frame) - paletteSteps) /
                        paletteSteps);
  }
  const Function &function = picture.profile.functions[frame.function];
  return frameColour(function.kind, function.name);
}

// The title that the picture gives itself, when the options give none.
std::string defaultTitle(const FlamePicture &picture) {
  const FlameOptions &options = picture.options;
  const std::string of =
      !picture.profile.program.empty() ? picture.profile.program : options.inputName;
  const std::string title =
      picture.before != nullptr
          ? std::string("Difference ") + (options.inverted ? "icicle graph" : "flame graph")
          : (options.inverted ? "Icicle graph" : "Flame graph");
  return title + (of.empty() ? "" : " of " + of);
}

// "12,345 samples", and the weight in the unit where that is not samples.
std::string recordingSize(const Profile &profile, const Totals &totals) {
  if (profile.unit == "samples") {
    return samplesText(totals.samples);
  }
  // A sum of periods is whole, as perf counts them; 2^53 is where a double
  // stops holding every whole number.
  const bool whole =
      totals.weight == std::floor(totals.weight) && totals.weight < 9007199254740992.0;
  return samplesText(totals.samples) + ", " +
         (whole ? grouped(static_cast<std::uint64_t>(totals.weight))
                : formatted("%.6g", totals.weight)) +
         " " + profile.unit;
}

// What the lines under the title say: the size of the recording (both, for
// a difference, and what the colours mean), the samples of the frames too
// narrow to draw, and how to zoom and search.
std::string subtitle(const FlamePicture &picture) {
  const FlameGraph &graph = picture.graph;
  const FlameOptions &options = picture.options;
  std::string text;
  if (picture.before != nullptr) {
    text = "From " + options.baseName + ", " + recordingSize(*picture.before, picture.earlier) +
           ", to " + options.inputName + ", " + recordingSize(picture.profile, picture.after) +
           ". Each frame is as wide as its share of the later recording; redder where its share "
           "grew, bluer where it shrank, in full from 10 points; grey where it moved by less "
           "than a sample; dashed where the earlier recording lacks it.";
  } else {
    text = recordingSize(picture.profile, picture.after) + ".";
  }
  if (graph.hiddenFrames > 0) {
    const bool one = graph.hiddenFrames == 1;
    text += " " + samplesText(graph.hiddenSamples) + (graph.hiddenSamples == 1 ? " is" : " are") +
            " in " + grouped(graph.hiddenFrames) + (one ? " frame" : " frames") +
            " narrower than a pixel, merged into " + (one ? "its caller." : "their callers.");
  }
  return text + " Click a frame to zoom into it; Ctrl-F searches.";
}

// `text` broken at its blanks into lines of `width` characters at most (a
// longer word stands on a line of its own).
std::vector<std::string> wrappedWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::string_view word = nextField(text);
    if (word.empty()) {
      break;
    }
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
      lines.back().append(" ").append(word);
    } else {
      lines.emplace_back(word);
    }
  }
  return lines;
}

// What the legend says of each kind, in CodeKind's order.
constexpr std::array<std::string_view, 5> kindLabels = {"the program's own code", "libraries",
                                                        "the kernel", "inlined", "no symbols"};

// A square of the legend, and what it stands for.
struct LegendEntry {
  std::string colour;
  std::string label;
  bool dashed;
};

std::vector<LegendEntry> legendEntries(const FlamePicture &picture) {
  if (picture.before != nullptr) {
    return {{changeColour(1), "share grew", false},
            {changeColour(-1), "share shrank", false},
            {changeColour(0), "no change", false},
            {"#ffffff", "not in the earlier recording", true}};
  }
  std::array<bool, kindLabels.size()> present{};
  for (const FlameFrame &frame : picture.graph.frames) {
    if (frame.function != allFrames) {
      present.at(static_cast<std::size_t>(picture.profile.functions[frame.function].kind)) = true;
    }
  }
  std::vector<LegendEntry> entries;
  for (std::size_t kind = 0; kind < present.size(); ++kind) {
    if (present.at(kind)) {
      entries.push_back({hex(mixed(kindShades.at(kind).first, kindShades.at(kind).second, 0.5)),
                         std::string(kindLabels.at(kind)), false});
    }
  }
  return entries;
}

// The picture's data, as JSON, for the script: its measures; the names of
// its frames' functions (plain, whole where that differs, colour); per
// frame, in the order of the frames, its depth, name and weight, and its
// samples where some frame's differ from its weight; for a difference, per
// frame its weight and samples before, the samples of its callees gone,
// and its colour in a palette of strengths of change.
std::string flameData(const FlamePicture &picture, double width, double top, double rows) {
  const std::vector<FlameFrame> &frames = picture.graph.frames;
  const std::vector<Function> &functions = picture.profile.functions;
  JsonArray names;
  names.addText(std::string(R"(["all","",")") + std::string(rootColour) + "\"]");
  std::unordered_map<std::size_t, std::size_t> nameOf{{allFrames, 0}};
  JsonArray depths;
  JsonArray nameNumbers;
  JsonArray weights;
  JsonArray samples;
  JsonArray weightsBefore;
  JsonArray samplesBefore;
  JsonArray gone;
  JsonArray fills;
  bool samplesDiffer = false;
  for (const FlameFrame &frame : frames) {
    const auto [found, added] = nameOf.try_emplace(frame.function, nameOf.size());
    if (added) {
      const Function &function = functions[frame.function];
      const std::string plain = plainName(function.name);
      names.addText('[' + jsonString(plain) + ',' +
                    jsonString(plain == function.name ? std::string_view() : function.name) +
                    ",\"" + frameColour(function.kind, function.name) + "\"]");
    }
    depths.add(frame.depth);
    nameNumbers.add(found->second);
    weights.add(frame.weight);
    samples.add(frame.samples);
    samplesDiffer = samplesDiffer || static_cast<double>(frame.samples) != frame.weight;
    if (picture.before != nullptr) {
      weightsBefore.add(frame.weightBefore);
      samplesBefore.add(frame.samplesBefore);
      gone.add(frame.goneSamples);
      fills.add(paletteStep(picture, frame));
    }
  }
  std::string data = "{\"unit\":" + jsonString(picture.profile.unit) + ",\"total\":";
  appendNumber(data, picture.after.weight);
  data += ",\"samples\":";
  appendNumber(data, picture.after.samples);
  data += R"(,"layout":{"left":)";
  appendNumber(data, margin);
  data += ",\"width\":";
  appendNumber(data, width - 2 * margin);
  data += ",\"top\":";
  appendNumber(data, top);
  data += ",\"rowHeight\":";
  appendNumber(data, rowHeight);
  data += ",\"rows\":";
  appendNumber(data, rows);
  data += std::string(",\"inverted\":") + (picture.options.inverted ? "true" : "false") + "}";
  data += ",\"names\":" + names.closed() + ",\"depth\":" + depths.closed() +
          ",\"name\":" + nameNumbers.closed() + ",\"weight\":" + weights.closed();
  if (samplesDiffer) {
    data += ",\"frameSamples\":" + samples.closed();
  }
  if (picture.before != nullptr) {
    JsonArray palette;
    for (int step = -paletteSteps; step <= paletteSteps; ++step) {
      palette.addText('"' + changeColour(static_cast<double>(step) / paletteSteps) + '"');
    }
    data += R"(,"before":{"unit":)" + jsonString(picture.before->unit) + ",\"total\":";
    appendNumber(data, picture.earlier.weight);
    data += ",\"samples\":";
    appendNumber(data, picture.earlier.samples);
    data += "},\"weightBefore\":" + weightsBefore.closed() +
            ",\"samplesBefore\":" + samplesBefore.closed() + ",\"gone\":" + gone.closed() +
            ",\"palette\":" + palette.closed() + ",\"fill\":" + fills.closed();
  }
  return data + "}";
}

// The width of a character of the frames' labels: DejaVu Sans Mono's
// advance, 0.602 of its size, at 12 pixels. (The script measures the font
// that the browser has.)
constexpr double labelCharacterWidth = 7.23;

// The label of a box `width` wide of the function `name`: whole, or cut
// with "…"; nothing where fewer than three characters fit. A byte that
// begins no UTF-8 sequence is one character.
std::string labelOf(std::string_view name, double width) {
  const double fits = std::floor((width - 6) / labelCharacterWidth);
  if (fits < 3) {
    return "";
  }
  const auto shown = static_cast<std::size_t>(fits);
  std::size_t characters = 0;
  std::size_t cut = 0;
  for (std::size_t at = 0; at < name.size(); ++characters) {
    if (characters == shown - 1) {
      cut = at;
    }
    at += std::max<std::size_t>(1, sequenceLength(name.substr(at)));
  }
  return characters <= shown ? xmlText(name) : xmlText(name.substr(0, cut)) + "\u2026";
}

// The frames as the script first draws them, for a viewer that runs no
// script (a picture in a page): each frame's box where it stands, its
// callees above it side by side from its left, each with its label where
// one fits. The script draws them anew as it starts.
std::string staticFrames(const FlamePicture &picture, double width, double top, double rows) {
  const std::vector<FlameFrame> &frames = picture.graph.frames;
  const double framesWidth = width - 2 * margin;
  const double scale = frames[0].weight > 0 ? framesWidth / frames[0].weight : 0;
  std::vector<double> nextX(static_cast<std::size_t>(rows) + 1);
  nextX[0] = margin;
  std::string drawn;
  for (const FlameFrame &frame : frames) {
    const double x = nextX[frame.depth];
    const double boxWidth = frame.function == allFrames ? framesWidth : frame.weight * scale;
    nextX[frame.depth] = x + boxWidth;
    nextX[frame.depth + 1] = x;
    const double y =
        top + (picture.options.inverted ? static_cast<double>(frame.depth)
                                        : rows - 1 - static_cast<double>(frame.depth)) *
                  rowHeight;
    const bool onlyAfter =
        picture.before != nullptr && frame.weightBefore == 0 && frame.samplesBefore == 0;
    drawn += formatted("<rect x=\"%.2f\"", x) + formatted(" y=\"%g\"", y) +
             formatted(" width=\"%.2f\"", boxWidth > 2 ? boxWidth - 1 : boxWidth) +
             formatted(R"( height="%g" fill=")", rowHeight - 1) +
             (frame.function == allFrames && picture.before == nullptr ? std::string(rootColour)
                                                                       : fillOf(picture, frame)) +
             (onlyAfter ? R"(" class="frame new"/>)" : R"(" class="frame"/>)");
    const std::string label = labelOf(
        frame.function == allFrames ? "all"
                                    : plainName(picture.profile.functions[frame.function].name),
        boxWidth);
    if (!label.empty()) {
      drawn += formatted(R"(<text class="label" x="%.2f")", x + 3) +
               formatted(" y=\"%g\">", y + rowHeight - 4.5) + label + "</text>";
    }
    drawn += '\n';
  }
  return drawn;
}

// The SVG file of the picture: its title and the lines under it, the
// controls, the frames as they first stand (which the script draws anew),
// the line of details, the legend, the data and the script.
void writePicture(const FlamePicture &picture, std::ostream &out) {
  const auto width = static_cast<double>(picture.options.width);
  std::size_t deepest = 0;
  for (const FlameFrame &frame : picture.graph.frames) {
    deepest = std::max(deepest, frame.depth);
  }
  const auto rows = static_cast<double>(deepest + 1);
  // Some 6.5 pixels a character of the lines under the title, 6.2 of the
  // legend's, in a sans-serif font of 12 and 11 pixels.
  const std::vector<std::string> lines =
      wrappedWords(subtitle(picture), static_cast<std::size_t>((width - 2 * margin) / 6.5));
  const double shift = static_cast<double>(lines.size()) * 14 - 14;
  const double top = framesTop + shift;
  const double framesBottom = top + rows * rowHeight;
  // The legend's squares, each with its label, in rows as wide as the picture.
  std::string legend;
  double legendX = margin;
  double legendY = framesBottom + 28;
  for (const LegendEntry &entry : legendEntries(picture)) {
    const double entryWidth = 18 + 6.2 * static_cast<double>(entry.label.size()) + 16;
    if (legendX > margin && legendX + entryWidth > width - margin) {
      legendX = margin;
      legendY += 18;
    }
    legend += formatted("<rect x=\"%.1f\"", legendX) + formatted(" y=\"%.1f\"", legendY) +
              R"( width="12" height="12" fill=")" + entry.colour + "\"" +
              (entry.dashed ? " class=\"new\"" : "") + "/>" +
              formatted("<text x=\"%.1f\"", legendX + 18) +
              formatted(" y=\"%.1f\">", legendY + 10) + xmlText(entry.label) + "</text>\n";
    legendX += entryWidth;
  }
  const double height = legendY + 24;
  const double search = std::min(searchWidth, (width - 2 * margin) / 2);
  const double controls = top - 30;
  const auto number = [](double value) { return formatted("%.1f", value); };
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
      << number(width) << "\" height=\"" << number(height) << "\" viewBox=\"0 0 " << number(width)
      << ' ' << number(height) << "\">\n<style><![CDATA[\n"
      << flameGraphStyle
      << "]]></style>\n<rect class=\"background\" width=\"100%\" height=\"100%\"/>\n"
      << R"(<text id="title" x=")" << number(width / 2) << R"(" y="24">)"
      << xmlText(picture.options.title ? *picture.options.title : defaultTitle(picture))
      << "</text>\n";
  for (std::size_t line = 0; line < lines.size(); ++line) {
    out << R"(<text class="subtitle" x=")" << number(width / 2) << "\" y=\""
        << number(44 + 14 * static_cast<double>(line)) << "\">" << xmlText(lines[line])
        << "</text>\n";
  }
  out << R"(<text id="reset" class="hidden" x=")" << number(margin) << "\" y=\""
      << number(controls + 15) << "\">Reset zoom</text>\n"
      << R"(<text id="matched" x=")" << number(width - margin - search - 8) << "\" y=\""
      << number(controls + 15) << "\"></text>\n"
      << "<foreignObject x=\"" << number(width - margin - search) << "\" y=\"" << number(controls)
      << "\" width=\"" << number(search)
      << "\" height=\"22\"><input xmlns=\"http://www.w3.org/1999/xhtml\" id=\"search\" "
         "type=\"search\" placeholder=\"Search: a regular expression\" spellcheck=\"false\" "
         "autocomplete=\"off\"/></foreignObject>\n"
      << "<g id=\"frames\">\n"
      << staticFrames(picture, width, top, rows) << "</g>\n"
      << R"(<text id="details" x=")" << number(margin) << "\" y=\"" << number(framesBottom + 17)
      << "\"></text>\n<g class=\"legend\">\n"
      << legend << "</g>\n"
      << "<script type=\"application/json\" id=\"flame-data\"><![CDATA[\n"
      << flameData(picture, width, top, rows) << "\n]]></script>\n<script><![CDATA[\n"
      << flameGraphScript << "]]></script>\n</svg>\n";
}

}  // namespace

double pixelWeight(double total, std::size_t width) {
  return total / (static_cast<double>(width) - 2 * margin);
}

void writeFlameGraph(const Profile &profile, const FlameOptions &options, std::ostream &out) {
  requireStacks(profile);
  const Totals totals = totalsOf(profile);
  const FlameGraph graph =
      flameGraph(profile, pixelWeight(totals.weight, options.width), options.inverted);
  writePicture({profile, nullptr, graph, options, totals, {}}, out);
}

void writeComparedFlameGraph(const Profile &before, const Profile &after,
                             const FlameOptions &options, std::ostream &out) {
  requireStacks(after);
  requireStacks(before);
  const Totals totals = totalsOf(after);
  const FlameGraph graph =
      flameGraph(after, pixelWeight(totals.weight, options.width), options.inverted, &before);
  writePicture({after, &before, graph, options, totals, totalsOf(before)}, out);
}
