// drawing.cpp: the DOT text of a view of one run or of two, and their
// lists of arcs.

#include "drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "function_names.h"

/* ================================== Text ================================== */

namespace {

// Text for a quoted Graphviz string: quotes and backslashes escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string quoted(std::string_view text) { return '"' + escaped(text) + '"'; }

// `value` printed as printf's `format` prints a double.
std::string formatted(const char *format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A whole number with its thousands grouped by commas, "24,625,602,164".
std::string grouped(double value) {
  std::string digits = formatted("%.0f", value);
  const std::size_t first = digits.front() == '-' ? 1 : 0;
  for (std::size_t at = digits.size(); at > first + 3;) {
    at -= 3;
    digits.insert(at, 1, ',');
  }
  return digits;
}

// A cost in the profile's unit: gprof's seconds to the hundredth, "1.07 s";
// a count of an event whole, "24,625,602,164 Ir".
std::string costNamed(double cost, const std::string &unit) {
  return unit == "s" ? formatted("%.2f s", cost) : grouped(cost) + " " + unit;
}

// A function's calls, "24" or "3+5" (5 from itself), or "no count" where the
// profile gives none (gprof, of a function that it names only as a caller).
std::string callCount(const Function &function) {
  if (!function.calls) {
    return "no count";
  }
  return std::to_string(*function.calls) +
         (function.selfCalls > 0 ? "+" + std::to_string(function.selfCalls) : "");
}

// "24 calls", "1 call", "3+5 calls" (5 from itself), or nothing when gprof
// gives no count.
std::string callsOf(const Function &function) {
  if (!function.calls) {
    return "";
  }
  return callCount(function) + (*function.calls + function.selfCalls == 1 ? " call" : " calls");
}

/* ========================= A program's own functions ====================== */

constexpr std::string_view routineStyle = R"(style="rounded,filled,bold", fillcolor="#dbe8f7")";
constexpr std::string_view helperStyle =
    R"(style="rounded,dashed", color=grey55, fontcolor=grey40)";
constexpr std::string_view quietArcStyle = R"(style=dashed, color=grey55, fontcolor=grey40)";

// The listed functions with their calls, and the arcs between them with
// their counts; the arcs into helpers are quiet.
void writeListedDot(const Picture &picture, std::ostream &out) {
  const std::vector<std::string> &names = picture.view.names;
  out << "// " << picture.program
      << "'s call graph, as gprof read it from gmon.out.\n"
         "digraph "
      << quoted(picture.program)
      << " {\n"
         "  node [shape=box, fontname=\"Helvetica\"];\n"
         "  edge [fontname=\"Helvetica\"];\n";
  for (const std::size_t f : picture.view.functions) {
    // Graphviz's \n breaks the label's line.
    const std::string calls = callsOf(picture.profile.functions[f]);
    out << "  " << quoted(names[f]) << " [label=\"" << escaped(names[f])
        << (calls.empty() ? "" : "\\n" + calls) << "\", "
        << (picture.view.roles[f] == Role::routine ? routineStyle : helperStyle) << "];\n";
  }
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = picture.profile.arcs[a];
    const bool quiet = picture.view.roles[arc.callee] == Role::helper;
    out << "  " << quoted(names[arc.caller]) << " -> " << quoted(names[arc.callee]) << " [label=\""
        << arc.count << '"' << (quiet ? ", " : "") << (quiet ? quietArcStyle : "") << "];\n";
  }
  out << "}\n";
}

/* ============================ A whole program ============================= */

// The width of a box's name's lines, and the longest line that a name too
// long to break so takes.
constexpr std::size_t nameWidth = 40;
constexpr std::size_t longestNameLine = 48;

// The hue and saturation of a share of the program's cost, from 0 to 1, on
// one heat scale from a pale blue to a full red.
struct Hue {
  double hue;
  double saturation;
};

Hue heatOf(double share) {
  share = std::clamp(share, 0.0, 1.0);
  return {0.6 * (1 - share), 0.15 + 0.85 * share};
}

// A box's fill of that hue, in Graphviz's "hue saturation value", at full value.
std::string fill(Hue hue) {
  return formatted("%.3f ", hue.hue) + formatted("%.3f 1.000", hue.saturation);
}

// sRGB's component `c`, from 0 to 1, as light, and back.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double gamma(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// A component from 0 to 1 as a byte.
unsigned byteOf(double c) {
  return static_cast<unsigned>(std::lround(255 * std::clamp(c, 0.0, 1.0)));
}

// The colour of that hue, as "#RRGGBB", made dark enough that a line or a
// text of it stands out from white by a contrast of 3:1 at least, as WCAG
// asks of a picture's lines and large text: its relative luminance is 0.3 at
// most, where a pale blue's is 0.85.
std::string onWhite(Hue hue) {
  // HSV at full value, in sRGB.
  const double h = 6 * (hue.hue - std::floor(hue.hue));
  const double x = 1 - hue.saturation * std::abs(std::fmod(h, 2.0) - 1);
  const double low = 1 - hue.saturation;
  const std::array<std::array<double, 3>, 6> sextants = {
      {{1, x, low}, {x, 1, low}, {low, 1, x}, {low, x, 1}, {x, low, 1}, {1, low, x}}};
  std::array<double, 3> rgb = sextants.at(std::min<std::size_t>(5, static_cast<std::size_t>(h)));
  const double luminance =
      0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
  constexpr double darkest = 0.3;
  const double dimmed = luminance > darkest ? darkest / luminance : 1;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", byteOf(gamma(linear(rgb[0]) * dimmed)),
                byteOf(gamma(linear(rgb[1]) * dimmed)), byteOf(gamma(linear(rgb[2]) * dimmed)));
  return hex;
}

