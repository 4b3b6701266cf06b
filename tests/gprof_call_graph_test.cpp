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
    const Function *found = graph.functions.find(function);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(calls, found->calls);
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

const std::string longName(1000000, 'n');

// Callers whose indices leap ever further, each twice the last: the reader
// must not hold memory for the indices that lie between, which would run to
// exabytes.
ReadCase leapingIndices() {
  // The arcs view the callers' names, which outlive the case.
  static const std::vector<std::string> callers = [] {
    std::vector<std::string> names;
    for (int caller = 1; caller <= 40; ++caller) {
      names.push_back("f" + std::to_string(caller));
    }
    return names;
  }();
  ReadCase leaping{"LeapingIndices", "", {}, {{"racineCarre", 1}}};
  std::string blocks;
  std::uint64_t index = 4000;
  for (const std::string &caller : callers) {
    blocks += "                0.00    0.00       1/1           " + caller + " [" +
              std::to_string(index) + "]\n";
    leaping.arcs.push_back({caller, "racineCarre", 1});
    leaping.functions.emplace_back(caller, std::nullopt);
    index = 2 * index + 4000;
  }
  leaping.gprofOutput =
      table(blocks + "[1]      0.0    0.00    0.00       1         racineCarre(int) [1]\n");
  return leaping;
}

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
        // Qualifiers after the parameter list go with it; a parameter may
        // hold brackets of its own.
        {"QualifiersAndArrayParameters",
         table("                0.00    0.00       3/3           S::get() const & [9]\n"
               "[8]      0.0    0.00    0.00       3         f(int (&) [3]) [8]\n"
               "-----------------------------------------------\n"),
         {{"S::get", "f", 3}},
         {{"S::get", std::nullopt}, {"f", 3}}},
        // A name of a megabyte, as a deep template may have, is read whole.
        {"NameOfAMegabyte",
         table("                0.00    0.00       1/1           " + longName +
               "() [6]\n"
               "[8]      0.0    0.00    0.00       1         racineCarre(int) [8]\n"
               "-----------------------------------------------\n"),
         {{longName, "racineCarre", 1}},
         {{longName, std::nullopt}, {"racineCarre", 1}}},
        leapingIndices(),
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
        // A damaged line is quoted in part only.
        {"LineOf100000Characters", table(std::string(100000, 'x') + "\n"),
         "line 7 of gprof's output is not a line of a call graph as gprof -b prints it: \"" +
             std::string(80, 'x') + "...\""},
        {"LineBeyondTheLongest", table(std::string(maxLineLength + 1, ' ') + "\n"),
         "line 7 of gprof's output is longer than 1048576 characters"},
        // Found by the fuzz target: the quote shows control characters as '?'.
        {"ControlCharactersInAName",
         table("                0.00    0.00       2/24  \x10\x10\x10        main [6]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's: "
         "\"                0.00    0.00       2/24  ???        main [6]\""},
        {"LinesGluedTogether",
         table("                0.00    0.00       2/24          main [6]"
               "                0.00    0.00       6/24          racineCarreTab(int const*, int) "
               "[12]\n"
               "[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's"},
        {"EmptyName", table("                0.00    0.00       2/24           [6]\n"),
         "line 7 of gprof's output has no function name"},
        {"FunctionLineOfAnotherIndex",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [9]\n"),
         "line 7 of gprof's output is not a line of a call graph"},
        {"TextAfterTheBlockEnd",
         table(racineCarreBlock.substr(0, racineCarreBlock.size() - 1) + " main [6]\n"),
         "line 11 of gprof's output is not a line of a call graph"},
        {"RecursiveCalls", fixture("recursive.txt"),
         "line 17 of gprof's output records recursive calls, which call-graph does not read"},
        {"RecursiveCount", table("[8]      0.0    0.00    0.00       3+15      f(int) [8]\n"),
         "line 7 of gprof's output records recursive calls"},
        {"Cycle",
         table("                0.00    0.00       1/1           main [1]\n"
               "[2]      0.0    0.00    0.00       1         <cycle 1 as a whole> [2]\n"),
         "line 8 of gprof's output records a cycle of recursive calls, which call-graph does not "
         "read"},
        {"CutInsideABlock",
         table(racineCarreBlock)
             .substr(0, table(racineCarreBlock).find("racineCarre(int) [8]") + 5),
         "gprof's output ends at line 10, inside its call graph: it was cut off"},
        {"CutAtABlockEnd", table(racineCarreBlock).substr(0, table(racineCarreBlock).find('\f')),
         "gprof's output ends at line 11, inside its call graph: it was cut off"},
        {"CutBeforeTheTable", "\t\t\tCall graph\n\n\ngranularity: each sample hit",
         "gprof's output ends at line 4, inside its call graph: it was cut off"},
    }),
    testing::PrintToStringParamName());

// The call graph read from `gprofOutput`, or nothing when it is an error.
std::optional<CallGraph> graphRead(const std::string &gprofOutput) {
  try {
    return read(gprofOutput);
  } catch (const CallGraphError &) {
    return std::nullopt;
  }
}

// How many prefixes of `whole` read, each checked to give all of its arcs.
std::size_t prefixesRead(const std::string &whole) {
  const CallGraph graph = read(whole);
  std::size_t count = 0;
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::optional<CallGraph> prefixGraph = graphRead(whole.substr(0, length));
    if (prefixGraph) {
      EXPECT_EQ(graph.arcs, prefixGraph->arcs) << "cut after " << length << " bytes";
      ++count;
    }
  }
  return count;
}

// Tests that gprof's output cut anywhere is either read whole (the cut falls
// in the index) or an error, never a graph with arcs missing.
TEST(CutOutputTest, EveryPrefixGivesEveryArcOrAnError) {
  for (const char *name : {"linux.txt", "mingw.txt"}) {
    SCOPED_TRACE(name);
    const std::size_t readWhole = prefixesRead(fixture(name));
    // Only cuts in the index are read: it starts within the last 300 bytes.
    EXPECT_GT(300U, readWhole);
    EXPECT_LT(0U, readWhole);
  }
}

// What requireRacinesFunctions says of the graph of `gprofOutput`, or
// nothing.
std::string refusal(const std::string &gprofOutput) {
  try {
    requireRacinesFunctions(read(gprofOutput));
    return "";
  } catch (const CallGraphError &error) {
    return error.what();
  }
}

// Tests that a profile that is not racine's, or whose names gprof left
// mangled, is an error that says so, where it would give an empty picture.
TEST(RequireRacinesFunctionsTest, RefusesMangledAndForeignProfiles) {
  EXPECT_EQ(
      "gprof's output names functions in their mangled form (as _Z11racineCarrei): run gprof "
      "without --no-demangle",
      refusal(fixture("no-demangle.txt")));
  EXPECT_EQ("gprof's output names none of racine's functions: it is not racine's profile",
            refusal(table("                0.00    0.00       3/3           main [1]\n"
                          "[2]     77.5    1.00    0.00       3         burn(long) [2]\n")));
  EXPECT_EQ("", refusal(fixture("mingw.txt")));
  EXPECT_EQ("", refusal(fixture("linux.txt")));
}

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
