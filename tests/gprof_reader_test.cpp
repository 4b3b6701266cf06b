// gprof_reader_test.cpp: tests of the reader of gprof's call graph, on
// gprof's output of real runs (tests/gprof/) and on excerpts of it.

#include <gtest/gtest.h>

#include <fstream>
#include <ios>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "gprof_output.h"
#include "profile_reader.h"
#include "text_lines.h"

namespace {

// A call graph table holding the given blocks, as `gprof -b` frames it.
std::string table(const std::string &blocks) {
  return "\t\t\tCall graph\n\n\ngranularity: each sample hit covers 2 byte(s) no time "
         "propagated\n\nindex % time    self  children    called     name\n" +
         blocks + "\f\nIndex by function name\n\n   [8] racineCarre(int)\n";
}

// The profile's arcs as "caller -> callee count", with gprof's names.
std::vector<std::string> arcsOf(const Profile &profile) {
  std::vector<std::string> arcs(profile.arcs.size());
  std::transform(profile.arcs.begin(), profile.arcs.end(), arcs.begin(), [&](const Arc &arc) {
    return std::string(profile.functions[arc.caller].name) + " -> " +
           std::string(profile.functions[arc.callee].name) + " " + std::to_string(arc.count);
  });
  return arcs;
}

// The function that gprof names so, which the test needs.
const Function &functionNamed(const Profile &profile, const std::string &name) {
  const auto found = std::find_if(profile.functions.begin(), profile.functions.end(),
                                  [&](const Function &function) { return function.name == name; });
  if (found != profile.functions.end()) {
    return *found;
  }
  ADD_FAILURE() << "no function " << name;
  static const Function none;
  return none;
}

/* ------------------------------- Real runs -------------------------------- */

// Tests that racine's profile gives every arc from the callers' lines, and a
// function named only as a caller (main) with its arcs and no count.
TEST(RealRunTest, ReadsRacinesArcsAndCounts) {
  const Profile profile = read(fixture("linux.txt"));
  EXPECT_EQ((std::vector<std::string>{
                "main -> racineCarre(int) 2",
                "racineCarreTab(int const*, int) -> racineCarre(int) 6",
                "TriSpecial(int const*, int) -> racineCarre(int) 16",
                "racineCarreTab(int const*, int) -> allocateIntegers(int) 2",
                "TriSpecial(int const*, int) -> allocateIntegers(int) 3",
                "main -> printValueList(char const*, int const*, int) 4",
                "main -> TriSpecial(int const*, int) 2",
                "main -> racineCarreTab(int const*, int) 2",
                "main -> reportWritten() 1",
            }),
            arcsOf(profile));
  const Function &main = functionNamed(profile, "main");
  EXPECT_FALSE(main.hasBlock);
  EXPECT_EQ(std::nullopt, main.calls);
  EXPECT_EQ(24U, functionNamed(profile, "racineCarre(int)").calls);
  EXPECT_EQ(0.0, profile.total);
}

// What the profile holds of each function and cycle, one a line: "NAME
// calls N+M self S children C [cycle K] [block]", "cycle K: N+M calls, self S
// children C, members A B".
std::string summary(const Profile &profile) {
  std::ostringstream out;
  for (const Function &function : profile.functions) {
    out << function.name << " calls " << (function.calls ? std::to_string(*function.calls) : "none")
        << '+' << function.selfCalls << " self " << function.self << " children "
        << function.children
        << (function.cycle != noCycle ? " cycle " + std::to_string(function.cycle) : "")
        << (function.hasBlock ? " block" : "") << '\n';
  }
  for (const Cycle &cycle : profile.cycles) {
    out << "cycle " << cycle.number << ": " << cycle.calls << '+' << cycle.internalCalls
        << " calls, self " << cycle.self << " children " << cycle.children << ", members";
    for (const std::size_t member : cycle.members) {
      out << ' ' << profile.functions[member].name;
    }
    out << '\n';
  }
  return out.str();
}

class CyclesRunTest : public testing::TestWithParam<const char *> {};

// Tests that a cycle's members, its totals, self-recursion and the times of
// a sampled run are read alike from gprof's output with and without -b; calls
// between members, and from a function to itself, carry no time.
TEST_P(CyclesRunTest, ReadsCyclesRecursionAndTime) {
  const Profile profile = read(fixture(GetParam()));
  EXPECT_EQ(
      "fact calls 3000+5000 self 0 children 0.1 block\n"
      "even calls 10454+0 self 0 children 0.13 cycle 0 block\n"
      "odd calls 10540+0 self 0 children 0.13 cycle 0 block\n"
      "burn calls 28994+0 self 0.35 children 0 block\n"
      "main calls none+0 self 0 children 0.35 block\n"
      "cycle 1: 6000+14994 calls, self 0 children 0.25, members even odd\n",
      summary(profile));
  EXPECT_EQ(
      (std::vector<std::string>{"fact -> burn 8000", "even -> burn 10454", "odd -> burn 10540",
                                "even -> odd 7540", "main -> odd 3000", "odd -> even 7454",
                                "main -> even 3000", "fact -> fact 5000", "main -> fact 3000"}),
      arcsOf(profile));
  std::vector<std::optional<double>> times(profile.arcs.size());
  std::transform(profile.arcs.begin(), profile.arcs.end(), times.begin(),
                 [](const Arc &arc) { return arc.cost; });
  EXPECT_EQ((std::vector<std::optional<double>>{0.1, 0.13, 0.13, std::nullopt, 0.13, std::nullopt,
                                                0.13, std::nullopt, 0.1}),
            times);
  EXPECT_DOUBLE_EQ(0.35, profile.total);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutExplanations, CyclesRunTest,
                         testing::Values("cycles.txt", "cycles-full.txt"));

// Tests that the per cents that gprof works out from its samples are read
// with the seconds that it rounds to 10 ms: the call graph's "% time" of
// each function and cycle, and the flat profile's self per cent, which
// holds two decimals; and that the time is the one that gprof states.
TEST(RealRunTest, ReadsGprofsPerCents) {
  const Profile profile = read(fixture("engine.txt"));
  EXPECT_DOUBLE_EQ(1.33, profile.total);
  const Function &hash = functionNamed(profile, "hash");
  EXPECT_EQ(98.64, hash.selfPercent);
  EXPECT_EQ(98.5, hash.totalPercent);
  EXPECT_EQ(1.51, functionNamed(profile, "length").selfPercent);
  EXPECT_EQ(0.0, functionNamed(profile, "interpret").selfPercent);
  EXPECT_EQ(std::nullopt, functionNamed(profile, "main").selfPercent);
  ASSERT_EQ(1U, profile.cycles.size());
  EXPECT_EQ(98.5, profile.cycles[0].totalPercent);
}

// Tests that a flat profile's row is matched to the call graph's function by
// its name, with or without the index and cycle that some of gprof's forms
// add, and that a name that two functions share is left to their seconds;
// and that the time that gprof states is taken over the sum of its rounded
// self seconds (3.60 here).
TEST(FlatProfileTest, MatchesRowsByNameAndTakesTheStatedTime) {
  const Profile profile = read(
      "Flat profile:\n\nEach sample counts as 0.01 seconds.\n"
      "  %   cumulative   self              self     total           \n"
      " time   seconds   seconds    calls  ms/call  ms/call  name    \n"
      " 60.17      2.16     2.16     1000     2.16     2.16  work\n"
      " 39.83      3.60     1.44                             spin [3]\n"
      "  0.00      3.60     0.00        2     0.00     0.00  helper\n"
      "  0.00      3.60     0.00        1     0.00     0.00  helper\n"
      "  0.00      3.60     0.00        1     0.00     0.00  odd <cycle 1>\n"
      "\n\t\t\tCall graph\n\n"
      "granularity: each sample hit covers 2 byte(s) for 0.28% of 3.59 seconds\n\n"
      "index % time    self  children    called     name\n"
      "                                                 <spontaneous>\n"
      "[1]    100.0    0.00    3.59                 main [1]\n"
      "                2.16    0.00    1000/1000        work [2]\n"
      "-----------------------------------------------\n"
      "                2.16    0.00    1000/1000        main [1]\n"
      "[2]     60.2    2.16    0.00    1000         work [2]\n"
      "-----------------------------------------------\n"
      "                1.44    0.00       1/1           main [1]\n"
      "[3]     40.1    1.44    0.00       1         spin [3]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       2/2           main [1]\n"
      "[4]      0.0    0.00    0.00       2         helper [4]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[5]      0.0    0.00    0.00       1         helper [5]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/1           main [1]\n"
      "[6]      0.0    0.00    0.00       1         odd <cycle 1> [6]\n"
      "-----------------------------------------------\n"
      "\f\n");
  EXPECT_DOUBLE_EQ(3.59, profile.total);
  std::vector<std::optional<double>> selfPercents(profile.functions.size());
  std::transform(profile.functions.begin(), profile.functions.end(), selfPercents.begin(),
                 [](const Function &function) { return function.selfPercent; });
  EXPECT_EQ((std::vector<std::optional<double>>{std::nullopt, 60.17, 39.83, std::nullopt,
                                                std::nullopt, 0.0}),
            selfPercents);
  EXPECT_EQ(60.2, functionNamed(profile, "work").totalPercent);
}

// Tests that the flat profile's self per cent is taken for the call graph's
// first function too, and for a name of one letter that gprof gives with
// its index.
TEST(FlatProfileTest, GivesTheFirstFunctionAndShortNamesTheirSelfPerCent) {
  const Profile profile = read(
      "Flat profile:\n\nEach sample counts as 0.01 seconds.\n"
      "  %   cumulative   self              self     total           \n"
      " time   seconds   seconds    calls  ms/call  ms/call  name    \n"
      " 62.50      0.05     0.05                             main\n"
      " 37.50      0.08     0.03        1    30.00    30.00  x [2]\n"
      "\n\t\t\tCall graph\n\n"
      "granularity: each sample hit covers 2 byte(s) for 12.50% of 0.08 seconds\n\n"
      "index % time    self  children    called     name\n"
      "                                                 <spontaneous>\n"
      "[1]    100.0    0.05    0.03                 main [1]\n"
      "                0.03    0.00       1/1           x [2]\n"
      "-----------------------------------------------\n"
      "                0.03    0.00       1/1           main [1]\n"
      "[2]     37.5    0.03    0.00       1         x [2]\n"
      "-----------------------------------------------\n"
      "\f\n");
  EXPECT_EQ(62.5, functionNamed(profile, "main").selfPercent);
  EXPECT_EQ(37.5, functionNamed(profile, "x").selfPercent);
}

// Tests that a granularity note whose time is not in seconds states none:
// the time is then the call graph's self seconds added up.
TEST(FlatProfileTest, TakesNoTimeThatIsNotInSeconds) {
  for (const char *note :
       {"for 0.28% of 3.59 minutes", "for 0.28% of 3.59xseconds", "for 0.28% 3.59 seconds"}) {
    SCOPED_TRACE(note);
    const Profile profile = read(
        "\t\t\tCall graph\n\ngranularity: each sample hit covers 2 byte(s) " + std::string(note) +
        "\n\nindex % time    self  children    called     name\n"
        "                                                 <spontaneous>\n"
        "[1]    100.0    0.30    0.00                 main [1]\n"
        "-----------------------------------------------\n\f\n");
    EXPECT_DOUBLE_EQ(0.30, profile.total);
  }
}

// Tests that names with parentheses, brackets and blanks of their own are
// read whole, and that C++ overloads stay two functions.
TEST(RealRunTest, ReadsTemplatesAndOverloadsWhole) {
  const Profile profile = read(fixture("overloads.txt"));
  EXPECT_EQ(30U, profile.functions.size());
  EXPECT_EQ(19U, functionNamed(profile, "f(int)").calls);
  EXPECT_EQ(10U, functionNamed(profile, "f(double)").calls);
  EXPECT_EQ(10U, functionNamed(profile, "std::function<int (int)>::operator()(int) const").calls);
}

// Tests that the counts of an unmended 64-bit MinGW-w64 profile, with garbage
// in their high 32 bits, are read as they are, and printf with them.
TEST(RealRunTest, ReadsMinGWCountsAsTheyAre) {
  const Profile profile = read(fixture("mingw.txt"));
  EXPECT_EQ(25769803794U, functionNamed(profile, "printf(char const*, ...)").calls);
  EXPECT_EQ(11U, profile.arcs.size());
}

/* -------------------------------- Excerpts -------------------------------- */

struct ReadCase {
  const char *name;
  std::string blocks;
  std::vector<std::string> arcs;
  // What the profile holds of its functions and cycles, as summary() says,
  // where the case is about their times or calls.
  std::string summary = {};
};

std::ostream &operator<<(std::ostream &out, const ReadCase &c) { return out << c.name; }

class ExcerptTest : public testing::TestWithParam<ReadCase> {};

// Tests that every arc of the excerpt is read, in the order of its callers'
// lines, and its functions' and cycles' times and calls.
TEST_P(ExcerptTest, ReadsEveryArc) {
  const Profile profile = read(table(GetParam().blocks));
  EXPECT_EQ(GetParam().arcs, arcsOf(profile));
  if (!GetParam().summary.empty()) {
    EXPECT_EQ(GetParam().summary, summary(profile));
  }
}

const std::string racineCarreBlock =
    "                0.00    0.00       2/24          main [6]\n"
    "                0.00    0.00       6/24          racineCarreTab(int const*, int) [12]\n"
    "                0.00    0.00      16/24          TriSpecial(int const*, int) [11]\n"
    "[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
    "-----------------------------------------------\n";

// The arcs of racineCarreBlock.
const std::vector<std::string> racineCarreArcs = {
    "main -> racineCarre(int) 2", "racineCarreTab(int const*, int) -> racineCarre(int) 6",
    "TriSpecial(int const*, int) -> racineCarre(int) 16"};

const std::string callerStart = "                0.00    0.00       1/1           ";

// The name of n's that makes a caller's line `length` characters long.
std::string nameFilling(std::size_t length) {
  std::string name(length - callerStart.size() - 4, 'n');
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Excerpts, ExcerptTest,
    testing::ValuesIn(std::vector<ReadCase>{
        {"EmptyTable", "", {}},
        {"WindowsLineEnds",
         "                0.00    0.00       2/2           main [6]\r\n"
         "[11]     0.0    0.00    0.00       2         TriSpecial(int const*, int) [11]\r\n"
         "-----------------------------------------------\r\n",
         {"main -> TriSpecial(int const*, int) 2"}},
        // A callee's line repeats the arc that its own block gives.
        {"CalleeLinesRepeatArcs",
         "                                                 <spontaneous>\n"
         "[1]    100.0    0.29    1.00                 main [1]\n"
         "                1.00    0.00       3/3           burn(long) [2]\n"
         "-----------------------------------------------\n"
         "                1.00    0.00       3/3           main [1]\n"
         "[2]     77.5    1.00    0.00       3         burn(long) [2]\n"
         "-----------------------------------------------\n",
         {"main -> burn(long) 3"}},
        // A cycle's callers' lines repeat the arcs into its members, whose
        // calls it gives with those from themselves.
        {"WholeCycleWithCallers",
         "                0.00    0.00       1/1           main [1]\n"
         "[2]      0.0    0.00    0.00       1+2       <cycle 1 as a whole> [2]\n"
         "                0.00    0.00       2+3           a <cycle 1> [3]\n"
         "-----------------------------------------------\n"
         "                                   1             b <cycle 1> [4]\n"
         "                0.00    0.00       1/1           main [1]\n"
         "[3]      0.0    0.00    0.00       2         a <cycle 1> [3]\n"
         "                                   1             b <cycle 1> [4]\n"
         "-----------------------------------------------\n"
         "                                   1             a <cycle 1> [3]\n"
         "[4]      0.0    0.00    0.00       1         b <cycle 1> [4]\n"
         "-----------------------------------------------\n",
         {"b -> a 1", "main -> a 1", "a -> b 1"}},
        {"NameOfAMegabyte",
         "                0.00    0.00       1/1           " + std::string(1000000, 'n') +
             "() [6]\n"
             "[8]      0.0    0.00    0.00       1         racineCarre(int) [8]\n",
         {std::string(1000000, 'n') + "() -> racineCarre(int) 1"}},
        // The longest line taken, which ends with its '\n' one byte later.
        {"LineOfTheLongestLength",
         callerStart + nameFilling(maxLineLength) +
             " [6]\n[8]      0.0    0.00    0.00       1         racineCarre(int) [8]\n",
         {nameFilling(maxLineLength) + " -> racineCarre(int) 1"}},
        // Indices on either side of 2^20, where the reader stops keeping
        // them by their number, and the largest, are found again alike.
        {"IndicesOfEveryMagnitude",
         "                0.00    0.00       1/3           main [1048575]\n"
         "                0.00    0.00       1/3           f [18446744073709551615]\n"
         "                0.00    0.00       1/3           h [1048576]\n"
         "[1048577]  0.0    0.00    0.00       3         g [1048577]\n"
         "                0.00    0.00       1/1           f [18446744073709551615]\n"
         "-----------------------------------------------\n"
         "                0.00    0.00       1/1           g [1048577]\n"
         "[18446744073709551615] 0.0 0.00 0.00 1       f [18446744073709551615]\n"
         "                0.00    0.00       1/3           g [1048577]\n"
         "-----------------------------------------------\n",
         {"main -> g 1", "f -> g 1", "h -> g 1", "g -> f 1"}},
        // Times as gprof prints them in any column.
        {"TimesOfEveryWidth",
         "             1234.50   10.00       1/1           main [6]\n"
         "[8]    100.0 1234.50   10.00       1         racineCarre(int) [8]\n",
         {"main -> racineCarre(int) 1"},
         "main calls none+0 self 0 children 0\n"
         "racineCarre(int) calls 1+0 self 1234.5 children 10 block\n"},
        {"TimesOfASecondAndMore",
         "                1.50   10.00       1/1           main [6]\n"
         "[8]     95.0   10.00    1.50       1         racineCarre(int) [8]\n",
         {"main -> racineCarre(int) 1"},
         "main calls none+0 self 0 children 0\n"
         "racineCarre(int) calls 1+0 self 10 children 1.5 block\n"},
        // A cycle's own block gives its time, its members' self time too.
        {"WholeCycleWithSelfTime",
         "[2]     50.0    0.25    0.50       1+2       <cycle 1 as a whole> [2]\n"
         "                0.25    0.50       1+2           a <cycle 1> [3]\n"
         "-----------------------------------------------\n"
         "                                   2             a <cycle 1> [3]\n"
         "[3]     50.0    0.25    0.50       1+2       a <cycle 1> [3]\n"
         "                                   2             a <cycle 1> [3]\n"
         "-----------------------------------------------\n",
         {"a -> a 2"},
         "a calls 1+2 self 0.25 children 0.5 cycle 0 block\n"
         "cycle 1: 1+2 calls, self 0.25 children 0.5, members a\n"},
        // The table ends at a line of blanks alone, as at an empty one.
        {"TableEndedByEightSpaces", racineCarreBlock + "        \n" + "no line of a call graph\n",
         racineCarreArcs},
        // What follows the table is not read: here a line that no call
        // graph could hold.
        {"LineBeyondTheLongestAfterTheTable",
         racineCarreBlock + "\n" + std::string(maxLineLength + 1, 'x') + "\n", racineCarreArcs},
    }),
    testing::PrintToStringParamName());

// Tests that a table of thousands of functions, each called by the one
// before, is read whole, with each function found again by its index.
TEST(LargeTableTest, ReadsThousandsOfFunctions) {
  constexpr int functions = 5000;
  std::string blocks;
  for (int i = 1; i <= functions; ++i) {
    blocks += "                0.00    0.00       1/1           f" + std::to_string(i - 1) + " [" +
              std::to_string(i) + "]\n[" + std::to_string(i + 1) +
              "]      0.0    0.00    0.00       1         f" + std::to_string(i) + " [" +
              std::to_string(i + 1) + "]\n-----------------------------------------------\n";
  }
  const Profile profile = read(table(blocks));
  ASSERT_EQ(static_cast<std::size_t>(functions + 1), profile.functions.size());
  ASSERT_EQ(static_cast<std::size_t>(functions), profile.arcs.size());
  // Each name is appended to its "f": GCC 12 at -O3 takes "f" + std::to_string(i)
  // for a copy onto itself (-Wrestrict).
  for (int i = 0; i < functions; ++i) {
    const Arc &arc = profile.arcs[static_cast<std::size_t>(i)];
    ASSERT_EQ(std::string("f").append(std::to_string(i)), profile.functions[arc.caller].name);
    ASSERT_EQ(std::string("f").append(std::to_string(i + 1)), profile.functions[arc.callee].name);
  }
}

/* -------------------------------- Errors --------------------------------- */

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
  } catch (const ProfileError &error) {
    EXPECT_NE(std::string::npos, std::string(error.what()).find(GetParam().message))
        << error.what();
  }
}