// A per cent as the picture gives it, "~" before an estimate's.
std::string percent(const char *format, double value, bool estimated) {
  return (estimated ? "~" : "") + formatted(format, value);
}

// `text` broken at its blanks into lines of `width` characters at most.
std::vector<std::string> words(const std::string &text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
      lines.back().append(" ").append(word);
    } else {
      lines.push_back(word);
    }
  }
  return lines;
}

// The start of a picture's DOT: the graph `name`, with its title and the
// look of its boxes and arrows.
void writeHeader(std::string_view name, const std::string &title, std::ostream &out) {
  // newrank lets dot rank a graph whose clusters would otherwise stop it
  // ("trouble in init_rank").
  out << "digraph \"" << name
      << "\" {\n"
         "  newrank=true;\n"
         "  graph [fontname=\"Helvetica\", labelloc=t, label=\""
      << title
      << "\"];\n"
         "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\"];\n"
         "  edge [fontname=\"Helvetica\"];\n";
}

// The start of the box of the function drawn as `name`: its name in lines
// of its label, the figures to follow.
void writeBoxName(const std::string &name, std::ostream &out) {
  out << "  " << quoted(name) << " [label=\"";
  for (const std::string_view line : wrapped(name, nameWidth, longestNameLine)) {
    out << escaped(line) << "\\n";
  }
}

// The width of a title's lines.
constexpr std::size_t titleWidth = 90;

// A title's text, wrapped, and its last line, which says what the view left
// out (or that it left out nothing), as one label in Graphviz's \n.
std::string titled(const std::string &text, const View &view) {
  std::vector<std::string> lines = words(text, titleWidth);
  const bool thresholds = view.nodeThreshold > 0 || view.edgeThreshold > 0;
  if (!thresholds && view.leftOut == 0) {
    lines.emplace_back("Every function and arrow is drawn.");
  } else {
    std::string leftOut = "Left out:";
    if (thresholds) {
      leftOut += " functions under " + formatted("%g", view.nodeThreshold) + "%, arrows under " +
                 formatted("%g", view.edgeThreshold) + "%" + (view.leftOut > 0 ? "," : ".");
    }
    if (view.leftOut > 0) {
      leftOut += (thresholds ? " and " : " ") + std::to_string(view.leftOut) +
                 (view.leftOut == 1 ? " function" : " functions") + " beyond the " +
                 std::to_string(view.maxFunctions) + " heaviest.";
    }
    lines.push_back(leftOut);
  }
  std::string joined;
  for (const std::string &line : lines) {
    joined += (joined.empty() ? "" : "\\n") + escaped(line);
  }
  return joined;
}

