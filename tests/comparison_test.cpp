// comparison_test.cpp: tests of the comparison of two runs: the
// pairing of their functions and arcs, the weights of the change, and its
// picture and list of changed arcs, on a small program's two versions whose
// changes are known (tests/gprof/change.c): checksum gone, crc new, step
// called twice as often, work halved, and two static functions named helper.

#include "comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "gprof_output.h"

namespace {

// Two runs read and compared, kept together as the comparison views them.
class Compared {
 public:
  Compared(const std::string &before, const std::string &after)
      : before_(read(before)), after_(read(after)), comparison_(compare(before_, after_)) {}

  [[nodiscard]] const Comparison &comparison() const { return comparison_; }

  // The changed arcs, as call-graph arcs --base lists them.
  [[nodiscard]] std::string changedArcs() const {
    std::ostringstream out;
    writeChangedArcs(comparison_, out);
    return out.str();
  }

  // The picture with the options given.
  [[nodiscard]] std::string dot(const ViewOptions &options) const {
    const ComparedWeights weights = weighComparison(comparison_);
    const View view = chooseComparedView(comparison_, weights, options);
    std::ostringstream out;
    writeComparedDot(ComparedPicture{comparison_, weights, view, "before.txt", "after.txt"}, out);
    return out.str();
  }

  // Each function of the merged profile as "NAME BEFORE AFTER", with its
  // callers' names in each run, - where a run lacks it.
  [[nodiscard]] std::vector<std::string> pairs() const {
    std::vector<std::string> lines;
    for (std::size_t f = 0; f < comparison_.merged.functions.size(); ++f) {
      lines.push_back(std::string(comparison_.merged.functions[f].name) + " " +
                      callers(before_, comparison_.functionBefore[f]) + " " +
                      callers(after_, comparison_.functionAfter[f]));
    }
    return lines;
  }

 private:
  // The names of a run's function's callers, joined by commas, or "-".
  static std::string callers(const Profile &run, std::optional<std::size_t> function) {
    if (!function) {
      return "-";
    }
    std::string names;
    for (const Arc &arc : run.arcs) {
      if (arc.callee == *function) {
        names += (names.empty() ? "" : ",") + std::string(run.functions[arc.caller].name);
      }
    }
    return names.empty() ? "(none)" : names;
  }

  Profile before_;
  Profile after_;
  Comparison comparison_;
};

// A caller of a function: its name, gprof's index of it, and its calls.
struct Caller {
  std::string name;
  int index;
  int count;
};

// A function's block of gprof's call graph: its callers, then the function
// with gprof's index and the calls of all of them.
struct Block {
  std::string name;
  int index;
  std::vector<Caller> callers;
};

// gprof -b's call graph of the blocks, in their order.
std::string blocksOf(const std::vector<Block> &blocks) {
  std::string text;
  for (const Block &block : blocks) {
    const std::string total = std::to_string(
        std::accumulate(block.callers.begin(), block.callers.end(), 0,
                        [](int sum, const Caller &caller) { return sum + caller.count; }));
    for (const Caller &caller : block.callers) {
      text += "                0.00    0.00       " + std::to_string(caller.count) + "/" + total +
              "           " + caller.name + " [" + std::to_string(caller.index) + "]\n";
    }
    text += "[" + std::to_string(block.index) + "]      0.0    0.00    0.00       " + total +
            "         " + block.name + " [" + std::to_string(block.index) + "]\n" +
            "-----------------------------------------------\n";
  }
  return callGraph(text);
}

// `count` functions named h, each called once by a caller of its own, c1 to
// cCOUNT, which main calls; listed in the callers' order, or the other way.
std::string sharedByMany(int count, bool reversed) {
  std::vector<Block> blocks;
  for (int i = 1; i <= count; ++i) {
    blocks.push_back({"c" + std::to_string(i), 1 + i, {{"main", 1, 1}}});
  }
  for (int i = 1; i <= count; ++i) {
    const int caller = reversed ? count + 1 - i : i;
    blocks.push_back({"h", 1 + count + i, {{"c" + std::to_string(caller), 1 + caller, 1}}});
  }
  return blocksOf(blocks);
}

// The line of `dot` that starts with `start`, or "".
std::string lineStarting(const std::string &dot, const std::string &start) {
  std::istringstream lines(dot);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) {
      return line;
    }
  }
  return "";
}

