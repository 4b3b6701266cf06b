// call_graph_view_test.cpp: tests of what call-graph chooses to draw: the
// weights by time and by calls, through a cycle and for the calls that gprof
// gives no time, the thresholds and the limit, the callers that each drawn
// function keeps, --root and --leaf, and a list of a program's own functions.

#include "call_graph_view.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

std::string table(const std::string &blocks, const std::string &seconds = "no time propagated") {
  return "\t\t\tCall graph\n\ngranularity: each sample hit covers 2 byte(s) " + seconds +
         "\n\nindex % time    self  children    called     name\n" + blocks + "\f\n";
}

// main calls a twice and b once; a calls c three times, b once. No time was
// sampled.
const std::string diamond = table(
    "                0.00    0.00       2/2           main [1]\n"
    "[2]      0.0    0.00    0.00       2         a [2]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       1/1           main [1]\n"
    "[3]      0.0    0.00    0.00       1         b [3]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       3/4           a [2]\n"
    "                0.00    0.00       1/4           b [3]\n"
    "[4]      0.0    0.00    0.00       4         c [4]\n"
    "-----------------------------------------------\n");

// main calls x once; x and y call each other (x calls y twice, y calls x
// once), and y calls z four times.
const std::string cycleByCalls = table(
    "[2]      0.0    0.00    0.00       1+3       <cycle 1 as a whole> [2]\n"
    "                0.00    0.00       2             x <cycle 1> [3]\n"
    "                0.00    0.00       2             y <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "                                   1             y <cycle 1> [4]\n"
    "                0.00    0.00       1/1           main [1]\n"
    "[3]      0.0    0.00    0.00       2         x <cycle 1> [3]\n"
    "-----------------------------------------------\n"
    "                                   2             x <cycle 1> [3]\n"
    "[4]      0.0    0.00    0.00       2         y <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       4/4           y <cycle 1> [4]\n"
    "[5]      0.0    0.00    0.00       4         z [5]\n"
    "-----------------------------------------------\n");

// Two seconds sampled. main (0.20 s of its own) enters a cycle at e, which
// keeps nothing and calls m; m (0.20 s) calls i and, back, e; i (0.40 s)
// calls m back, and out (1.20 s), the way out of the cycle.
const std::string cycleByTime = table(
    "                                                 <spontaneous>\n"
    "[1]    100.0    0.20    1.80                 main [1]\n"
    "                0.00    1.80       4/4           e <cycle 1> [3]\n"
    "-----------------------------------------------\n"
    "[2]     90.0    0.60    1.20       4+75      <cycle 1 as a whole> [2]\n"
    "                0.00    0.00      14             e <cycle 1> [3]\n"
    "                0.20    0.00      45             m <cycle 1> [4]\n"
    "                0.40    1.20      20             i <cycle 1> [5]\n"
    "-----------------------------------------------\n"
    "                                  10             m <cycle 1> [4]\n"
    "                0.00    1.80       4/4           main [1]\n"
    "[3]      0.0    0.00    0.00      14         e <cycle 1> [3]\n"
    "                                  40             m <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "                                  40             e <cycle 1> [3]\n"
    "                                   5             i <cycle 1> [5]\n"
    "[4]     10.0    0.20    0.00      45         m <cycle 1> [4]\n"
    "                                  20             i <cycle 1> [5]\n"
    "                                  10             e <cycle 1> [3]\n"
    "-----------------------------------------------\n"
    "                                  20             m <cycle 1> [4]\n"
    "[5]     80.0    0.40    1.20      20         i <cycle 1> [5]\n"
    "                1.20    0.00      10/10          out [6]\n"
    "                                   5             m <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "                1.20    0.00      10/10          i <cycle 1> [5]\n"
    "[6]     60.0    1.20    0.00      10         out [6]\n"
    "-----------------------------------------------\n",
    "for 0.50% of 2.00 seconds");

// Each function's total, or each arc's weight, by gprof's name.
std::map<std::string, double> totals(const Profile &profile, const Weights &weights) {
  std::map<std::string, double> byName;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    byName[std::string(profile.functions[f].name)] = weights.total[f];
  }
  return byName;
}

