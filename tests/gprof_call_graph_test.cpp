// gprof_call_graph_test.cpp: tests of the reader of gprof's call graph and of
// racine's picture of it, on gprof's output of real runs (tests/gprof/) and on
// excerpts of it.

#include "gprof_call_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

std::ostream &operator<<(std::ostream &out, const Arc &arc) {
  return out << arc.caller << " -> " << arc.callee << " " << arc.count;
}

namespace {

std::string textOf(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// gprof's output of a real run, from tests/gprof/.
std::string fixture(const std::string &name) {
  return textOf(std::string(GPROF_FIXTURES) + "/" + name);
}

CallGraph read(const std::string &gprofOutput) {
  std::istringstream in(gprofOutput);
  return readCallGraph(in);
}

// A call graph table holding the given blocks, as `gprof -b` frames it.
std::string table(const std::string &blocks) {
  return "\t\t\tCall graph\n\n\ngranularity: each sample hit covers 2 byte(s) no time "
         "propagated\n\nindex % time    self  children    called     name\n" +
         blocks + "\f\nIndex by function name\n\n   [8] racineCarre(int)\n";
}

/* -------------------------------- Reading -------------------------------- */

struct ReadCase {
  const char *name;
  std::string gprofOutput;
  std::vector<Arc> arcs;
  // Some functions and the call count that gprof gives them, if any.
  std::vector<std::pair<std::string, std::optional<std::uint64_t>>> functions;
};

std::ostream &operator<<(std::ostream &out, const ReadCase &c) { return out << c.name; }

class ReadCallGraphTest : public testing::TestWithParam<ReadCase> {};

// Tests that every arc is read from the callers' lines, in their order, and
// every function with the count that gprof gives it.
TEST_P(ReadCallGraphTest, ReadsEveryArcAndCount) {
  const CallGraph graph = read(GetParam().gprofOutput);
  EXPECT_EQ(GetParam().arcs, graph.arcs);
  for (const auto &[function, calls] : GetParam().functions) {
    SCOPED_TRACE(function);
    ASSERT_EQ(1U, graph.functions.count(function));
    EXPECT_EQ(calls, graph.functions.at(function));
  }
}

const std::vector<Arc> linuxArcs = {
    {"main", "racineCarre", 2},
    {"racineCarreTab", "racineCarre", 6},
    {"TriSpecial", "racineCarre", 16},
    {"racineCarreTab", "allocateIntegers", 2},
    {"TriSpecial", "allocateIntegers", 3},
    {"main", "printValueList", 4},
    {"main", "TriSpecial", 2},
    {"main", "racineCarreTab", 2},
    {"main", "reportWritten", 1},
};

// A block of gprof's output from the Linux run: racineCarre, called from
// three places.
const std::string racineCarreBlock =
    "                0.00    0.00       2/24          main [6]\n"
    "                0.00    0.00       6/24          racineCarreTab(int const*, int) [12]\n"
    "                0.00    0.00      16/24          TriSpecial(int const*, int) [11]\n"
    "[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
    "-----------------------------------------------\n";

INSTANTIATE_TEST_SUITE_P(RealRuns, ReadCallGraphTest,
                         testing::ValuesIn(std::vector<ReadCase>{
                             // gprof names main only as a caller: it has no block, and so no count.
                             {"Linux",
                              fixture("linux.txt"),
                              linuxArcs,
                              {{"main", std::nullopt}, {"racineCarre", 24}, {"reportWritten", 1}}},
                             // MinGW-w64 compiles printf into the program, instrumented; its
                             // unmended profile gives counts with garbage in their high 32 bits.
                             {"MinGW",
                              fixture("mingw.txt"),
                              {
                                  {"racineCarreTab", "racineCarre", 8589934598},
                                  {"main", "racineCarre", 17179869186},
                                  {"TriSpecial", "racineCarre", 17179869200},
                                  {"main", "printValueList", 34359738372},
                                  {"printValueList", "printf", 8589934608},
                                  {"main", "printf", 17179869186},
                                  {"racineCarreTab", "allocateIntegers", 8589934594},
                                  {"TriSpecial", "allocateIntegers", 17179869187},
                                  {"main", "TriSpecial", 17179869186},
                                  {"main", "racineCarreTab", 17179869186},
                                  {"main", "reportWritten", 8589934593},
                              },
                              {{"printf", 25769803794}, {"racineCarre", 42949672984}}},
                         }),
                         testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(
    Excerpts, ReadCallGraphTest,
    testing::ValuesIn(std::vector<ReadCase>{
        {"CalledFromSeveralPlaces",
         table(racineCarreBlock),
         {{"main", "racineCarre", 2},
          {"racineCarreTab", "racineCarre", 6},
          {"TriSpecial", "racineCarre", 16}},
         {{"racineCarre", 24}, {"racineCarreTab", std::nullopt}}},
        // With time sampled, a function that nothing instrumented calls has a
        // <spontaneous> caller and no count; its callees are not its arcs.
        {"ListedButCalledByNobody",
         table("                                                 <spontaneous>\n"
               "[1]    100.0    0.29    1.00                 main [1]\n"
               "                1.00    0.00       3/3           burn(long) [2]\n"
               "-----------------------------------------------\n"
               "                1.00    0.00       3/3           main [1]\n"
               "[2]     77.5    1.00    0.00       3         burn(long) [2]\n"
               "-----------------------------------------------\n"),
         {{"main", "burn", 3}},
         {{"main", std::nullopt}, {"burn", 3}}},
        {"WindowsLineEnds",
         table("                0.00    0.00       2/2           main [6]\r\n"
               "[11]     0.0    0.00    0.00       2         TriSpecial(int const*, int) [11]\r\n"
               "-----------------------------------------------\r\n"),
         {{"main", "TriSpecial", 2}},
         {{"TriSpecial", 2}}},
        {"EmptyTable", table(""), {}, {}},
    }),
    testing::PrintToStringParamName());

struct MalformedCase {
  const char *name;
  std::string gprofOutput;
  // What the error must say: the line's number and text.
  std::string message;
};

std::ostream &operator<<(std::ostream &out, const MalformedCase &c) { return out << c.name; }

class MalformedOutputTest : public testing::TestWithParam<MalformedCase> {};

// Tests that output the reader does not understand is an error that names the
// line, never a silently missing arc.
TEST_P(MalformedOutputTest, IsAnErrorNamingTheLine) {
  try {
    read(GetParam().gprofOutput);
    ADD_FAILURE() << "no error for malformed output";
  } catch (const CallGraphError &error) {
    EXPECT_NE(std::string::npos, std::string(error.what()).find(GetParam().message))
        << error.what();
  }
}

// The table's first block starts on line 7.
INSTANTIATE_TEST_SUITE_P(
    Excerpts, MalformedOutputTest,
    testing::ValuesIn(std::vector<MalformedCase>{
        {"CountWithoutTotal",
         table("                0.00    0.00       2/          main [6]\n"
               "[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"),
         "line 7 of gprof's output is not a line of a call graph as gprof -b prints it: "
         "\"                0.00    0.00       2/          main [6]\""},
        {"CountBeyond64Bits",
         table("                0.00    0.00 18446744073709551616/24  main [6]\n"),
         "line 7 of gprof's output has a count too large for 64 bits"},
        {"NameWithoutIndex", table("                0.00    0.00       2/24          main\n"),
         "line 7 of gprof's output is not a line of a call graph"},
        {"BlockWithoutItsFunction",
         table("                0.00    0.00       2/24          main [6]\n"
               "-----------------------------------------------\n"),
         "line 8 of gprof's output ends a block that has no function line"},
        {"TwoFunctionsInOneBlock",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
               "[9]      0.0    0.00    0.00       5         allocateIntegers(int) [9]\n"),
         "line 8 of gprof's output is a second function line in one block"},
        // Without -b, gprof explains its table in prose after it.
        {"ExplanationsOfPlainGprof",
         table(racineCarreBlock +
               " This table describes the call tree of the program, and was sorted by\n"),
         "line 12 of gprof's output is not a line of a call graph"},
        {"FlatProfileOnly",
         "Flat profile:\n\nEach sample counts as 0.01 seconds.\n no time accumulated\n",
         "gprof's output holds no call graph"},
    }),
    testing::PrintToStringParamName());

/* -------------------------------- Drawing -------------------------------- */

std::string arcsOf(const CallGraph &graph) {
  std::ostringstream out;
  writeArcs(graph, out);
  return out.str();
}

std::string dotOf(const CallGraph &graph) {
  std::ostringstream out;
  writeDot(graph, out);
  return out.str();
}

// The line of `dot` that starts with `start`, or nothing.
std::string lineStarting(const std::string &dot, const std::string &start) {
  std::istringstream lines(dot);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) {
      return line;
    }
  }
  return "";
}