// The samples of each function of a profile of stacks: those whose stack
// holds it, once however deep its recursion.
std::vector<std::uint64_t> samplesHolding(const Profile &profile) {
  const Stacks &stacks = profile.stacks;
  std::vector<std::uint64_t> samples(profile.functions.size(), 0);
  std::vector<std::size_t> seenIn(profile.functions.size(), stacks.size());
  for (std::size_t s = 0; s < stacks.size(); ++s) {
    for (std::size_t i = stacks.starts[s]; i < stacks.starts[s + 1]; ++i) {
      if (seenIn[stacks.frames[i]] != s) {
        seenIn[stacks.frames[i]] = s;
        samples[stacks.frames[i]] += stacks.samples[s];
      }
    }
  }
  return samples;
}

// "103 samples", or "1 sample".
std::string samplesNamed(std::uint64_t samples) {
  return std::to_string(samples) + (samples == 1 ? " sample" : " samples");
}

// The samples of a recording of stacks.
std::uint64_t samplesOf(const Profile &profile) {
  return std::accumulate(profile.stacks.samples.begin(), profile.stacks.samples.end(),
                         std::uint64_t{0});
}

// The title of a picture of sampled stacks: the samples, their event and
// programs, and what its figures are, every one of them measured.
std::string stacksTitle(const Profile &profile, const View &view) {
  const std::uint64_t samples = samplesOf(profile);
  const bool byPeriods = profile.unit != "samples";
  const bool throughUnknown = std::any_of(view.arcs.begin(), view.arcs.end(), [&](std::size_t a) {
    return profile.arcs[a].throughUnknown;
  });
  return "Drawn from " + samplesNamed(samples) +
         (byPeriods ? " of " + profile.unit + ", weighed by their periods" : "") +
         (profile.program.empty() ? "" : " of " + profile.program) +
         ". Every figure is measured from the stacks: a box gives its function's total (the "
         "share of the samples whose stack holds it) and self (the share where it is the leaf), "
         "and its samples; an arrow the samples where its caller stands right above its callee, "
         "and their share." +
         (throughUnknown ? " A dashed arrow passes through code without symbols; a box named "
                           "for an object is the time spent in its code without symbols."
                         : "");
}

// What the title says of a profile's measured costs: gprof's seconds, or
// callgrind's event, with its program and total.
std::string measuredTitle(const Profile &profile, const Weights &weights) {
  if (profile.format == ProfileFormat::callgrind) {
    return "Drawn by " + profile.unit + ": " +
           (profile.program.empty() ? "" : profile.program + ", ") +
           costNamed(weights.program, profile.unit) +
           " that callgrind counted. A box gives its function's total (its own cost and its "
           "callees' for it) and self cost in per cent of the program's, and its calls; an arrow "
           "its calls and the share of the cost that they carry; a dashed frame a cycle, with "
           "its total.";
  }
  return "Drawn by time: the " + formatted("%.2f", weights.program) +
         " s that gprof sampled. A box gives its function's total (its own time and its "
         "callees' for it) and self time in per cent of the program's, and its calls; an arrow "
         "its calls and the share of the time that they carry; a dashed frame a cycle, with its "
         "total.";
}

// What the title says of the estimates that the picture shows: inside
// cycles, which neither gprof nor callgrind measures, and arrows held
// within their boxes (or, of gprof, that it gives 0.00 s).
std::string estimatesNote(const Profile &profile, bool inCycles, bool arcs) {
  const bool callgrind = profile.format == ProfileFormat::callgrind;
  std::string note = " ~ marks an estimate:";
  note += inCycles ? std::string(callgrind ? " callgrind measures the calls into a cycle, not "
                                             "those inside it,"
                                           : " gprof measures a cycle as a whole,") +
                         " and its inside is weighed by the cost that flows in along the calls "
                         "into it and on along its own calls" +
                         (arcs ? ";" : ".")
                   : "";
  const std::string heldWithin = "carries more than its caller and its callee have.";
  note += !arcs       ? ""
          : callgrind ? " no arrow " + heldWithin
                      : " an arrow that gprof gives 0.00 s carries its share of its callee's "
                        "calls, and none " +
                            heldWithin;
  return note;
}