std::map<std::string, double> arcWeights(const Profile &profile, const Weights &weights) {
  std::map<std::string, double> byArc;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    byArc[std::string(profile.functions[arc.caller].name) + "->" +
          std::string(profile.functions[arc.callee].name)] = weights.arcs[a];
  }
  return byArc;
}

// Expects the weights by name to be those given, to a millionth of a per cent.
void expectNear(const std::map<std::string, double> &expected,
                const std::map<std::string, double> &actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (const auto &[name, weight] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(actual.contains(name));
    EXPECT_NEAR(weight, actual.at(name), 1e-6);
  }
}

/* -------------------------------- By calls -------------------------------- */

// Tests that, without time, each call costs one, and a callee's cost goes to
// its callers in proportion to their calls: c's 4 go 3 to a and 1 to b.
TEST(WeighTest, ByCallsSharesACalleesCostAmongItsCallers) {
  const Profile profile = read(diamond);
  const Weights weights = weigh(profile);
  EXPECT_TRUE(weights.byCalls);
  EXPECT_DOUBLE_EQ(7, weights.program);
  const double call = 100.0 / 7;
  expectNear({{"main", 7 * call}, {"a", 5 * call}, {"b", 2 * call}, {"c", 4 * call}},
             totals(profile, weights));
  expectNear({{"main->a", 5 * call}, {"main->b", 2 * call}, {"a->c", 3 * call}, {"b->c", call}},
             arcWeights(profile, weights));
}

// Tests that, by calls, a cycle's 8 (its members' 4 calls and z's 4) flow in
// at x, which keeps its 2 calls and passes 6 to y; y's call back to x, half
// of x's calls, carries half of x.
TEST(WeighTest, ByCallsFollowsTheCostThroughACycle) {
  const Profile profile = read(cycleByCalls);
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(8, weights.program);
  expectNear({{"main", 100}, {"x", 100}, {"y", 75}, {"z", 50}}, totals(profile, weights));
  expectNear({{"main->x", 100}, {"x->y", 75}, {"y->x", 50}, {"y->z", 50}},
             arcWeights(profile, weights));
}

// Tests the edges of weighing by calls: a function that gprof counts 3 calls
// of, one of them from main and the rest from callers it does not know, costs
// main a third; a function's 5 calls of itself beside its 2 from others
// carry five sevenths of it; an arc of no calls carries nothing.
TEST(WeighTest, ByCallsSharesWhatGprofCounts) {
  const Profile profile = read(table(
      "                                                 <spontaneous>\n"
      "[1]      0.0    0.00    0.00                 main [1]\n"
      "                0.00    0.00       1/3           f [2]\n"
      "                0.00    0.00       0/2           g [3]\n"
      "-----------------------------------------------\n"
      "                0.00    0.00       1/3           main [1]\n"
      "[2]      0.0    0.00    0.00       3         f [2]\n"
      "-----------------------------------------------\n"
      "                                   5             g [3]\n"
      "                0.00    0.00       0/2           main [1]\n"
      "[3]      0.0    0.00    0.00       2+5       g [3]\n"
      "                                   5             g [3]\n"
      "-----------------------------------------------\n"));
  const Weights weights = weigh(profile);
  // Each call costs one: f's 3 and g's 7 make the program's 10.
  EXPECT_DOUBLE_EQ(10, weights.program);
  expectNear({{"main", 10}, {"f", 30}, {"g", 70}}, totals(profile, weights));
  expectNear({{"main->f", 10}, {"main->g", 0}, {"g->g", 50}}, arcWeights(profile, weights));
}

/* -------------------------------- By time --------------------------------- */