/* -------------------------------- Pairing -------------------------------- */

// Tests that the two versions' functions are paired by name, the two
// helpers by their callers, the later run's first, and those of one run
// alone kept.
TEST(CompareTest, PairsFunctionsByNameAndSharedNamesByCallers) {
  const Compared compared(fixture("change-before.txt"), fixture("change-after.txt"));
  EXPECT_EQ((std::vector<std::string>{"main (none) (none)", "work main main", "other main main",
                                      "step main main", "helper main main", "crc - main",
                                      "helper other other", "checksum main -"}),
            compared.pairs());
}

// Tests that functions that share a name are paired by their callers when
// gprof gives them other indices in the other run, and that a run without
// main's block still pairs main.
TEST(CompareTest, PairsSharedNamesWhateverTheirIndices) {
  const Compared compared(fixture("change-before.txt"), fixture("change-quick.txt"));
  EXPECT_EQ((std::vector<std::string>{"main (none) (none)", "step main main", "crc - main",
                                      "helper main main", "other main main", "helper other other",
                                      "work main main", "checksum main -"}),
            compared.pairs());
}

// Tests that a run compared with itself pairs each function with itself and
// changes no arc, C++ names shared by several functions included.
TEST(CompareTest, FindsNoChangeInARunComparedWithItself) {
  for (const char *name : {"change-before.txt", "names.txt", "engine.txt", "cycles.txt"}) {
    SCOPED_TRACE(name);
    const Compared compared(fixture(name), fixture(name));
    const Comparison &comparison = compared.comparison();
    EXPECT_EQ(comparison.functionBefore, comparison.functionAfter);
    EXPECT_EQ(comparison.arcBefore, comparison.arcAfter);
    EXPECT_EQ("", compared.changedArcs());
  }
}

// Tests that a function of the earlier run is paired once, wherever the
// later run lists it: main calls f; later main calls g, listed first, then
// f, and the arc main -> f did not change.
TEST(CompareTest, PairsAFunctionOnceWhereverTheLaterRunListsIt) {
  const std::string before = callGraph(
      "                0.00    0.00       1/1           main [1]\n"
      "[2]      0.0    0.00    0.00       1         f [2]\n"
      "-----------------------------------------------\n");
  const std::string after = callGraph(
      "                0.00    0.00       1/1           main [1]\n"
      "[2]      0.0    0.00    0.00       1         g [2]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[3]      0.0    0.00    0.00       1         f [3]\n"
      "-----------------------------------------------\n");
  const Compared compared(before, after);
  std::vector<std::string> pairs = compared.pairs();
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ((std::vector<std::string>{"f main main", "g - main", "main (none) (none)"}), pairs);
  EXPECT_EQ("main -> g 0 1\n", compared.changedArcs());
  EXPECT_EQ("", lineStarting(compared.dot(ViewOptions{0, 0, 0, {}, {}, nullptr}), "  \"f ["))
      << "f is drawn twice";
}

// Tests that two runs that share fewer than a tenth of the smaller run's
// functions are taken for two programs' runs, and one run and itself, or
// two versions of one program, are not.
TEST(CompareTest, TellsRunsOfTwoProgramsApart) {
  EXPECT_TRUE(
      runsOfOtherPrograms(Compared(fixture("names.txt"), fixture("engine.txt")).comparison()));
  EXPECT_FALSE(
      runsOfOtherPrograms(Compared(fixture("names.txt"), fixture("names.txt")).comparison()));
  EXPECT_FALSE(runsOfOtherPrograms(
      Compared(fixture("change-before.txt"), fixture("change-after.txt")).comparison()));
}

struct PairingCase {
  const char *name;
  std::string before;
  std::string after;
  std::string changedArcs;
};

std::ostream &operator<<(std::ostream &out, const PairingCase &c) { return out << c.name; }