// The graph's title, which says what its numbers are, which of them are
// estimates (only those that the picture shows), and what it leaves out.
std::string title(const Picture &picture) {
  const Profile &profile = picture.profile;
  const Weights &weights = picture.weights;
  const View &view = picture.view;
  if (profile.exact) {
    return titled(stacksTitle(profile, view), view);
  }
  std::string text =
      weights.byCalls
          ? "Drawn by calls, as gprof sampled no time: each call costs one, and a function's "
            "callees' cost is its too, as gprof shares time. A box gives its function's total "
            "(with its callees') and self cost in per cent of the program's " +
                formatted("%.0f", weights.program) +
                " calls, and its calls; an arrow its calls; a dashed frame a cycle, with its total."
          : measuredTitle(profile, weights);
  const bool estimatedInCycles =
      std::any_of(view.functions.begin(), view.functions.end(),
                  [&](std::size_t f) { return weights.estimatedTotal[f]; });
  const bool estimatedArcs =
      !weights.byCalls && std::any_of(view.arcs.begin(), view.arcs.end(), [&](std::size_t a) {
        const Arc &arc = picture.profile.arcs[a];
        const std::size_t cycle = profile.functions[arc.caller].cycle;
        return weights.estimatedArc[a] && arc.caller != arc.callee &&
               (cycle == noCycle || cycle != profile.functions[arc.callee].cycle);
      });
  if (estimatedInCycles || estimatedArcs) {
    text += estimatesNote(profile, estimatedInCycles, estimatedArcs);
  }
  return titled(text, view);
}

// A function's box; `samples` gives each function's samples, for a profile
// of stacks.
void writeNode(const Picture &picture, const std::vector<std::uint64_t> &samples, std::size_t f,
               std::ostream &out) {
  const Weights &weights = picture.weights;
  const std::string &name = picture.view.names[f];
  const Function &function = picture.profile.functions[f];
  const std::string calls = picture.profile.exact ? samplesNamed(samples[f]) : callsOf(function);
  writeBoxName(name, out);
  out << percent("%.2f%% total", weights.total[f], weights.estimatedTotal[f]) << "\\n"
      << formatted("%.2f%% self", weights.self[f]) << (calls.empty() ? "" : "\\n" + calls)
      << "\", tooltip=" << quoted(function.name) << ", fillcolor=\""
      << fill(heatOf(weights.total[f] / 100)) << "\"];\n";
}

// Writes the frame of cycle c with its drawn `members`: its label, a box of
// plain text, then the members.
void writeCycleFrame(const Picture &picture, const std::vector<std::uint64_t> &samples,
                     std::size_t c, const std::vector<std::size_t> &members, std::ostream &out) {
  const Profile &profile = picture.profile;
  const std::vector<std::string> &names = picture.view.names;
  // The cycle's name and total stand in a box of their own, without a
  // frame, which dot's arrows go round as they go round every box: a
  // frame's label they would cross.
  const std::string name = "cycle " + std::to_string(profile.cycles[c].number);
  out << "  subgraph " << quoted("cluster_" + name)
      << " {\n  label=\"\";\n  style=\"dashed,rounded\";\n  " << quoted(name) << " [label=\""
      << name << "\\n"
      << formatted("%.2f%% total", picture.weights.cycles[c])
      << "\", shape=plaintext, style=\"\"];\n";
  for (const std::size_t f : members) {
    writeNode(picture, samples, f, out);
  }
  // Held just above the members that the cycle is entered at (its first,
  // where none is drawn), not at the picture's top, where dot puts a box
  // that nothing calls, stretching the frame.
  std::vector<std::size_t> entries;
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = profile.arcs[a];
    if (profile.functions[arc.callee].cycle == c && profile.functions[arc.caller].cycle != c &&
        std::find(entries.begin(), entries.end(), arc.callee) == entries.end()) {
      entries.push_back(arc.callee);
    }
  }
  if (entries.empty()) {
    entries.push_back(members.front());
  }
  for (const std::size_t entry : entries) {
    out << "  " << quoted(name) << " -> " << quoted(names[entry]) << " [style=invis];\n";
  }
  out << "  }\n";
}