// Tests the flow through a cycle worked out by hand: main's 90% enter at e,
// which keeps nothing and passes it all to m; m keeps its 10% and passes 80%
// to i, which keeps 80%, sending 60% out to out. The calls back carry their
// share of their callee's calls: m's 10 of e's 14, i's 5 of m's 45.
TEST(WeighTest, ByTimeFollowsTheTimeThroughACycle) {
  const Profile profile = read(cycleByTime);
  const Weights weights = weigh(profile);
  EXPECT_FALSE(weights.byCalls);
  EXPECT_DOUBLE_EQ(2, weights.program);
  EXPECT_EQ(std::vector<double>{90}, weights.cycles);
  expectNear({{"main", 100}, {"e", 90}, {"m", 90}, {"i", 80}, {"out", 60}},
             totals(profile, weights));
  expectNear({{"main->e", 90},
              {"e->m", 90},
              {"m->i", 80},
              {"m->e", 90.0 * 10 / 14},
              {"i->m", 90.0 * 5 / 45},
              {"i->out", 60}},
             arcWeights(profile, weights));
  std::map<std::string, bool> estimated;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    estimated[std::string(profile.functions[f].name)] = weights.estimatedTotal[f];
  }
  EXPECT_EQ((std::map<std::string, bool>{
                {"main", false}, {"e", true}, {"m", true}, {"i", true}, {"out", false}}),
            estimated);
}

// Tests that gprof's per cents, not its seconds rounded to 10 ms, weigh a
// sampled run, and that what flows into a cycle is never more than the
// cycle: even and odd each take 0.13 s of the cycle's 0.25 from main, half of
// gprof's 72.4% as a whole, and odd keeps more, the 36.4% that gprof measures
// of it. A function's calls to itself share its total with the calls from
// others.
TEST(WeighTest, ByTimeTakesGprofsPerCents) {
  const Profile profile = read(fixture("cycles.txt"));
  const Weights weights = weigh(profile);
  const std::map<std::string, double> functionTotals = totals(profile, weights);
  EXPECT_DOUBLE_EQ(100.16, functionTotals.at("burn"));
  EXPECT_DOUBLE_EQ(27.6, functionTotals.at("fact"));
  EXPECT_DOUBLE_EQ(36.4, functionTotals.at("odd"));
  EXPECT_DOUBLE_EQ(72.4 / 2, functionTotals.at("even"));
  const std::map<std::string, double> arcs = arcWeights(profile, weights);
  EXPECT_DOUBLE_EQ(100 * 0.13 / 0.35, arcs.at("main->odd"));
  EXPECT_DOUBLE_EQ(27.6 * 5000 / 8000, arcs.at("fact->fact"));
  EXPECT_DOUBLE_EQ(36.4 * 7540 / 10540, arcs.at("even->odd"));
}

// Tests that an arc that gprof rounds to 0.00 s carries its share of its
// callee's calls, and no more than its caller: length's 1.51% is shared by
// eight callers, each of 0.2% or less in gprof's call graph.
TEST(WeighTest, ArcsOfNoTimeCarryTheirShareOfTheCalleesCalls) {
  const Profile profile = read(fixture("engine.txt"));
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(1.33, weights.program);
  const std::map<std::string, double> arcs = arcWeights(profile, weights);
  EXPECT_DOUBLE_EQ(std::min(0.2, 1.51 * 1000 / 6601), arcs.at("openDatabase->length"));
  EXPECT_DOUBLE_EQ(0.0, arcs.at("parseArguments->length"));
  EXPECT_DOUBLE_EQ(0.2, arcs.at("main->openDatabase"));
  EXPECT_DOUBLE_EQ(100 * 1.31 / 1.33, arcs.at("main->execute"));
}

/* --------------------------------- Choice -------------------------------- */

// The view's functions and arcs, by gprof's names, sorted.
std::pair<std::vector<std::string>, std::vector<std::string>> drawn(const Profile &profile,
                                                                    const View &view) {
  std::vector<std::string> functions(view.functions.size());
  std::transform(view.functions.begin(), view.functions.end(), functions.begin(),
                 [&](std::size_t f) { return std::string(profile.functions[f].name); });
  std::vector<std::string> arcs(view.arcs.size());
  std::transform(view.arcs.begin(), view.arcs.end(), arcs.begin(), [&](std::size_t a) {
    return std::string(profile.functions[profile.arcs[a].caller].name) + "->" +
           std::string(profile.functions[profile.arcs[a].callee].name);
  });
  std::sort(functions.begin(), functions.end());
  std::sort(arcs.begin(), arcs.end());
  return {functions, arcs};
}

