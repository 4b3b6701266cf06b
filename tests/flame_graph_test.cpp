// flame_graph_test.cpp: tests of call-graph's flame graphs: the frames that
// the stacks make, merged, inverted and compared; their colours; and the
// SVG file's text, which must stay a file that a browser reads whatever
// bytes the names hold. What the script does with the file is tried in a
// browser by flame_browser_test.cpp.

#include "flame_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A distinct stack of a recording: its frames as "root;callee;leaf", its
// samples, and its weight (its samples, when left out).
struct Sampled {
  std::string frames;
  std::uint64_t samples;
  double weight = -1;
};

// A recording of the given stacks, as a reader of stacks makes it: one
// function per name, numbered in the order met, of the kind that `kinds`
// gives it (the program's own code otherwise) in `object`.
Profile recording(const std::vector<Sampled> &stacks,
                  const std::map<std::string, CodeKind> &kinds = {},
                  const std::string &object = "prog") {
  Profile profile;
  profile.format = ProfileFormat::stacks;
  profile.unit = "samples";
  profile.exact = true;
  profile.resolution = 1;
  std::map<std::string, std::size_t> positions;
  for (const Sampled &stack : stacks) {
    std::istringstream frames(stack.frames);
    for (std::string frame; std::getline(frames, frame, ';');) {
      const auto [found, added] = positions.try_emplace(frame, profile.functions.size());
      if (added) {
        Function &function = profile.functions.emplace_back();
        function.name = profile.kept(frame);
        function.object = profile.kept(object);
        function.index = profile.functions.size();
        const auto kind = kinds.find(frame);
        function.kind = kind != kinds.end() ? kind->second : CodeKind::own;
      }
      profile.stacks.frames.push_back(found->second);
    }
    profile.stacks.starts.push_back(profile.stacks.frames.size());
    profile.stacks.samples.push_back(stack.samples);
    const double weight = stack.weight >= 0 ? stack.weight : static_cast<double>(stack.samples);
    profile.stacks.weights.push_back(weight);
    profile.total += weight;
  }
  return profile;
}

// A frame as the tests write it: "depth name weight", with "all" for the
// root, and for a difference " before WEIGHT" and " gone SAMPLES" where
// they are not 0.
std::vector<std::string> framesOf(const FlameGraph &graph, const Profile &profile) {
  std::vector<std::string> frames;
  for (const FlameFrame &frame : graph.frames) {
    std::ostringstream text;
    text << frame.depth << ' '
         << (frame.function == allFrames ? "all" : profile.functions[frame.function].name) << ' '
         << frame.weight;
    if (frame.weightBefore > 0) {
      text << " before " << frame.weightBefore;
    }
    if (frame.goneSamples > 0) {
      text << " gone " << frame.goneSamples;
    }
    frames.push_back(text.str());
  }
  return frames;
}

const std::vector<Sampled> program = {
    {"main;run;step", 5}, {"main;parse;lex", 2}, {"main;parse", 1},
    {"main;run;step", 1}, {"idle", 4},           {"main;parse;lex;read", 3},
};

/* ================================ Frames ================================= */

// Tests that each stack is a column from its root, siblings in the order
// of their names, a frame as wide as the stacks through it, and stacks
// that share callers sharing their frames.
TEST(FlameFrames, StandInTheOrderOfTheirNamesAndAddUpTheirStacks) {
  const Profile profile = recording(program);
  const FlameGraph graph = flameGraph(profile, 0, false);
  EXPECT_EQ((std::vector<std::string>{"0 all 16", "1 idle 4", "1 main 12", "2 parse 6", "3 lex 5",
                                      "4 read 3", "2 run 6", "3 step 6"}),
            framesOf(graph, profile));
  EXPECT_EQ(0U, graph.hiddenFrames);
}

// Tests that an icicle starts each stack from its leaf: the functions where
// time is spent first, each with its callers.
TEST(FlameFrames, OfAnIcicleStartFromTheLeaves) {
  const Profile profile = recording(program);
  EXPECT_EQ((std::vector<std::string>{"0 all 16", "1 idle 4", "1 lex 2", "2 parse 2", "3 main 2",
                                      "1 parse 1", "2 main 1", "1 read 3", "2 lex 3", "3 parse 3",
                                      "4 main 3", "1 step 6", "2 run 6", "3 main 6"}),
            framesOf(flameGraph(profile, 0, true), profile));
}

