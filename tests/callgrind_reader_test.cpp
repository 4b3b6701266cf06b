// callgrind_reader_test.cpp: tests of the reader of callgrind's profiles,
// on profiles that callgrind recorded of small programs (tests/callgrind/,
// whose sources say how) and on excerpts of the format.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gprof_output.h"
#include "profile_reader.h"
#include "weights.h"

namespace {

// A profile that callgrind recorded, from tests/callgrind/.
std::string recorded(const std::string &name) {
  return textOf(std::string(CALLGRIND_FIXTURES) + "/" + name);
}

// The profile that the texts hold together, named as `names` says (a, b,
// ... where left out), read with `options`; throws as the reader does.
Profile readAll(const std::vector<std::string> &texts, const ReadOptions &options = {},
                std::vector<std::string> names = {}) {
  std::vector<std::unique_ptr<std::istringstream>> streams;
  std::vector<ProfileInput> inputs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    streams.push_back(std::make_unique<std::istringstream>(texts[i]));
    inputs.push_back({*streams.back(),
                      i < names.size() ? names[i] : std::string(1, static_cast<char>('a' + i))});
  }
  return readProfile(inputs, options);
}

// The message of the error that reading the texts gives, or "" where it
// gives none.
std::string errorOf(const std::vector<std::string> &texts, const ReadOptions &options = {}) {
  try {
    readAll(texts, options);
  } catch (const ProfileError &error) {
    return error.what();
  }
  return "";
}

// The function's name, and the last part of its object's where another
// function has its name: "twice(int) in libnames.so".
std::string nameOf(const Profile &profile, std::size_t f) {
  const Function &function = profile.functions[f];
  const bool shared =
      std::count_if(profile.functions.begin(), profile.functions.end(),
                    [&](const Function &other) { return other.name == function.name; }) > 1;
  const std::string_view object = function.object.substr(function.object.rfind('/') + 1);
  return std::string(function.name) + (shared ? " in " + std::string(object) : std::string());
}

// The arcs as "caller -> callee count", in the profile's order, of those
// between the given functions (all where none are given).
std::vector<std::string> arcsOf(const Profile &profile,
                                const std::vector<std::string> &among = {}) {
  std::vector<std::string> arcs;
  const auto listed = [&](const std::string &name) {
    return among.empty() || std::find(among.begin(), among.end(), name) != among.end();
  };
  for (const Arc &arc : profile.arcs) {
    const std::string caller = nameOf(profile, arc.caller);
    const std::string callee = nameOf(profile, arc.callee);
    if (listed(caller) && listed(callee)) {
      arcs.push_back(caller);
      arcs.back().append(" -> ").append(callee).append(" ").append(std::to_string(arc.count));
    }
  }
  return arcs;
}

// The position of the function of that name (and object, where one is
// given), which the test needs.
std::size_t positionOf(const Profile &profile, const std::string &name,
                       const std::string &object = "") {
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    if (function.name == name && (object.empty() || function.object.ends_with(object))) {
      return f;
    }
  }
  ADD_FAILURE() << "no function " << name << " in " << object;
  return 0;
}

// What the profile holds of each function and cycle, one a line: "NAME
// calls N+M self S children C [cycle K]", "cycle K: N+M calls, self S
// children C, members A B".
std::string summary(const Profile &profile) {
  std::ostringstream out;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    const Function &function = profile.functions[f];
    out << nameOf(profile, f) << " calls "
        << (function.calls ? std::to_string(*function.calls) : "none") << '+' << function.selfCalls
        << " self " << function.self << " children " << function.children
        << (function.cycle != noCycle ? " cycle " + std::to_string(function.cycle + 1) : "")
        << '\n';
  }
  for (const Cycle &cycle : profile.cycles) {
    out << "cycle " << cycle.number << ": " << cycle.calls << '+' << cycle.internalCalls
        << " calls, self " << cycle.self << " children " << cycle.children << ", members";
    for (const std::size_t member : cycle.members) {
      out << ' ' << nameOf(profile, member);
    }
    out << '\n';
  }
  return out.str();
}

// The program's own functions in recursion.c's profiles.
const std::vector<std::string> recursionFunctions = {"main", "worker", "burn", "even", "odd",
                                                     "fact", "ping",   "pong", "pang"};

// The arcs between recursion.c's own functions, whatever the options
// (its recursion levels are one function).
const std::vector<std::string> recursionArcs = {
    "even -> burn 32", "even -> odd 22",  "pong -> pang 3", "worker -> fact 1", "main -> even 10",
    "main -> odd 10",  "main -> fact 10", "main -> ping 1", "fact -> burn 28",  "fact -> fact 17",
    "ping -> pong 3",  "pang -> ping 3",  "odd -> burn 32", "odd -> even 22"};

/* ----------------------------- Recorded runs ------------------------------ */

