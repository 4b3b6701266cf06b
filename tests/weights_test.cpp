// weights_test.cpp: tests of what call-graph weighs a profile by: time, or
// calls when gprof sampled none; the flow of the cost through a cycle; and
// the calls that gprof gives no time.

#include "weights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gprof_output.h"

namespace {

// main calls x once; x and y call each other (x calls y twice, y calls x
// once), and y calls z four times.
const std::string cycleByCalls = callGraph(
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
const std::string cycleByTime = callGraph(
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

// Each function's total or self, or each arc's weight, by gprof's name.
std::map<std::string, double> totals(const Profile &profile, const Weights &weights) {
  std::map<std::string, double> byName;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    byName[std::string(profile.functions[f].name)] = weights.total[f];
  }
  return byName;
}

std::map<std::string, double> selfs(const Profile &profile, const Weights &weights) {
  std::map<std::string, double> byName;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    byName[std::string(profile.functions[f].name)] = weights.self[f];
  }
  return byName;
}

std::map<std::string, double> arcWeights(const Profile &profile, const Weights &weights) {
  std::map<std::string, double> weightOf;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    weightOf[std::string(profile.functions[arc.caller].name) + "->" +
             std::string(profile.functions[arc.callee].name)] = weights.arcs[a];
  }
  return weightOf;
}

// A flag of each arc, such as whether it closes a loop, by "caller->callee".
std::map<std::string, bool> byArc(const Profile &profile, const std::vector<bool> &flags) {
  std::map<std::string, bool> flagged;
  for (std::size_t a = 0; a < profile.arcs.size(); ++a) {
    const Arc &arc = profile.arcs[a];
    flagged[std::string(profile.functions[arc.caller].name) + "->" +
            std::string(profile.functions[arc.callee].name)] = flags[a];
  }
  return flagged;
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
// at x, which keeps its 2 calls and passes 6 to y; y's call back to x closes
// the loop, and carries no share.
TEST(WeighTest, ByCallsFollowsTheCostThroughACycle) {
  const Profile profile = read(cycleByCalls);
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(8, weights.program);
  expectNear({{"main", 100}, {"x", 100}, {"y", 75}, {"z", 50}}, totals(profile, weights));
  expectNear({{"main->x", 100}, {"x->y", 75}, {"y->x", 0}, {"y->z", 50}},
             arcWeights(profile, weights));
  EXPECT_EQ((std::map<std::string, bool>{
                {"main->x", false}, {"x->y", false}, {"y->x", true}, {"y->z", false}}),
            byArc(profile, weights.loopsBack));
}

// Tests the edges of weighing by calls: a function that gprof counts 3 calls
// of, one of them from main and the rest from callers it does not know, costs
// main a third; a function's 5 calls of itself count its calls again, and
// carry no share; an arc of no calls carries nothing.
TEST(WeighTest, ByCallsSharesWhatGprofCounts) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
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
  expectNear({{"main->f", 10}, {"main->g", 0}, {"g->g", 0}}, arcWeights(profile, weights));
}