// Tests that a function that recurses has a frame at each depth, and that
// two functions of one name in different objects stay apart, by object.
TEST(FlameFrames, KeepRecursionAndObjectsApart) {
  Profile profile =
      recording({{"main;walk;walk;walk", 2}, {"main;walk;free", 1}, {"main;free", 1}});
  profile.functions[2].object = profile.kept("libc.so.6");
  Function &ownFree = profile.functions.emplace_back(profile.functions[2]);
  ownFree.object = profile.kept("prog");
  // The second stack's "free" becomes the program's own.
  profile.stacks.frames[profile.stacks.starts[1] + 2] = profile.functions.size() - 1;
  const FlameGraph graph = flameGraph(profile, 0, false);
  EXPECT_EQ((std::vector<std::string>{"0 all 4", "1 main 4", "2 free 1", "2 walk 3", "3 free 1",
                                      "3 walk 2", "4 walk 2"}),
            framesOf(graph, profile));
  EXPECT_EQ("libc.so.6", profile.functions[graph.frames[2].function].object);
  EXPECT_EQ("prog", profile.functions[graph.frames[4].function].object);
}

// Tests that frames narrower than the least weight are merged into their
// callers, and that the samples that they hold are counted once, however
// deep the merged frames go; the root stays, whatever its weight.
TEST(FlameFrames, TooNarrowAreMergedIntoTheirCallersAndCounted) {
  const Profile profile = recording(program);
  const FlameGraph graph = flameGraph(profile, 4, false);
  EXPECT_EQ((std::vector<std::string>{"0 all 16", "1 idle 4", "1 main 12", "2 parse 6", "3 lex 5",
                                      "2 run 6", "3 step 6"}),
            framesOf(graph, profile));
  EXPECT_EQ(1U, graph.hiddenFrames);
  EXPECT_EQ(3U, graph.hiddenSamples);
  const FlameGraph narrow = flameGraph(profile, 5.5, false);
  EXPECT_EQ((std::vector<std::string>{"0 all 16", "1 main 12", "2 parse 6", "2 run 6", "3 step 6"}),
            framesOf(narrow, profile));
  EXPECT_EQ(3U, narrow.hiddenFrames);
  // idle's 4, and lex's 5 with read's 3 among them.
  EXPECT_EQ(9U, narrow.hiddenSamples);
  const Profile empty = recording({});
  EXPECT_EQ(std::vector<std::string>{"0 all 0"}, framesOf(flameGraph(empty, 1, false), empty));
}

// Tests that frames are as wide as their stacks' weight, not their
// samples, where a sample weighs its period, and that a stack of no frame
// weighs the root alone.
TEST(FlameFrames, WeighByTheStacksWeight) {
  const Profile profile = recording({{"main;work", 2, 3000}, {"main", 1, 500}, {"", 1, 250}});
  const FlameGraph graph = flameGraph(profile, 0, false);
  EXPECT_EQ((std::vector<std::string>{"0 all 3750", "1 main 3500", "2 work 3000"}),
            framesOf(graph, profile));
  EXPECT_EQ(4U, graph.frames[0].samples);
  EXPECT_EQ(3U, graph.frames[1].samples);
}

// Tests that a difference takes the later recording's shape, each frame
// with its weight in the earlier one too, its functions found by name and
// object whatever their order, and the earlier's frames that the later
// lacks counted in their callers.
TEST(FlameFrames, OfADifferenceHoldBothRecordingsWeights) {
  const Profile before =
      recording({{"main;parse;lex", 4}, {"main;run", 3}, {"main;gone;deeper", 2}});
  const Profile after = recording({{"main;run", 5}, {"main;parse;lex", 1}, {"main;fresh", 2}});
  const FlameGraph graph = flameGraph(after, 0, false, &before);
  EXPECT_EQ(
      (std::vector<std::string>{"0 all 8 before 9", "1 main 8 before 9 gone 2", "2 fresh 2",
                                "2 parse 1 before 4", "3 lex 1 before 4", "2 run 5 before 3"}),
      framesOf(graph, after));
  EXPECT_EQ(0U, graph.hiddenFrames);
}

// Tests that a function of both recordings is found in each even where it
// comes first by name, so that its frame holds its earlier weight.
TEST(FlameFrames, OfADifferenceMatchTheFirstFunctionByName) {
  const Profile before = recording({{"a;b", 3}, {"a", 1}});
  const Profile after = recording({{"a;b", 1}, {"a;c", 2}});
  EXPECT_EQ(
      (std::vector<std::string>{"0 all 3 before 4", "1 a 3 before 4", "2 b 1 before 3", "2 c 2"}),
      framesOf(flameGraph(after, 0, false, &before), after));
}