// The members of each of the profile's cycles by name, in the order of
// their names, and the cycles in the order of their members.
std::vector<std::vector<std::string>> cyclesOf(const Profile &profile) {
  std::vector<std::vector<std::string>> cycles;
  for (const Cycle &cycle : profile.cycles) {
    std::vector<std::string> members(cycle.members.size());
    std::transform(cycle.members.begin(), cycle.members.end(), members.begin(),
                   [&](std::size_t member) { return nameOf(profile, member); });
    std::sort(members.begin(), members.end());
    cycles.push_back(std::move(members));
  }
  std::sort(cycles.begin(), cycles.end());
  return cycles;
}

// A recorded profile of recursion.c, one file or several, and its total.
struct RecordedCase {
  std::string name;
  std::vector<std::string> files;
  double total;
};

std::ostream &operator<<(std::ostream &out, const RecordedCase &c) { return out << c.name; }

class RecordedRunTest : public testing::TestWithParam<RecordedCase> {};

// Checks that the profile is callgrind's of recursion.c, by instructions,
// read without a warning, and that its total is `total`, its functions'
// own costs added up.
void expectRecursionRun(const Profile &profile, double total) {
  EXPECT_EQ(ProfileFormat::callgrind, profile.format);
  EXPECT_EQ("Ir", profile.unit);
  EXPECT_EQ("./recursion", profile.program);
  EXPECT_EQ(total, profile.total);
  EXPECT_TRUE(profile.warnings.empty());
  EXPECT_EQ(total, std::accumulate(
                       profile.functions.begin(), profile.functions.end(), 0.0,
                       [](double sum, const Function &function) { return sum + function.self; }));
}

// Tests that the profile that callgrind records under each of its options
// gives the program's calls with their counts, its recursion levels as one
// function calling itself, its two cycles, and its total, summed over
// parts and files.
TEST_P(RecordedRunTest, ReadsCallsCyclesAndTotal) {
  std::vector<std::string> texts(GetParam().files.size());
  std::transform(GetParam().files.begin(), GetParam().files.end(), texts.begin(), recorded);
  const Profile profile = readAll(texts);
  expectRecursionRun(profile, GetParam().total);
  std::vector<std::string> arcs = arcsOf(profile, recursionFunctions);
  std::vector<std::string> expected = recursionArcs;
  // The order of the arcs is that of their first calls, which differs
  // with the options.
  std::sort(arcs.begin(), arcs.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, arcs);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"even", "odd"}, {"pang", "ping", "pong"}}),
            cyclesOf(profile));
  const Function &fact = profile.functions[positionOf(profile, "fact")];
  EXPECT_EQ(11U, fact.calls);
  EXPECT_EQ(17U, fact.selfCalls);
  EXPECT_EQ(noCycle, fact.cycle);
}

INSTANTIATE_TEST_SUITE_P(
    CallgrindsOptions, RecordedRunTest,
    testing::ValuesIn(std::vector<RecordedCase>{
        {"Default", {"recursion.out"}, 9700},
        {"CacheAndBranchSimulation", {"recursion-cache.out"}, 9700},
        {"JumpsAndInstructions", {"recursion-jumps.out"}, 9700},
        {"SeparateRecursionLevels", {"recursion-recs.out"}, 9700},
        {"NoCompression", {"recursion-plain.out"}, 9700},
        {"PartsOfOneFile", {"recursion-parts.out"}, 8048 + 1652},
        {"FileAThread", {"recursion-threads.out-01", "recursion-threads.out-02"}, 9489 + 211},
    }));

// A function's inclusive cost, and its per cent of the total, as
// callgrind_annotate --inclusive=yes prints them.
struct Inclusive {
  std::string function;
  std::string object;
  double cost;
  double percent;
};

// Checks that the function's total and self, in the profile and as its box
// is drawn, are what callgrind_annotate gives: its total measured, not
// estimated.
void expectInclusive(const Inclusive &expected, const Profile &profile, const Weights &weights) {
  SCOPED_TRACE(expected.function);
  const std::size_t f = positionOf(profile, expected.function, "/" + expected.object);
  const Function &function = profile.functions[f];
  EXPECT_EQ(expected.cost, function.self + function.children);
  EXPECT_NEAR(expected.percent, function.totalPercent.value_or(-1), 0.1);
  EXPECT_NEAR(expected.percent, weights.total[f], 0.1);
  EXPECT_FALSE(weights.estimatedTotal[f]);
  EXPECT_NEAR(100 * function.self / profile.total, function.selfPercent.value_or(-1), 1e-9);
}