// Tests that the arcs between racine's functions come in the picture's order.
TEST(WriteArcsTest, ListsRacinesArcsInOrder) {
  EXPECT_EQ(textOf(GOLDEN_ARCS), arcsOf(read(fixture("linux.txt"))));
}

// Tests that C runtime functions compiled into the Windows program stay out.
TEST(WriteArcsTest, LeavesOutTheCRuntime) {
  const std::string arcs = arcsOf(read(fixture("mingw.txt")));
  EXPECT_EQ(std::string::npos, arcs.find("printf")) << arcs;
  EXPECT_NE(std::string::npos, arcs.find("TriSpecial -> racineCarre 17179869200\n")) << arcs;
}

// The box of `function` in the picture of the Linux run.
std::string boxOf(const std::string &function) {
  return lineStarting(dotOf(read(fixture("linux.txt"))), "  \"" + function + "\" [");
}

// Tests that main and the routines are drawn prominently.
TEST(WriteDotTest, DrawsTheRoutinesBold) {
  for (const char *routine : {"main", "racineCarre", "racineCarreTab", "TriSpecial"}) {
    SCOPED_TRACE(routine);
    EXPECT_NE(std::string::npos, boxOf(routine).find("bold")) << boxOf(routine);
  }
}

// Tests that the helpers, and the arrows into them, are drawn quietly.
TEST(WriteDotTest, DrawsTheHelpersDashed) {
  for (const char *helper : {"allocateIntegers", "printValueList", "reportWritten"}) {
    SCOPED_TRACE(helper);
    EXPECT_NE(std::string::npos, boxOf(helper).find("dashed")) << boxOf(helper);
    EXPECT_EQ(std::string::npos, boxOf(helper).find("bold")) << boxOf(helper);
  }
  const std::string dot = dotOf(read(fixture("linux.txt")));
  EXPECT_NE(std::string::npos,
            lineStarting(dot, R"(  "TriSpecial" -> "allocateIntegers")").find("dashed"));
}

