// drawing_test.cpp: tests of call-graph's pictures: the DOT of a whole
// program and of a program's own functions, and the list of arcs. The DOT is
// checked as text, without a layout.

#include "drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

// A profile drawn as call-graph draws it, with the options given.
class Drawn {
 public:
  Drawn(const std::string &gprofOutput, const ViewOptions &options,
        const FunctionList *list = nullptr)
      : profile_(read(gprofOutput)),
        weights_(weigh(profile_)),
        view_(chooseView(profile_, weights_, withList(options, list))),
        picture_{profile_, weights_, view_, list != nullptr ? list->program : ""} {}

  [[nodiscard]] std::string dot() const {
    std::ostringstream out;
    writeDot(picture_, out);
    return out.str();
  }

  [[nodiscard]] std::string arcs() const {
    std::ostringstream out;
    writeArcs(picture_, out);
    return out.str();
  }

  [[nodiscard]] const Profile &profile() const { return profile_; }

 private:
  static ViewOptions withList(ViewOptions options, const FunctionList *list) {
    options.list = list;
    return options;
  }

  Profile profile_;
  Weights weights_;
  View view_;
  Picture picture_;
};

// The lines of `dot` that start with `start`.
std::vector<std::string> linesStarting(const std::string &dot, const std::string &start) {
  std::vector<std::string> found;
  std::istringstream lines(dot);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

// The one line of `dot` that starts with `start`, or "".
std::string lineStarting(const std::string &dot, const std::string &start) {
  const std::vector<std::string> found = linesStarting(dot, start);
  EXPECT_GE(1U, found.size()) << start;
  return found.empty() ? "" : found.front();
}

// The value of the attribute `name` in a line of DOT, or "".
std::string attribute(const std::string &line, const std::string &name) {
  std::size_t start = line.find("[" + name + "=");
  start = start != std::string::npos ? start : line.find(" " + name + "=");
  if (start == std::string::npos) {
    return "";
  }
  const std::size_t value = start + name.size() + 2;
  if (line[value] != '"') {
    return line.substr(value, line.find_first_of(",]", value) - value);
  }
  std::size_t end = value + 1;
  while (line[end] != '"') {
    end += line[end] == '\\' ? 2U : 1U;
  }
  return line.substr(value + 1, end - value - 1);
}

using Counts = std::pair<std::size_t, std::size_t>;

// The numbers of boxes and arrows that `dot` draws; a cycle's label,
// plain text in its frame, is no box, and the invisible edges that hold it
// above the cycle's members are no arrows.
Counts nodesAndEdges(const std::string &dot) {
  std::size_t nodes = 0;
  std::size_t edges = 0;
  for (const std::string &line : linesStarting(dot, "  \"")) {
    if (line.find("shape=plaintext") == std::string::npos &&
        line.find("style=invis") == std::string::npos) {
      (line.find("\" -> \"") != std::string::npos ? edges : nodes) += 1;
    }
  }
  return {nodes, edges};
}

const ViewOptions everything{0, 0, 0, {}, {}, nullptr};

/* ---------------------------- A whole program ----------------------------- */

// Tests that -n 0 -e 0 -N 0 draws every function and every arc of the profile.
TEST(HeatDotTest, DrawsEverythingWithoutThresholdsOrLimit) {
  for (const char *name : {"cycles.txt", "overloads.txt", "linux.txt", "mingw.txt", "names.txt"}) {
    SCOPED_TRACE(name);
    const Drawn drawn(fixture(name), everything);
    EXPECT_EQ(Counts(drawn.profile().functions.size(), drawn.profile().arcs.size()),
              nodesAndEdges(drawn.dot()));
  }
}

struct TitleCase {
  const char *name;
  const char *fixture;
  ViewOptions options;
  std::string leftOut;
};

std::ostream &operator<<(std::ostream &out, const TitleCase &c) { return out << c.name; }

class TitleTest : public testing::TestWithParam<TitleCase> {};

// Tests that the title's last line says what the thresholds and the limit
// left out, or that nothing was.
TEST_P(TitleTest, SaysWhatWasLeftOut) {
  const std::string label = attribute(
      lineStarting(Drawn(fixture(GetParam().fixture), GetParam().options).dot(), "  graph ["),
      "label");
  EXPECT_EQ(GetParam().leftOut, label.substr(label.rfind("\\n") + 2));
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, TitleTest,
    testing::ValuesIn(std::vector<TitleCase>{
        {"Nothing", "cycles.txt", everything, "Every function and arrow is drawn."},
        {"Defaults", "cycles.txt", {}, "Left out: functions under 0.5%, arrows under 0.1%."},
        {"FunctionsOnly",
         "cycles.txt",
         {1, 0, 0, {}, {}, nullptr},
         "Left out: functions under 1%, arrows under 0%."},
        {"ArrowsOnly",
         "cycles.txt",
         {0, 1, 0, {}, {}, nullptr},
         "Left out: functions under 0%, arrows under 1%."},
        {"Limit",
         "names.txt",
         {0, 0, 10, {}, {}, nullptr},
         "Left out: 199 functions beyond the 10 heaviest."},
        {"ThresholdsAndLimit",
         "names.txt",
         {{}, {}, 20, {}, {}, nullptr},
         "Left out: functions under 0.5%, arrows under 0.1%, and 53 functions beyond the 20 "
         "heaviest."},
        {"OneBeyondTheLimit",
         "cycles.txt",
         {0, 0, 4, {}, {}, nullptr},
         "Left out: 1 function beyond the 4 heaviest."},
    }),
    testing::PrintToStringParamName());

// Tests that a box gives its function's name, total and self per cents and
// its calls, the hottest in red, its whole name as its tooltip, and that
// the title says what the figures are of.
TEST(HeatDotTest, LabelsBoxesWithPerCentsAndCalls) {
  const std::string dot = Drawn(fixture("cycles.txt"), ViewOptions{}).dot();
  EXPECT_EQ(
      R"(  "fact" [label="fact\n27.60% total\n0.00% self\n3000+5000 calls", tooltip="fact", fillcolor="0.434 0.385 1.000"];)",
      lineStarting(dot, "  \"fact\" ["));
  EXPECT_EQ(
      R"(  "main" [label="main\n100.00% total\n0.00% self", tooltip="main", fillcolor="0.000 1.000 1.000"];)",
      lineStarting(dot, "  \"main\" ["));
  const std::string title = attribute(lineStarting(dot, "  graph ["), "label");
  EXPECT_EQ(0U, title.find("Drawn by time: the 0.35 s that gprof sampled.")) << title;
}

// Tests that an arrow gives its calls and share, as wide and as warm as the
// share: burn's arcs from odd (0.13 s of 0.35, held within its cycle's
// flow) and fact (0.10 s, held within fact's 27.60%), both estimates.
TEST(HeatDotTest, DrawsArrowsAsWideAndWarmAsTheirShare) {
  const std::string dot = Drawn(fixture("cycles.txt"), ViewOptions{}).dot();
  const std::string odd = lineStarting(dot, R"(  "odd" -> "burn")");
  EXPECT_EQ("10540\\n~36.11%", attribute(odd, "label"));
  EXPECT_EQ("2.44", attribute(odd, "penwidth"));
  EXPECT_EQ("#57A56F", attribute(odd, "color"));
  const std::string fact = lineStarting(dot, R"(  "fact" -> "burn")");
  EXPECT_EQ("8000\\n~27.60%", attribute(fact, "label"));
  EXPECT_EQ("2.10", attribute(fact, "penwidth"));
}

// Tests that a cycle's members are drawn in a frame of their own, whose
// label is a box of plain text inside it that arrows go round, with the
// cycle's total; that their totals are marked as estimates; and that a call
// back into the cycle, and a function's calls to itself, are loops with
// their count alone, as they carry no share of their own.
TEST(HeatDotTest, DrawsCyclesAsFramesAndRecursionAsLoops) {
  const std::string dot = Drawn(fixture("cycles.txt"), ViewOptions{}).dot();
  EXPECT_NE(std::string::npos, dot.find("  newrank=true;\n"));
  const std::size_t start = dot.find("  subgraph \"cluster_cycle 1\" {\n  label=\"\";\n");
  ASSERT_NE(std::string::npos, start) << dot;
  const std::string cluster = dot.substr(start, dot.find("  }\n", start) - start);
  EXPECT_EQ(R"(  "cycle 1" [label="cycle 1\n72.40% total", shape=plaintext, style=""];)",
            lineStarting(cluster, "  \"cycle 1\" ["));
  EXPECT_EQ("odd\\n~36.40% total\\n0.00% self\\n10540 calls",
            attribute(lineStarting(cluster, "  \"odd\" ["), "label"));
  EXPECT_NE(std::string::npos, cluster.find("\n  \"even\" [")) << dot;
  EXPECT_EQ(std::string::npos, cluster.find("\"fact\"")) << dot;
  EXPECT_EQ("5000", attribute(lineStarting(dot, R"(  "fact" -> "fact")"), "label"));
  EXPECT_EQ("7454", attribute(lineStarting(dot, R"(  "odd" -> "even")"), "label"));
}

// Tests that the title explains the estimates that the picture shows, and
// those alone: a cycle's inside, and arrows that gprof gives no time or
// that are held within their caller's and callee's shares.
TEST(HeatDotTest, ExplainsTheEstimatesShown) {
  struct EstimatesCase {
    const char *fixture;
    ViewOptions options;
    bool cycles;
    bool arrows;
  };
  for (const EstimatesCase &c : std::vector<EstimatesCase>{
           {"cycles.txt", {}, true, true},
           {"cycles.txt", {{}, {}, {}, {"fact"}, {}, nullptr}, false, true},
           {"cycles.txt", {{}, 20, {}, {"fact"}, {}, nullptr}, false, true},
           {"cycles.txt", {{}, 20, {}, {"burn"}, {}, nullptr}, false, false},
           {"engine.txt", {{}, {}, {}, {"openDatabase"}, {}, nullptr}, false, true},
           {"linux.txt", {}, false, false}}) {
    SCOPED_TRACE(std::string(c.fixture) + (c.options.roots.empty() ? "" : " --root"));
    std::string title =
        attribute(lineStarting(Drawn(fixture(c.fixture), c.options).dot(), "  graph ["), "label");
    for (std::size_t at = 0; (at = title.find("\\n", at)) != std::string::npos;) {
      title.replace(at, 2, " ");
    }
    EXPECT_EQ(c.cycles || c.arrows, title.find("~ marks an estimate") != std::string::npos)
        << title;
    EXPECT_EQ(c.cycles, title.find("measures a cycle as a whole") != std::string::npos) << title;
    EXPECT_EQ(c.arrows, title.find("carries its share") != std::string::npos) << title;
  }
}

// Tests that a profile without time is drawn by calls, and says so, with no
// share of time on its arrows, and that a profile of neither time nor calls
// is drawn at 0%, not at a share of nothing.
TEST(HeatDotTest, DrawsAProfileWithoutTimeByCalls) {
  const std::string dot = Drawn(fixture("linux.txt"), ViewOptions{}).dot();
  const std::string title = attribute(lineStarting(dot, "  graph ["), "label");
  EXPECT_EQ(0U, title.find("Drawn by calls, as gprof sampled no time")) << title;
  EXPECT_NE(std::string::npos, title.find("of the program's 38 calls")) << title;
  EXPECT_EQ("16", attribute(lineStarting(dot, R"(  "TriSpecial" -> "racineCarre")"), "label"));
  EXPECT_EQ("racineCarre\\n63.16% total\\n63.16% self\\n24 calls",
            attribute(lineStarting(dot, R"(  "racineCarre" [)"), "label"));
  const std::string nothing =
      Drawn(
          "\t\t\tCall graph\n\nindex % time    self  children    called     name\n"
          "                                                 <spontaneous>\n"
          "[1]      0.0    0.00    0.00                 main [1]\n"
          "-----------------------------------------------\n\f\n",
          everything)
          .dot();
  EXPECT_EQ("main\\n0.00% total\\n0.00% self",
            attribute(lineStarting(nothing, R"(  "main" [)"), "label"));
}

// Tests that gprof's calls of a function by itself are drawn after those of
// the others, and that by calls the function's calls to itself carry their
// share of its calls.
TEST(HeatDotTest, GivesRecursiveCalls) {
  const std::string dot = Drawn(fixture("recursive.txt"), everything).dot();
  EXPECT_NE(std::string::npos,
            attribute(lineStarting(dot, R"(  "f" [)"), "label").find("3+15 calls"));
}

// Tests that overloads are two boxes, each with its parameters.
TEST(HeatDotTest, NeverDrawsTwoFunctionsAsOne) {
  const std::string dot = Drawn(fixture("overloads.txt"), everything).dot();
  EXPECT_NE("", lineStarting(dot, R"x(  "f(int)" [label="f(int)\n)x"));
  EXPECT_NE("", lineStarting(dot, R"x(  "f(double)" [label="f(double)\n)x"));
  EXPECT_NE("", lineStarting(dot, R"(  "pick" [label="pick\n)"));
}

// Tests that names with quotes, backslashes and blanks are written as DOT's
// strings hold them, in both kinds of picture.
TEST(HeatDotTest, EscapesQuotesAndBackslashes) {
  const std::string gprofOutput =
      "\t\t\tCall graph\n\nindex % time    self  children    called     name\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[2]      0.0    0.00    0.00       1         operator\"\" _km(char const*) [2]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[3]      0.0    0.00    0.00       1         foo<int, int>(a\\b) [3]\n"
      "-----------------------------------------------\n\f\n";
  const std::string dot = Drawn(gprofOutput, everything).dot();
  EXPECT_NE("", lineStarting(dot, R"(  "operator\"\" _km" [label="operator\"\" _km\n)")) << dot;
  EXPECT_EQ(R"(foo<int, int>(a\\b))", attribute(lineStarting(dot, R"(  "foo<…>" [)"), "tooltip"));
  std::istringstream in("program q\"uote\nroutine main\nroutine operator\"\" _km\nhelper foo<…>\n");
  const FunctionList list = readFunctionList(in, "list");
  const std::string listed = Drawn(gprofOutput, ViewOptions{}, &list).dot();
  EXPECT_NE(std::string::npos, listed.find(R"(digraph "q\"uote" {)")) << listed;
  EXPECT_EQ(R"(  "main" -> "operator\"\" _km" [label="1"];)",
            lineStarting(listed, R"(  "main" -> "operator)"));
}

// Tests that the list of arcs gives every arc with gprof's whole names.
TEST(WriteArcsTest, ListsEveryArcWithGprofsNames) {
  const Profile profile = read(fixture("overloads.txt"));
  const View every = everyArc(profile);
  std::ostringstream out;
  writeArcs(Picture{profile, Weights{}, every, ""}, out);
  const std::string arcs = out.str();
  EXPECT_NE(std::string::npos, arcs.find("\nmain -> f(int) 9\n")) << arcs;
  EXPECT_NE(std::string::npos,
            arcs.find("\nmain::{lambda(int)#1}::operator()(int) const -> f(double) 10\n"));
  EXPECT_EQ(37, std::count(arcs.begin(), arcs.end(), '\n'));
}

// Tests that functions that share a name are listed with gprof's index,
// and those of a name of their own without.
TEST(WriteArcsTest, TellsFunctionsOfOneNameApartByTheirIndex) {
  const Profile profile = read(fixture("change-before.txt"));
  std::ostringstream out;
  writeArcs(Picture{profile, Weights{}, everyArc(profile), ""}, out);
  const std::string arcs = out.str();
  EXPECT_NE(std::string::npos, arcs.find("main -> helper [7] 1\n")) << arcs;
  EXPECT_NE(std::string::npos, arcs.find("other -> helper [3] 1\n")) << arcs;
  EXPECT_NE(std::string::npos, arcs.find("main -> work 1\n")) << arcs;
}

/* ------------------------- A program's functions -------------------------- */

FunctionList racinesList() {
  std::istringstream in(
      "program racine\nroutine main\nroutine racineCarre\nroutine racineCarreTab\n"
      "routine TriSpecial\nhelper allocateIntegers\nhelper printValueList\nhelper reportWritten\n");
  return readFunctionList(in, "racine.functions");
}

// racine's picture of a profile, as its build draws it.
std::string racinesDot(const std::string &fixtureName) {
  const FunctionList list = racinesList();
  return Drawn(fixture(fixtureName), ViewOptions{}, &list).dot();
}

// Tests that racine's arcs are listed as the golden arcs say, in its list's
// order, and with nothing of the C runtime that MinGW-w64 compiles in.
TEST(ListedDrawingTest, ListsRacinesArcsInOrder) {
  const FunctionList list = racinesList();
  EXPECT_EQ(textOf(GOLDEN_ARCS), Drawn(fixture("linux.txt"), ViewOptions{}, &list).arcs());
  const std::string mingw = Drawn(fixture("mingw.txt"), ViewOptions{}, &list).arcs();
  EXPECT_EQ(std::string::npos, mingw.find("printf")) << mingw;
  EXPECT_NE(std::string::npos, mingw.find("TriSpecial -> racineCarre 17179869200\n")) << mingw;
}

// Each box of `dot`, in its order, and whether it is bold or dashed.
std::string boxStyles(const std::string &dot) {
  std::string styles;
  for (const std::string &line : linesStarting(dot, "  \"")) {
    if (line.find("\" -> \"") == std::string::npos) {
      const bool bold = line.find("bold") != std::string::npos;
      const bool dashed = line.find("dashed") != std::string::npos;
      styles += line.substr(2, line.find(" [") - 2) + (bold ? " bold" : "") +
                (dashed ? " dashed" : "") + "\n";
    }
  }
  return styles;
}

// Tests that main and the routines are drawn bold, the helpers and the
// arrows into them grey and dashed, each box with its calls and each arrow
// with its count, and nothing else.
TEST(ListedDrawingTest, DrawsRoutinesBoldAndHelpersDashed) {
  const std::string dot = racinesDot("linux.txt");
  EXPECT_EQ(0U, dot.find("// racine's call graph, as gprof read it from gmon.out.\n"
                         "digraph \"racine\" {\n"));
  EXPECT_EQ(
      "\"main\" bold\n\"racineCarre\" bold\n\"racineCarreTab\" bold\n\"TriSpecial\" bold\n"
      "\"allocateIntegers\" dashed\n\"printValueList\" dashed\n\"reportWritten\" dashed\n",
      boxStyles(dot));
  EXPECT_EQ(0U, lineStarting(dot, R"(  "main" [)").find(R"(  "main" [label="main", )"));
  EXPECT_EQ(0U, lineStarting(dot, R"(  "racineCarre" [)")
                    .find(R"(  "racineCarre" [label="racineCarre\n24 calls", )"));
  EXPECT_EQ(0U, lineStarting(dot, R"(  "reportWritten" [)")
                    .find(R"(  "reportWritten" [label="reportWritten\n1 call", )"));
  EXPECT_EQ(R"(  "TriSpecial" -> "racineCarre" [label="16"];)",
            lineStarting(dot, R"(  "TriSpecial" -> "racineCarre")"));
  EXPECT_NE(std::string::npos,
            lineStarting(dot, R"(  "TriSpecial" -> "allocateIntegers")").find("dashed"));
  EXPECT_EQ(Counts(7, 9), nodesAndEdges(dot));
  EXPECT_EQ(Counts(7, 9), nodesAndEdges(racinesDot("mingw.txt")));
}

}  // namespace

namespace {

/* -------------------------------- Two runs -------------------------------- */

// Two runs compared and drawn whole, the earlier named `beforeName`.
std::string comparedDot(const std::string &before, const std::string &after,
                        const std::string &beforeName = "before.txt") {
  const Profile earlier = read(before);
  const Profile later = read(after);
  const Comparison comparison = compare(earlier, later);
  const ComparedWeights weights = weighComparison(comparison);
  const View view = chooseComparedView(comparison, weights, everything);
  std::ostringstream out;
  writeComparedDot(ComparedPicture{comparison, weights, view, beforeName, "after.txt"}, out);
  return out.str();
}

// main's calls, without time: of up 1000, of gone 5, of same 0 and of kept 7
// in the earlier run; of up 1200, of same 0, of kept 7 and of new 5 in the
// later.
const std::string callsBefore = callGraph(
    "                0.00    0.00    1000/1000        main [1]\n"
    "[2]      0.0    0.00    0.00    1000         up [2]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       5/5           main [1]\n"
    "[3]      0.0    0.00    0.00       5         gone [3]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       0/0           main [1]\n"
    "[4]      0.0    0.00    0.00       0         same [4]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       7/7           main [1]\n"
    "[5]      0.0    0.00    0.00       7         kept [5]\n"
    "-----------------------------------------------\n");
const std::string callsAfter = callGraph(
    "                0.00    0.00    1200/1200        main [1]\n"
    "[2]      0.0    0.00    0.00    1200         up [2]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       0/0           main [1]\n"
    "[3]      0.0    0.00    0.00       0         same [3]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       7/7           main [1]\n"
    "[4]      0.0    0.00    0.00       7         kept [4]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       5/5           main [1]\n"
    "[5]      0.0    0.00    0.00       5         new [5]\n"
    "-----------------------------------------------\n");

// Tests that an arrow's colour says how its count changed: a little warmer
// from 1000 to 1200, in full from none or to none, grey for none to none as
// for a count that did not change; and that a box's does so by its calls,
// against a tenth of the larger run's 1212: in full for up's 200 more, at
// the square root of a 24th (0.17 of the most) for gone's and new's 5.
TEST(ComparedColoursTest, ColourArrowsAndBoxesByTheChange) {
  const std::string dot = comparedDot(callsBefore, callsAfter);
  // up's 1200 calls of the later run's 1212, as wide as that share.
  EXPECT_EQ("4.96", attribute(lineStarting(dot, R"(  "main" -> "up")"), "penwidth"));
  struct Colours {
    std::string callee;
    std::string arrow;
    std::string box;
  };
  for (const Colours &c :
       std::vector<Colours>{{"up", "#E77171", "0.000 0.850 1.000"},
                            {"gone", "#0D6EFF", "0.600 0.173 1.000"},
                            {"new", "#FF0D0D", "0.000 0.173 1.000"},
                            {"same", "0.000 0.000 0.550", "0.600 0.000 1.000"},
                            {"kept", "0.000 0.000 0.550", "0.600 0.000 1.000"}}) {
    SCOPED_TRACE(c.callee);
    EXPECT_EQ(c.arrow, attribute(lineStarting(dot, R"(  "main" -> ")" + c.callee + "\""), "color"));
    EXPECT_EQ(c.box, attribute(lineStarting(dot, "  \"" + c.callee + "\" ["), "fillcolor"));
  }
}

// Tests that a box's colour grows with the square root of its change
// against a tenth of the larger run: f's 10 more calls of 1010, a tenth of
// a tenth, give 0.31 of the most.
TEST(ComparedColoursTest, ColourABoxByItsChangeAgainstTheLargerRun) {
  const auto run = [](const std::string &calls) {
    return callGraph("                0.00    0.00     " + calls + "/" + calls +
                     "         main [1]\n"
                     "[2]      0.0    0.00    0.00     " +
                     calls +
                     "         f [2]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00     900/900         main [1]\n"
                     "[3]      0.0    0.00    0.00     900         g [3]\n"
                     "-----------------------------------------------\n");
  };
  EXPECT_EQ(
      "0.000 0.267 1.000",
      attribute(lineStarting(comparedDot(run("100"), run("110")), R"(  "f" [)"), "fillcolor"));
  EXPECT_EQ(
      "0.600 0.267 1.000",
      attribute(lineStarting(comparedDot(run("110"), run("100")), R"(  "f" [)"), "fillcolor"));
}

// Tests that, by time, a box of no time in either run is white whatever its
// calls did, and gives both counts.
TEST(ComparedColoursTest, LeaveABoxOfNoTimeWhiteWhateverItsCalls) {
  const auto run = [](const std::string &calls) {
    return callGraph(
        "                                                 <spontaneous>\n"
        "[1]    100.0    1.00    0.00                 main [1]\n"
        "                0.00    0.00    " +
            calls + "/" + calls +
            "           idle [2]\n"
            "-----------------------------------------------\n"
            "                0.00    0.00    " +
            calls + "/" + calls +
            "           main [1]\n"
            "[2]      0.0    0.00    0.00    " +
            calls +
            "         idle [2]\n"
            "-----------------------------------------------\n",
        "for 1.00% of 1.00 seconds");
  };
  const std::string idle = lineStarting(comparedDot(run("10"), run("30")), R"(  "idle" [)");
  EXPECT_EQ("0.600 0.000 1.000", attribute(idle, "fillcolor"));
  EXPECT_EQ("idle\\n0.00 s \u2192 0.00 s\\n10 \u2192 30 calls", attribute(idle, "label"));
}

// Tests that a title's line holds 90 characters, and no more: the earlier
// run's name of 44 characters ends the first line, one of 45 begins the
// second.
TEST(ComparedTitleTest, WrapsAtNinetyCharacters) {
  for (const std::size_t length : {44U, 45U}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const std::string title =
        attribute(lineStarting(comparedDot(callsBefore, callsAfter, name), "  graph ["), "label");
    const std::string first = title.substr(0, title.find("\\n"));
    EXPECT_EQ(length == 44 ? "Compared by calls, as a run sampled no time: " + name + ","
                           : "Compared by calls, as a run sampled no time:",
              first);
  }
}

/* ---------------------------- A whole program ----------------------------- */

// Tests that a function's calls are one call only when they add up to one:
// 2 from others and 1 from itself are "2+1 calls".
TEST(HeatDotTest, CountsCallsFromOthersAndItselfTogether) {
  const std::string dot =
      Drawn(callGraph("                                   1             f [2]\n"
                      "                0.00    0.00       2/2           main [1]\n"
                      "[2]      0.0    0.00    0.00       2+1       f [2]\n"
                      "                                   1             f [2]\n"
                      "-----------------------------------------------\n"),
            everything)
          .dot();
  EXPECT_NE(std::string::npos,
            attribute(lineStarting(dot, R"(  "f" [)"), "label").find("\\n2+1 calls"))
      << dot;
}

// Tests that the title explains the estimated arrows that leave a cycle,
// when they are the only estimated arrows drawn: odd's and even's into burn.
TEST(HeatDotTest, ExplainsEstimatedArrowsOutOfACycle) {
  std::string title =
      attribute(lineStarting(Drawn(fixture("cycles.txt"), {{}, {}, {}, {"odd"}, {}, nullptr}).dot(),
                             "  graph ["),
                "label");
  for (std::size_t at = 0; (at = title.find("\\n", at)) != std::string::npos;) {
    title.replace(at, 2, " ");
  }
  EXPECT_NE(std::string::npos, title.find("carries its share")) << title;
}

// Tests that an arrow inside a cycle that is no loop carries an estimate,
// marked so: even's calls of odd, which the flow through the cycle weighs.
TEST(HeatDotTest, MarksArrowsInsideACycleAsEstimates) {
  const std::string label = attribute(
      lineStarting(Drawn(fixture("cycles.txt"), everything).dot(), R"(  "even" -> "odd")"),
      "label");
  EXPECT_NE(std::string::npos, label.find("\\n~")) << label;
}

// Tests that the title explains an estimated arrow out of a cycle when no
// arrow inside the cycle is drawn: r, which keeps the whole cycle, sends w
// its share of w's 0.01 s by calls; s, of no time, is left out.
TEST(HeatDotTest, ExplainsAnEstimatedArrowOutOfACycleAlone) {
  const std::string gprofOutput = callGraph(
      "                                                 <spontaneous>\n"
      "[1]    100.0    0.00    1.00                 main [1]\n"
      "                0.99    0.01       1/1           r <cycle 1> [3]\n"
      "-----------------------------------------------\n"
      "[2]    100.0    0.99    0.01       1+1       <cycle 1 as a whole> [2]\n"
      "                0.99    0.01       2             r <cycle 1> [3]\n"
      "                0.00    0.00       1             s <cycle 1> [4]\n"
      "-----------------------------------------------\n"
      "                                   1             s <cycle 1> [4]\n"
      "                0.99    0.01       1/1           main [1]\n"
      "[3]    100.0    0.99    0.01       2         r <cycle 1> [3]\n"
      "                0.00    0.00       5/5           w [5]\n"
      "                                   1             s <cycle 1> [4]\n"
      "-----------------------------------------------\n"
      "                                   1             r <cycle 1> [3]\n"
      "[4]      0.0    0.00    0.00       1         s <cycle 1> [4]\n"
      "                                   1             r <cycle 1> [3]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       5/5           r <cycle 1> [3]\n"
      "[5]      1.0    0.01    0.00       5         w [5]\n"
      "-----------------------------------------------\n",
      "for 1.00% of 1.00 seconds");
  const std::string dot = Drawn(gprofOutput, {1, 0, 0, {}, {}, nullptr}).dot();
  ASSERT_EQ("", lineStarting(dot, R"(  "s" [)")) << dot;
  EXPECT_EQ("5\\n~0.50%", attribute(lineStarting(dot, R"(  "r" -> "w")"), "label"));
  std::string title = attribute(lineStarting(dot, "  graph ["), "label");
  for (std::size_t at = 0; (at = title.find("\\n", at)) != std::string::npos;) {
    title.replace(at, 2, " ");
  }
  EXPECT_NE(std::string::npos, title.find("carries its share")) << title;
}

}  // namespace