// Tests that each function's total, outside recursion, is its inclusive
// cost as callgrind_annotate --inclusive=yes prints it, and so are its per
// cent and the total that its box is drawn with (to the 0.1 point), for the
// first event and for another one.
TEST(RecordedRunTest, GivesInclusiveCostsAsCallgrindAnnotateDoes) {
  const struct {
    std::string file;
    std::optional<std::string> event;
    double total;
    std::vector<Inclusive> functions;
  } runs[] = {
      {"recursion.out",
       std::nullopt,
       9700,
       {{"main", "recursion", 9489, 97.82},
        {"burn", "recursion", 2796, 28.82},
        {"fact", "recursion", 1071, 11.04},
        {"worker", "recursion", 211, 2.18},
        {"pthread_create@@GLIBC_2.34", "libc.so.6", 3520, 36.29},
        {"_dl_allocate_tls", "ld-linux-x86-64.so.2", 2101, 21.66},
        {"calloc", "libc.so.6", 1861, 19.19},
        {"__libc_start_main@@GLIBC_2.34", "libc.so.6", 9489, 97.82}}},
      {"recursion-cache.out",
       "Dr",
       2551,
       {{"main", "recursion", 2480, 97.22},
        {"burn", "recursion", 1120, 43.90},
        {"fact", "recursion", 370, 14.50},
        {"worker", "recursion", 71, 2.78}}},
      {"names.out",
       std::nullopt,
       969,
       {{"main", "names", 969, 100.0},
        {"libraryWork(char const*)", "libnames.so", 772, 79.67},
        {"(anonymous namespace)::twice(int)", "libnames.so", 324, 33.44},
        {"(anonymous namespace)::twice(int)", "names", 7, 0.72},
        {"shapes::Point::operator+(shapes::Point const&) const", "names", 24, 2.48},
        {"shapes::area(shapes::Point const&)", "names", 21, 2.17},
        {"Pair<int, char const*> combined<int, char const*>(int, char const*)", "names", 18, 1.86},
        {"shapes::area(int)", "names", 17, 1.75},
        {"shapes::area(int, int)", "names", 16, 1.65},
        {"double largest<double>(double, double)", "names", 12, 1.24}}},
  };
  for (const auto &run : runs) {
    SCOPED_TRACE(run.file);
    const Profile profile = readAll({recorded(run.file)}, {run.event});
    const Weights weights = weigh(profile);
    EXPECT_EQ(run.event.value_or("Ir"), profile.unit);
    EXPECT_EQ(run.total, profile.total);
    for (const Inclusive &expected : run.functions) {
      expectInclusive(expected, profile, weights);
    }
  }
}

// Tests that a C++ program's names are read whole, spaces, commas and
// parentheses included, that its static function of one name in the
// program and in its library is two functions, and that overloads are
// functions of their own; and that the same run recorded by instruction
// gives the same calls.
TEST(RecordedRunTest, ReadsCppNamesAndObjects) {
  std::vector<std::string> arcs = {
      "libraryWork(char const*) -> (anonymous namespace)::twice(int) in libnames.so 36",
      "shapes::area(int) -> (anonymous namespace)::twice(int) in names 1",
      "shapes::area(shapes::Point const&) -> shapes::area(int, int) 1",
      "main -> shapes::Point::operator+(shapes::Point const&) const 1",
      "main -> shapes::area(int) 1",
      "main -> shapes::area(int, int) 1",
      "main -> shapes::area(shapes::Point const&) 1",
      "main -> int largest<int>(int, int) 1",
      "main -> Pair<int, char const*> combined<int, char const*>(int, char const*) 1",
      "main -> libraryWork(char const*) 4",
      "main -> double largest<double>(double, double) 1",
      "(below main) in names -> __libc_start_main@@GLIBC_2.34 1",
      "0x000000000001aba0 -> (below main) in names 1",
      "(below main) in libc.so.6 -> main 1",
      "__libc_start_main@@GLIBC_2.34 -> (below main) in libc.so.6 1"};
  // The order of the arcs is that of their first calls, which differs
  // between the two recordings.
  std::sort(arcs.begin(), arcs.end());
  for (const char *file : {"names.out", "names-instr.out"}) {
    SCOPED_TRACE(file);
    const Profile profile = readAll({recorded(file)});
    std::vector<std::string> found = arcsOf(profile);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(arcs, found);
    const std::string twice = "(anonymous namespace)::twice(int)";
    EXPECT_NE(positionOf(profile, twice, "/libnames.so"), positionOf(profile, twice, "/names"));
    EXPECT_EQ(std::nullopt, profile.functions[positionOf(profile, "0x000000000001aba0")].calls);
    EXPECT_TRUE(profile.cycles.empty());
  }
}

// Tests that a part's totals: line is its end: a profile cut anywhere is an
// error, but where the cut falls between two parts, which reads the first.
TEST(CutProfileTest, EveryPrefixIsAnErrorOrWholeParts) {
  const std::string whole = recorded("recursion-parts.out");
  const std::string firstPartEnd = "totals: 8048\n";
  const std::size_t firstPart = whole.find(firstPartEnd) + firstPartEnd.size();
  const std::size_t secondPart = whole.find("part: 2");
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    std::optional<double> total;
    try {
      total = readAll({whole.substr(0, length)}).total;
    } catch (const ProfileError &) {
    }
    const std::optional<double> expected = length == whole.size() ? std::optional(9700.0)
                                           : length >= firstPart && length <= secondPart
                                               ? std::optional(8048.0)
                                               : std::nullopt;
    if (total != expected) {
      ADD_FAILURE() << "cut after " << length << " bytes";
      break;
    }
  }
}