struct ChoiceCase {
  const char *name;
  ViewOptions options;
  std::vector<std::string> functions;
  std::vector<std::string> arcs;
  std::size_t leftOut = 0;
};

std::ostream &operator<<(std::ostream &out, const ChoiceCase &c) { return out << c.name; }

class ChooseViewTest : public testing::TestWithParam<ChoiceCase> {};

// Tests that the diamond's costs (main 100%, a 71%, c 57%, b 29%; arcs
// main->a 71%, a->c 43%, main->b 29%, b->c 14%) choose what is drawn.
TEST_P(ChooseViewTest, DrawsWhatTheOptionsChoose) {
  const Profile profile = read(diamond);
  const View view = chooseView(profile, weigh(profile), GetParam().options);
  EXPECT_EQ(std::pair(GetParam().functions, GetParam().arcs), drawn(profile, view));
  EXPECT_EQ(GetParam().leftOut, view.leftOut);
}

const std::vector<std::string> everyArc = {"a->c", "b->c", "main->a", "main->b"};

INSTANTIATE_TEST_SUITE_P(
    Diamond, ChooseViewTest,
    testing::ValuesIn(std::vector<ChoiceCase>{
        {"Defaults", {}, {"a", "b", "c", "main"}, everyArc},
        {"Everything", {0, 0, 0, {}, {}, nullptr}, {"a", "b", "c", "main"}, everyArc},
        {"NodeThreshold", {30, 0, 0, {}, {}, nullptr}, {"a", "c", "main"}, {"a->c", "main->a"}},
        {"NodeThresholdMet",
         {2.0 / 7 * 100 - 1e-9, 0, 0, {}, {}, nullptr},
         {"a", "b", "c", "main"},
         everyArc},
        {"EdgeThreshold",
         {0, 20, 0, {}, {}, nullptr},
         {"a", "b", "c", "main"},
         {"a->c", "main->a", "main->b"}},
        // b->c falls under the threshold, but c keeps its heaviest caller, a.
        {"EdgeThresholdOverEveryArcIntoAFunction",
         {0, 50, 0, {}, {}, nullptr},
         {"a", "b", "c", "main"},
         {"a->c", "main->a", "main->b"}},
        {"LimitOfTwo", {0, 0, 2, {}, {}, nullptr}, {"a", "main"}, {"main->a"}, 2},
        {"LimitOfThree", {0, 0, 3, {}, {}, nullptr}, {"a", "c", "main"}, {"a->c", "main->a"}, 1},
        {"LimitUnderTheThreshold", {30, 0, 2, {}, {}, nullptr}, {"a", "main"}, {"main->a"}, 1},
        {"Root", {0, 0, 0, {"b"}, {}, nullptr}, {"b", "c"}, {"b->c"}},
        {"Leaf", {0, 0, 0, {}, {"a"}, nullptr}, {"a", "main"}, {"main->a"}},
        {"RootAndLeaf", {0, 0, 0, {"main"}, {"c"}, nullptr}, {"a", "b", "c", "main"}, everyArc},
        {"RootBelowTheThreshold", {50, 0, 0, {"b"}, {}, nullptr}, {"b", "c"}, {"b->c"}},
        {"TwoRoots", {0, 0, 0, {"a", "b"}, {}, nullptr}, {"a", "b", "c"}, {"a->c", "b->c"}},
    }),
    testing::PrintToStringParamName());

// The drawn functions that have callers in the profile but no arrow from
// one of them in the view.
std::vector<std::string> drawnWithoutACaller(const Profile &profile, const View &view) {
  std::vector<bool> called(profile.functions.size(), false);
  std::vector<bool> drawnCaller(profile.functions.size(), false);
  for (const Arc &arc : profile.arcs) {
    called[arc.callee] = called[arc.callee] || arc.caller != arc.callee;
  }
  for (const std::size_t a : view.arcs) {
    const Arc &arc = profile.arcs[a];
    drawnCaller[arc.callee] = drawnCaller[arc.callee] || arc.caller != arc.callee;
  }
  std::vector<std::string> alone;
  for (const std::size_t f : view.functions) {
    if (called[f] && !drawnCaller[f]) {
      alone.emplace_back(profile.functions[f].name);
    }
  }
  return alone;
}