class PairingTest : public testing::TestWithParam<PairingCase> {};

// Tests that functions that share a name are paired by their callers and
// the counts of their calls wherever gprof lists them, that a function of a
// name that one run gives several is paired with the one most like it, and
// that the arcs that did not change are not listed as changed.
TEST_P(PairingTest, ListsOnlyTheArcsThatChanged) {
  EXPECT_EQ(GetParam().changedArcs, Compared(GetParam().before, GetParam().after).changedArcs());
}

INSTANTIATE_TEST_SUITE_P(
    SharedNames, PairingTest,
    testing::ValuesIn(std::vector<PairingCase>{
        // Two files' static f, called by a and by b, which gprof lists the
        // other way in the later run.
        {"StaticFunctionsSwapped", blocksOf({{"f", 2, {{"a", 4, 1}}}, {"f", 3, {{"b", 5, 1}}}}),
         blocksOf({{"f", 2, {{"b", 5, 1}}}, {"f", 3, {{"a", 4, 1}}}}), ""},
        // One static f calls x, the other is called by x: listed the other
        // way later.
        {"CallerAndCalleeOfOneName", blocksOf({{"x", 4, {{"f", 2, 1}}}, {"f", 3, {{"x", 4, 1}}}}),
         blocksOf({{"x", 4, {{"f", 3, 1}}}, {"f", 2, {{"x", 4, 1}}}}), ""},
        // An earlier f most like both later ones is paired with one of them
        // alone, and the other earlier f with the other.
        {"OneMostLikeBoth", blocksOf({{"f", 2, {{"a", 5, 1}}}, {"f", 4, {{"z", 6, 1}}}}),
         blocksOf({{"f", 2, {{"a", 5, 1}}}, {"f", 3, {{"a", 5, 2}}}}),
         "a -> f [3] 0 2\nz -> f [3] 1 0\n"},
        // main calls two static f 3 and 7 times, listed the other way later.
        {"CountsSwapped", blocksOf({{"f", 2, {{"main", 1, 3}}}, {"f", 3, {{"main", 1, 7}}}}),
         blocksOf({{"f", 2, {{"main", 1, 7}}}, {"f", 3, {{"main", 1, 3}}}}), ""},
        // A second f, called by a new g, comes in the later run, and goes.
        {"OneThenTwo", blocksOf({{"f", 2, {{"main", 1, 3}}}}),
         blocksOf(
             {{"g", 2, {{"main", 1, 1}}}, {"f", 3, {{"g", 2, 5}}}, {"f", 4, {{"main", 1, 3}}}}),
         "main -> g 0 1\ng -> f [3] 0 5\n"},
        {"TwoThenOne",
         blocksOf(
             {{"g", 2, {{"main", 1, 1}}}, {"f", 3, {{"g", 2, 5}}}, {"f", 4, {{"main", 1, 3}}}}),
         blocksOf({{"f", 2, {{"main", 1, 3}}}}), "main -> g 1 0\ng -> f [3] 5 0\n"},
        // The earlier run has more functions than the later, whose first
        // function is new.
        {"EarlierRunLarger",
         blocksOf({{"a", 2, {{"main", 1, 1}}},
                   {"b", 3, {{"main", 1, 2}}},
                   {"c", 4, {{"main", 1, 3}}},
                   {"d", 5, {{"main", 1, 4}}}}),
         blocksOf({{"g", 2, {{"main", 1, 1}}}, {"c", 3, {{"main", 1, 3}}}}),
         "main -> g 0 1\nmain -> a 1 0\nmain -> b 2 0\nmain -> d 4 0\n"},
        // 64 functions of a name in each run are paired by their callers,
        // however gprof lists them; past that, in gprof's order.
        {"SharedBy64", sharedByMany(64, false), sharedByMany(64, true), ""},
        {"SharedBy65InOrder", sharedByMany(65, false), sharedByMany(65, false), ""},
    }),
    testing::PrintToStringParamName());