/* -------------------------------- Excerpts -------------------------------- */

// The example of valgrind's documentation of the format, "3.1.4. Extended
// Example": main calls func1 once and func2 3 times, func1 calls func2
// twice.
const std::string extendedExample =
    "# callgrind format\n"
    "events: Instructions\n"
    "\n"
    "fl=file1.c\n"
    "fn=main\n"
    "16 20\n"
    "cfn=func1\n"
    "calls=1 50\n"
    "16 400\n"
    "cfi=file2.c\n"
    "cfn=func2\n"
    "calls=3 20\n"
    "16 400\n"
    "\n"
    "fn=func1\n"
    "51 100\n"
    "cfi=file2.c\n"
    "cfn=func2\n"
    "calls=2 20\n"
    "51 300\n"
    "\n"
    "fl=file2.c\n"
    "fn=func2\n"
    "20 700\n"
    "totals: 820\n";

const std::vector<std::string> extendedArcs = {"main -> func1 1", "main -> func2 3",
                                               "func1 -> func2 2"};

// The summary of extendedExample.
const std::string extendedSummary =
    "main calls none+0 self 20 children 800\n"
    "func1 calls 1+0 self 100 children 300\n"
    "func2 calls 5+0 self 700 children 0\n";

// An excerpt of a profile, and what the reader makes of it: its arcs, and
// its summary where the case is about its costs or calls.
struct ExcerptCase {
  std::string name;
  std::string profile;
  std::vector<std::string> arcs;
  std::string summary = {};
};

std::ostream &operator<<(std::ostream &out, const ExcerptCase &c) { return out << c.name; }

class ExcerptTest : public testing::TestWithParam<ExcerptCase> {};

// Tests that every call of the excerpt is read, with its count, and its
// functions' costs and calls.
TEST_P(ExcerptTest, ReadsEveryCall) {
  const Profile profile = readAll({GetParam().profile});
  EXPECT_EQ(GetParam().arcs, arcsOf(profile));
  if (!GetParam().summary.empty()) {
    EXPECT_EQ(GetParam().summary, summary(profile));
  }
  EXPECT_TRUE(profile.warnings.empty()) << profile.warnings.front();
}