// What writing the flame graph of `profile` (or its change from `before`)
// says when it refuses, or "" where it draws one; a refusal that wrote
// anything first says so.
std::string refusalOfFlames(const Profile &profile, const Profile *before = nullptr) {
  std::ostringstream out;
  try {
    if (before != nullptr) {
      writeComparedFlameGraph(*before, profile, {}, out);
    } else {
      writeFlameGraph(profile, {}, out);
    }
  } catch (const ProfileError &error) {
    return out.str().empty() ? error.what() : "wrote a part before refusing";
  }
  return "";
}

// Tests that gprof's and callgrind's profiles, which hold no stacks, are
// refused with a word to draw them with call-graph dot, before anything is
// written, as the later recording or the earlier; and that a recording of
// stacks with none is a picture of no sample.
TEST(FlameFrames, OfAProfileWithoutStacksAreRefused) {
  const Profile stacks = recording(program);
  for (const auto &[format, said] : {std::pair(ProfileFormat::gprof, "gprof's output"),
                                     std::pair(ProfileFormat::callgrind, "callgrind's profile")}) {
    SCOPED_TRACE(said);
    Profile profile;
    profile.format = format;
    const std::string refusal = std::string(said) +
                                " holds no sampled stacks, which a flame graph draws: draw its "
                                "call graph with call-graph dot";
    EXPECT_EQ(refusal, refusalOfFlames(profile));
    EXPECT_EQ(refusal, refusalOfFlames(profile, &stacks));
    EXPECT_EQ(refusal, refusalOfFlames(stacks, &profile));
  }
  EXPECT_EQ("", refusalOfFlames(recording({})));
}

// Tests that where neither recording of a difference holds stacks, the
// refusal names the later one's form.
TEST(FlameFrames, OfTwoProfilesWithoutStacksAreRefusedForTheLater) {
  Profile gprof;
  gprof.format = ProfileFormat::gprof;
  Profile callgrind;
  callgrind.format = ProfileFormat::callgrind;
  EXPECT_EQ(0U, refusalOfFlames(gprof, &callgrind).find("gprof's output holds no"));
}

/* ================================ Colours ================================ */

// The hue of a colour "#rrggbb", in words: "grey", "blue", "green",
// "yellow", "red to orange", or "other".
std::string hueOf(const std::string &colour) {
  const int red = std::stoi(colour.substr(1, 2), nullptr, 16);
  const int green = std::stoi(colour.substr(3, 2), nullptr, 16);
  const int blue = std::stoi(colour.substr(5, 2), nullptr, 16);
  if (red == green && green == blue) {
    return "grey";
  }
  if (blue > green && green > red) {
    return "blue";
  }
  if (green > blue && blue > red) {
    return "green";
  }
  if (red > green && green > blue) {
    return 4 * green < 3 * red ? "red to orange" : "yellow";
  }
  return "other";
}

// Tests that a name has one colour whatever the picture, that names pick
// different shades, and that each kind keeps to its own hue.
TEST(FlameColours, FollowTheNameWithinTheKindsHue) {
  EXPECT_EQ(frameColour(CodeKind::own, "main"), frameColour(CodeKind::own, "main"));
  EXPECT_NE(frameColour(CodeKind::own, "main"), frameColour(CodeKind::own, "parse"));
  EXPECT_NE(frameColour(CodeKind::own, "main"), frameColour(CodeKind::library, "main"));
  // The hue of each kind's colour of the name, in CodeKind's order.
  const auto huesOf = [](const std::string &name) {
    const std::vector<CodeKind> kinds{CodeKind::own, CodeKind::library, CodeKind::kernel,
                                      CodeKind::inlined, CodeKind::unknown};
    std::vector<std::string> hues(kinds.size());
    std::transform(kinds.begin(), kinds.end(), hues.begin(),
                   [&name](CodeKind kind) { return hueOf(frameColour(kind, name)); });
    return hues;
  };
  for (const std::string name : {"main", "std::vector<int>::push_back", "", "x"}) {
    EXPECT_EQ((std::vector<std::string>{"red to orange", "yellow", "blue", "green", "grey"}),
              huesOf(name))
        << name;
  }
}