// Tests that, by calls, the cost that enters a cycle of three at a goes on
// to b and c by what each asks for: b its call and x's 300 (74.3% of the
// program's 405 calls), c its call and y's 100 (24.9%); the calls back to a
// close loops. The arc into the cycle is the profile's first.
TEST(WeighTest, ByCallsSharesACycleByWhatItsMembersSendOut) {
  const Profile profile =
      read(callGraph("[2]      0.0    0.00    0.00       1+4       <cycle 1 as a whole> [2]\n"
                     "                0.00    0.00       3             a <cycle 1> [3]\n"
                     "                0.00    0.00       1             b <cycle 1> [4]\n"
                     "                0.00    0.00       1             c <cycle 1> [5]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00       1/1           main [1]\n"
                     "                                   1             b <cycle 1> [4]\n"
                     "                                   1             c <cycle 1> [5]\n"
                     "[3]      0.0    0.00    0.00       3         a <cycle 1> [3]\n"
                     "-----------------------------------------------\n"
                     "                                   1             a <cycle 1> [3]\n"
                     "[4]      0.0    0.00    0.00       1         b <cycle 1> [4]\n"
                     "-----------------------------------------------\n"
                     "                                   1             a <cycle 1> [3]\n"
                     "[5]      0.0    0.00    0.00       1         c <cycle 1> [5]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00     300/300         b <cycle 1> [4]\n"
                     "[6]      0.0    0.00    0.00     300         x [6]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00     100/100         c <cycle 1> [5]\n"
                     "[7]      0.0    0.00    0.00     100         y [7]\n"
                     "-----------------------------------------------\n"));
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(405, weights.program);
  const double call = 100.0 / 405;
  expectNear({{"main", 100},
              {"a", 100},
              {"b", 301 * call},
              {"c", 101 * call},
              {"x", 300 * call},
              {"y", 100 * call}},
             totals(profile, weights));
  EXPECT_NEAR(74.3, totals(profile, weights).at("b"), 0.05);
  EXPECT_NEAR(24.9, totals(profile, weights).at("c"), 0.05);
  expectNear({{"main->a", 100},
              {"a->b", 301 * call},
              {"a->c", 101 * call},
              {"b->a", 0},
              {"c->a", 0},
              {"b->x", 300 * call},
              {"c->y", 100 * call}},
             arcWeights(profile, weights));
}

// Tests that, by calls, a cost that reaches a member of a cycle by two ways
// takes both: a calls b and c, b calls c too (a cross arc, to a member that
// the cost has left), and c, which calls z 100 times, calls a back. c asks
// for its 2 calls and z's 100, half by each of its two callers.
TEST(WeighTest, ByCallsFollowsACrossArcInsideACycle) {
  const Profile profile =
      read(callGraph("[2]      0.0    0.00    0.00       1+4       <cycle 1 as a whole> [2]\n"
                     "                0.00    0.00       2             a <cycle 1> [3]\n"
                     "                0.00    0.00       1             b <cycle 1> [4]\n"
                     "                0.00    0.00       2             c <cycle 1> [5]\n"
                     "-----------------------------------------------\n"
                     "                                   1             c <cycle 1> [5]\n"
                     "                0.00    0.00       1/1           main [1]\n"
                     "[3]      0.0    0.00    0.00       2         a <cycle 1> [3]\n"
                     "-----------------------------------------------\n"
                     "                                   1             a <cycle 1> [3]\n"
                     "[4]      0.0    0.00    0.00       1         b <cycle 1> [4]\n"
                     "-----------------------------------------------\n"
                     "                                   1             a <cycle 1> [3]\n"
                     "                                   1             b <cycle 1> [4]\n"
                     "[5]      0.0    0.00    0.00       2         c <cycle 1> [5]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00     100/100         c <cycle 1> [5]\n"
                     "[6]      0.0    0.00    0.00     100         z [6]\n"
                     "-----------------------------------------------\n"));
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(105, weights.program);
  const double call = 100.0 / 105;
  expectNear({{"main", 100}, {"a", 100}, {"b", 52 * call}, {"c", 102 * call}, {"z", 100 * call}},
             totals(profile, weights));
  expectNear({{"main->a", 100},
              {"a->b", 52 * call},
              {"a->c", 51 * call},
              {"b->c", 51 * call},
              {"c->a", 0},
              {"c->z", 100 * call}},
             arcWeights(profile, weights));
  EXPECT_EQ((std::map<std::string, bool>{{"main->a", false},
                                         {"a->b", false},
                                         {"a->c", false},
                                         {"b->c", false},
                                         {"c->a", true},
                                         {"c->z", false}}),
            byArc(profile, weights.loopsBack));
}