// Tests that past 4,096 pairs of functions of one name to weigh, they are
// paired in gprof's order, as weighing them would take too long on a large
// program: 65 in each run, listed the other way, change all but the middle
// one's arcs.
TEST(ManySharingANameTest, ArePairedInGprofsOrder) {
  const std::string changed =
      Compared(sharedByMany(65, false), sharedByMany(65, true)).changedArcs();
  EXPECT_EQ(2 * 64, std::count(changed.begin(), changed.end(), '\n')) << changed;
  EXPECT_EQ(std::string::npos, changed.find("c33 ->")) << changed;
  // 17 and 241, 4,097 pairs, the fewest past the 4,096 weighed: the 17
  // earlier ones paired with the first 17 later ones, whose callers are
  // others, change as the 224 new callers and 241 later arcs into h do.
  const std::string fewAndMany =
      Compared(sharedByMany(17, false), sharedByMany(241, true)).changedArcs();
  EXPECT_EQ(224 + 17 + 241, std::count(fewAndMany.begin(), fewAndMany.end(), '\n'));
}

/* ---------------------------- Changed arcs -------------------------------- */

// Tests that the arcs whose counts differ are listed with both counts, 0 for
// the run that lacks one, with gprof's whole names.
TEST(ChangedArcsTest, ListsTheArcsWhoseCountsDiffer) {
  EXPECT_EQ("main -> step 400 800\nmain -> crc 0 1\nmain -> checksum 1 0\n",
            Compared(fixture("change-before.txt"), fixture("change-after.txt")).changedArcs());
  EXPECT_EQ("main -> checksum 0 1\nmain -> step 800 400\nmain -> crc 1 0\n",
            Compared(fixture("change-after.txt"), fixture("change-before.txt")).changedArcs());
}

// Tests that a change of the profile's first arc alone is listed, and
// counted as the one change.
TEST(ChangedArcsTest, CountsASingleChangeOfTheFirstArc) {
  const std::string before = blocksOf({{"f", 2, {{"main", 1, 3}}}, {"g", 3, {{"main", 1, 1}}}});
  const std::string after = blocksOf({{"f", 2, {{"main", 1, 4}}}, {"g", 3, {{"main", 1, 1}}}});
  const Compared compared(before, after);
  std::ostringstream out;
  EXPECT_EQ(1U, writeChangedArcs(compared.comparison(), out));
  EXPECT_EQ("main -> f 3 4\n", out.str());
}

/* -------------------------------- Weights --------------------------------- */

// Tests that two sampled runs are weighed by time, a run without samples
// makes both weighed by calls, and a function's weight for the choice is
// the larger of its shares and of its change.
TEST(CompareWeightsTest, WeighsByTimeOnlyWhenBothRunsSampled) {
  const Compared timed(fixture("change-before.txt"), fixture("change-after.txt"));
  const ComparedWeights byTime = weighComparison(timed.comparison());
  EXPECT_FALSE(byTime.merged.byCalls);
  EXPECT_DOUBLE_EQ(0.26, byTime.merged.program);
  // work: 65.49% of 0.26 s, then 50.0% of 0.18 s.
  EXPECT_DOUBLE_EQ(65.49, byTime.merged.total[1]);
  // checksum: 11.56% before, and gone.
  EXPECT_DOUBLE_EQ(11.56, byTime.merged.total[7]);
  const Compared quick(fixture("change-before.txt"), fixture("change-quick.txt"));
  EXPECT_TRUE(weighComparison(quick.comparison()).merged.byCalls);
}

// Expects that g and h, each of one run alone, weigh 1 of their run's 1001
// calls.
void expectOneRunsFunctionShares(const Comparison &comparison, const ComparedWeights &weights) {
  for (std::size_t f = 0; f < comparison.merged.functions.size(); ++f) {
    const std::string name(comparison.merged.functions[f].name);
    if (name == "g" || name == "h") {
      EXPECT_NEAR(100.0 / 1001, weights.merged.total[f], 1e-9) << name;
    }
  }
}