void writeHeatDot(const Picture &picture, std::ostream &out) {
  writeHeader("call graph", title(picture), out);
  const Profile &profile = picture.profile;
  const Weights &weights = picture.weights;
  const std::vector<std::string> &names = picture.view.names;
  const std::vector<std::uint64_t> samples =
      profile.exact ? samplesHolding(profile) : std::vector<std::uint64_t>{};
  // The functions of each cycle, drawn in its frame.
  std::vector<std::vector<std::size_t>> members(profile.cycles.size());
  for (const std::size_t f : picture.view.functions) {
    if (profile.functions[f].cycle == noCycle) {
      writeNode(picture, samples, f, out);
    } else {
      members[profile.functions[f].cycle].push_back(f);
    }
  }
  for (std::size_t c = 0; c < profile.cycles.size(); ++c) {
    if (!members[c].empty()) {
      writeCycleFrame(picture, samples, c, members[c], out);
    }
  }
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = profile.arcs[a];
    const double share = weights.arcs[a];
    // A call that closes a loop counts nested calls again: it carries no
    // share of its own.
    const bool shared = !weights.byCalls && !weights.loopsBack[a];
    out << "  " << quoted(names[arc.caller]) << " -> " << quoted(names[arc.callee]) << " [label=\""
        << arc.count << (shared ? "\\n" + percent("%.2f%%", share, weights.estimatedArc[a]) : "")
        << "\", penwidth=" << formatted("%.2f", 1 + 4 * share / 100) << ", color=\""
        << onWhite(heatOf(share / 100)) << "\""
        << (arc.throughUnknown ? R"(, style=dashed, tooltip="through code without symbols")" : "")
        << "];\n";
  }
  out << "}\n";
}

/* ================================ Two runs ================================ */

// How strong a box's change from `before` to `after` is, from -1 (shrunk,
// cool) to 1 (grown, warm): by the cost that it gains or loses against the
// larger run's `program`, in full from a tenth of it, a hundredth at a third,
// so that where the time moved shows and a few samples' noise does not. A
// change of one `sample` or less, which a run's sampling may make alone, is
// none: costs worked out from per cents (3.85% of 0.26 s) are a sample's
// fraction more or less than the samples they come from, so the change is
// counted in whole samples.
double boxStrength(double before, double after, double program, double sample) {
  if (sample > 0 ? std::round(std::abs(after - before) / sample) <= 1 : after == before) {
    return 0;
  }
  const double moved = program > 0 ? std::min(1.0, std::abs(after - before) / (program / 10)) : 0;
  return after > before ? std::sqrt(moved) : -std::sqrt(moved);
}

// How strong a change of count is: in full from twice or half as many, and
// for an arc or a function that one run lacks.
double countStrength(double before, double after) {
  if (before > 0 && after > 0) {
    return std::clamp(std::log2(after / before), -1.0, 1.0);
  }
  return after > before ? 1 : after < before ? -1 : 0;
}

// The fill of a box of that strength: white for none, then ever redder or
// bluer.
std::string boxColour(double strength) {
  return formatted("%.3f ", strength > 0 ? 0.0 : 0.6) +
         formatted("%.3f 1.000", 0.85 * std::abs(strength));
}

// The colour of an arrow of that strength: grey for none, as white would not
// show on the page.
std::string arrowColour(double strength) {
  return strength == 0 ? "0.000 0.000 0.550"
                       : onWhite(Hue{strength > 0 ? 0.0 : 0.6, 0.35 + 0.6 * std::abs(strength)});
}

// "+100%", "−62%" (with a minus sign), "0%": the change from `before` to
// `after`; nothing from 0.
std::string changeOf(double before, double after) {
  if (!(before > 0)) {
    return "";
  }
  const double change = std::round(100 * (after - before) / before);
  return change > 0   ? formatted("+%.0f%%", change)
         : change < 0 ? "\u2212" + formatted("%.0f%%", -change)
                      : "0%";
}