// Tests that a box shows its function's count, when gprof gives one, and an
// arrow the count of its arc.
TEST(WriteDotTest, LabelsBoxesAndArrowsWithTheirCounts) {
  EXPECT_EQ(0U, boxOf("main").find(R"(  "main" [label="main", )"));
  EXPECT_EQ(0U, boxOf("racineCarre").find(R"(  "racineCarre" [label="racineCarre\n24 calls", )"));
  EXPECT_EQ(0U,
            boxOf("reportWritten").find(R"(  "reportWritten" [label="reportWritten\n1 call", )"));
  const std::string dot = dotOf(read(fixture("linux.txt")));
  EXPECT_EQ(R"(  "TriSpecial" -> "racineCarre" [label="16"];)",
            lineStarting(dot, R"(  "TriSpecial" -> "racineCarre")"));
}

// Tests that neither gprof's <spontaneous> nor a function that is not
// racine's appears in the picture.
TEST(WriteDotTest, LeavesOutSpontaneousAndForeignFunctions) {
  const std::string mingw = dotOf(read(fixture("mingw.txt")));
  EXPECT_EQ(std::string::npos, mingw.find("printf")) << mingw;
  const std::string sampled =
      dotOf(read(table("                                                 <spontaneous>\n"
                       "[1]    100.0    0.29    1.00                 main [1]\n"
                       "-----------------------------------------------\n")));
  EXPECT_EQ(std::string::npos, sampled.find("spontaneous")) << sampled;
  EXPECT_NE("", lineStarting(sampled, R"(  "main" [)")) << sampled;
}

}  // namespace