// Expects that the arcs into g and h weigh 1 of their run's 1001 calls, and
// that only a function's calls to itself close a loop.
void expectOneRunsArcShares(const Comparison &comparison, const ComparedWeights &weights) {
  for (std::size_t a = 0; a < comparison.merged.arcs.size(); ++a) {
    const Arc &arc = comparison.merged.arcs[a];
    const std::string callee(comparison.merged.functions[arc.callee].name);
    if (callee == "g" || callee == "h") {
      EXPECT_NEAR(100.0 / 1001, weights.merged.arcs[a], 1e-9) << callee;
    }
    EXPECT_EQ(arc.caller == arc.callee, static_cast<bool>(weights.merged.loopsBack[a])) << callee;
  }
}

// Tests that a function or an arc of one run alone weighs its share of that
// run, however small, and no more: by calls, g's 1 of the later run's 1001,
// h's 1 of the earlier run's 1001; and that an arc closes a loop when it
// does in either run: f's calls to itself, which the later run alone makes.
TEST(CompareWeightsTest, WeighsWhatOneRunAloneHas) {
  const std::string before = callGraph(
      "                0.00    0.00    1000/1000        main [1]\n"
      "[2]      0.0    0.00    0.00    1000         f [2]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[3]      0.0    0.00    0.00       1         h [3]\n"
      "-----------------------------------------------\n");
  const std::string after = callGraph(
      "                                   5             f [2]\n"
      "                0.00    0.00     995/995         main [1]\n"
      "[2]      0.0    0.00    0.00     995+5       f [2]\n"
      "                                   5             f [2]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[3]      0.0    0.00    0.00       1         g [3]\n"
      "-----------------------------------------------\n");
  const Compared compared(before, after);
  const ComparedWeights weights = weighComparison(compared.comparison());
  ASSERT_TRUE(weights.merged.byCalls);
  expectOneRunsFunctionShares(compared.comparison(), weights);
  expectOneRunsArcShares(compared.comparison(), weights);
}

// Tests that two recordings of sampled stacks compare by their shares of
// the samples, each run's cost 100, whatever the number of samples that
// each took; and that a recording against gprof's output keeps each run's
// own cost.
TEST(CompareWeightsTest, ComparesRecordingsOfStacksByTheirShares) {
  const std::string later = "main;work 300\nmain;spin 100\n";
  const Compared stacks("main;work 30\nmain;spin 10\n", later);
  const ComparedWeights shares = weighComparison(stacks.comparison());
  EXPECT_EQ(100, shares.before.program);
  EXPECT_EQ(100, shares.after.program);
  const Compared mixed(fixture("change-before.txt"), later);
  EXPECT_DOUBLE_EQ(0.26, weighComparison(mixed.comparison()).before.program);
}

/* -------------------------------- Picture --------------------------------- */

// Tests that the picture gives each function's time in both runs and the
// change, its calls in both, marks the functions of one run alone, gives
// the arcs' counts in both, and gives both runs' totals in its title.
TEST(ComparedDotTest, DrawsBothRunsAndTheChange) {
  const std::string dot =
      Compared(fixture("change-before.txt"), fixture("change-after.txt")).dot(ViewOptions{});
  EXPECT_EQ(
      "  \"work\" [label=\"work\\n0.17 s \u2192 0.09 s, \u221247%\\n1 \u2192 1 calls\", "
      "tooltip=\"work\", fillcolor=\"0.600 0.850 1.000\"];",
      lineStarting(dot, "  \"work\" ["));
  EXPECT_EQ(
      "  \"checksum\" [label=\"checksum\\nonly before: 0.03 s, 1 call\", tooltip=\"checksum\", "
      "fillcolor=\"0.600 0.850 1.000\", style=\"rounded,filled,dashed\"];",
      lineStarting(dot, "  \"checksum\" ["));
  EXPECT_NE(std::string::npos, lineStarting(dot, "  \"crc\" [").find("only after: 0.02 s, 1 call"));
  EXPECT_EQ("  \"main\" -> \"step\" [label=\"400 \u2192 800\", penwidth=1.44, color=\"#FF0D0D\"];",
            lineStarting(dot, "  \"main\" -> \"step\""));
  EXPECT_NE(std::string::npos,
            lineStarting(dot, "  \"main\" -> \"work\"").find("color=\"0.000 0.000 0.550\""));
  EXPECT_NE(std::string::npos, lineStarting(dot, "  \"main\" -> \"crc\"").find("style=dashed"));
  const std::string title = lineStarting(dot, "  graph [");
  EXPECT_NE(std::string::npos,
            title.find("Compared by time: before.txt, 0.26 s, and after.txt, 0.18 s: \u221231%."))
      << title;
  EXPECT_NE("", lineStarting(dot, "  \"helper [3]\" [")) << dot;
}