// main calls p, of a cycle with q, and r, of another with s. By calls: p's
// 2, q's 1 and u's 4 make the first cycle's 7 of the program's 19; r's 2,
// s's 2 and v's 8 the second's 12.
const std::string twoCyclesByCalls = callGraph(
    "[2]      0.0    0.00    0.00       1+1       <cycle 1 as a whole> [2]\n"
    "                0.00    0.00       2             p <cycle 1> [3]\n"
    "                0.00    0.00       1             q <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "                                   1             q <cycle 1> [4]\n"
    "                0.00    0.00       1/1           main [1]\n"
    "[3]      0.0    0.00    0.00       2         p <cycle 1> [3]\n"
    "-----------------------------------------------\n"
    "                                   1             p <cycle 1> [3]\n"
    "[4]      0.0    0.00    0.00       1         q <cycle 1> [4]\n"
    "-----------------------------------------------\n"
    "[5]      0.0    0.00    0.00       1+3       <cycle 2 as a whole> [5]\n"
    "                0.00    0.00       2             r <cycle 2> [6]\n"
    "                0.00    0.00       2             s <cycle 2> [7]\n"
    "-----------------------------------------------\n"
    "                                   1             s <cycle 2> [7]\n"
    "                0.00    0.00       1/1           main [1]\n"
    "[6]      0.0    0.00    0.00       2         r <cycle 2> [6]\n"
    "-----------------------------------------------\n"
    "                                   2             r <cycle 2> [6]\n"
    "[7]      0.0    0.00    0.00       2         s <cycle 2> [7]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       4/4           q <cycle 1> [4]\n"
    "[8]      0.0    0.00    0.00       4         u [8]\n"
    "-----------------------------------------------\n"
    "                0.00    0.00       8/8           s <cycle 2> [7]\n"
    "[9]      0.0    0.00    0.00       8         v [9]\n"
    "-----------------------------------------------\n");

// Tests that two cycles of one profile are weighed each by its own calls.
TEST(WeighTest, ByCallsWeighsEachCycleApart) {
  const Profile profile = read(twoCyclesByCalls);
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(19, weights.program);
  const double call = 100.0 / 19;
  ASSERT_EQ(2U, weights.cycles.size());
  EXPECT_NEAR(7 * call, weights.cycles[0], 1e-9);
  EXPECT_NEAR(12 * call, weights.cycles[1], 1e-9);
  expectNear({{"main", 100},
              {"p", 7 * call},
              {"q", 5 * call},
              {"u", 4 * call},
              {"r", 12 * call},
              {"s", 10 * call},
              {"v", 8 * call}},
             totals(profile, weights));
  expectNear({{"main->p", 7 * call},
              {"p->q", 5 * call},
              {"q->p", 0},
              {"q->u", 4 * call},
              {"main->r", 12 * call},
              {"r->s", 10 * call},
              {"s->r", 0},
              {"s->v", 8 * call}},
             arcWeights(profile, weights));
}

// Tests that, by calls, an arc of no calls into a function of none carries
// nothing, and that a program of a single call is weighed whole.
TEST(WeighTest, ByCallsWeighsArcsOfNoCallsAndASingleCall) {
  const Profile profile =
      read(callGraph("                0.00    0.00       1/1           main [1]\n"
                     "[2]      0.0    0.00    0.00       1         f [2]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00       0/0           main [1]\n"
                     "[3]      0.0    0.00    0.00       0         idle [3]\n"
                     "-----------------------------------------------\n"));
  const Weights weights = weigh(profile);
  EXPECT_DOUBLE_EQ(1, weights.program);
  expectNear({{"main", 100}, {"f", 100}, {"idle", 0}}, totals(profile, weights));
  expectNear({{"main->f", 100}, {"main->idle", 0}}, arcWeights(profile, weights));
}

/* ------------------------------ Sampled stacks ------------------------------ */

// Tests that a recording of stacks is weighed by its samples exactly: main
// stands alone on top of 10 of the 40, work on 30.
TEST(WeighTest, ExactlyWeighsARecordingOfStacks) {
  const Profile profile = read("main;work 30\nmain 10\n");
  const Weights weights = weigh(profile);
  expectNear({{"main", 100}, {"work", 75}}, totals(profile, weights));
  expectNear({{"main", 25}, {"work", 75}}, selfs(profile, weights));
  expectNear({{"main->work", 75}}, arcWeights(profile, weights));
}

/* -------------------------------- By time --------------------------------- */