// Tests that a name's colour is the same from one build to the next, as
// FNV-1a picks it within each kind's range, and that a frame whose share
// did not change is grey.
TEST(FlameColours, AreTheSameOnEveryMachine) {
  struct Colours {
    CodeKind kind;
    const char *main;
    const char *open;
  };
  for (const Colours &row : std::vector<Colours>{{CodeKind::own, "#e25335", "#f09d40"},
                                                 {CodeKind::library, "#d9bc3a", "#ebd96e"},
                                                 {CodeKind::kernel, "#5a93d8", "#84b7e7"},
                                                 {CodeKind::inlined, "#46b68e", "#7ed3a9"},
                                                 {CodeKind::unknown, "#9c9c9c", "#c5c5c5"}}) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    EXPECT_EQ(row.main, frameColour(row.kind, "main"));
    EXPECT_EQ(row.open, frameColour(row.kind, "open"));
  }
  EXPECT_EQ("grey", hueOf(changeColour(0)));
}

// Tests the strength of a difference's colours: none below a sample of
// either recording, then growing as the square root of the change of share
// up to a tenth, warm for a share that grew and cool for one that shrank.
TEST(FlameColours, OfAChangeFollowTheShareThatMoved) {
  struct Case {
    double before;
    double after;
    std::uint64_t samplesBefore;
    std::uint64_t samplesAfter;
    double strength;
  };
  for (const Case &row : std::vector<Case>{{0.20, 0.20, 100, 100, 0},
                                           {0.20, 0.209, 100, 1000, 0},
                                           {0.20, 0.209, 1000, 1000, 0.3},
                                           {0.20, 0.30, 1000, 1000, 1},
                                           {0.50, 0.10, 1000, 1000, -1},
                                           {0.30, 0.275, 1000, 1000, -0.5},
                                           {0, 0.001, 0, 100, 0},
                                           {0, 0.4, 0, 100, 1}}) {
    SCOPED_TRACE(std::to_string(row.before) + " -> " + std::to_string(row.after));
    EXPECT_NEAR(row.strength,
                changeStrength(row.before, row.after, row.samplesBefore, row.samplesAfter), 1e-9);
  }
  EXPECT_EQ(changeColour(0), changeColour(-0.0));
  EXPECT_NE(changeColour(0.5), changeColour(-0.5));
  EXPECT_NE(changeColour(0.5), changeColour(1));
}

/* ================================ The file =============================== */

// The SVG file of a recording's flame graph, with the options given.
std::string svgOf(const Profile &profile, const FlameOptions &options = {}) {
  std::ostringstream out;
  writeFlameGraph(profile, options, out);
  return out.str();
}

// The lines under the title, as one.
std::string subtitleOf(const std::string &svg) {
  const std::string start = "<text class=\"subtitle\"";
  std::string lines;
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::size_t text = svg.find('>', at) + 1;
    lines += (lines.empty() ? "" : " ") + svg.substr(text, svg.find("</text>", text) - text);
  }
  return lines;
}

// The addresses that `svg` names, "http..." up to a quote, each once.
std::set<std::string> addressesIn(const std::string &svg) {
  std::set<std::string> addresses;
  for (std::size_t at = svg.find("http"); at != std::string::npos; at = svg.find("http", at + 1)) {
    addresses.insert(svg.substr(at, svg.find_first_of("\"'", at) - at));
  }
  return addresses;
}

// Those of `parts` that `text` lacks.
std::vector<std::string> missingFrom(const std::string &text,
                                     const std::vector<std::string> &parts) {
  std::vector<std::string> missing;
  std::copy_if(parts.begin(), parts.end(), std::back_inserter(missing),
               [&text](const std::string &part) { return text.find(part) == std::string::npos; });
  return missing;
}