// A function of a comparison in each run: where it is, its cost there (in
// seconds or calls), whether that cost is an estimate, and its calls;
// nothing, 0 and 0 for a run that lacks it.
struct InBothRuns {
  std::optional<std::size_t> before;
  std::optional<std::size_t> after;
  double costBefore = 0;
  double costAfter = 0;
  bool estimatedBefore = false;
  bool estimatedAfter = false;
  double callsBefore = 0;
  double callsAfter = 0;
};

InBothRuns inBothRuns(const ComparedPicture &picture, std::size_t f) {
  const Comparison &comparison = picture.comparison;
  const ComparedWeights &weights = picture.weights;
  const auto calls = [](const Profile &profile, std::optional<std::size_t> function) {
    return function ? static_cast<double>(profile.functions[*function].calls.value_or(0) +
                                          profile.functions[*function].selfCalls)
                    : 0;
  };
  const auto estimated = [](const Weights &run, std::optional<std::size_t> function) {
    return function && run.estimatedTotal[*function];
  };
  const std::optional<std::size_t> before = comparison.functionBefore[f];
  const std::optional<std::size_t> after = comparison.functionAfter[f];
  return {before,
          after,
          costIn(weights.before, weights.before.total, before),
          costIn(weights.after, weights.after.total, after),
          estimated(weights.before, before),
          estimated(weights.after, after),
          calls(comparison.before, before),
          calls(comparison.after, after)};
}

// A function's calls, "24 calls", "1 call", "no count of calls".
std::string callsNamed(const Function &function, double calls) {
  return !function.calls ? "no count of calls"
                         : callCount(function) + (calls == 1 ? " call" : " calls");
}

// A box's cost in a run of a comparison: in the runs' unit (seconds, or
// callgrind's event), "~" before an estimate, or, of two recordings of
// stacks, its share of the samples, "22.64%".
std::string costInRun(const Comparison &comparison, double cost, bool estimated) {
  return (estimated ? "~" : "") + (bySharesOfSamples(comparison)
                                       ? formatted("%.2f%%", cost)
                                       : costNamed(cost, comparison.after.unit));
}

// The figures of a box of a function of one run alone: "only before: 0.03
// s, 1 call", by calls without the seconds, of stacks without the calls,
// which they do not count.
std::string figuresOfOneRun(const ComparedPicture &picture, const InBothRuns &runs) {
  const Comparison &comparison = picture.comparison;
  const bool before = runs.before.has_value();
  const Function &only =
      before ? comparison.before.functions[*runs.before] : comparison.after.functions[*runs.after];
  const std::string cost = costInRun(comparison, before ? runs.costBefore : runs.costAfter,
                                     before ? runs.estimatedBefore : runs.estimatedAfter);
  const std::string calls = callsNamed(only, before ? runs.callsBefore : runs.callsAfter);
  return escaped(std::string(before ? "only before: " : "only after: ") +
                 (picture.weights.merged.byCalls  ? calls
                  : bySharesOfSamples(comparison) ? cost
                                                  : cost + ", " + calls));
}

// The figures of a box of a comparison, as lines of its label in Graphviz's
// \n: by time, "~1.07 s → ~0.41 s, −62%" (~ before an estimate) and "400 →
// 800 calls"; by calls, "400 → 800 calls, +100%"; for a function of one run,
// "only before: ...". A run that gives no count of a function's calls says
// so, which is not 0.
std::string comparedFigures(const ComparedPicture &picture, const InBothRuns &runs) {
  const Comparison &comparison = picture.comparison;
  const bool byCalls = picture.weights.merged.byCalls;
  if (!runs.before || !runs.after) {
    return figuresOfOneRun(picture, runs);
  }
  const Function &before = comparison.before.functions[*runs.before];
  const Function &after = comparison.after.functions[*runs.after];
  const std::string calls = callCount(before) + " \u2192 " + callCount(after) + " calls";
  if (byCalls) {
    const std::string change =
        before.calls && after.calls ? changeOf(runs.callsBefore, runs.callsAfter) : "";
    return escaped(calls + (change.empty() ? "" : ", " + change));
  }
  const std::string change = changeOf(runs.costBefore, runs.costAfter);
  return escaped(costInRun(comparison, runs.costBefore, runs.estimatedBefore) + " \u2192 " +
                 costInRun(comparison, runs.costAfter, runs.estimatedAfter) +
                 (change.empty() ? "" : ", " + change)) +
         (before.calls || after.calls ? "\\n" + escaped(calls) : "");
}

