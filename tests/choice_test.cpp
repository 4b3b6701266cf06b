// choice_test.cpp: tests of what call-graph chooses to draw: the thresholds
// and the limit, the callers that each drawn function keeps, --root and
// --leaf, and a list of a program's own functions.

#include "choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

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
  } catch (const std::runtime_error &error) {
    return error.what();
  }
}

// Tests that --root and --leaf find a function by gprof's name as well as
// the picture's, and that one the profile lacks is an error, which offers
// the names that hold it.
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
  // A name that others hold offers them, the shortest first.
  options.roots = {"RACINE"};
  EXPECT_EQ("gprof's output names no function RACINE; it names racineCarre, racineCarreTab",
            refusal([&] { chooseView(profile, weights, options); }));
  // Long names, and names with control characters, shown printable and in
  // part, on a short line.
  const std::string longName = "f\x01" + std::string(100, 'x');
  std::istringstream in("events: Ir\nfn=" + longName + "\n1 1\ntotals: 1\n");
  const Profile callgrind = readProfile(in);
  options.roots = {longName.substr(0, 90)};
  EXPECT_EQ("callgrind's profile names no function f?" + std::string(78, 'x') + "...; it names f?" +
                std::string(78, 'x') + "...",
            refusal([&] { chooseView(callgrind, weigh(callgrind), options); }));
}

// Tests that --root draws a function that the thresholds would leave out,
// and what it calls that meets them: light, of 0.2% (under -n's 0.5%), and
// its callee of 0.1%, which does not.
TEST(ChooseViewNamesTest, DrawsALightRoot) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
                     "[1]    100.0    0.00   10.00                 main [1]\n"
                     "                9.98    0.00       1/1           heavy [2]\n"
                     "                0.01    0.01       1/1           light [3]\n"
                     "-----------------------------------------------\n"
                     "                9.98    0.00       1/1           main [1]\n"
                     "[2]     99.8    9.98    0.00       1         heavy [2]\n"
                     "-----------------------------------------------\n"
                     "                0.01    0.01       1/1           main [1]\n"
                     "[3]      0.2    0.01    0.01       1         light [3]\n"
                     "                0.01    0.00       1/1           leaf [4]\n"
                     "-----------------------------------------------\n"
                     "                0.01    0.00       1/1           light [3]\n"
                     "[4]      0.1    0.01    0.00       1         leaf [4]\n"
                     "-----------------------------------------------\n",
                     "for 0.10% of 10.00 seconds"));
  const Weights weights = weigh(profile);
  EXPECT_EQ(std::pair(std::vector<std::string>{"light"}, std::vector<std::string>{}),
            drawn(profile, chooseView(profile, weights, {{}, {}, {}, {"light"}, {}, nullptr})));
  EXPECT_EQ(
      std::pair(std::vector<std::string>{"leaf", "light"}, std::vector<std::string>{"light->leaf"}),
      drawn(profile, chooseView(profile, weights, {0, 0, 0, {"light"}, {}, nullptr})));
}

// Tests that functions that are each other's heaviest caller, which gprof
// would have put in a cycle, are drawn without a limit, with both arcs.
TEST(ChooseViewTest, DrawsFunctionsThatAreEachOthersHeaviestCaller) {
  const Profile profile =
      read(callGraph("                0.00    0.00       2/2           g [3]\n"
                     "[2]      0.0    0.00    0.00       2         f [2]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00       1/1           f [2]\n"
                     "[3]      0.0    0.00    0.00       1         g [3]\n"
                     "-----------------------------------------------\n"));
  EXPECT_EQ(std::pair(std::vector<std::string>{"f", "g"}, std::vector<std::string>{"f->g", "g->f"}),
            drawn(profile, chooseView(profile, weigh(profile), {0, 0, 0, {}, {}, nullptr})));
}