// A profile of one part, whose events are `events` and whose total is
// `total`, with the given body.
std::string profileOf(const std::string &body, const std::string &total = "0",
                      const std::string &header = "events: Ir\n") {
  return "# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\npid: 12\ncmd:  ./a.out x\n"
         "part: 1\n\n" +
         header + "\n" + body + "\ntotals: " + total + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Excerpts, ExcerptTest,
    testing::ValuesIn(std::vector<ExcerptCase>{
        {"DocumentationsExample", extendedExample, extendedArcs, extendedSummary},
        // The same, with its names compressed, as the documentation gives it.
        {"CompressedNames",
         "# callgrind format\nevents: Instructions\n\nfl=(1) file1.c\nfn=(1) main\n16 20\n"
         "cfn=(2) func1\ncalls=1 50\n16 400\ncfi=(2) file2.c\ncfn=(3) func2\ncalls=3 20\n"
         "16 400\n\nfn=(2)\n51 100\ncfi=(2)\ncfn=(3)\ncalls=2 20\n51 300\n\nfl=(2)\nfn=(3)\n"
         "20 700\ntotals: 820\n",
         extendedArcs, extendedSummary},
        // Ids defined before any cost line, and used after.
        {"NamesDefinedFirst",
         "events: Instructions\nfl=(1) file1.c\nfl=(2) file2.c\nfn=(1) main\nfn=(2) func1\n"
         "fn=(3) func2\nfl=(1)\nfn=(1)\n16 20\ncfn=(2)\ncalls=1 50\n16 400\ncfi=(2)\ncfn=(3)\n"
         "calls=3 20\n16 400\nfn=(2)\n51 100\ncfi=(2)\ncfn=(3)\ncalls=2 20\n51 300\nfl=(2)\n"
         "fn=(3)\n20 700\ntotals: 820\n",
         extendedArcs, extendedSummary},
        // Positions by instruction and line, in hexadecimal, relative and
        // the same as the last; costs left out, and costs in hexadecimal.
        {"PositionsOfEveryForm",
         profileOf("fn=f\n0x80001234 90 1 7\n+3 * 5\n+1 +1 6 0x10\n-4 -2 1\n* *\n0x10 12\n"
                   "cfn=g\ncalls=2 0x20 +1\n* * 30 3\nfn=g\n0x20 13 30\n",
                   "43", "positions: instr line\nevents: Ir Dr\n"),
         {"f -> g 2"},
         "f calls none+0 self 13 children 30\ng calls 2+0 self 30 children 0\n"},
        // cob= and cfn= hold for the next call alone: the call after it is
        // of the caller's object, and needs a cfn= of its own.
        {"CalleesObjectForOneCall",
         profileOf("ob=(1) prog\nfn=(1) main\n1 1\ncob=(2) lib.so\ncfn=(2) f\ncalls=1 1\n1 5\n"
                   "cfn=(2)\ncalls=1 1\n1 7\nob=(2)\nfn=(2)\n1 5\nob=(1)\nfn=(2)\n1 7\n",
                   "13"),
         {"main -> f in lib.so 1", "main -> f in prog 1"}},
        // fi= and fe= change the file of the function, not the function.
        {"InlinedFiles",
         profileOf("fl=(1) a.c\nfn=(1) f\n1 1\nfi=(2) a.h\n2 2\nfe=(1)\n3 3\nfi=(2)\ncfn=(2) g\n"
                   "calls=1 5\n4 4\nfn=(2)\n5 4\n",
                   "10"),
         {"f -> g 1"},
         "f calls none+0 self 6 children 4\ng calls 1+0 self 4 children 0\n"},
        // callgrind's names: spaces, commas, '=' and parentheses, and
        // "(below main)", which is no id.
        {"NamesOfCpp",
         profileOf("fn=(below main)\n0 1\ncfn=(2) std::map<int, int>::operator=(std::map<int, "
                   "int> const&)\ncalls=1 0\n0 1\nfn=(3) (anonymous namespace)::f()\n0 1\n",
                   "2"),
         {"(below main) -> std::map<int, int>::operator=(std::map<int, int> const&) 1"}},
        // --separate-recs: f'2 and f'3 are f, whose calls to itself are an
        // arc to itself, with its cost.
        {"RecursionLevels",
         profileOf("fn=(1) main\n1 1\ncfn=(2) f\ncalls=1 1\n1 6\nfn=(2)\n1 1\ncfn=(3) f'2\n"
                   "calls=1 1\n1 5\nfn=(3)\n1 2\ncfn=(4) f'3\ncalls=1 1\n1 3\nfn=(4)\n1 3\n"
                   "cfn=(5) g'x\ncalls=1 1\n1 0\n",
                   "7"),
         {"main -> f 1", "f -> f 2", "f -> g'x 1"},
         "main calls none+0 self 1 children 6\nf calls 1+2 self 6 children 0\n"
         "g'x calls 1+0 self 0 children 0\n"},
        // --collect-jumps: jumps, their files and their position lines.
        {"Jumps",
         profileOf("fn=(1) main\n16 20\njump=3 +2\n* \njcnd=2/5 18\n+1\njcnd=1 4 18\n*\n"
                   "jfi=(1) other.c\njfl=(1)\njump=1 -2\n*\ncfn=(2) f\ncalls=1 1\n16 7\n",
                   "20"),
         {"main -> f 1"},
         "main calls none+0 self 20 children 7\nf calls 1+0 self 0 children 0\n"},
        // The header's lines of every kind, and comments.
        {"HeaderLines",
         "# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\npid: 12\ncmd: ./a.out\n"
         "part: 1\nthread: 2\n\ndesc: I1 cache: 32768 B, 64 B, 8-way associative\n"
         "desc: Trigger: Program termination\ndesc: Empty:\n\npositions: line\n"
         "event: Ir : Instruction Fetches\nevent: Sum = Ir + Dr\nevents: Ir Dr\nsummary: 3 1\n"
         "# a comment\nfn=f\n1 3 1\n# another\ntotals: 3 1\n",
         {},
         "f calls none+0 self 3 children 0\n"},
    }));

// Tests that the cost line after calls= is the call's, not the caller's,
// that costs of one function add up over its blocks and its parts, and the
// totals over parts; and that the first event is read, or the one asked for.
TEST(ExcerptTest, AddsUpPartsAndChoosesTheEvent) {
  const std::string part1 =
      "events: Ir Dr\nfn=(1) main\n1 10 1\ncfn=(2) f\ncalls=1 1\n1 100 50\nfn=(2)\n1 100 50\n"
      "fn=(1)\n2 5 0\ntotals: 115 51\n";
  const std::string part2 =
      "\npart: 2\nevents: Dr Ir\nfn=(2)\n1 1 2\nfn=(1)\ncfn=(2)\ncalls=2 1\n1 1 2\ntotals: 1 2\n";
  const Profile first = readAll({part1 + part2});
  EXPECT_EQ("Ir", first.unit);
  EXPECT_EQ(117, first.total);
  EXPECT_EQ("main calls none+0 self 15 children 102\nf calls 3+0 self 102 children 0\n",
            summary(first));
  const Profile second = readAll({part1 + part2}, {"Dr"});
  EXPECT_EQ("Dr", second.unit);
  EXPECT_EQ(52, second.total);
  EXPECT_EQ("main calls none+0 self 1 children 51\nf calls 3+0 self 51 children 0\n",
            summary(second));
  EXPECT_EQ((std::vector<std::string>{"main -> f 3"}), arcsOf(second));
}