// Tests that a box's colour grows with the time that it gains or loses:
// crc's 0.02 s of the runs' 0.26 s, three quarters of a tenth, gives nine
// tenths of the colour; a change of one sample, 10 ms, is none, whatever
// its per cent.
TEST(ComparedDotTest, ColoursAChangeOfMoreThanOneSample) {
  const std::string dot =
      Compared(fixture("change-before.txt"), fixture("change-after.txt")).dot(ViewOptions{});
  EXPECT_NE(std::string::npos,
            lineStarting(dot, "  \"crc\" [").find("fillcolor=\"0.000 0.746 1.000\""));
  for (const char *unchanged : {"step", "helper [7]", "other"}) {
    EXPECT_NE(std::string::npos, lineStarting(dot, "  \"" + std::string(unchanged) + "\" [")
                                     .find("fillcolor=\"0.600 0.000 1.000\""))
        << unchanged;
  }
}

// Tests that the picture says what gprof does not measure: a cycle's
// members' times are estimates, and a function that gprof names only as a
// caller has no count of calls, which is not 0 calls.
TEST(ComparedDotTest, MarksEstimatesAndGivesNoCountWhereGprofGivesNone) {
  const std::string dot = Compared(fixture("cycles.txt"), fixture("cycles-full.txt")).dot({});
  EXPECT_NE(std::string::npos,
            lineStarting(dot, "  \"odd\" [")
                .find("label=\"odd\\n~0.13 s \u2192 ~0.13 s, 0%\\n10540 \u2192 10540 calls\""))
      << dot;
  EXPECT_NE(std::string::npos,
            lineStarting(dot, "  \"main\" [").find("label=\"main\\n0.35 s \u2192 0.35 s, 0%\""))
      << dot;
}

// Tests that a run without samples is compared by calls: each box gives its
// calls in both runs and their change, unchanged ones white.
TEST(ComparedDotTest, ComparesByCallsWhenARunHasNoSamples) {
  const std::string dot = Compared(fixture("change-before.txt"), fixture("change-quick.txt"))
                              .dot(ViewOptions{0, 0, 0, {}, {}, nullptr});
  EXPECT_NE(std::string::npos, lineStarting(dot, "  graph [").find("Compared by calls"));
  EXPECT_EQ(
      "  \"step\" [label=\"step\\n400 \u2192 800 calls, +100%\", tooltip=\"step\", "
      "fillcolor=\"0.000 0.850 1.000\"];",
      lineStarting(dot, "  \"step\" ["));
  EXPECT_EQ(
      "  \"work\" [label=\"work\\n1 \u2192 1 calls, 0%\", tooltip=\"work\", "
      "fillcolor=\"0.600 0.000 1.000\"];",
      lineStarting(dot, "  \"work\" ["));
}

// Tests that --root and the limit choose among both runs' functions as
// among one run's.
TEST(ComparedDotTest, TakesRootAndLimit) {
  const Compared compared(fixture("change-before.txt"), fixture("change-after.txt"));
  const std::string rooted = compared.dot(ViewOptions{0, 0, 0, {"other"}, {}, nullptr});
  EXPECT_NE("", lineStarting(rooted, "  \"other\" ["));
  EXPECT_NE("", lineStarting(rooted, "  \"helper\" ["));
  EXPECT_EQ("", lineStarting(rooted, "  \"work\" ["));
  const std::string limited = compared.dot(ViewOptions{0, 0, 2, {}, {}, nullptr});
  EXPECT_NE(std::string::npos, limited.find("6 functions beyond the 2 heaviest")) << limited;
}

}  // namespace