// Tests that every drawn function that has callers in the profile is drawn
// with one of them and the arc from it, whatever the thresholds and the
// limit, on real profiles: a function of 1.5% whose callers are each under
// the threshold and whose arcs gprof rounds to 0.00 s, a cycle entered at a
// member of no time of its own, C++ templates.
TEST(ChooseViewTest, DrawsEveryFunctionWithACaller) {
  for (const char *name : {"engine.txt", "cycles.txt", "names.txt", "overloads.txt"}) {
    const Profile profile = read(fixture(name));
    const Weights weights = weigh(profile);
    for (const ViewOptions &options : {ViewOptions{}, ViewOptions{5, 1, 10, {}, {}, nullptr},
                                       ViewOptions{0, 100, 0, {}, {}, nullptr}}) {
      SCOPED_TRACE(name + std::string(" -n ") +
                   std::to_string(options.nodeThreshold.value_or(0.5)));
      const View view = chooseView(profile, weights, options);
      EXPECT_EQ(std::vector<std::string>{}, drawnWithoutACaller(profile, view));
      const std::size_t limit = options.maxFunctions.value_or(80);
      EXPECT_GE(limit == 0 ? profile.functions.size() : limit, view.functions.size());
    }
  }
}

// Tests that the engine's hot path is drawn from main into the cycle at its
// entry, which has no time of its own, to the interpreter and out to hash.
TEST(ChooseViewTest, DrawsTheWayIntoACycle) {
  const Profile profile = read(fixture("engine.txt"));
  const View view = chooseView(profile, weigh(profile), ViewOptions{});
  const std::vector<std::string> arcs = drawn(profile, view).second;
  for (const char *arc : {"main->execute", "execute->step", "step->interpret", "interpret->hash",
                          "main->openDatabase", "openDatabase->length"}) {
    EXPECT_NE(arcs.end(), std::find(arcs.begin(), arcs.end(), arc)) << arc;
  }
}

// What `choosing` says when it throws ProfileError, or "".
template <typename Choosing>
std::string refusal(Choosing choosing) {
  try {
    choosing();
    return "";
  } catch (const ProfileError &error) {
    return error.what();
  }
}

// Tests that --root and --leaf find a function by gprof's name as well as
// the picture's, and that one the profile lacks is an error.
TEST(ChooseViewNamesTest, FindsEitherNameOrSaysThereIsNone) {
  const Profile profile = read(fixture("linux.txt"));
  const Weights weights = weigh(profile);
  ViewOptions options{0, 0, 0, {"TriSpecial(int const*, int)"}, {}, nullptr};
  EXPECT_EQ(3U, chooseView(profile, weights, options).functions.size());
  options.roots = {"TriSpecial"};
  EXPECT_EQ(3U, chooseView(profile, weights, options).functions.size());
  options.roots = {"nobody"};
  EXPECT_EQ("gprof's output names no function nobody",
            refusal([&] { chooseView(profile, weights, options); }));
}

/* -------------------------- A program's functions ------------------------- */

FunctionList racinesList() {
  std::istringstream in(
      "program racine\nroutine main\nroutine racineCarre\nroutine racineCarreTab\n"
      "routine TriSpecial\nhelper allocateIntegers\nhelper printValueList\n"
      "helper reportWritten\nhelper unused\n");
  return readFunctionList(in, "racine.functions");
}

// The view of `gprofOutput` that racine's list chooses, with the options given.
View listedView(const Profile &profile, const FunctionList &list, ViewOptions options = {}) {
  options.list = &list;
  return chooseView(profile, weigh(profile), options);
}

// The view's functions with their names and roles, then its arcs, one a line.
std::string shown(const Profile &profile, const View &view) {
  std::string text;
  for (const std::size_t f : view.functions) {
    text += view.names[f] + (view.roles[f] == Role::routine ? " routine\n" : " helper\n");
  }
  for (const std::size_t a : view.arcs) {
    text += view.names[profile.arcs[a].caller] + " -> " + view.names[profile.arcs[a].callee] + "\n";
  }
  return text;
}

class ListedViewTest : public testing::TestWithParam<const char *> {};