// Tests that several files add up, each with ids of its own: the same id
// names other functions in each, and a function of one name and object is
// one function in all.
TEST(ExcerptTest, AddsUpFilesEachWithItsIds) {
  const Profile profile =
      readAll({profileOf("fn=(1) main\n1 1\ncfn=(2) f\ncalls=1 1\n1 2\nfn=(2)\n1 2\n", "3"),
               profileOf("fn=(1) f\n1 4\ncfn=(2) main\ncalls=1 1\n1 8\nfn=(2)\n1 8\n", "12"),
               profileOf("fn=(2) f\n1 1\n", "1")});
  EXPECT_EQ((std::vector<std::string>{"main -> f 1", "f -> main 1"}), arcsOf(profile));
  EXPECT_EQ(16, profile.total);
  EXPECT_EQ(2U, profile.functions.size());
  EXPECT_EQ("./a.out x", profile.program);
}

// Tests that a key that the reader does not know, of a later valgrind, is
// passed over with one warning for its first line, naming the file.
TEST(ExcerptTest, PassesOverUnknownKeysWithAWarning) {
  const Profile profile = readAll({profileOf("fn=main\n1 1\nxyz=3\nxyz=4\ncfn=f\ncalls=1 1\n1 1\n",
                                             "1", "events: Ir\nlater: 1\n"),
                                   profileOf("later: 2\nfn=main\nxyz=5\n1 1\n", "1")},
                                  {}, {"callgrind.out.1", "callgrind.out.2"});
  EXPECT_EQ((std::vector<std::string>{"main -> f 1"}), arcsOf(profile));
  EXPECT_EQ((std::vector<std::string>{
                "callgrind.out.1: line 9 of the callgrind profile has a key, \"later:\", that "
                "call-graph does not know: it passes over its lines",
                "callgrind.out.1: line 13 of the callgrind profile has a key, \"xyz=\", that "
                "call-graph does not know: it passes over its lines"}),
            profile.warnings);
}

/* --------------------------------- Cycles --------------------------------- */

// Tests that the cycles are the strongly connected components of the calls:
// an arc inside one carries no cost, an arc to itself and one that leaves
// it carry theirs; a member's children are what it passes out of the
// cycle; a cycle's totals are its members', and equal the calls into it.
TEST(CycleTest, FindsCyclesWithTheirTotals) {
  // main -> a -> b -> c -> a, b -> d -> d, c -> e -> f -> e, main -> e.
  const Profile profile = readAll(
      {profileOf("fn=(1) main\n1 1\ncfn=(2) a\ncalls=1 1\n1 34\ncfn=(6) e\ncalls=1 1\n1 6\n"
                 "fn=(2)\n1 5\ncfn=(3) b\ncalls=2 1\n1 30\n"
                 "fn=(3)\n1 5\ncfn=(4) c\ncalls=3 1\n1 20\ncfn=(5) d\ncalls=1 1\n1 10\n"
                 "fn=(4)\n1 10\ncfn=(2)\ncalls=1 1\n1 10\ncfn=(6)\ncalls=1 1\n1 4\n"
                 "fn=(5)\n1 10\ncfn=(5)\ncalls=4 1\n1 8\n"
                 "fn=(6)\n1 5\ncfn=(7) f\ncalls=1 1\n1 5\nfn=(7)\n1 5\ncfn=(6)\ncalls=1 1\n1 3\n",
                 "41")});
  EXPECT_EQ(
      "main calls none+0 self 1 children 40\n"
      "a calls 2+0 self 5 children 0 cycle 1\n"
      "e calls 3+0 self 5 children 0 cycle 2\n"
      "b calls 2+0 self 5 children 10 cycle 1\n"
      "c calls 3+0 self 10 children 4 cycle 1\n"
      "d calls 1+4 self 10 children 0\n"
      "f calls 1+0 self 5 children 0 cycle 2\n"
      "cycle 1: 1+6 calls, self 20 children 14, members a b c\n"
      "cycle 2: 2+2 calls, self 10 children 0, members e f\n",
      summary(profile));
  std::vector<std::optional<double>> costs(profile.arcs.size());
  std::transform(profile.arcs.begin(), profile.arcs.end(), costs.begin(),
                 [](const Arc &arc) { return arc.cost; });
  EXPECT_EQ((std::vector<std::optional<double>>{34, 6, std::nullopt, std::nullopt, 10, std::nullopt,
                                                4, 8, std::nullopt, std::nullopt}),
            costs);
  // The program's total is main's, a cycle's its arcs' from outside.
  EXPECT_DOUBLE_EQ(100, *profile.functions[0].totalPercent);
  EXPECT_DOUBLE_EQ(100 * 34.0 / 41, *profile.cycles[0].totalPercent);
  EXPECT_DOUBLE_EQ(100 * 10.0 / 41, *profile.cycles[1].totalPercent);
  EXPECT_DOUBLE_EQ(100 * 10.0 / 41, *profile.functions[5].totalPercent);
}