// Tests the flow through a cycle worked out by hand: main's 90% enter at e,
// which keeps nothing and passes it all to m; m keeps its 10% and passes 80%
// to i, which keeps 80%, sending 60% out to out. The calls back, m's to e and
// i's to m, close loops and carry no share.
TEST(WeighTest, ByTimeFollowsTheTimeThroughACycle) {
  const Profile profile = read(cycleByTime);
  const Weights weights = weigh(profile);
  EXPECT_FALSE(weights.byCalls);
  EXPECT_DOUBLE_EQ(2, weights.program);
  EXPECT_EQ(std::vector<double>{90}, weights.cycles);
  expectNear({{"main", 100}, {"e", 90}, {"m", 90}, {"i", 80}, {"out", 60}},
             totals(profile, weights));
  expectNear(
      {{"main->e", 90}, {"e->m", 90}, {"m->i", 80}, {"m->e", 0}, {"i->m", 0}, {"i->out", 60}},
      arcWeights(profile, weights));
  std::map<std::string, bool> estimated;
  for (std::size_t f = 0; f < profile.functions.size(); ++f) {
    estimated[std::string(profile.functions[f].name)] = weights.estimatedTotal[f];
  }
  EXPECT_EQ((std::map<std::string, bool>{
                {"main", false}, {"e", true}, {"m", true}, {"i", true}, {"out", false}}),
            estimated);
}

// Tests that a cycle whose calls inside count none, as callgrind writes
// calls=0, passes its cost on in equal parts: a keeps its 3 of 11 and
// passes the rest to b, which keeps its 4 and sends 3 out to c.
TEST(WeighTest, ByCostPassesTheCostAlongCallsThatCountNone) {
  std::istringstream in(
      "events: Ir\nfn=main\n1 1\ncfn=a\ncalls=1 1\n1 10\nfn=a\n1 3\ncfn=b\ncalls=0 1\n1 7\n"
      "fn=b\n1 4\ncfn=a\ncalls=0 1\n1 3\ncfn=c\ncalls=0 1\n1 3\nfn=c\n1 3\ntotals: 11\n");
  const Profile profile = readProfile(in);
  const Weights weights = weigh(profile);
  expectNear({{"main", 100}, {"a", 1000.0 / 11}, {"b", 700.0 / 11}, {"c", 300.0 / 11}},
             totals(profile, weights));
  expectNear({{"main->a", 1000.0 / 11}, {"a->b", 700.0 / 11}, {"b->a", 0}, {"b->c", 300.0 / 11}},
             arcWeights(profile, weights));
}

