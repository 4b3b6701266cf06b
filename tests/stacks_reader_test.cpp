// stacks_reader_test.cpp: tests of call-graph's reader of sampled stacks:
// perf script's text, with its default fields and -F's, and folded stacks;
// the stacks, functions and arcs that it makes of them, exactly; what it
// refuses; and the recordings of tests/stacks, made with perf record on
// programs of this project's own.

#include "stacks_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "choice.h"
#include "drawing.h"
#include "profile_reader.h"
#include "weights.h"

namespace {

// The profile of `text`, read as call-graph reads a file of that name.
Profile readText(const std::string &text, const ReadOptions &options = {}) {
  std::istringstream in(text);
  return readProfile({{in, "stacks.txt"}}, options);
}

// The error that reading `text` gives, or "" for none.
std::string errorOf(const std::string &text, const ReadOptions &options = {}) {
  try {
    readText(text, options);
  } catch (const ProfileError &error) {
    return error.what();
  }
  return "";
}

// The contents of a recording of tests/stacks.
std::string recording(const std::string &name) {
  std::ifstream file(std::string(STACKS_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stacks of the profile as folded stacks, "main;work WEIGHT", a link
// through frames without symbols shown as "[unknown]" between its ends; in
// the order that the profile keeps them.
std::vector<std::string> foldedStacks(const Profile &profile, bool bySamples = false) {
  std::vector<std::string> lines;
  const Stacks &stacks = profile.stacks;
  for (std::size_t s = 0; s < stacks.size(); ++s) {
    std::string line;
    for (std::size_t i = stacks.starts[s]; i < stacks.starts[s + 1]; ++i) {
      if (i > stacks.starts[s]) {
        const auto arc = std::find_if(profile.arcs.begin(), profile.arcs.end(), [&](const Arc &a) {
          return a.caller == stacks.frames[i - 1] && a.callee == stacks.frames[i];
        });
        line += arc != profile.arcs.end() && arc->throughUnknown ? ";[unknown];" : ";";
      }
      line += profile.functions[stacks.frames[i]].name;
    }
    const double weight = bySamples ? static_cast<double>(stacks.samples[s]) : stacks.weights[s];
    lines.push_back(line + " " + std::to_string(static_cast<std::uint64_t>(weight)));
  }
  return lines;
}

// The position of the function of that name; fails the test where there is none.
std::size_t functionNamed(const Profile &profile, std::string_view name) {
  const auto found = std::find_if(profile.functions.begin(), profile.functions.end(),
                                  [&](const Function &function) { return function.name == name; });
  EXPECT_NE(profile.functions.end(), found) << name;
  return static_cast<std::size_t>(found - profile.functions.begin());
}

// The arc from caller to callee, by their names, or nullptr.
const Arc *arcBetween(const Profile &profile, std::string_view caller, std::string_view callee) {
  const auto found = std::find_if(profile.arcs.begin(), profile.arcs.end(), [&](const Arc &arc) {
    return profile.functions[arc.caller].name == caller &&
           profile.functions[arc.callee].name == callee;
  });
  return found == profile.arcs.end() ? nullptr : &*found;
}

// The picture of the whole profile, every function and arc, without its
// title, which names the programs and the event.
std::string pictureWithoutTitle(const Profile &profile) {
  const Weights weights = weigh(profile);
  ViewOptions options;
  options.nodeThreshold = 0;
  options.edgeThreshold = 0;
  options.maxFunctions = 0;
  const View view = chooseView(profile, weights, options);
  std::ostringstream out;
  writeDot(Picture{profile, weights, view, ""}, out);
  std::string text = out.str();
  const std::size_t title = text.find("  graph [");
  return text.erase(title, text.find('\n', title) - title);
}

/* ============================ perf script's text ========================== */

struct PerfScriptCase {
  const char *name;
  std::string text;
  std::vector<std::string> stacks;
  std::string unit;
  std::string program;
};

class PerfScriptTest : public testing::TestWithParam<PerfScriptCase> {};

// Tests that each form of sample gives its stacks, root first, weighed by
// its period or counted, and the programs of its samples.
TEST_P(PerfScriptTest, GivesTheStacksOfItsSamples) {
  const PerfScriptCase &c = GetParam();
  const Profile profile = readText(c.text);
  EXPECT_EQ(c.stacks, foldedStacks(profile));
  EXPECT_EQ(c.unit, profile.unit);
  EXPECT_EQ(c.program, profile.program);
  EXPECT_TRUE(profile.exact);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, PerfScriptTest,
    testing::ValuesIn(std::vector<PerfScriptCase>{
        {"DefaultFields",
         "prog 42  10.000001:     250000 cpu-clock: \n"
         "\t          4011d6 work+0x16 (/usr/bin/prog)\n"
         "\t          4011e0 main+0x10 (/usr/bin/prog)\n"
         "\n"
         "prog 42  10.000002:     250000 cpu-clock: \n"
         "\t          4011e4 main+0x14 (/usr/bin/prog)\n"
         "\n"
         "prog 42  10.000003:     250000 cpu-clock: \n"
         "\t          4011d9 work+0x19 (/usr/bin/prog)\n"
         "\t          4011e0 main+0x10 (/usr/bin/prog)\n"
         "\n",
         {"main;work 500000", "main 250000"},
         "cpu-clock",
         "prog"},
        {"CommandWithBlanksCpuAndThreads",
         "Web Content 7 1200/1201 [003] 99.5:          3 cycles:u: \n"
         "\t  1a2b paint+0x1 (/opt/app/libxul.so)\n"
         "\n",
         {"paint 3"},
         "cycles:u",
         "Web Content 7"},
        {"FieldsWithoutPeriodOrEvent",
         "prog 42 10.000001: \n"
         "\t4011d6 work (/usr/bin/prog)\n"
         "\t4011e0 main (/usr/bin/prog)\n"
         "\n"
         "prog 42 10.000002: \n"
         "\t4011d6 work (/usr/bin/prog)\n"
         "\t4011e0 main (/usr/bin/prog)\n"
         "\n",
         {"main;work 2"},
         "samples",
         "prog"},
        {"SymbolsWithBlanksAndParentheses",
         "prog 42 1.5: 1 cpu-clock: \n"
         "\t10 std::map<int, int>::at(int const&) const+0x10 (/usr/lib/libx.so (deleted))\n"
         "\t20 operator new(unsigned long) (/usr/lib/libstdc++.so.6)\n"
         "\t30 main+0x3 (/usr/bin/prog)\n"
         "\n",
         {"main;operator new(unsigned long);std::map<int, int>::at(int const&) const 1"},
         "cpu-clock",
         "prog"},
        {"HeaderLinesAndSeveralPrograms",
         "# ========\n"
         "# captured on: today\n"
         "a 1 1.0: 1 cpu-clock: \n"
         "\t10 f (/bin/a)\n"
         "\n"
         "b 2 2.0: 1 cpu-clock: \n"
         "\t10 g (/bin/b)\n"
         "\n",
         {"f 1", "g 1"},
         "cpu-clock",
         "a, b"},
        {"FramesWithoutObjects",
         "prog 42 1.0: 1 cpu-clock: \n"
         "\t10 work\n"
         "\t20 main\n"
         "\n",
         {"main;work 1"},
         "cpu-clock",
         "prog"},
        {"RecursionKeptInTheStack",
         "prog 42 1.0: 1 cpu-clock: \n"
         "\t10 f+0x1 (/bin/prog)\n"
         "\t10 f+0x1 (/bin/prog)\n"
         "\t20 main+0x2 (/bin/prog)\n"
         "\n",
         {"main;f;f 1"},
         "cpu-clock",
         "prog"},
        {"CommandWithDigitsThreadAndCpuWithoutTime",
         "Web Content 7 1200/1201 [003] \n"
         "\t  1a2b paint+0x1 (/opt/app/libxul.so)\n"
         "\n",
         {"paint 1"},
         "samples",
         "Web Content 7"},
        {"CommandWithDigitsThreadAndPeriodWithoutTime",
         "Web Content 7 42 250000 cpu-clock: \n"
         "\t  1a2b paint+0x1 (/opt/app/libxul.so)\n"
         "\n",
         {"paint 250000"},
         "cpu-clock",
         "Web Content 7"},
        {"EventOfOneLetter",
         "prog 42 1.0: 5 c: \n"
         "\t10 work (/bin/prog)\n"
         "\n",
         {"work 5"},
         "c",
         "prog"},
        {"CommandAndTimeOnlyWithoutCallChains",
         "prog 1.000001: 4011d6 work+0x16 (/bin/prog)\n"
         "prog 1.000002: 4011d6 work+0x16 (/bin/prog)\n",
         {"work 2"},
         "samples",
         "prog"},
        {"WithoutCallChains",
         "            prog 42  1.000001:     100 cpu-clock:      4011d6 work+0x16 (/bin/prog)\n"
         "            prog 42  1.000002:     100 cpu-clock:      4011e0 main+0x10 (/bin/prog)\n",
         {"work 100", "main 100"},
         "cpu-clock",
         "prog"},
    }),
    [](const testing::TestParamInfo<PerfScriptCase> &info) { return info.param.name; });

/* ============================ Kinds of frames ============================= */

// A sample of a program's own code calling a library's, whose code without
// symbols calls back into the program, and of a kernel's frames under a
// program's, inlined frames and frames without symbols at the leaf.
const std::string framesOfEveryKind =
    "prog 42 1.0: 1 cpu-clock: \n"
    "\t10 callback+0x1 (/bin/prog)\n"
    "\t20 [unknown] (/usr/lib/libz.so.1)\n"
    "\t21 [unknown] (/usr/lib/libz.so.1)\n"
    "\t30 z_apply+0x3 (/usr/lib/libz.so.1)\n"
    "\t40 main+0x4 (/bin/prog)\n"
    "\n"
    "prog 42 2.0: 1 cpu-clock: \n"
    "\tffffffff81000cb2 asm_exc_page_fault+0x22 ([kernel.kallsyms])\n"
    "\t50 std::fill_n<char*>+0x5 (inlined)\n"
    "\t50 fill+0x5 (/bin/prog)\n"
    "\t40 main+0x4 (/bin/prog)\n"
    "\n"
    "prog 42 3.0: 1 cpu-clock: \n"
    "\t20 [unknown] (/usr/lib/libz.so.1)\n"
    "\t30 z_apply+0x3 (/usr/lib/libz.so.1)\n"
    "\t40 main+0x4 (/bin/prog)\n"
    "\n";

// Tests that each frame's function is of its kind and in its object, an
// inlined one in its caller's.
TEST(FrameKindsTest, NameTheirCodeAndObject) {
  const Profile profile = readText(framesOfEveryKind);
  const std::map<std::string, std::pair<CodeKind, std::string>> expected = {
      {"main", {CodeKind::own, "prog"}},
      {"callback", {CodeKind::own, "prog"}},
      {"z_apply", {CodeKind::library, "libz.so.1"}},
      {"libz.so.1", {CodeKind::unknown, "libz.so.1"}},
      {"asm_exc_page_fault", {CodeKind::kernel, "[kernel.kallsyms]"}},
      {"std::fill_n<char*>", {CodeKind::inlined, "prog"}},
      {"fill", {CodeKind::own, "prog"}},
  };
  std::map<std::string, std::pair<CodeKind, std::string>> actual;
  for (const Function &function : profile.functions) {
    actual[std::string(function.name)] = {function.kind, std::string(function.object)};
  }
  EXPECT_EQ(expected, actual);
}

// Tests that frames without symbols make no box that joins their callers
// and callees: the arc passes over them, marked, and the time spent in them
// is their object's.
TEST(FrameKindsTest, PassOverFramesWithoutSymbols) {
  const Profile profile = readText(framesOfEveryKind);
  EXPECT_EQ((std::vector<std::string>{"main;z_apply;[unknown];callback 1",
                                      "main;fill;std::fill_n<char*>;asm_exc_page_fault 1",
                                      "main;z_apply;libz.so.1 1"}),
            foldedStacks(profile));
  ASSERT_NE(nullptr, arcBetween(profile, "z_apply", "callback"));
  EXPECT_TRUE(arcBetween(profile, "z_apply", "callback")->throughUnknown);
  ASSERT_NE(nullptr, arcBetween(profile, "z_apply", "libz.so.1"));
  EXPECT_FALSE(arcBetween(profile, "z_apply", "libz.so.1")->throughUnknown);
  EXPECT_EQ(nullptr, arcBetween(profile, "libz.so.1", "callback"));
}

// Tests that -F +srcline's lines between the frames are passed over, but
// for their word that a frame is inlined.
TEST(FrameKindsTest, TakeSourceLinesMarkOfInlinedFrames) {
  const Profile profile = readText(
      "prog 42 1.0: 1 cpu-clock: \n"
      "\t50 std::fill_n<char*>+0x5\n"
      "  stl_algobase.h:1148 (inlined)\n"
      "\t50 fill+0x5 (/bin/prog)\n"
      "  prog.c:12\n"
      "\t40 main+0x4 (/bin/prog)\n"
      "  prog.c:30\n"
      "\n");
  EXPECT_EQ(std::vector<std::string>{"main;fill;std::fill_n<char*> 1"}, foldedStacks(profile));
  EXPECT_EQ(CodeKind::inlined,
            profile.functions[functionNamed(profile, "std::fill_n<char*>")].kind);
  EXPECT_EQ("prog", profile.functions[functionNamed(profile, "std::fill_n<char*>")].object);
}

// Tests that functions are told apart by their name and their object
// together, not by the two run together: "ab" in "c" is not "a" in "bc".
TEST(FrameKindsTest, AreToldApartByNameAndObject) {
  const Profile profile = readText(
      "prog 42 1.0: 1 cpu-clock: \n"
      "\t10 ab (/lib/c)\n"
      "\t20 a (/lib/bc)\n"
      "\t30 main (/bin/prog)\n"
      "\n");
  EXPECT_EQ(std::vector<std::string>{"main;a;ab 1"}, foldedStacks(profile));
  EXPECT_EQ("c", profile.functions[functionNamed(profile, "ab")].object);
  EXPECT_EQ("bc", profile.functions[functionNamed(profile, "a")].object);
}

/* ============================ Exact figures =============================== */

// Samples of a recursion and of a mutual one: main calls f, which calls
// itself twice; main calls f, which calls g, which calls f and g; main alone,
// twice the weight.
const std::string recursions =
    "p 1 1.0: 1 cpu-clock: \n\t1 f\n\t1 f\n\t1 f\n\t2 main\n\n"
    "p 1 2.0: 1 cpu-clock: \n\t1 g\n\t1 f\n\t1 g\n\t1 f\n\t2 main\n\n"
    "p 1 3.0: 2 cpu-clock: \n\t2 main\n\n";

// Each function's total and self per cents, by name.
std::map<std::string, std::pair<double, double>> sharesOf(const Profile &profile) {
  std::map<std::string, std::pair<double, double>> shares;
  for (const Function &function : profile.functions) {
    shares[std::string(function.name)] = {*function.totalPercent, *function.selfPercent};
  }
  return shares;
}

// Each arc's samples, by "caller -> callee".
std::map<std::string, std::uint64_t> arcCounts(const Profile &profile) {
  std::map<std::string, std::uint64_t> counts;
  for (const Arc &arc : profile.arcs) {
    counts[std::string(profile.functions[arc.caller].name) + " -> " +
           std::string(profile.functions[arc.callee].name)] = arc.count;
  }
  return counts;
}

// Tests that a function's total counts each sample that holds it once,
// however deep its recursion; its self, the samples where it is the leaf;
// an arc, the samples where the caller stands right above the callee, once
// each.
TEST(ExactFiguresTest, CountEachSampleOnce) {
  const Profile profile = readText(recursions);
  EXPECT_EQ(4, profile.total);
  const std::map<std::string, std::pair<double, double>> shares = {
      {"main", {100, 50}}, {"f", {50, 25}}, {"g", {25, 25}}};
  EXPECT_EQ(shares, sharesOf(profile));
  const std::map<std::string, std::uint64_t> counts = {
      {"main -> f", 2}, {"f -> f", 1}, {"f -> g", 1}, {"g -> f", 1}};
  EXPECT_EQ(counts, arcCounts(profile));
}

// Tests that the weighing takes an exact profile's figures as they are,
// estimating, holding and looping back nothing.
TEST(ExactFiguresTest, AreWeighedAsTheyAre) {
  const Profile profile = readText(recursions);
  const Weights weights = weigh(profile);
  std::vector<double> expectedArcs(profile.arcs.size());
  std::transform(profile.arcs.begin(), profile.arcs.end(), expectedArcs.begin(),
                 [](const Arc &arc) { return 25.0 * static_cast<double>(arc.count); });
  std::vector<double> expectedTotals(profile.functions.size());
  std::transform(profile.functions.begin(), profile.functions.end(), expectedTotals.begin(),
                 [](const Function &function) { return *function.totalPercent; });
  EXPECT_EQ(expectedArcs, weights.arcs);
  EXPECT_EQ(expectedTotals, weights.total);
  const std::vector<bool> none(profile.arcs.size(), false);
  EXPECT_EQ(none, weights.estimatedArc);
  EXPECT_EQ(none, weights.loopsBack);
  EXPECT_EQ(std::vector<bool>(profile.functions.size(), false), weights.estimatedTotal);
}

/* ============================ Several events ============================== */

const std::string twoEvents =
    "p 1 1.0: 10 cpu-clock: \n\t1 f\n\t2 main\n\n"
    "p 1 1.5: 7 task-clock: \n\t3 g\n\t2 main\n\n"
    "p 1 2.0: 10 cpu-clock: \n\t2 main\n\n";

// Tests that the first event is read by default, and another by its name.
TEST(EventsTest, ReadTheFirstOrTheOneNamed) {
  EXPECT_EQ((std::vector<std::string>{"main;f 10", "main 10"}), foldedStacks(readText(twoEvents)));
  const Profile taskClock = readText(twoEvents, {"task-clock"});
  EXPECT_EQ(std::vector<std::string>{"main;g 7"}, foldedStacks(taskClock));
  EXPECT_EQ("task-clock", taskClock.unit);
}

/* ============================= Folded stacks ============================== */

// Tests that folded stacks, root first, weigh their counts, and that a
// line's repeated stack adds up.
TEST(FoldedStacksTest, WeighTheirCounts) {
  const Profile profile = readText(
      "main;parse;lex 12\n"
      "main;parse 3\n"
      "\n"
      "main;parse;lex 4\n"
      "std::map<int, int>::at(int) const;[unknown];f 2\n");
  EXPECT_EQ((std::vector<std::string>{"main;parse;lex 16", "main;parse 3",
                                      "std::map<int, int>::at(int) const;[unknown];f 2"}),
            foldedStacks(profile));
  EXPECT_EQ("samples", profile.unit);
  EXPECT_EQ(16U, arcBetween(profile, "parse", "lex")->count);
  EXPECT_TRUE(arcBetween(profile, "std::map<int, int>::at(int) const", "f")->throughUnknown);
}

/* ============================= Several inputs ============================= */

// Tests that several texts of stacks are read as one recording, their
// samples added up, and that one of another form is refused, named.
TEST(SeveralInputsTest, MakeOneRecordingOfOneForm) {
  std::istringstream first("p 1 1.0: 1 cpu-clock: \n\t1 f\n\t2 main\n\n");
  std::istringstream second("p 1 2.0: 1 cpu-clock: \n\t1 f\n\t2 main\n\n");
  EXPECT_EQ(std::vector<std::string>{"main;f 2"},
            foldedStacks(readProfile({{first, "first.txt"}, {second, "second.txt"}})));
  std::istringstream perf("p 1 1.0: 1 cpu-clock: \n\t1 f\n\t2 main\n\n");
  std::istringstream folded("main;f 1\nmain 2\n");
  try {
    readProfile({{perf, "perf.txt"}, {folded, "stacks.folded"}});
    ADD_FAILURE() << "folded stacks read after perf script's text";
  } catch (const ProfileError &error) {
    EXPECT_EQ(std::string("stacks.folded: this is not perf script's text, as perf.txt is"),
              error.what());
  }
}

/* =============================== Bad input ================================ */

struct BadInputCase {
  const char *name;
  std::string text;
  std::string error;
};

class BadInputTest : public testing::TestWithParam<BadInputCase> {};

// Tests that input that is no stacks, or not whole ones, is refused in one
// line that names the file and the line.
TEST_P(BadInputTest, IsRefusedNamingTheLine) {
  EXPECT_EQ(GetParam().error, errorOf(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadInputTest,
    testing::ValuesIn(std::vector<BadInputCase>{
        {"Empty", "", "stacks.txt: line 1: the input is empty, where a profile was due"},
        {"FrameBeforeAnyHeader",
         "prog 1 1.0: 1 cpu-clock: \n\t10 main (/bin/prog)\n\n\t10 main (/bin/prog)\n\n",
         "stacks.txt: line 4 is a frame of a call chain before any sample's header: "
         "\" 10 main (/bin/prog)\""},
        {"FrameWithoutAddress", "prog 1 1.0: 1 cpu-clock: \n\t10 main\n\tmain again\n\n",
         "stacks.txt: line 3 is not a frame of a call chain (address, symbol, (object)): "
         "\" main again\""},
        {"FoldedWithoutCount", "main;work 12\nmain;rest\n",
         "stacks.txt: line 2 is a folded stack without its count (\"main;work 12\"): "
         "\"main;rest\""},
        {"FoldedCountNotWhole", "main;work 12\nmain;rest 1.5\n",
         "stacks.txt: line 2 is a folded stack whose count is not a whole number: "
         "\"main;rest 1.5\""},
        {"FoldedCountBeyond64Bits", "main;work 12\nmain 99999999999999999999\n",
         "stacks.txt: line 2 is a folded stack whose count is beyond 64 bits: "
         "\"main 99999999999999999999\""},
        {"CutInsideTheFirstSample", "prog 1 1.0: 1 cpu-clock: \n\t10 work (/bin/prog)\n",
         "stacks.txt: the text stops inside its first sample, at line 2, and holds no whole one"},
        {"PerfData", std::string("PERFILE2\0\0\0\x68", 12),
         "stacks.txt: this is perf record's perf.data, not perf script's text of it: run perf "
         "script -i perf.data | call-graph dot"},
    }),
    [](const testing::TestParamInfo<BadInputCase> &info) { return info.param.name; });

// Tests that an event that the recording lacks is refused, with those it gives.
TEST(BadInputTest, NamesTheEventsOfARecordingWithoutTheOneAsked) {
  EXPECT_EQ("stacks.txt: no sample of the event cycles: the recording gives cpu-clock, task-clock",
            errorOf(twoEvents, {"cycles"}));
}

// Tests that a text cut inside its last sample is read up to it, with a
// word that names the file and the line.
TEST(CutTextTest, DropsTheSampleCutOff) {
  const std::string text = recording("tree.txt");
  const Profile profile = readText(text.substr(0, text.find("\n\n", text.size() / 2) + 20));
  ASSERT_EQ(1U, profile.warnings.size());
  EXPECT_TRUE(
      profile.warnings[0].starts_with("stacks.txt: the text stops inside a sample at line "))
      << profile.warnings[0];
  EXPECT_GT(readText(text).stacks.samples.size(), profile.stacks.samples.size());
}

// The samples that a prefix of a text gives, or nothing where it is refused
// on one line that names its file.
std::optional<std::uint64_t> samplesOfPrefix(const std::string &prefix) {
  try {
    const Profile read = readText(prefix);
    return std::accumulate(read.stacks.samples.begin(), read.stacks.samples.end(),
                           std::uint64_t{0});
  } catch (const ProfileError &error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("stacks.txt: ")) << error.what();
    return std::nullopt;
  }
}

// Tests that every prefix of a recording gives its whole samples or an
// error, never more samples than its headers (each with two colons at
// least) begin.
TEST(CutTextTest, EveryPrefixGivesItsWholeSamplesOrAnError) {
  const std::string text = recording("tree.txt");
  for (std::size_t length = 0; length < 4000; length += 7) {
    SCOPED_TRACE(length);
    const std::string prefix = text.substr(0, length);
    const std::uint64_t colons =
        static_cast<std::uint64_t>(std::count(prefix.begin(), prefix.end(), ':'));
    EXPECT_GE(colons, samplesOfPrefix(prefix).value_or(0));
  }
}

/* =============================== Recordings =============================== */

// The totals of a recording's functions as its text gives them, worked out
// apart from the reader: for each sample, the symbols of its frames (an
// inlined frame's included, those without one left out), each once, over
// the samples.
std::map<std::string, double> totalsByText(const std::string &text) {
  std::map<std::string, double> holding;
  std::istringstream in(text);
  std::set<std::string> symbols;
  double samples = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      for (const std::string &symbol : symbols) {
        holding[symbol] += 1;
      }
      symbols.clear();
      samples += 1;
    } else if (line[0] == '\t') {
      std::istringstream fields(line);
      std::string address;
      std::string symbol;
      fields >> address;
      std::getline(fields >> std::ws, symbol);
      symbol.resize(std::min(symbol.size(), symbol.rfind(" (")));
      symbol.resize(std::min(symbol.size(), symbol.rfind("+0x")));
      if (symbol != "[unknown]") {
        symbols.insert(symbol);
      }
    }
  }
  for (auto &[symbol, total] : holding) {
    total *= 100 / samples;
  }
  return holding;
}

// The symbols whose total the profile gives more than 0.01 point away from
// `totals`, or does not give.
std::vector<std::string> totalsThatDiffer(const Profile &profile,
                                          const std::map<std::string, double> &totals) {
  std::vector<std::string> differing;
  for (const auto &symbolTotal : totals) {
    const auto found =
        std::find_if(profile.functions.begin(), profile.functions.end(),
                     [&](const Function &function) { return function.name == symbolTotal.first; });
    if (found == profile.functions.end() ||
        std::abs(*found->totalPercent - symbolTotal.second) > 0.01) {
      differing.push_back(symbolTotal.first);
    }
  }
  return differing;
}

// Tests that every total of the recordings, read by the reader, is what the
// stacks give, to 0.01 point, and that main's path is drawn whole.
TEST(RecordingsTest, GiveTheTotalsThatTheStacksGive) {
  for (const std::string name : {"tree.txt", "shapes.txt"}) {
    SCOPED_TRACE(name);
    const std::string text = recording(name);
    const Profile profile = readText(text);
    EXPECT_EQ(std::vector<std::string>{}, profile.warnings);
    EXPECT_EQ(std::vector<std::string>{}, totalsThatDiffer(profile, totalsByText(text)));
    EXPECT_NE(std::string::npos,
              pictureWithoutTitle(profile).find("\"__libc_start_call_main\" -> \"main\""));
  }
}

// Tests that the C++ recording's library without symbols is drawn as its
// object, the program's callback from it as an arc that passes through it,
// and that its -F +srcline text gives the same stacks as its default text.
TEST(RecordingsTest, DrawCodeWithoutSymbolsAsItsObject) {
  const Profile profile = readText(recording("shapes.txt"));
  EXPECT_EQ(CodeKind::unknown, profile.functions[functionNamed(profile, "libmix.so")].kind);
  ASSERT_NE(nullptr, arcBetween(profile, "mix_apply", "square"));
  EXPECT_TRUE(arcBetween(profile, "mix_apply", "square")->throughUnknown);
  EXPECT_TRUE(std::any_of(profile.functions.begin(), profile.functions.end(),
                          [](const Function &f) { return f.kind == CodeKind::inlined; }));
  EXPECT_EQ(foldedStacks(profile), foldedStacks(readText(recording("shapes-srcline.txt"))));
}

// Tests that a recording made without -g gives its functions without arcs,
// with a word to record with -g, and that two events' recording gives each.
TEST(RecordingsTest, WithoutCallChainsOrWithTwoEvents) {
  const Profile flat = readText(recording("tree-flat.txt"));
  EXPECT_TRUE(flat.arcs.empty());
  EXPECT_FALSE(flat.functions.empty());
  ASSERT_EQ(1U, flat.warnings.size());
  EXPECT_NE(std::string::npos, flat.warnings[0].find("perf record -g"));
  const std::string events = recording("tree-events.txt");
  EXPECT_EQ("cpu-clock", readText(events).unit);
  EXPECT_EQ("task-clock", readText(events, {"task-clock"}).unit);
}

// Tests that the recording's folded stacks, as tree.folded holds them, are
// those of its perf script text, and give the same picture.
TEST(RecordingsTest, GiveTheSamePictureAsTheirFoldedStacks) {
  const Profile perf = readText(recording("tree-fields.txt"));
  std::string folded;
  for (const std::string &line : foldedStacks(perf, true)) {
    folded += line + "\n";
  }
  EXPECT_EQ(folded, recording("tree.folded"))
      << "tree.folded is not the folded stacks of tree-fields.txt: write it anew from them";
  const Profile fromFolded = readText(folded);
  EXPECT_EQ(pictureWithoutTitle(perf), pictureWithoutTitle(fromFolded));
  // The C++ recording's stacks, whose every sample has one period.
  const Profile shapes = readText(recording("shapes.txt"));
  std::string shapesFolded;
  for (const std::string &line : foldedStacks(shapes, true)) {
    shapesFolded += line + "\n";
  }
  EXPECT_EQ(pictureWithoutTitle(shapes), pictureWithoutTitle(readText(shapesFolded)));
}

}  // namespace