// Tests that a chain of calls as deep as a large program's is walked
// without a stack as deep, and a cycle around it found.
TEST(CycleTest, WalksAChainOfAHundredThousandCalls) {
  constexpr int depth = 100000;
  std::string body;
  for (int i = 0; i < depth; ++i) {
    body += "fn=(" + std::to_string(i) + ") f" + std::to_string(i) + "\n1 1\ncfn=(" +
            std::to_string((i + 1) % depth) + ")" +
            (i + 1 < depth ? " f" + std::to_string(i + 1) : "") + "\ncalls=1 1\n1 1\n";
  }
  const Profile profile = readAll({profileOf(body, std::to_string(depth))});
  ASSERT_EQ(1U, profile.cycles.size());
  EXPECT_EQ(static_cast<std::size_t>(depth), profile.cycles[0].members.size());
  EXPECT_EQ(static_cast<std::uint64_t>(depth), profile.cycles[0].internalCalls);
}

/* ------------------------------- Bad input -------------------------------- */

// An excerpt that the reader refuses, and the error that it gives.
struct MalformedCase {
  std::string name;
  std::string profile;
  std::string message;
};

std::ostream &operator<<(std::ostream &out, const MalformedCase &c) { return out << c.name; }

class MalformedProfileTest : public testing::TestWithParam<MalformedCase> {};

// Tests that a profile that the reader cannot take whole is one error,
// which names the file and the line and says what is wrong.
TEST_P(MalformedProfileTest, IsAnErrorNamingTheLine) {
  EXPECT_EQ(GetParam().message, errorOf({GetParam().profile}));
}

const std::string line10 = "a: line 10 of the callgrind profile ";