// A caller's line, in the table's first block, line 7, with the given time
// fields and name.
std::string callerLine(const std::string &times, const std::string &name) {
  return table("                " + times + "       2/24          " + name + "\n");
}

const std::string notALine = "line 7 of gprof's output is not a line of a call graph";

INSTANTIATE_TEST_SUITE_P(
    Excerpts, MalformedOutputTest,
    testing::ValuesIn(std::vector<MalformedCase>{
        {"CountWithoutTotal", table("                0.00    0.00       2/          main [6]\n"),
         notALine + " as gprof -b prints it: \"                0.00    0.00       2/          "
                    "main [6]\""},
        {"CountBeyond64Bits",
         table("                0.00    0.00 18446744073709551616/24  main [6]\n"),
         "line 7 of gprof's output has a count too large for 64 bits"},
        {"TimeWithALetter", callerLine("0.x0    0.00", "main [6]"), notALine},
        {"TimeWithoutUnits", callerLine(".5    0.00", "main [6]"), notALine},
        {"TimeWithoutFraction", callerLine("0.00    1.", "main [6]"), notALine},
        {"IndexUnclosed", callerLine("0.00    0.00", "main [66"), notALine},
        {"IndexEmpty", callerLine("0.00    0.00", "main []"), notALine},
        {"IndexGluedToTheName", callerLine("0.00    0.00", "main[6]"), notALine},
        {"IndexGluedToANameOfOneCharacter", callerLine("0.00    0.00", "m6]"), notALine},
        {"NameWithoutIndex", callerLine("0.00    0.00", "main"), notALine},
        {"EmptyName", callerLine("0.00    0.00", " [6]"),
         "line 7 of gprof's output has no function name"},
        // Found by the fuzz target: the quote shows control characters as '?'.
        {"ControlCharactersInAName",
         table("                0.00    0.00       2/24  \x10\x10\x10 main [6]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's: "
         "\"                0.00    0.00       2/24  ??? main [6]\""},
        {"LinesGluedTogether",
         table("                0.00    0.00       2/24          main [6]"
               "                0.00    0.00       6/24          racineCarreTab(int const*, int) "
               "[12]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's"},
        {"TwoNamesUnderOneIndex",
         table("                0.00    0.00       2/24          main [6]\n"
               "                0.00    0.00       2/24          start [6]\n"),
         "line 8 of gprof's output gives the index of another function a second name"},
        {"TwoNamesUnderOneFarIndex",
         table("                0.00    0.00       2/24          main [2000000]\n"
               "                0.00    0.00       2/24          start [2000000]\n"),
         "line 8 of gprof's output gives the index of another function a second name"},
        {"OneIndexInAndOutOfACycle",
         table("                0.00    0.00       2/24          main [6]\n"
               "                0.00    0.00       2/24          main <cycle 1> [6]\n"),
         "line 8 of gprof's output gives the index of another function a second name"},
        {"SpontaneousWithoutItsFunction",
         table("                                                 <spontaneous>\n"
               "-----------------------------------------------\n"),
         "line 8 of gprof's output ends a block that has no function line"},
        {"OneIndexInTwoCycles",
         table("                0.00    0.00       2/24          f <cycle 1> [3]\n"
               "                0.00    0.00       2/24          f <cycle 2> [3]\n"),
         "line 8 of gprof's output gives the index of another function a second name"},
        {"OwnLineEndingInTwoNumbers",
         table("[2]      0.0    0.00    0.00       1         f [1 2]\n"), notALine},
        {"TimeWithAComma", callerLine("0,35    0.00", "main [6]"), notALine},
        {"DeleteInAName", table("                0.00    0.00       2/24          ma\x7fin [6]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's: "
         "\"                0.00    0.00       2/24          ma?in [6]\""},
        {"LineEndingInAVerticalTab",
         table("                0.00    0.00       2/24          main [6]\x0b\n"),
         notALine + " as gprof -b prints it: \"                0.00    0.00       2/24          "
                    "main [6]?\""},
        // Quoted whole, without "...": it is not longer than a quote.
        {"LineOf80Characters", table(std::string(80, 'x') + "\n"),
         notALine + " as gprof -b prints it: \"" + std::string(80, 'x') + "\""},
        {"SpontaneousAfterTheFunctionLine",
         table("[1]    100.0    0.29    1.00                 main [1]\n"
               "                                                 <spontaneous>\n"),
         "line 8 of gprof's output is not a line of a call graph"},
        {"BlockWithoutItsFunction",
         table("                0.00    0.00       2/24          main [6]\n"
               "-----------------------------------------------\n"),
         "line 8 of gprof's output ends a block that has no function line"},
        {"TwoFunctionsInOneBlock",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
               "[9]      0.0    0.00    0.00       5         allocateIntegers(int) [9]\n"),
         "line 8 of gprof's output is a second function line in one block"},
        {"TwoBlocksOfOneFunction",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
               "-----------------------------------------------\n"
               "[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"),
         "line 9 of gprof's output is a second block of the same function"},
        {"FunctionLineOfAnotherIndex",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [9]\n"), notALine},
        {"RecursionWithoutItsCount",
         table("[8]      0.0    0.00    0.00       3+        f(int) [8]\n"),
         "line 7 of gprof's output has no function name, or one that is not gprof's"},
        {"TimedLineWithoutTotalOutsideACycle",
         table("[8]      0.0    0.00    0.00      24         racineCarre(int) [8]\n"
               "                0.00    0.00      16          allocateIntegers(int) [9]\n"),
         "line 8 of gprof's output is not a line of a call graph"},
        {"CycleWithoutNumber",
         table("                0.00    0.00       2/24          main <cycle x> [6]\n"), notALine},
        {"CycleAsACaller",
         table("                0.00    0.00       2/24          <cycle 1 as a whole> [6]\n"),
         notALine},
        {"FunctionUnderACyclesIndex",
         table("[2]      0.0    0.00    0.00       1+2       <cycle 1 as a whole> [2]\n"
               "-----------------------------------------------\n"
               "                0.00    0.00       2/24          main [2]\n"),
         "line 9 of gprof's output gives a function the index of a cycle"},
        {"TextAfterTheBlockEnd",
         table(racineCarreBlock.substr(0, racineCarreBlock.size() - 1) + " main [6]\n"),
         "line 11 of gprof's output is not a line of a call graph"},
        {"FlatProfileOnly",
         "Flat profile:\n\nEach sample counts as 0.01 seconds.\n no time accumulated\n",
         "gprof's output holds no call graph"},
        // A program's gmon.out itself, and binary files, which hold NULs.
        {"GmonOut", std::string("gmon\x01\0\0\0\0\0\0\0\0\0\0\0\0\x10\x40\0\0\0\0\0", 22),
         "this is a profile as a program writes it (gmon.out), not gprof's output of it: run "
         "gprof PROGRAM gmon.out | call-graph dot"},
        // A MinGW-w64 program's gmon.out: its version, 0x51879, after the
        // 64-bit header's two addresses and size, or the 32-bit one's.
        {"MinGW64GmonOut",
         std::string("\x10\x15\0\x40\x01\0\0\0\x20\x8d\0\x40\x01\0\0\0\x30\x3c\0\0"
                     "\x79\x18\x05\0\x64\0\0\0",
                     28),
         "this is a 64-bit MinGW-w64 program's gmon.out, not gprof's output of it: run mend-gmon "
         "gmon.out, then x86_64-w64-mingw32-gprof PROGRAM.exe gmon.out | call-graph dot"},
        {"MinGW32GmonOut",
         std::string("\x10\x15\x40\0\x20\x8d\x40\0\x30\x3c\0\0\x79\x18\x05\0\x64\0\0\0"
                     "\0\0\0\0",
                     24),
         "this is a 32-bit MinGW-w64 program's gmon.out, not gprof's output of it: run "
         "i686-w64-mingw32-gprof PROGRAM.exe gmon.out | call-graph dot"},
        {"Executable",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0",
                     12),
         "this is not text, as gprof's output is: run gprof PROGRAM gmon.out | call-graph dot"},
        {"NulInTheFlatProfile",
         "Flat profile:\n\nEach sample counts as 0.01 seconds.\n" + std::string(1, '\0') + "\n",
         "this is not text, as gprof's output is"},
        {"LineOf100000Characters", table(std::string(100000, 'x') + "\n"),
         notALine + " as gprof -b prints it: \"" + std::string(80, 'x') + "...\""},
        {"LineBeyondTheLongest", table(std::string(maxLineLength + 1, ' ') + "\n"),
         "line 7 is longer than 1048576 characters"},
        {"CutInsideABlock",
         table(racineCarreBlock)
             .substr(0, table(racineCarreBlock).find("racineCarre(int) [8]") + 5),
         "gprof's output ends at line 10, inside its call graph: it was cut off"},
        {"CutAtABlockEnd", table(racineCarreBlock).substr(0, table(racineCarreBlock).find('\f')),
         "gprof's output ends at line 11, inside its call graph: it was cut off"},
        {"TableWithoutItsHeader",
         "\t\t\tCall graph\n\n"
         "[1]    100.0    0.00    0.00                 main [1]\n"
         "-----------------------------------------------\n\f\n",
         "line 3 of gprof's output is a row of its call graph, whose header line (\"index % "
         "time    self  children    called     name\") is missing"},
        {"CutBeforeTheTable", "\t\t\tCall graph\n\n\ngranularity: each sample hit",
         "gprof's output ends at line 4, inside its call graph: it was cut off"},
    }),
    testing::PrintToStringParamName());

// The profile read from `gprofOutput`, or nothing when it is an error.
std::optional<Profile> profileRead(const std::string &gprofOutput) {
  try {
    return read(gprofOutput);
  } catch (const ProfileError &) {
    return std::nullopt;
  }
}

// Where the line that ends the table of `gprofOutput` ends, its '\n' included:
// the first line after the column titles that is empty or a form feed.
std::size_t endOfTable(const std::string &gprofOutput) {
  std::size_t start = gprofOutput.find('\n', gprofOutput.find("index % time")) + 1;
  for (;;) {
    const std::size_t end = gprofOutput.find('\n', start);
    const std::string line = gprofOutput.substr(start, end - start);
    if (line.empty() || line == "\f") {
      return end + 1;
    }
    start = end + 1;
  }
}

// The first cut of `whole` that reads as it should not, or "": cut before
// the table ends it is an error, cut after it the whole profile.
std::string misreadCut(const std::string &whole) {
  const std::vector<std::string> arcs = arcsOf(read(whole));
  const std::size_t tableEnd = endOfTable(whole);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::optional<Profile> prefix = profileRead(whole.substr(0, length));
    const bool asItShould = length < tableEnd ? !prefix : prefix && arcsOf(*prefix) == arcs;
    if (!asItShould) {
      return "cut after " + std::to_string(length) + " bytes";
    }
  }
  return "";
}