// How many times `part` stands in `text`.
std::size_t occurrences(const std::string &text, const std::string &part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Tests that the file holds everything that it draws with: its style, its
// data and its script, and the controls that the script works.
TEST(FlameFile, HoldsItsStyleDataAndScript) {
  const std::string svg = svgOf(recording(program), {std::nullopt, "perf.txt", "", 1200, false});
  EXPECT_EQ(0U, svg.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg "));
  EXPECT_EQ(svg.size() - 7, svg.rfind("</svg>\n"));
  EXPECT_EQ(std::vector<std::string>{},
            missingFrom(svg, {"width=\"1200.0\"", "<style><![CDATA[", ".frame {", "id=\"search\"",
                              "id=\"frames\"", "id=\"reset\"", "id=\"matched\"", "id=\"details\"",
                              R"(<script type="application/json" id="flame-data"><![CDATA[)",
                              "\"depth\":[0,1,1,2,3,4,2,3]", "\"weight\":[16,4,12,6,5,3,6,6]",
                              "'use strict';", ">Flame graph of perf.txt</text>",
                              ">the program's own code</text>"}));
  EXPECT_EQ("16 samples. Click a frame to zoom into it; Ctrl-F searches.", subtitleOf(svg));
  // No address outside the file is named but the namespaces'.
  EXPECT_EQ(std::string::npos, svg.find("href"));
  EXPECT_EQ((std::set<std::string>{"http://www.w3.org/2000/svg", "http://www.w3.org/1999/xhtml"}),
            addressesIn(svg));
}

// Tests the titles: the one given, the program's, the input's, and an
// icicle's and a difference's; and that the frames too narrow to draw are
// said.
TEST(FlameFile, SaysWhatItDraws) {
  Profile profile = recording(program);
  EXPECT_NE(
      std::string::npos,
      svgOf(profile, {"My <run>", "perf.txt", "", 1200, false}).find(">My &lt;run&gt;</text>"));
  profile.program = "racine";
  EXPECT_NE(
      std::string::npos,
      svgOf(profile, {std::nullopt, "perf.txt", "", 1200, true}).find(">Icicle graph of racine<"));
  std::ostringstream compared;
  writeComparedFlameGraph(recording(program), profile,
                          {std::nullopt, "after.txt", "before.txt", 1200, false}, compared);
  EXPECT_NE(std::string::npos, compared.str().find(">Difference flame graph of racine<"));
  EXPECT_EQ(
      0U,
      subtitleOf(compared.str()).find("From before.txt, 16 samples, to after.txt, 16 samples."));
  EXPECT_NE(std::string::npos, compared.str().find("\"palette\":["));
  // A frame of 3 samples of 16 is narrower than a pixel of a picture 200
  // pixels wide (180 for the frames), but not of one 100 wide.
  std::vector<Sampled> many(program);
  many.push_back({"main;rare", 1});
  const std::string narrow = svgOf(recording(many), {std::nullopt, "", "", 200, false});
  EXPECT_EQ(std::string::npos, subtitleOf(narrow).find("narrower than a pixel"));
  many.push_back({"main;common", 300});
  const std::string merged = svgOf(recording(many), {std::nullopt, "", "", 200, false});
  EXPECT_EQ(
      "317 samples. 1 sample is in 1 frame narrower than a pixel, merged into its caller. "
      "Click a frame to zoom into it; Ctrl-F searches.",
      subtitleOf(merged));
}

// Tests that the file draws its frames for a viewer that runs no script (a
// picture in a page): each box where it stands, a callee from its caller's
// left after the siblings before it, its label whole, cut with "…" at a
// character's end where it is too long, or left out where three characters
// do not fit.
TEST(FlameFile, DrawsItsFramesWithoutTheScript) {
  std::string longName;
  for (int character = 0; character < 30; ++character) {
    longName += "\xc3\xa9";
  }
  const std::string svg = svgOf(recording({{"main;tiny", 1}, {"main;" + longName, 24}}),
                                {std::nullopt, "", "", 200, false});
  // 180 pixels for the frames, 7.2 a sample: tiny's box from x = 10, the long
  // name's after it.
  for (const std::string drawn : {R"(<rect x="10.00")", R"(width="179.00")", R"(<rect x="17.20")",
                                  R"(width="171.80")", ">all</text>", ">main</text>"}) {
    EXPECT_NE(std::string::npos, svg.find(drawn)) << drawn;
  }
  std::string cut;
  for (int character = 0; character < 22; ++character) {
    cut += "\xc3\xa9";
  }
  EXPECT_NE(std::string::npos, svg.find(">" + cut + "\u2026</text>"));
  EXPECT_EQ(std::string::npos, svg.find(">tiny</text>"));
  EXPECT_EQ(std::string::npos, svg.find(">t\u2026</text>"));
}

// Tests that the lines under the title are wrapped to the picture's width,
// some 6.5 pixels a character, and that the search box takes half the
// width of a narrow picture, 260 pixels of a wide one.
TEST(FlameFile, FitsItsTextToItsWidth) {
  const Profile profile = recording(program);
  const std::string wide = svgOf(profile, {std::nullopt, "", "", 1200, false});
  EXPECT_EQ(1U, occurrences(wide, "<text class=\"subtitle\""));
  EXPECT_NE(std::string::npos, wide.find(R"(width="260.0" height="22")"));
  const std::string narrow = svgOf(profile, {std::nullopt, "", "", 200, false});
  // 180 pixels for the text: 27 characters a line.
  EXPECT_EQ(3U, occurrences(narrow, "<text class=\"subtitle\""));
  EXPECT_EQ("16 samples. Click a frame to zoom into it; Ctrl-F searches.", subtitleOf(narrow));
  EXPECT_NE(std::string::npos, narrow.find(">16 samples. Click a frame</text>"));
  EXPECT_NE(std::string::npos, narrow.find(R"(width="90.0" height="22")"));
}

// Tests that a label too long for its box is cut at the character that
// fits, whatever the bytes of its characters: (200 - 20 - 6) / 7.23 makes
// 24 characters of the root's box, the last of them "…".
TEST(FlameFile, CutsLabelsByCharacters) {
  const std::string name(40, 'x');
  const std::string svg = svgOf(recording({{name, 1}}), {std::nullopt, "", "", 200, false});
  EXPECT_NE(std::string::npos, svg.find(">" + std::string(23, 'x') + "\u2026</text>"));
}

// Tests that the data of a recording whose samples weigh their periods
// gives each frame's samples beside its weight, and leaves them out where
// they are the same.
TEST(FlameFile, GivesTheFramesSamplesWhereTheyDifferFromTheirWeights) {
  const std::string weighed = svgOf(recording({{"main;work", 2, 3000}, {"main", 1, 500}}));
  EXPECT_NE(std::string::npos, weighed.find(R"("weight":[3500,3500,3000],"frameSamples":[3,3,2])"));
  EXPECT_EQ(std::string::npos, svgOf(recording(program)).find("\"frameSamples\":"));
}

// Tests that a difference's legend dashes the square of frames that the
// earlier recording lacks, and no other.
TEST(FlameFile, DashesOnlyTheNewFramesSquareOfTheLegend) {
  std::ostringstream compared;
  writeComparedFlameGraph(recording({{"main;run", 1}}), recording({{"main;run", 1}}), {}, compared);
  const std::string svg = compared.str();
  const std::string legend = svg.substr(svg.find("<g class=\"legend\">"));
  EXPECT_EQ(1U, occurrences(legend.substr(0, legend.find("</g>")), "class=\"new\""));
  // The dashed square is the last, that of the frames that are new.
  const std::size_t dashed = legend.find("class=\"new\"");
  EXPECT_LT(legend.find(">no change</text>"), dashed);
  EXPECT_LT(dashed, legend.find(">not in the earlier recording</text>"));
}

// Tests that names keep the file one that a browser reads: bytes that are
// no UTF-8 become U+FFFD, control characters are escaped, markup and "]]>"
// cannot end the data, and names are shortened as call-graph shortens
// C++ names, the whole name kept beside.
TEST(FlameFile, KeepsAnyNameReadable) {
  const Profile profile =
      recording({{"main;std::vector<int, std::allocator<int> >::push_back(int&&)", 1},
                 {std::string("main;bad\xff\xc0\x80name"), 1},
                 {"main;a]]>b</script>", 1},
                 {std::string("main;tab\there\x01"), 1},
                 {"main;caf\xc3\xa9 \xf0\x9f\x94\xa5", 1},
                 {"main;lead\xc3\x41\xe0\x80\x80over", 1}});
  const std::string svg = svgOf(profile, {std::string("title\x02 <&>\xfe"), "", "", 1200, false});
  // The shortened name, and the whole one beside it.
  const std::string templateName =
      R"json(["std::vector\u003c…\u003e::push_back","std::vector\u003cint, )json"
      R"json(std::allocator\u003cint\u003e \u003e::push_back(int&&)",)json";
  EXPECT_EQ(
      std::vector<std::string>{},
      missingFrom(svg, {templateName, "\"bad\uFFFD\uFFFD\uFFFDname\"",
                        R"("a]]\u003eb\u003c/script\u003e")", R"("tab\u0009here\u0001")",
                        "\"caf\xc3\xa9 \xf0\x9f\x94\xa5\"", "\"lead\uFFFDA\uFFFD\uFFFD\uFFFDover\"",
                        ">title\uFFFD &lt;&amp;&gt;\uFFFD</text>"}));
  // "]]>" only where call-graph ends its sections: the style, the data and
  // the script.
  EXPECT_EQ(3U, occurrences(svg, "]]>"));
}

}  // namespace