// Tests that two cycles of one sampled run are weighed each by its own
// time: main's 0.40 s enter the first at p, which keeps its 10% and passes
// 30% to q, which sends u's 20% out; main's 0.60 s enter the second at r,
// which keeps them all, and s, a member of no time, has none.
TEST(WeighTest, ByTimeWeighsEachCycleApart) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
                     "[1]    100.0    0.00    1.00                 main [1]\n"
                     "                0.00    0.40       1/1           p <cycle 1> [3]\n"
                     "                0.00    0.60       1/1           r <cycle 2> [6]\n"
                     "-----------------------------------------------\n"
                     "[2]     40.0    0.20    0.20       1+1       <cycle 1 as a whole> [2]\n"
                     "                0.10    0.00       2             p <cycle 1> [3]\n"
                     "                0.10    0.20       1             q <cycle 1> [4]\n"
                     "-----------------------------------------------\n"
                     "                                   1             q <cycle 1> [4]\n"
                     "                0.00    0.40       1/1           main [1]\n"
                     "[3]     10.0    0.10    0.00       2         p <cycle 1> [3]\n"
                     "                                   1             q <cycle 1> [4]\n"
                     "-----------------------------------------------\n"
                     "                                   1             p <cycle 1> [3]\n"
                     "[4]     30.0    0.10    0.20       1         q <cycle 1> [4]\n"
                     "                0.20    0.00       4/4           u [8]\n"
                     "                                   1             p <cycle 1> [3]\n"
                     "-----------------------------------------------\n"
                     "[5]     60.0    0.40    0.20       1+1       <cycle 2 as a whole> [5]\n"
                     "                0.40    0.20       2             r <cycle 2> [6]\n"
                     "                0.00    0.00       1             s <cycle 2> [7]\n"
                     "-----------------------------------------------\n"
                     "                                   1             s <cycle 2> [7]\n"
                     "                0.00    0.60       1/1           main [1]\n"
                     "[6]     60.0    0.40    0.20       2         r <cycle 2> [6]\n"
                     "                0.20    0.00       8/8           v [9]\n"
                     "                                   1             s <cycle 2> [7]\n"
                     "-----------------------------------------------\n"
                     "                                   1             r <cycle 2> [6]\n"
                     "[7]      0.0    0.00    0.00       1         s <cycle 2> [7]\n"
                     "                                   1             r <cycle 2> [6]\n"
                     "-----------------------------------------------\n"
                     "                0.20    0.00       4/4           q <cycle 1> [4]\n"
                     "[8]     20.0    0.20    0.00       4         u [8]\n"
                     "-----------------------------------------------\n"
                     "                0.20    0.00       8/8           r <cycle 2> [6]\n"
                     "[9]     20.0    0.20    0.00       8         v [9]\n"
                     "-----------------------------------------------\n",
                     "for 1.00% of 1.00 seconds"));
  const Weights weights = weigh(profile);
  EXPECT_EQ((std::vector<double>{40, 60}), weights.cycles);
  expectNear({{"main", 100}, {"p", 40}, {"q", 30}, {"u", 20}, {"r", 60}, {"s", 0}, {"v", 20}},
             totals(profile, weights));
  expectNear({{"main->p", 40},
              {"p->q", 30},
              {"q->p", 0},
              {"q->u", 20},
              {"main->r", 60},
              {"r->s", 0},
              {"s->r", 0},
              {"r->v", 20}},
             arcWeights(profile, weights));
  expectNear({{"main", 0}, {"p", 10}, {"q", 10}, {"u", 20}, {"r", 40}, {"s", 0}, {"v", 20}},
             selfs(profile, weights));
}

// Tests that a function that gprof names only as a caller, without a block
// of its own, costs what its calls carry: helper's half of f's 40%, its arc
// the profile's first.
TEST(WeighTest, ByTimeGivesACallerWithoutABlockWhatItsCallsCarry) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
                     "[1]    100.0    0.30    0.20                 main [1]\n"
                     "                0.10    0.00       1/2           f [2]\n"
                     "-----------------------------------------------\n"
                     "                0.10    0.00       1/2           helper [3]\n"
                     "                0.10    0.00       1/2           main [1]\n"
                     "[2]     40.0    0.20    0.00       2         f [2]\n"
                     "-----------------------------------------------\n",
                     "for 2.00% of 0.50 seconds"));
  const Weights weights = weigh(profile);
  expectNear({{"main", 100}, {"f", 40}, {"helper", 20}}, totals(profile, weights));
  expectNear({{"main", 60}, {"f", 40}, {"helper", 0}}, selfs(profile, weights));
  expectNear({{"main->f", 20}, {"helper->f", 20}}, arcWeights(profile, weights));
}

// Tests that an arc that gprof gives 0.00 s carries its share of the
// callee's calls as gprof counts them, callers it does not know included:
// main's 1 of f's 4 calls, a quarter of f's 1%, under the 0.5% that 0.00 s
// of f's 0.01 s may hide.
TEST(WeighTest, ByTimeSharesAnArcOfNoTimeByGprofsCountOfCalls) {
  const Profile profile =
      read(callGraph("                                                 <spontaneous>\n"
                     "[1]    100.0    0.99    0.00                 main [1]\n"
                     "                0.00    0.00       1/4           f [2]\n"
                     "-----------------------------------------------\n"
                     "                0.00    0.00       1/4           main [1]\n"
                     "[2]      1.0    0.01    0.00       4         f [2]\n"
                     "-----------------------------------------------\n",
                     "for 1.00% of 1.00 seconds"));
  const Weights weights = weigh(profile);
  expectNear({{"main->f", 0.25}}, arcWeights(profile, weights));
}

