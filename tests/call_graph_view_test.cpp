// call_graph_view_test.cpp: tests of what call-graph chooses to draw: the
// weights by time and by calls, the picture's names, the thresholds, --root
// and --leaf, and a list of a program's own functions.

#include "call_graph_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

std::string table(const std::string &blocks) {
  return "\t\t\tCall graph\n\nindex % time    self  children    called     name\n" + blocks +
         "\f\n";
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
const std::string cycle = table(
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

// Each function's total, or each arc's weight, by name.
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

/* -------------------------------- Weights -------------------------------- */

// Tests that, without time, each call costs one, and a callee's cost goes to
// its callers in proportion to their calls: c's 4 go 3 to a and 1 to b.
TEST(WeighTest, ByCallsSharesACalleesCostAmongItsCallers) {
  const Profile profile = read(diamond);
  const Weights weights = weigh(profile);
  EXPECT_TRUE(weights.byCalls);
  EXPECT_DOUBLE_EQ(7, weights.program);
  EXPECT_EQ((std::map<std::string, double>{{"main", 7}, {"a", 5}, {"b", 2}, {"c", 4}}),
            totals(profile, weights));
  EXPECT_EQ(
      (std::map<std::string, double>{{"main->a", 5}, {"main->b", 2}, {"a->c", 3}, {"b->c", 1}}),
      arcWeights(profile, weights));
}

// Tests that a cycle is weighed as one: its members' 4 calls and z's 4,
// all of it main's; each member costs its own calls and what it passes out,
// and the calls inside it share its cost by their counts.
TEST(WeighTest, ByCallsCountsACycleAsOne) {
  const Profile profile = read(cycle);
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(8, weights.program);
  EXPECT_EQ((std::map<std::string, double>{{"main", 8}, {"x", 2}, {"y", 6}, {"z", 4}}),
            totals(profile, weights));
  const std::map<std::string, double> arcs = arcWeights(profile, weights);
  EXPECT_DOUBLE_EQ(8, arcs.at("main->x"));
  EXPECT_DOUBLE_EQ(4, arcs.at("y->z"));
  EXPECT_DOUBLE_EQ(8.0 * 2 / 3, arcs.at("x->y"));
  EXPECT_DOUBLE_EQ(8.0 / 3, arcs.at("y->x"));
}

// Tests that a sampled run is weighed by gprof's times, that a cycle's
// inside shares its time by the counts of its calls, and that a function's
// calls to itself share its time with the calls from others.
TEST(WeighTest, ByTimeTakesGprofsTimesAndSharesACyclesInside) {
  const Profile profile = read(fixture("cycles.txt"));
  const Weights weights = weigh(profile);
  EXPECT_FALSE(weights.byCalls);
  EXPECT_DOUBLE_EQ(0.35, weights.program);
  const std::map<std::string, double> functionTotals = totals(profile, weights);
  EXPECT_DOUBLE_EQ(0.35, functionTotals.at("main"));
  EXPECT_DOUBLE_EQ(0.13, functionTotals.at("odd"));
  const std::map<std::string, double> arcs = arcWeights(profile, weights);
  EXPECT_DOUBLE_EQ(0.13, arcs.at("main->odd"));
  EXPECT_DOUBLE_EQ(0.25 * 7540 / 14994, arcs.at("even->odd"));
  EXPECT_DOUBLE_EQ(0.10 * 5000 / 8000, arcs.at("fact->fact"));
}

/* --------------------------------- Names --------------------------------- */

// Tests that names lose their parameter lists unless two would then be one,
// and that two functions that gprof names alike are told apart by index.
TEST(PictureNamesTest, ShortenUnlessTwoFunctionsWouldShareAName) {
  const Profile profile = read(table(
      "[1]      0.0    0.00    0.00       1         f(int) [1]\n"
      "-----------------------------------------------\n"
      "[2]      0.0    0.00    0.00       1         f(double) [2]\n"
      "-----------------------------------------------\n"
      "[3]      0.0    0.00    0.00       1         S::get() const & [3]\n"
      "-----------------------------------------------\n"
      "[4]      0.0    0.00    0.00       1         std::function<void (int)>::operator()(int) "
      "const [4]\n"
      "-----------------------------------------------\n"
      "[5]      0.0    0.00    0.00       1         S::operator void (*)()() const [5]\n"
      "-----------------------------------------------\n"
      "[6]      0.0    0.00    0.00       1         helper [6]\n"
      "-----------------------------------------------\n"
      "[7]      0.0    0.00    0.00       1         helper [7]\n"
      "-----------------------------------------------\n"
      "[8]      0.0    0.00    0.00       1         _Z11racineCarrei [8]\n"
      "-----------------------------------------------\n"));
  const PictureNames names(profile);
  std::vector<std::string> given;
  for (std::size_t f = 0; f < names.size(); ++f) {
    given.emplace_back(names[f]);
  }
  EXPECT_EQ((std::vector<std::string>{
                "f(int)", "f(double)", "S::get", "std::function<void (int)>::operator()",
                "S::operator void (*)()", "helper [6]", "helper [7]", "_Z11racineCarrei"}),
            given);
}

/* --------------------------------- Choice -------------------------------- */

struct ChoiceCase {
  const char *name;
  ViewOptions options;
  std::vector<std::string> functions;
  std::vector<std::string> arcs;
};

std::ostream &operator<<(std::ostream &out, const ChoiceCase &c) { return out << c.name; }

class ChooseViewTest : public testing::TestWithParam<ChoiceCase> {};

// Tests that the diamond's costs (main 100%, a 71%, c 57%, b 29%; arcs
// main->a 71%, a->c 43%, main->b 29%, b->c 14%) choose what is drawn.
TEST_P(ChooseViewTest, DrawsWhatTheOptionsChoose) {
  const Profile profile = read(diamond);
  const PictureNames names(profile);
  const View view = chooseView(profile, weigh(profile), names, GetParam().options);
  std::vector<std::string> functions(view.functions.size());
  std::transform(view.functions.begin(), view.functions.end(), functions.begin(),
                 [&](std::size_t f) { return std::string(names[f]); });
  std::vector<std::string> arcs(view.arcs.size());
  std::transform(view.arcs.begin(), view.arcs.end(), arcs.begin(), [&](std::size_t a) {
    return std::string(names[profile.arcs[a].caller]) + "->" +
           std::string(names[profile.arcs[a].callee]);
  });
  std::sort(functions.begin(), functions.end());
  std::sort(arcs.begin(), arcs.end());
  EXPECT_EQ(GetParam().functions, functions);
  EXPECT_EQ(GetParam().arcs, arcs);
}

const std::vector<std::string> everyArc = {"a->c", "b->c", "main->a", "main->b"};

INSTANTIATE_TEST_SUITE_P(
    Diamond, ChooseViewTest,
    testing::ValuesIn(std::vector<ChoiceCase>{
        {"Defaults", {}, {"a", "b", "c", "main"}, everyArc},
        {"Everything", {0, 0, {}, {}, nullptr}, {"a", "b", "c", "main"}, everyArc},
        {"NodeThreshold", {30, 0, {}, {}, nullptr}, {"a", "c", "main"}, {"a->c", "main->a"}},
        {"NodeThresholdMet",
         {2.0 / 7 * 100 - 1e-9, 0, {}, {}, nullptr},
         {"a", "b", "c", "main"},
         everyArc},
        {"EdgeThreshold",
         {0, 20, {}, {}, nullptr},
         {"a", "b", "c", "main"},
         {"a->c", "main->a", "main->b"}},
        {"Root", {0, 0, {"b"}, {}, nullptr}, {"b", "c"}, {"b->c"}},
        {"Leaf", {0, 0, {}, {"a"}, nullptr}, {"a", "main"}, {"main->a"}},
        {"RootAndLeaf", {0, 0, {"main"}, {"c"}, nullptr}, {"a", "b", "c", "main"}, everyArc},
        {"RootBelowTheThreshold", {50, 0, {"b"}, {}, nullptr}, {"b", "c"}, {"b->c"}},
        {"TwoRoots", {0, 0, {"a", "b"}, {}, nullptr}, {"a", "b", "c"}, {"a->c", "b->c"}},
    }),
    testing::PrintToStringParamName());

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

// Tests that --root and --leaf find a function by gprof's name as well as the
// picture's, and that one the profile lacks is an error.
TEST(ChooseViewNamesTest, FindsEitherNameOrSaysThereIsNone) {
  const Profile profile = read(fixture("linux.txt"));
  const PictureNames names(profile);
  const Weights weights = weigh(profile);
  ViewOptions options{0, 0, {"TriSpecial(int const*, int)"}, {}, nullptr};
  EXPECT_EQ(3U, chooseView(profile, weights, names, options).functions.size());
  options.roots = {"TriSpecial"};
  EXPECT_EQ(3U, chooseView(profile, weights, names, options).functions.size());
  options.roots = {"nobody"};
  EXPECT_EQ("gprof's output names no function nobody",
            refusal([&] { chooseView(profile, weights, names, options); }));
}

/* -------------------------- A program's functions ------------------------- */

FunctionList racinesList() {
  std::istringstream in(
      "program racine\nroutine main\nroutine racineCarre\nroutine racineCarreTab\n"
      "routine TriSpecial\nhelper allocateIntegers\nhelper printValueList\n"
      "helper reportWritten\nhelper unused\n");
  return readFunctionList(in, "racine.functions");
}

// The view of `gprofOutput` that racine's list chooses.
View listedView(const Profile &profile, const FunctionList &list) {
  ViewOptions options;
  options.listed = &list;
  return chooseView(profile, weigh(profile), PictureNames(profile), options);
}

// The view's functions with their roles, then its arcs, one a line.
std::string shown(const Profile &profile, const View &view) {
  const PictureNames names(profile);
  std::string text;
  for (const std::size_t f : view.functions) {
    text += std::string(names[f]) + (view.roles[f] == Role::routine ? " routine\n" : " helper\n");
  }
  for (const std::size_t a : view.arcs) {
    text += std::string(names[profile.arcs[a].caller]) + " -> " +
            std::string(names[profile.arcs[a].callee]) + "\n";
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