void writeComparedNode(const ComparedPicture &picture, std::size_t f, std::ostream &out) {
  const ComparedWeights &weights = picture.weights;
  const InBothRuns runs = inBothRuns(picture, f);
  writeBoxName(picture.view.names[f], out);
  // By time, a change of one sample or less of either run is none; calls
  // are counted exactly.
  const Profile &before = picture.comparison.before;
  const Profile &after = picture.comparison.after;
  // (In per cent of a run, for recordings of stacks.)
  const double sample =
      bySharesOfSamples(picture.comparison)
          ? 100 * std::max(before.resolution / before.total, after.resolution / after.total)
          : std::max(before.resolution, after.resolution);
  const double strength =
      weights.merged.byCalls
          ? boxStrength(runs.callsBefore, runs.callsAfter, weights.merged.program, 0)
          : boxStrength(runs.costBefore, runs.costAfter, weights.merged.program, sample);
  out << comparedFigures(picture, runs)
      << "\", tooltip=" << quoted(picture.comparison.merged.functions[f].name) << ", fillcolor=\""
      << boxColour(strength) << "\""
      << (runs.before && runs.after ? "" : R"(, style="rounded,filled,dashed")") << "];\n";
}

// The title of a comparison of two recordings of stacks: their samples, and
// what the figures and colours are.
std::string comparedStacksTitle(const ComparedPicture &picture) {
  return "Compared by shares of the samples: " + picture.beforeName + ", " +
         samplesNamed(samplesOf(picture.comparison.before)) + ", and " + picture.afterName + ", " +
         samplesNamed(samplesOf(picture.comparison.after)) +
         ". A box gives its function's total (the share of the samples whose stack holds it) in "
         "both recordings and the change; an arrow its samples in both. Red is a larger share, "
         "blue a smaller one, white unchanged, the stronger the more; a dashed box or arrow is "
         "in one recording only.";
}

// The title of a comparison: both runs' costs and the whole change, what the
// figures and colours are, and what was left out.
std::string comparedTitle(const ComparedPicture &picture) {
  const ComparedWeights &weights = picture.weights;
  const bool byCalls = weights.merged.byCalls;
  if (bySharesOfSamples(picture.comparison)) {
    return titled(comparedStacksTitle(picture), picture.view);
  }
  const std::string &unit = picture.comparison.after.unit;
  const auto cost = [&](double program) {
    return byCalls ? formatted("%.0f calls", program) : costNamed(program, unit);
  };
  const std::string change = changeOf(weights.before.program, weights.after.program);
  const std::string text =
      std::string(byCalls       ? "Compared by calls, as a run sampled no time: "
                  : unit == "s" ? "Compared by time: "
                                : "Compared by " + unit + ": ") +
      picture.beforeName + ", " + cost(weights.before.program) + ", and " + picture.afterName +
      ", " + cost(weights.after.program) + (change.empty() ? "" : ": " + change) + ". " +
      (byCalls ? "A box gives its function's calls in both runs, and the change; "
               : "A box gives its function's total " + std::string(unit == "s" ? "time" : unit) +
                     " (its own and its callees' for it) in both runs and the change, and its "
                     "calls in both; ") +
      "an arrow its calls in both. Red is slower or called more, blue faster or called less, "
      "white unchanged, the stronger the more; a dashed box or arrow is in one run only.";
  return titled(text, picture.view);
}

// The calls of the merged profile's arc `a` in each run, 0 in a run without it.
std::pair<std::uint64_t, std::uint64_t> countsOf(const Comparison &comparison, std::size_t a) {
  const std::optional<std::size_t> before = comparison.arcBefore[a];
  const std::optional<std::size_t> after = comparison.arcAfter[a];
  return {before ? comparison.before.arcs[*before].count : 0,
          after ? comparison.after.arcs[*after].count : 0};
}

}  // namespace