// Tests that arcs held within their callee lose the estimated part first,
// and that measured ones that carry more than their callee are held
// together, then as estimates; an arc of no calls, which carries nothing, is
// no estimate either way. f has 0.10 s, 10%.
TEST(WeighTest, HoldsArcsWithinTheCallee) {
  struct HoldingCase {
    const char *name;
    std::string callers;
    std::map<std::string, double> arcs;
    std::map<std::string, bool> estimated;
  };
  for (const HoldingCase &c : std::vector<HoldingCase>{
           // a's measured 0.10 s, the whole of f, is kept as it is; b's share
           // by calls, an estimate, goes.
           {"EstimatesFirst",
            "                0.10    0.00       1/2           a [3]\n"
            "                0.00    0.00       1/2           b [4]\n"
            "                0.00    0.00       0/2           c [5]\n",
            {{"a->f", 10}, {"b->f", 0}, {"c->f", 0}},
            {{"a->f", false}, {"b->f", true}, {"c->f", false}}},
           // a's 0.10 s and b's 0.05 s take two thirds each of what they carry.
           {"MeasuredTogether",
            "                0.10    0.00       1/2           a [3]\n"
            "                0.05    0.00       1/2           b [4]\n"
            "                0.00    0.00       0/2           c [5]\n",
            {{"a->f", 20.0 / 3}, {"b->f", 10.0 / 3}, {"c->f", 0}},
            {{"a->f", true}, {"b->f", true}, {"c->f", false}}}}) {
    SCOPED_TRACE(c.name);
    const Profile profile =
        read(callGraph("                                                 <spontaneous>\n"
                       "[1]    100.0    0.90    0.10                 main [1]\n"
                       "-----------------------------------------------\n" +
                           c.callers +
                           "[2]     10.0    0.10    0.00       2         f [2]\n"
                           "-----------------------------------------------\n",
                       "for 1.00% of 1.00 seconds"));
    const Weights weights = weigh(profile);
    expectNear(c.arcs, arcWeights(profile, weights));
    EXPECT_EQ(c.estimated, byArc(profile, weights.estimatedArc));
  }
}

// Tests that gprof's per cents, not its seconds rounded to 10 ms, weigh a
// sampled run, and that what flows into a cycle is never more than the
// cycle: even and odd each take 0.13 s of the cycle's 0.25 from main, which
// would be more than gprof's 72.4% as a whole, and so take half of it each;
// odd keeps the 36.4% that gprof measures of it, even its 36.1% and passes
// the rest to odd. No share is above 100%, burn's 100.16% of the flat
// profile included.
TEST(WeighTest, ByTimeTakesGprofsPerCents) {
  const Profile profile = read(fixture("cycles.txt"));
  const Weights weights = weigh(profile);
  const std::map<std::string, double> functionTotals = totals(profile, weights);
  EXPECT_DOUBLE_EQ(100, functionTotals.at("burn"));
  EXPECT_DOUBLE_EQ(100, selfs(profile, weights).at("burn"));
  EXPECT_DOUBLE_EQ(27.6, functionTotals.at("fact"));
  EXPECT_DOUBLE_EQ(36.4, functionTotals.at("odd"));
  EXPECT_DOUBLE_EQ(72.4 / 2, functionTotals.at("even"));
  const std::map<std::string, double> arcs = arcWeights(profile, weights);
  EXPECT_DOUBLE_EQ(72.4 / 2, arcs.at("main->odd"));
  EXPECT_DOUBLE_EQ(72.4 / 2, arcs.at("main->even"));
  EXPECT_DOUBLE_EQ(0, arcs.at("fact->fact"));
  // (Held, with even's call of burn, within even's total.)
  EXPECT_NEAR(72.4 / 2 - 36.1, arcs.at("even->odd"), 1e-4);
  EXPECT_EQ(0, arcs.at("odd->even"));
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
  // execute's whole time comes from main: the arc is execute's total.
  EXPECT_DOUBLE_EQ(98.5, arcs.at("main->execute"));
}

}  // namespace