INSTANTIATE_TEST_SUITE_P(
    Excerpts, MalformedProfileTest,
    testing::ValuesIn(std::vector<MalformedCase>{
        {"CostBeforeAnyFunction", profileOf("fl=a.c\n1 2\n"),
         "a: line 11 of the callgrind profile comes before any fn= line, which names its "
         "function: \"1 2\""},
        {"CallWithoutCostLine", profileOf("fn=main\ncfn=f\ncalls=1 2\nfn=f\n"),
         "a: line 12 of the callgrind profile is a call with no cost line after it: "
         "\"calls=1 2\""},
        {"CallAtTheEnd", "events: Ir\nfn=main\ncfn=f\ncalls=1 2\n",
         "a: line 4 of the callgrind profile is a call with no cost line after it: "
         "\"calls=1 2\""},
        {"CallWithoutCallee", profileOf("fn=main\ncalls=1 2\n1 1\n"),
         "a: line 11 of the callgrind profile is a call with no cfn= line before it: "
         "\"calls=1 2\""},
        {"UndefinedFunctionId", profileOf("fn=(1) main\ncfn=(2)\ncalls=1 2\n1 1\n"),
         "a: line 11 of the callgrind profile names an id that no line before it defines: "
         "\"cfn=(2)\""},
        {"UndefinedObjectId", profileOf("ob=(3)\nfn=main\n"),
         line10 + "names an id that no line before it defines: \"ob=(3)\""},
        {"UndefinedFileId", profileOf("fn=main\nfi=(3)\n"),
         "a: line 11 of the callgrind profile names an id that no line before it defines: "
         "\"fi=(3)\""},
        {"IdGivenTwoNames", profileOf("fn=(1) main\nfn=(1) other\n"),
         "a: line 11 of the callgrind profile gives an id that names another name a second "
         "name: \"fn=(1) other\""},
        {"NoName", profileOf("fn=\n"), line10 + "names no name: \"fn=\""},
        {"LineOfNoKind", profileOf("fn=main\nmain 1 2\n"),
         "a: line 11 of the callgrind profile is not a line of a callgrind profile: "
         "\"main 1 2\""},
        {"KeyWithCapitals", profileOf("Fn=main\n"),
         line10 + "is not a line of a callgrind profile: \"Fn=main\""},
        {"CostNotANumber", profileOf("fn=main\n1 2x\n"),
         "a: line 11 of the callgrind profile is not a line of a callgrind profile: "
         "\"1 2x\""},
        {"PositionMissing", profileOf("fn=main\n1\n", "0", "positions: instr line\nevents: Ir\n"),
         "a: line 12 of the callgrind profile is not a line of a callgrind profile: \"1\""},
        {"CostBeyond64Bits", profileOf("fn=main\n1 18446744073709551616\n"),
         "a: line 11 of the callgrind profile has a number too large for 64 bits: "
         "\"1 18446744073709551616\""},
        {"HexadecimalBeyond64Bits", profileOf("fn=main\n0x10000000000000000 1\n"),
         "a: line 11 of the callgrind profile has a number too large for 64 bits: "
         "\"0x10000000000000000 1\""},
        {"MoreCostsThanEvents", profileOf("fn=main\n1 2 3\n"),
         "a: line 11 of the callgrind profile has more costs than its part has events: "
         "\"1 2 3\""},
        {"NoEvents", "# callgrind format\nfn=main\n1 2\ntotals: 2\n",
         "a: line 2 of the callgrind profile comes before the events: line of its part: "
         "\"fn=main\""},
        {"NoEventNamed", "# callgrind format\nevents:\n",
         "a: line 2 of the callgrind profile names no event: \"events:\""},
        {"EventOfControlCharacters", "# callgrind format\nevents: Ir\x01\xff Dr\n",
         "a: line 2 of the callgrind profile names an event by other than letters and digits: "
         "\"events: Ir?\xff Dr\""},
        {"EventOfPunctuation", "# callgrind format\nevents: Ir D-r\n",
         "a: line 2 of the callgrind profile names an event by other than letters and digits: "
         "\"events: Ir D-r\""},
        {"UnknownPosition", profileOf("", "0", "positions: byte\nevents: Ir\n"),
         "a: line 8 of the callgrind profile names a position that the format has not: "
         "\"positions: byte\""},
        {"LaterVersion", "# callgrind format\nversion: 2\n",
         "a: line 2 of the callgrind profile is of a version of the format that call-graph "
         "does not read: \"version: 2\""},
        {"PartWithoutTotals", "events: Ir\nfn=main\n1 2\n",
         "a: the callgrind profile ends at line 3, in a part without its totals: line: it was "
         "cut off"},
        {"HeaderOnly", "# callgrind format\nversion: 1\n",
         "a: the callgrind profile ends at line 2, before any events: line: it was cut off"},
        {"SecondPartAfterOneWithoutTotals", "events: Ir\nfn=main\n1 2\npart: 2\n",
         "a: line 4 of the callgrind profile starts a part after a part without its totals: "
         "line: it was cut off: \"part: 2\""},
        {"BodyAfterTotals", "events: Ir\nfn=main\n1 2\ntotals: 2\n1 2\n",
         "a: line 5 of the callgrind profile follows its part's totals: line, outside any "
         "part: \"1 2\""},
        {"TotalsWithoutEvents", "# callgrind format\ntotals: 2\n",
         "a: line 2 of the callgrind profile is the totals of a part that has no events: "
         "line: \"totals: 2\""},
        {"LastLineCut", "events: Ir\nfn=main\n1 2\ntotals: 2",
         "a: the callgrind profile ends in the middle of line 4: it was cut off"},
        {"Empty", "", "a: line 1: the input is empty, where a profile was due"},
        {"Binary", std::string("# callgrind format\n\0\0\x01", 22),
         "a: starts as a callgrind profile but is not text, as one is"},
    }));

// Tests that a NUL in a name, beyond the first bytes by which the file's
// form is known, is an error: no name holds one.
TEST(MalformedProfileTest, RefusesANulInAName) {
  const std::string comments(700, '#');
  std::string profile = "events: Ir\n";
  for (int i = 0; i < 100; ++i) {
    profile += comments + "\n";
  }
  profile += std::string("fn=ma\0in\n", 9);
  EXPECT_EQ("a: line 102 of the callgrind profile names a name that is not text: \"fn=ma?in\"",
            errorOf({profile}));
}

// Tests that the event asked for is one of every part's, or an error that
// lists the file's events; and that a file of another form among
// callgrind's is an error that names it.
TEST(MalformedProfileTest, NamesTheEventsAndTheFileOfAnotherForm) {
  const std::string cacheRun = recorded("recursion-cache.out");
  EXPECT_EQ(
      "a: has no event Cycles; its events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw Bc Bcm "
      "Bi Bim",
      errorOf({cacheRun}, {"Cycles"}));
  EXPECT_EQ("b: has no event Dr; its events: Ir",
            errorOf({cacheRun, recorded("recursion.out")}, {"Dr"}));
  EXPECT_EQ("b: this is not a callgrind profile, as a is",
            errorOf({cacheRun, fixture("linux.txt")}));
  EXPECT_EQ("b: line 1: the input is empty, where a profile was due", errorOf({cacheRun, ""}));
  // A long list of events is shown in part.
  const std::string many = "events: " + std::string(300, 'A') + " Ir\nfn=f\n1 1\ntotals: 1\n";
  EXPECT_EQ("a: has no event Cycles; its events: " + std::string(199, 'A') + "...",
            errorOf({many}, {"Cycles"}));
}

}  // namespace
