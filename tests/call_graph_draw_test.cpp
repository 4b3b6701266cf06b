// call_graph_draw_test.cpp: tests of call-graph's pictures: the DOT of a
// whole program and of a program's own functions, the list of arcs, and
// Graphviz's dot run to draw them. The DOT is checked as text, without a
// layout.

#include "call_graph_draw.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A profile drawn as call-graph draws it, with the options given.
class Drawn {
 public:
  Drawn(const std::string &gprofOutput, const ViewOptions &options,
        const FunctionList *listed = nullptr)
      : profile_(read(gprofOutput)),
        weights_(weigh(profile_)),
        names_(profile_),
        view_(chooseView(profile_, weights_, names_, withList(options, listed))),
        picture_{profile_,
                 weights_,
                 names_,
                 view_,
                 options.nodeThreshold,
                 options.edgeThreshold,
                 listed != nullptr ? listed->program : ""} {}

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
  static ViewOptions withList(const ViewOptions &options, const FunctionList *listed) {
    ViewOptions listing = options;
    listing.listed = listed;
    return listing;
  }

  Profile profile_;
  Weights weights_;
  PictureNames names_;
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

using Counts = std::pair<std::size_t, std::size_t>;

// The numbers of boxes and arrows that `dot` draws.
Counts nodesAndEdges(const std::string &dot) {
  std::size_t nodes = 0;
  std::size_t edges = 0;
  for (const std::string &line : linesStarting(dot, "  \"")) {
    (line.find("\" -> \"") != std::string::npos ? edges : nodes) += 1;
  }
  return {nodes, edges};
}

const ViewOptions everything{0, 0, {}, {}, nullptr};

/* ---------------------------- A whole program ----------------------------- */

// Tests that -n 0 -e 0 draws every function and every arc of the profile.
TEST(HeatDotTest, DrawsEverythingWithoutThresholds) {
  for (const char *name : {"cycles.txt", "overloads.txt", "linux.txt", "mingw.txt"}) {
    SCOPED_TRACE(name);
    const Drawn drawn(fixture(name), everything);
    EXPECT_EQ(Counts(drawn.profile().functions.size(), drawn.profile().arcs.size()),
              nodesAndEdges(drawn.dot()));
  }
}

// Tests that the default thresholds leave out what costs too little, here
// the C++ library's functions that main calls once.
TEST(HeatDotTest, DefaultThresholdsLeaveOutTheCheapest) {
  const Counts drawn = nodesAndEdges(Drawn(fixture("overloads.txt"), ViewOptions{}).dot());
  EXPECT_EQ(Counts(30, 37), nodesAndEdges(Drawn(fixture("overloads.txt"), everything).dot()));
  EXPECT_GT(30U, drawn.first);
  EXPECT_LT(5U, drawn.first);
}

// Tests that a cycle's members are drawn in a box of their own, and a
// function's calls to itself as a loop with their count and share.
TEST(HeatDotTest, DrawsCyclesAsBoxesAndRecursionAsLoops) {
  const std::string dot = Drawn(fixture("cycles.txt"), ViewOptions{}).dot();
  EXPECT_NE(std::string::npos, dot.find("  newrank=true;\n"));
  const std::size_t start = dot.find("  subgraph \"cluster_cycle 1\" {\n  label=\"cycle 1\";");
  const std::string cluster = dot.substr(start, dot.find("  }\n", start) - start);
  EXPECT_NE(std::string::npos, cluster.find("\n  \"even\" [")) << dot;
  EXPECT_NE(std::string::npos, cluster.find("\n  \"odd\" [")) << dot;
  EXPECT_EQ(std::string::npos, cluster.find("\"fact\"")) << dot;
  EXPECT_EQ(0U, lineStarting(dot, "  \"fact\" -> \"fact\" ")
                    .find(R"(  "fact" -> "fact" [label="5000\n17.86%", penwidth=1.71, )"));
  EXPECT_EQ(0U, lineStarting(dot, "  \"even\" -> \"odd\" ")
                    .find(R"(  "even" -> "odd" [label="7540\n35.92%", )"));
}

// Tests that a box gives its function's total and self per cents and its
// calls, the hottest in red, and that the title says what they are of.
TEST(HeatDotTest, LabelsBoxesWithPerCentsAndCalls) {
  const std::string dot = Drawn(fixture("cycles.txt"), ViewOptions{}).dot();
  EXPECT_EQ(
      R"(  "fact" [label="fact\n28.57% total\n0.00% self\n3000+5000 calls", fillcolor="0.429 0.393 1.000"];)",
      lineStarting(dot, "  \"fact\" ["));
  EXPECT_EQ(R"(  "main" [label="main\n100.00% total\n0.00% self", fillcolor="0.000 1.000 1.000"];)",
            lineStarting(dot, "  \"main\" ["));
  EXPECT_NE(std::string::npos, dot.find("label=\"Drawn by time.\\n")) << dot;
  EXPECT_NE(std::string::npos, dot.find("of the program's 0.35 s")) << dot;
  EXPECT_NE(std::string::npos, dot.find("functions under 0.5% of it, arrows under 0.1%")) << dot;
}

// Tests that a profile without time is drawn by calls, and says so, with no
// share of time on its arrows.
TEST(HeatDotTest, DrawsAProfileWithoutTimeByCalls) {
  const std::string dot = Drawn(fixture("linux.txt"), ViewOptions{}).dot();
  EXPECT_NE(std::string::npos, dot.find("label=\"Drawn by calls, as gprof sampled no time"));
  EXPECT_NE(std::string::npos, dot.find("of the program's 38 calls"));
  EXPECT_EQ(0U, lineStarting(dot, "  \"TriSpecial\" -> \"racineCarre\" ")
                    .find(R"(  "TriSpecial" -> "racineCarre" [label="16", )"));
}

// Tests that overloads are two boxes, each with its parameters.
TEST(HeatDotTest, NeverDrawsTwoFunctionsAsOne) {
  const std::string dot = Drawn(fixture("overloads.txt"), everything).dot();
  EXPECT_NE("", lineStarting(dot, R"x(  "f(int)" [label="f(int)\n)x"));
  EXPECT_NE("", lineStarting(dot, R"x(  "f(double)" [label="f(double)\n)x"));
  EXPECT_NE("", lineStarting(dot, R"(  "pick" [label="pick\n)"));
}

// Tests that the list of arcs gives every arc with the picture's names.
TEST(WriteArcsTest, ListsEveryArcWithThePicturesNames) {
  const std::string arcs = Drawn(fixture("overloads.txt"), everything).arcs();
  EXPECT_NE(std::string::npos, arcs.find("\nmain -> f(int) 9\n")) << arcs;
  EXPECT_NE(std::string::npos, arcs.find("\nmain::{lambda(int)#1}::operator() -> f(double) 10\n"));
  EXPECT_EQ(37, std::count(arcs.begin(), arcs.end(), '\n'));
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

/* -------------------------------- Graphviz -------------------------------- */

// Sets PATH, for the test's life, to `path`.
class PathSetting {
 public:
  explicit PathSetting(const std::string &path) {
    const char *old = std::getenv("PATH");
    saved_ = old != nullptr ? old : "";
    set(path);
  }
  PathSetting(const PathSetting &) = delete;
  PathSetting &operator=(const PathSetting &) = delete;
  PathSetting(PathSetting &&) = delete;
  PathSetting &operator=(PathSetting &&) = delete;
  ~PathSetting() { set(saved_); }

 private:
  static void set(const std::string &path) {
#ifdef _WIN32
    _putenv_s("PATH", path.c_str());
#else
    setenv("PATH", path.c_str(), 1);
#endif
  }
  std::string saved_;
};

// What drawing `dot` as SVG on descriptor `output` says when it fails, or "",
// with SIGPIPE ignored as call-graph ignores it: a dot that is missing or ends
// early may be gone before it has read the text.
std::string drawingError(const std::string &dot, int output) {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    drawWithGraphviz(dot, "svg", output);
    return "";
  } catch (const DrawError &error) {
    return error.what();
  }
}

// Tests that with no dot on the PATH, drawing a picture says in one line
// that it needs one.
TEST(GraphvizTest, SaysThatItNeedsDot) {
  const PathSetting noDot(GPROF_FIXTURES);
  EXPECT_EQ(
      "-T svg needs Graphviz's dot program, which is not on the PATH (Debian package graphviz)",
      drawingError("digraph {}\n", 1));
}

// Tests that dot, when the PATH has one, draws the DOT on the descriptor
// given, and that DOT it cannot read is an error with its status. The
// picture lies in the working directory, the build's own: builds tested side
// by side would share one in the system's temporary folder.
TEST(GraphvizTest, DrawsThePictureWithDot) {
  const std::string path = "call_graph_draw_test.svg";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_LE(0, file);
  const std::string drawn = drawingError("digraph { a -> b }\n", file);
  const std::string broken = drawingError("digraph { a -> \n", file);
  ::close(file);
  const std::string picture = textOf(path);
  std::remove(path.c_str());
  if (drawn.find("needs Graphviz's dot") != std::string::npos) {
    GTEST_SKIP() << drawn;
  }
  EXPECT_EQ("", drawn);
  EXPECT_EQ("Graphviz's dot could not draw the picture (status 1)", broken);
  EXPECT_NE(std::string::npos, picture.find("<title>a&#45;&gt;b</title>"));
}

}  // namespace