// Tests that a list draws its functions alone, in its order, and the arcs
// between them by caller then callee, whatever else the profile holds (the
// C runtime that MinGW-w64 compiles in).
TEST_P(ListedViewTest, DrawsTheListedFunctionsInTheListsOrder) {
  const Profile profile = read(fixture(GetParam()));
  EXPECT_EQ(
      "main routine\nracineCarre routine\nracineCarreTab routine\nTriSpecial routine\n"
      "allocateIntegers helper\nprintValueList helper\nreportWritten helper\n"
      "main -> racineCarre\nmain -> racineCarreTab\nmain -> TriSpecial\n"
      "main -> printValueList\nmain -> reportWritten\nracineCarreTab -> racineCarre\n"
      "racineCarreTab -> allocateIntegers\nTriSpecial -> racineCarre\n"
      "TriSpecial -> allocateIntegers\n",
      shown(profile, listedView(profile, racinesList())));
}

INSTANTIATE_TEST_SUITE_P(RealRuns, ListedViewTest, testing::Values("linux.txt", "mingw.txt"));

// Tests that a list's view takes --root, --leaf and the thresholds as a whole
// program's does, and that a listed name matches the functions that it
// names once shortened: both of two overloads.
TEST(ListedOptionsTest, TakesRootLeafThresholdsAndShortNames) {
  const Profile racine = read(fixture("linux.txt"));
  const FunctionList list = racinesList();
  EXPECT_EQ(
      "racineCarre routine\nracineCarreTab routine\nallocateIntegers helper\n"
      "racineCarreTab -> racineCarre\nracineCarreTab -> allocateIntegers\n",
      shown(racine, listedView(racine, list, {{}, {}, {}, {"racineCarreTab"}, {}, nullptr})));
  EXPECT_EQ("main routine\nreportWritten helper\nmain -> reportWritten\n",
            shown(racine, listedView(racine, list, {{}, {}, {}, {}, {"reportWritten"}, nullptr})));
  EXPECT_EQ("gprof's output names no function nobody", refusal([&] {
              listedView(racine, list, {{}, {}, {}, {"nobody"}, {}, nullptr});
            }));
  EXPECT_EQ("main routine\nracineCarre routine\nmain -> racineCarre\n",
            shown(racine, listedView(racine, list, {60, {}, {}, {}, {}, nullptr})));
  const Profile overloads = read(fixture("overloads.txt"));
  std::istringstream in("program overloads\nroutine main\nroutine f\n");
  const FunctionList overloaded = readFunctionList(in, "overloads.functions");
  EXPECT_EQ("main routine\nf(int) routine\nf(double) routine\nmain -> f(int)\n",
            shown(overloads, listedView(overloads, overloaded)));
}

// Tests that a profile that names none of the list's functions but main, or
// names them mangled, is an error that says so, where it would give an
// empty picture.
TEST(ListedRefusalTest, RefusesMangledAndForeignProfiles) {
  const FunctionList list = racinesList();
  const Profile mangled = read(fixture("no-demangle.txt"));
  EXPECT_EQ(
      "gprof's output names functions in their mangled form (as _Z14racineCarreTabPKii): run "
      "gprof without --no-demangle",
      refusal([&] { listedView(mangled, list); }));
  const Profile foreign =
      read(table("                0.00    0.00       3/3           main [1]\n"
                 "[2]     77.5    1.00    0.00       3         burn(long) [2]\n"));
  EXPECT_EQ(
      "gprof's output names none of the listed functions but main: it is another program's "
      "profile",
      refusal([&] { listedView(foreign, list); }));
}

// Tests that a list names its program, and that a line that is none of its
// three kinds is an error naming it.
TEST(ReadFunctionListTest, ReadsTheProgramAndRefusesAnUnknownLine) {
  EXPECT_EQ("racine", racinesList().program);
  std::istringstream in("program racine\n\nroutine main\r\nroutine\n");
  EXPECT_EQ(R"(racine.functions, line 4: not "routine NAME", "helper NAME" or "program NAME")",
            refusal([&] { readFunctionList(in, "racine.functions"); }));
}

}  // namespace