void writeComparedDot(const ComparedPicture &picture, std::ostream &out) {
  writeHeader("comparison", comparedTitle(picture), out);
  for (const std::size_t f : picture.view.functions) {
    writeComparedNode(picture, f, out);
  }
  const Comparison &comparison = picture.comparison;
  const std::vector<std::string> &names = picture.view.names;
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = comparison.merged.arcs[a];
    const auto [countBefore, countAfter] = countsOf(comparison, a);
    out << "  " << quoted(names[arc.caller]) << " -> " << quoted(names[arc.callee]) << " [label=\""
        << countBefore << " \u2192 " << countAfter
        << "\", penwidth=" << formatted("%.2f", 1 + 4 * picture.weights.merged.arcs[a] / 100)
        << ", color=\""
        << arrowColour(
               countStrength(static_cast<double>(countBefore), static_cast<double>(countAfter)))
        << "\"" << (comparison.arcBefore[a] && comparison.arcAfter[a] ? "" : ", style=dashed")
        << "];\n";
  }
  out << "}\n";
}

/* ================================= Arcs =================================== */

namespace {

// Names of the profile's functions as lists of arcs give them: whole, and
// with the profile's index, "NAME [INDEX]", where another function has the
// same name (a class's two destructors, two files' static functions).
class ListedNames {
 public:
  explicit ListedNames(const Profile &profile) : profile_(profile) {
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(profile.functions.size());
    shared_.assign(profile.functions.size(), false);
    for (std::size_t f = 0; f < profile.functions.size(); ++f) {
      const auto [found, added] = first.try_emplace(profile.functions[f].name, f);
      if (!added) {
        shared_[f] = true;
        shared_[found->second] = true;
      }
    }
  }

  // Appends the name of function f to `line`.
  void append(std::size_t f, std::string &line) const {
    const Function &function = profile_.functions[f];
    line.append(function.name);
    if (shared_[f]) {
      line.append(" [").append(std::to_string(function.index)).append("]");
    }
  }

 private:
  const Profile &profile_;
  std::vector<bool> shared_;
};

}  // namespace

std::size_t writeChangedArcs(const Comparison &comparison, std::ostream &out) {
  const ListedNames names(comparison.merged);
  std::size_t changed = 0;
  std::string line;
  for (std::size_t a = 0; a < comparison.merged.arcs.size(); ++a) {
    const Arc &arc = comparison.merged.arcs[a];
    const auto [countBefore, countAfter] = countsOf(comparison, a);
    if (countBefore != countAfter) {
      ++changed;
      line.clear();
      names.append(arc.caller, line);
      line.append(" -> ");
      names.append(arc.callee, line);
      line.append(" ")
          .append(std::to_string(countBefore))
          .append(" ")
          .append(std::to_string(countAfter))
          .append("\n");
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
  }
  return changed;
}

void writeDot(const Picture &picture, std::ostream &out) {
  if (picture.view.roles.empty()) {
    writeHeatDot(picture, out);
  } else {
    writeListedDot(picture, out);
  }
}

// Each line is made whole and written at once, not in the stream's five
// writes, which take a twentieth of the instructions of a large program's
// list (bench/call_graph.sh).
void writeArcs(const Picture &picture, std::ostream &out) {
  const std::vector<std::string> &drawn = picture.view.names;
  const std::optional<ListedNames> whole =
      drawn.empty() ? std::optional<ListedNames>(picture.profile) : std::nullopt;
  const auto append = [&](std::size_t f, std::string &line) {
    if (whole) {
      whole->append(f, line);
    } else {
      line.append(drawn[f]);
    }
  };
  std::string line;
  for (const std::size_t a : picture.view.arcs) {
    const Arc &arc = picture.profile.arcs[a];
    line.clear();
    append(arc.caller, line);
    line.append(" -> ");
    append(arc.callee, line);
    line.append(" ").append(std::to_string(arc.count)).append("\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}