// Tests that gprof's output cut anywhere is either read whole (the cut falls
// after the table) or an error, never a profile with arcs missing.
TEST(CutOutputTest, EveryPrefixGivesEveryArcOrAnError) {
  for (const char *name : {"linux.txt", "cycles.txt", "cycles-full.txt", "engine.txt"}) {
    EXPECT_EQ("", misreadCut(fixture(name))) << name;
  }
}

// A stream of `text`, then `fillerBytes` of gprof's explanations, a block at
// a time, then a read error, as a failing disk gives.
class ErrorAfter : public std::streambuf {
 public:
  ErrorAfter(std::string text, std::size_t fillerBytes)
      : text_(std::move(text)), fillerLeft_(fillerBytes) {}

 protected:
  int_type underflow() override {
    if (!textGiven_) {
      textGiven_ = true;
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    } else if (fillerLeft_ > 0) {
      const std::size_t size = std::min(fillerLeft_, filler_.size());
      fillerLeft_ -= size;
      setg(filler_.data(), filler_.data(), filler_.data() + size);
    } else {
      // The stream takes it for a failure to read, and goes bad.
      throw std::ios_base::failure("the disk failed");
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  std::size_t fillerLeft_;
  bool textGiven_ = false;
  std::string filler_ = std::string(std::size_t{1} << 16, 'x') + "\n";
};

// Tests that a read error after the call graph, beyond the end of any block
// that a reader takes at once, is never met: nothing after the graph is
// read.
TEST(ReadErrorTest, IsNeverMetAfterTheCallGraph) {
  ErrorAfter failing(table(racineCarreBlock), std::size_t{16} << 20U);
  std::istream in(&failing);
  EXPECT_EQ(3U, readProfile(in).arcs.size());
}

// Tests that a read error, as reading /proc/self/mem from its start gives,
// is an error and not the end of the output.
TEST(ReadErrorTest, IsAnError) {
  std::ifstream memory("/proc/self/mem", std::ios::binary);
  if (!memory) {
    GTEST_SKIP() << "this system has no /proc/self/mem";
  }
  try {
    readProfile(memory);
    ADD_FAILURE() << "no error for a read error";
  } catch (const ProfileError &error) {
    // Linux says EIO; Wine, which maps the file, EINVAL: the system's own words.
    const std::string said = error.what();
    const std::string prefix = "could not be read to its end: ";
    EXPECT_EQ(prefix, said.substr(0, prefix.size()));
    EXPECT_LT(prefix.size() + 5, said.size()) << said;
  }
}

}  // namespace