// Tests that a picture of nothing says why: a profile of no function, a
// threshold that none reaches, a limit that no function fits in with the
// callers that lead to it; and says nothing where something is drawn.
TEST(WhyNothingIsDrawnTest, SaysWhichChoiceLeftEverythingOut) {
  struct NothingCase {
    const char *name;
    std::string gprofOutput;
    ViewOptions options;
    std::optional<std::string> why;
  };
  const std::string cycles = fixture("cycles.txt");
  for (const NothingCase &c : std::vector<NothingCase>{
           {"NoFunction", callGraph(""), {}, "the profile holds no function"},
           {"Threshold", cycles, {101, {}, {}, {}, {}, nullptr}, "no function reaches -n's 101%"},
           // f and g call each other, and each needs the other drawn too.
           {"Limit",
            callGraph("                0.00    0.00       2/2           g [3]\n"
                      "[2]      0.0    0.00    0.00       2         f [2]\n"
                      "-----------------------------------------------\n"
                      "                0.00    0.00       1/1           f [2]\n"
                      "[3]      0.0    0.00    0.00       1         g [3]\n"
                      "-----------------------------------------------\n"),
            {0, 0, 1, {}, {}, nullptr},
            "no function fits within -N 1 with the callers that lead to it"},
           {"Drawn", cycles, {}, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const Profile profile = read(c.gprofOutput);
    const View view = chooseView(profile, weigh(profile), c.options);
    EXPECT_EQ(c.why, whyNothingIsDrawn(profile, view));
  }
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

// Tests that a list draws each of its functions whatever its weight, as it
// takes no threshold unless one is given: a helper of 0.1% of a sampled
// run.
TEST(ListedOptionsTest, DrawsALightHelper) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
                     "[1]    100.0    9.99    0.01                 main [1]\n"
                     "                0.01    0.00       1/1           tiny [2]\n"
                     "-----------------------------------------------\n"
                     "                0.01    0.00       1/1           main [1]\n"
                     "[2]      0.1    0.01    0.00       1         tiny [2]\n"
                     "-----------------------------------------------\n",
                     "for 0.10% of 10.00 seconds"));
  std::istringstream in("program p\nroutine main\nhelper tiny\n");
  const FunctionList list = readFunctionList(in, "p.functions");
  EXPECT_EQ("main routine\ntiny helper\nmain -> tiny\n", shown(profile, listedView(profile, list)));
  EXPECT_EQ("main routine\n",
            shown(profile, listedView(profile, list, {0.5, {}, {}, {}, {}, nullptr})));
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
      read(callGraph("                0.00    0.00       3/3           main [1]\n"
                     "[2]     77.5    1.00    0.00       3         burn(long) [2]\n"));
  EXPECT_EQ(
      "gprof's output names none of the listed functions but main: it is another program's "
      "profile",
      refusal([&] { listedView(foreign, list); }));
  // callgrind's profile, whose mangled name holds control characters.
  std::istringstream callgrind(
      std::string("events: Ir\nfn=main\n1 1\ncfn=_Z1f\x01v\ncalls=1 1\n1 1\ntotals: 2\n"));
  EXPECT_EQ(
      "callgrind's profile names functions in their mangled form (as _Z1f?v): run valgrind "
      "without --demangle=no",
      refusal([&] { listedView(readProfile(callgrind), list); }));
}

// Tests that a list names its program, and that a line that is none of its
// three kinds, or a list of no function, is an error naming it.
TEST(ReadFunctionListTest, ReadsTheProgramAndRefusesAnUnknownLine) {
  EXPECT_EQ("racine", racinesList().program);
  std::istringstream in("program racine\n\nroutine main\r\nroutine\n");
  EXPECT_EQ(R"(racine.functions, line 4: not "routine NAME", "helper NAME" or "program NAME")",
            refusal([&] { readFunctionList(in, "racine.functions"); }));
  for (const char *nothing : {"", "program racine\n", "\n\n"}) {
    std::istringstream empty(nothing);
    EXPECT_EQ(R"(list names no function: it has no line "routine NAME" or "helper NAME")",
              refusal([&] { readFunctionList(empty, "list"); }))
        << nothing;
  }
}

// Tests that a list's lines may end in CRLF, which is no part of a name.
TEST(ReadFunctionListTest, ReadsLinesThatEndInCrlf) {
  std::istringstream in("program racine\r\nroutine main\r\nhelper reportWritten\r\n");
  const FunctionList list = readFunctionList(in, "racine.functions");
  EXPECT_EQ("racine", list.program);
  ASSERT_EQ(2U, list.functions.size());
  EXPECT_EQ("main", list.functions[0].name);
  EXPECT_EQ(Role::routine, list.functions[0].role);
  EXPECT_EQ("reportWritten", list.functions[1].name);
  EXPECT_EQ(Role::helper, list.functions[1].role);
}

// Tests that a line of a role and a blank but no name is refused, as one
// without the blank is, CRLF or not.
TEST(ReadFunctionListTest, RefusesARoleWithoutAName) {
  for (const char *line : {"routine ", "helper \r", "program ", "routine"}) {
    SCOPED_TRACE(line);
    std::istringstream in("routine main\n" + std::string(line) + "\n");
    EXPECT_EQ(R"(racine.functions, line 2: not "routine NAME", "helper NAME" or "program NAME")",
              refusal([&] { readFunctionList(in, "racine.functions"); }));
  }
}

}  // namespace
